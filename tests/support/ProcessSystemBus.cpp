#include "tests/support/ProcessSystemBus.h"

#include <gio/gio.h>

namespace testsupport {

ProcessSystemBus::ProcessSystemBus() : m_connection(nullptr) {
    g_autoptr(GError) error = nullptr;
    m_connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (m_connection == nullptr) {
        m_error = error->message;
        return;
    }
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
}

ProcessSystemBus::~ProcessSystemBus() {
    if (m_connection != nullptr) {
        g_object_unref(m_connection);
    }
}

}  // namespace testsupport
