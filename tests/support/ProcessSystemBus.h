#pragma once

#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace testsupport {

// Holds this process's shared system-bus connection (the one GIO hands to
// g_bus_get, g_bus_own_name and bus proxies) to the bus DBUS_SYSTEM_BUS_ADDRESS
// names, and stops GIO from ending the process (SIGTERM) when that bus goes
// away. Create it right after the bus has started and before the code under
// test connects, keep it while the bus may stop. While it is held, every
// user of the system bus in this process shares that one connection; once
// nobody holds it any more, the next user connects anew (for instance to a
// later test's bus). Main thread only.
class ProcessSystemBus {
public:
    ProcessSystemBus();
    ~ProcessSystemBus();
    ProcessSystemBus(const ProcessSystemBus&) = delete;
    ProcessSystemBus& operator=(const ProcessSystemBus&) = delete;

    bool Connected() const { return m_connection != nullptr; }
    // Why it is not connected.
    const std::string& Error() const { return m_error; }

private:
    GDBusConnection* m_connection;
    std::string m_error;
};

}  // namespace testsupport
