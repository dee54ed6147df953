#include "frontpanel/Session/Unix/DBusManager.h"

#include "common/Sources/Log/Log.h"

#include <gio/gio.h>

#include <thread>

namespace {

const char kIOName[] = "vora.korvane.io";
const char kObjectPath[] = "/";

void RunDefaultMainLoop() {
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
}

}  // namespace

const char DBusManager::controller_introspection_xml_[] =
    "<node><interface name='vora.korvane.io.IOController'></interface></node>";

GDBusNodeInfo* DBusManager::controller_introspection_data_ = nullptr;

const GDBusInterfaceVTable DBusManager::controller_interface_vtable_ = {
    DBusManager::HandleControllerMethods,
    DBusManager::HandleControllerGetProperties,
    DBusManager::HandleControllerSetProperties,
    {nullptr},
};

DBusManager::DBusManager() : m_ownerId(0), m_connection(nullptr) {}

DBusManager::~DBusManager() {}

int DBusManager::Start() {
    g_autoptr(GError) error = nullptr;
    GDBusNodeInfo* parsed = g_dbus_node_info_new_for_xml(controller_introspection_xml_, &error);
    if (parsed == nullptr) {
        XLOG(EROR, "Error parse xml: %s\n", error->message);
        return -1;
    }
    // Objects registered by an earlier Start hold their own reference to the
    // interface, so the node parsed then can go.
    if (controller_introspection_data_ != nullptr) {
        g_dbus_node_info_unref(controller_introspection_data_);
    }
    controller_introspection_data_ = parsed;

    m_ownerId = g_bus_own_name(G_BUS_TYPE_SYSTEM, kIOName, G_BUS_NAME_OWNER_FLAGS_NONE,
                               GDBusAcquired, GDBusNameAcquired, GDBusNameLost, this, nullptr);
    if (m_ownerId == 0) {
        XLOG(EROR, "Error acquiring name\n");
        return -1;
    }

    // The loop runs until the process ends; nothing ever stops or joins it.
    std::thread(RunDefaultMainLoop).detach();
    return 0;
}

void DBusManager::Stop() {
    if (m_ownerId != 0) {
        g_bus_unown_name(m_ownerId);
        m_ownerId = 0;
    }
}

void DBusManager::GDBusAcquired(GDBusConnection* connection, const char* /*name*/, void* user) {
    // GIO ends the process when its shared bus connection closes; the front
    // panel (LEDs, button, MQTT, keepalive) must outlive a bus restart.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_autoptr(GError) error = nullptr;
    guint id = g_dbus_connection_register_object(
        connection, kObjectPath, controller_introspection_data_->interfaces[0],
        &controller_interface_vtable_, user, nullptr, &error);
    if (id == 0) {
        XLOG(EROR, "Error registering interface: %s\n", error->message);
        return;
    }
    XLOG_TEXT(INFO, "Acquire a instance of DBus daemon");
}

void DBusManager::GDBusNameAcquired(GDBusConnection* connection, const char* name, void* user) {
    static_cast<DBusManager*>(user)->m_connection = connection;
    XLOG(INFO, "Acquire %s well-know name.", name);
}

void DBusManager::GDBusNameLost(GDBusConnection* /*connection*/, const char* name, void* user) {
    static_cast<DBusManager*>(user)->m_connection = nullptr;
    XLOG(INFO, "Lost %s well-know name.", name);
}

void DBusManager::HandleControllerMethods(GDBusConnection* /*connection*/, const char* /*sender*/,
                                          const char* /*objectPath*/, const char* interfaceName,
                                          const char* methodName, GVariant* parameters,
                                          GDBusMethodInvocation* /*invocation*/, void* /*user*/) {
    g_autofree gchar* text = g_variant_print(parameters, FALSE);
    XLOG(INFO, "<-- DBUS CALL: %s.%s %s", interfaceName, methodName, text);
}

int DBusManager::HandleControllerSetProperties(GDBusConnection* /*connection*/,
                                               const char* /*sender*/, const char* /*objectPath*/,
                                               const char* interfaceName, const char* propertyName,
                                               GVariant* value, GError** /*error*/,
                                               void* /*user*/) {
    g_autofree gchar* text = g_variant_print(value, FALSE);
    XLOG(INFO, "<-- DBUS SET: %s.%s %s", interfaceName, propertyName, text);
    return TRUE;
}

GVariant* DBusManager::HandleControllerGetProperties(
    GDBusConnection* /*connection*/, const char* /*sender*/, const char* /*objectPath*/,
    const char* interfaceName, const char* propertyName, GError** /*error*/, void* /*user*/) {
    XLOG(INFO, "--> DBUS GET: %s.%s %s", interfaceName, propertyName, "");
    return nullptr;
}
