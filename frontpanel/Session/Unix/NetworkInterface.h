#pragma once

#include <mutex>

// GLib's own typedefs, repeated so that users of this class need not see GIO.
typedef struct _GDBusProxy GDBusProxy;
typedef struct _GVariant GVariant;

// Client of the device's network service "vora.korvane.network" on the system
// bus (object "/", interface "vora.korvane.network.NetworkController").
//
// One process-wide instance, created on first use and never freed. The calls
// are synchronous and block the calling thread until the service answers (at
// most GIO's default time-out, 25 s); any thread may make them. The service's
// presence is followed through the bus daemon's NameOwnerChanged signal, which
// is delivered on the thread that runs the default GLib main context (the
// D-Bus thread of DBusManager); without that thread running, a lost service is
// never noticed.
class NetworkInterface {
public:
    ~NetworkInterface();
    NetworkInterface(const NetworkInterface&) = delete;
    NetworkInterface& operator=(const NetworkInterface&) = delete;

    // The instance, created on first use; null (and logged) when the service
    // proxy cannot be created, for instance when the system bus cannot be
    // reached. A later call tries again. Throws std::system_error when the
    // mutex cannot be locked.
    static NetworkInterface* GetInstance();

    // Switches the device to access-point mode (or back). True when the
    // service replied, whatever the reply; false (and logged) otherwise, also
    // when there is no instance. Static, so that a caller never reaches it
    // through the null instance of an unreachable bus.
    static bool EnableAPMode(bool enable);
    // Resets the network service. True when the service replied; as above.
    static bool ResetService();

    // "g-signal" handler of the bus daemon's proxy; default main context's thread.
    static void HandleSignals(GDBusProxy* proxy, char* sender, char* signalName,
                              GVariant* parameters, void* user);

    // A new proxy for the service, owned by the caller (g_object_unref); null
    // when it cannot be created.
    static GDBusProxy* Connection();

private:
    NetworkInterface();

    // Calls `method` with `parameters` (floating, consumed) through a reference
    // of its own to the current proxy; logs `failure` when no reply comes.
    static bool Call(const char* method, GVariant* parameters, const char* failure);
    // Stores `next` (owned) in place of the held proxy and releases the old one.
    void ReplaceProxy(GDBusProxy* next);

    // Null while the service is known to be absent. Guarded by `mutex`.
    GDBusProxy* m_proxy;
    // The bus daemon's proxy, whose "g-signal" feeds HandleSignals.
    GDBusProxy* m_busProxy;

    static NetworkInterface* instance;
    // Guards the creation of the instance and m_proxy.
    static std::mutex mutex;
};
