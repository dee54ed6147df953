#include "frontpanel/Session/Unix/NetworkInterface.h"

#include "common/Sources/Log/Log.h"

#include <gio/gio.h>

#include <cstring>
#include <memory>

namespace {

const char kNetworkName[] = "vora.korvane.network";
const char kNetworkPath[] = "/";
const char kNetworkInterface[] = "vora.korvane.network.NetworkController";
const char kEnableAPMode[] = "vora.korvane.network.NetworkController.EnableAPMode";
const char kResetService[] = "vora.korvane.network.NetworkController.ResetService";

const char kBusName[] = "org.freedesktop.DBus";
const char kBusPath[] = "/org/freedesktop/DBus";
const char kBusInterface[] = "org.freedesktop.DBus";

GDBusProxy* NewSystemBusProxy(const char* name, const char* path, const char* interface) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (bus == nullptr) {
        return nullptr;
    }
    // As for the name owner: the bus going away must not end the daemon.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return g_dbus_proxy_new_sync(bus, G_DBUS_PROXY_FLAGS_NONE, nullptr, name, path, interface,
                                 nullptr, &error);
}

}  // namespace

NetworkInterface* NetworkInterface::instance = nullptr;
std::mutex NetworkInterface::mutex;

NetworkInterface::NetworkInterface() : m_proxy(nullptr), m_busProxy(nullptr) {}

NetworkInterface::~NetworkInterface() {}

NetworkInterface* NetworkInterface::GetInstance() {
    std::lock_guard<std::mutex> lock(mutex);
    if (instance != nullptr) {
        return instance;
    }

    std::unique_ptr<NetworkInterface> created(new NetworkInterface());
    created->m_proxy = Connection();
    if (created->m_proxy == nullptr) {
        XLOG_TEXT(EROR, "Error, Can't connect to network dbus");
        return nullptr;
    }
    // Created on a thread without a main context of its own, so the signal is
    // delivered by whoever runs the default one: the D-Bus thread.
    created->m_busProxy = NewSystemBusProxy(kBusName, kBusPath, kBusInterface);
    if (created->m_busProxy != nullptr) {
        g_signal_connect(created->m_busProxy, "g-signal", G_CALLBACK(HandleSignals), nullptr);
    }
    instance = created.release();
    return instance;
}

GDBusProxy* NetworkInterface::Connection() {
    return NewSystemBusProxy(kNetworkName, kNetworkPath, kNetworkInterface);
}

bool NetworkInterface::EnableAPMode(bool enable) {
    return Call(kEnableAPMode, g_variant_new("(b)", enable), "Erorr, Enable AP Mode failed");
}

bool NetworkInterface::ResetService() {
    return Call(kResetService, g_variant_new("()"), "Erorr, Call ResetService failed");
}

bool NetworkInterface::Call(const char* method, GVariant* parameters, const char* failure) {
    // Sunk at once so that it is freed on every way out, a failed lookup included.
    g_autoptr(GVariant) arguments = g_variant_ref_sink(parameters);
    NetworkInterface* self = GetInstance();
    if (self == nullptr) {
        return false;
    }

    // A "lost" signal may drop the held proxy while the call runs; the call's
    // own reference keeps it alive until the reply.
    g_autoptr(GDBusProxy) proxy = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (self->m_proxy != nullptr) {
            proxy = G_DBUS_PROXY(g_object_ref(self->m_proxy));
        }
    }
    if (proxy == nullptr) {
        XLOG_TEXT(EROR, failure);
        return false;
    }

    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_proxy_call_sync(proxy, method, arguments,
                                                       G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        XLOG_TEXT(EROR, failure);
        return false;
    }
    return true;
}

void NetworkInterface::ReplaceProxy(GDBusProxy* next) {
    GDBusProxy* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        old = m_proxy;
        m_proxy = next;
    }
    if (old != nullptr) {
        g_object_unref(old);
    }
}

void NetworkInterface::HandleSignals(GDBusProxy* /*proxy*/, char* /*sender*/, char* signalName,
                                     GVariant* parameters, void* /*user*/) {
    if (std::strcmp(signalName, "NameOwnerChanged") != 0 ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
        return;
    }
    const char* name = nullptr;
    const char* previousOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &previousOwner, nullptr);
    if (std::strcmp(name, kNetworkName) != 0) {
        return;
    }

    NetworkInterface* self = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        self = instance;
    }
    if (self == nullptr) {
        return;
    }

    // Logged once the pointer is in its new state, so that a call made after
    // the line appears sees the new state.
    if (previousOwner[0] != '\0') {
        self->ReplaceProxy(nullptr);
        XLOG(INFO, "%s is lost", kNetworkName);
    } else {
        // Built outside the lock: it waits on the bus, and a call must not
        // wait for that to read the pointer.
        self->ReplaceProxy(Connection());
        XLOG(INFO, "%s is acquired", kNetworkName);
    }
}
