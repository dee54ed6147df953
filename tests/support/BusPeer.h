#pragma once

#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace testsupport {

// A bus client of its own (not the process's shared system-bus connection),
// for looking at a bus from the outside in tests: who owns a name, what an
// object answers. Calls are synchronous with a 10-second time-out. Any one
// thread at a time.
class BusPeer {
public:
    // Connects to the bus at `address` ("unix:path=...").
    explicit BusPeer(const std::string& address);
    ~BusPeer();
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    bool Connected() const { return m_connection != nullptr; }
    // Why it is not connected, or why the last call found no answer.
    const std::string& Error() const { return m_error; }

    // Whether `name` has an owner on the bus now.
    bool HasOwner(const std::string& name);

    // Calls `method` with `arguments` (GVariant text of a tuple, such as
    // "('vora.korvane.io.IOController', 'Name')"). Empty when a reply came
    // (its text in `reply`, if given); otherwise the D-Bus error name of the
    // answer, such as "org.freedesktop.DBus.Error.UnknownMethod".
    std::string Call(const std::string& destination, const std::string& path,
                     const std::string& interface, const std::string& method,
                     const std::string& arguments = "()", std::string* reply = nullptr);

private:
    GDBusConnection* m_connection;
    std::string m_error;
};

}  // namespace testsupport
