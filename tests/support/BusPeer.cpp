#include "tests/support/BusPeer.h"

#include <gio/gio.h>

namespace testsupport {

BusPeer::BusPeer(const std::string& address) : m_connection(nullptr) {
    g_autoptr(GError) error = nullptr;
    m_connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (m_connection == nullptr) {
        m_error = error->message;
    }
}

BusPeer::~BusPeer() {
    if (m_connection != nullptr) {
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
}

bool BusPeer::HasOwner(const std::string& name) {
    std::string reply;
    g_autoptr(GVariant) value = g_variant_ref_sink(g_variant_new_string(name.c_str()));
    g_autofree gchar* quoted = g_variant_print(value, FALSE);
    return Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", std::string("(") + quoted + ",)", &reply)
               .empty() &&
           reply == "(true,)";
}

std::string BusPeer::Call(const std::string& destination, const std::string& path,
                          const std::string& interface, const std::string& method,
                          const std::string& arguments, std::string* reply) {
    if (m_connection == nullptr) {
        return "not connected";
    }
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) parameters =
        g_variant_parse(nullptr, arguments.c_str(), nullptr, nullptr, &error);
    if (parameters == nullptr) {
        m_error = error->message;
        return "unparsable arguments";
    }
    g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
        m_connection, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(),
        parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (answer == nullptr) {
        m_error = error->message;
        g_autofree gchar* remote = g_dbus_error_get_remote_error(error);
        return remote != nullptr ? std::string(remote) : "local error: " + m_error;
    }
    if (reply != nullptr) {
        g_autofree gchar* text = g_variant_print(answer, FALSE);
        *reply = text;
    }
    return std::string();
}

}  // namespace testsupport
