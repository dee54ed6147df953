// Stand-in for the device's network service on a (private) system bus.
//
//   fake_network_service --calls FILE [--address ADDR] [--state FILE]
//                        [--name NAME] [--fail]
//
// Exports "/" with "vora.korvane.network.NetworkController" (EnableAPMode(b),
// ResetService()) and owns NAME ("vora.korvane.network" by default) on the bus
// at ADDR, or on the one DBUS_SYSTEM_BUS_ADDRESS names. Every call that
// arrives is appended to the calls file as one line ("EnableAPMode true",
// "EnableAPMode false", "ResetService"); it is answered with an empty reply,
// or with the error org.freedesktop.DBus.Error.Failed under --fail.
//
// The state file holds "owned" while the name is held, "released" after
// SIGUSR1 gave it back, "lost" when the bus refused or took it. SIGUSR1 gives
// the name back while the process stays on the bus, SIGUSR2 asks for it again;
// SIGTERM or SIGINT ends the program (exit 0), as does the end of the bus.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char kIntrospection[] =
    "<node><interface name='vora.korvane.network.NetworkController'>"
    "<method name='EnableAPMode'><arg type='b' name='enable' direction='in'/></method>"
    "<method name='ResetService'/>"
    "</interface></node>";

struct Service {
    std::string callsPath;
    std::string statePath;
    std::string name = "vora.korvane.network";
    bool fail = false;
    GDBusConnection* connection = nullptr;
    GMainLoop* loop = nullptr;
    guint ownerId = 0;
};

void WriteState(const Service& service, const char* state) {
    if (service.statePath.empty()) {
        return;
    }
    // Renamed into place so that a reader never sees half a word.
    const std::string next = service.statePath + ".new";
    {
        std::ofstream out(next, std::ios::trunc);
        out << state << "\n";
    }
    std::rename(next.c_str(), service.statePath.c_str());
}

void AppendCall(const Service& service, const std::string& line) {
    std::ofstream out(service.callsPath, std::ios::app);
    out << line << "\n";
}

void HandleMethod(GDBusConnection*, const char*, const char*, const char*, const char* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, void* user) {
    const Service& service = *static_cast<Service*>(user);
    std::string line = method;
    if (g_strcmp0(method, "EnableAPMode") == 0) {
        gboolean enable = FALSE;
        g_variant_get(parameters, "(b)", &enable);
        line += enable ? " true" : " false";
    }
    AppendCall(service, line);
    if (service.fail) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   "refused by the test");
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

const GDBusInterfaceVTable kVTable = {HandleMethod, nullptr, nullptr, {nullptr}};

void NameAcquired(GDBusConnection*, const char*, void* user) {
    WriteState(*static_cast<Service*>(user), "owned");
}

void NameLost(GDBusConnection* connection, const char*, void* user) {
    Service& service = *static_cast<Service*>(user);
    WriteState(service, "lost");
    if (connection == nullptr || g_dbus_connection_is_closed(connection)) {
        g_main_loop_quit(service.loop);
    }
}

void Own(Service& service) {
    if (service.ownerId == 0) {
        service.ownerId = g_bus_own_name_on_connection(service.connection, service.name.c_str(),
                                                       G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                       NameAcquired, NameLost, &service, nullptr);
    }
}

gboolean OnRelease(void* user) {
    Service& service = *static_cast<Service*>(user);
    if (service.ownerId != 0) {
        g_bus_unown_name(service.ownerId);
        service.ownerId = 0;
        // The release is a synchronous call: the bus has handled it by now.
        WriteState(service, "released");
    }
    return G_SOURCE_CONTINUE;
}

gboolean OnRejoin(void* user) {
    Own(*static_cast<Service*>(user));
    return G_SOURCE_CONTINUE;
}

gboolean OnEnd(void* user) {
    g_main_loop_quit(static_cast<Service*>(user)->loop);
    return G_SOURCE_CONTINUE;
}

void OnClosed(GDBusConnection*, gboolean, GError*, void* user) {
    g_main_loop_quit(static_cast<Service*>(user)->loop);
}

}  // namespace

int main(int argc, char** argv) {
    Service service;
    std::string address;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fail") {
            service.fail = true;
        } else if (i + 1 < argc && arg == "--calls") {
            service.callsPath = argv[++i];
        } else if (i + 1 < argc && arg == "--state") {
            service.statePath = argv[++i];
        } else if (i + 1 < argc && arg == "--name") {
            service.name = argv[++i];
        } else if (i + 1 < argc && arg == "--address") {
            address = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s --calls FILE [--address ADDR] [--state FILE] [--name NAME] "
                         "[--fail]\n",
                         argv[0]);
            return 2;
        }
    }
    if (service.callsPath.empty()) {
        std::fprintf(stderr, "%s: --calls FILE is required\n", argv[0]);
        return 2;
    }

    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) connection = nullptr;
    if (address.empty()) {
        connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    } else {
        connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    }
    if (connection == nullptr) {
        std::fprintf(stderr, "%s: no bus: %s\n", argv[0], error->message);
        return 1;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);

    g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (node == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error->message);
        return 1;
    }
    const guint object = g_dbus_connection_register_object(connection, "/", node->interfaces[0],
                                                           &kVTable, &service, nullptr, &error);
    if (object == 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error->message);
        return 1;
    }

    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    service.loop = loop;
    service.connection = connection;
    g_signal_connect(connection, "closed", G_CALLBACK(OnClosed), &service);
    const guint sources[] = {
        g_unix_signal_add(SIGUSR1, OnRelease, &service),
        g_unix_signal_add(SIGUSR2, OnRejoin, &service),
        g_unix_signal_add(SIGTERM, OnEnd, &service),
        g_unix_signal_add(SIGINT, OnEnd, &service),
    };
    Own(service);
    g_main_loop_run(loop);

    for (const guint source : sources) {
        g_source_remove(source);
    }
    if (service.ownerId != 0) {
        g_bus_unown_name(service.ownerId);
    }
    g_dbus_connection_unregister_object(connection, object);
    return 0;
}
