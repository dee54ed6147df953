#pragma once

// GLib's own typedefs, repeated so that users of this class need not see GIO.
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusInterfaceVTable GDBusInterfaceVTable;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GDBusNodeInfo GDBusNodeInfo;
typedef struct _GError GError;
typedef struct _GVariant GVariant;

// Owns the well-known name "vora.korvane.io" on the system bus and exports the
// object "/" with the empty interface "vora.korvane.io.IOController".
//
// Start() runs on the main thread, once per process: it also starts the D-Bus
// thread, which runs the process's default GLib main loop until exit and
// delivers every callback below (and NetworkInterface's signal handler).
// The object is handed to GIO as user data, so it must stay where it is
// (it is neither copied nor moved) for as long as the process runs.
class DBusManager {
public:
    DBusManager();
    ~DBusManager();
    DBusManager(const DBusManager&) = delete;
    DBusManager& operator=(const DBusManager&) = delete;

    // Asks for the name and starts the D-Bus thread. 0 on success, -1 when the
    // introspection data cannot be parsed or the name cannot be asked for; the
    // name itself arrives (or is lost) later, on the D-Bus thread.
    int Start();
    // Gives the name back. Main thread.
    void Stop();

    // Name callbacks of g_bus_own_name; D-Bus thread; `user` is the DBusManager.
    static void GDBusAcquired(GDBusConnection* connection, const char* name, void* user);
    static void GDBusNameAcquired(GDBusConnection* connection, const char* name, void* user);
    static void GDBusNameLost(GDBusConnection* connection, const char* name, void* user);

    // Handlers of the exported interface; D-Bus thread; they only log. The
    // interface declares no members, so GIO answers every call and property
    // access itself and these do not run.
    static void HandleControllerMethods(GDBusConnection* connection, const char* sender,
                                        const char* objectPath, const char* interfaceName,
                                        const char* methodName, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, void* user);
    // Returns true (GLib's gboolean).
    static int HandleControllerSetProperties(GDBusConnection* connection, const char* sender,
                                             const char* objectPath, const char* interfaceName,
                                             const char* propertyName, GVariant* value,
                                             GError** error, void* user);
    // Returns null: no value.
    static GVariant* HandleControllerGetProperties(GDBusConnection* connection, const char* sender,
                                                   const char* objectPath,
                                                   const char* interfaceName,
                                                   const char* propertyName, GError** error,
                                                   void* user);

private:
    // Id from g_bus_own_name; 0 until Start.
    unsigned int m_ownerId;
    // The bus connection while the name is owned, null otherwise. Borrowed from
    // GIO (the name ownership keeps it alive); written on the D-Bus thread only.
    GDBusConnection* m_connection;

    static const char controller_introspection_xml_[];
    // Parsed by Start; lives until exit (the registered object uses it).
    static GDBusNodeInfo* controller_introspection_data_;
    static const GDBusInterfaceVTable controller_interface_vtable_;
};
