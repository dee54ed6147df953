#include "AirliftStartup.h"
#include "MsgSession/MsgSession.h"
#include "Sources/Log/Log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

namespace {
const int kMqttPort = 1883;
}

int main(int argc, char* argv[]) {
    try {
        AirliftStartup startup;
        if (!startup.ParseOptions(argc, argv)) {
            return EXIT_FAILURE;
        }
        startup.Start();

        // ---- Hand-over to the update manager (its helper fills this in) ----
        // OtaManager manager(startup.UrlBase().c_str(), kMqttPort,
        //                    startup.MacAddr().c_str(), startup.KeepAlive());
        // manager.SetVersionInfo(startup.InfoPath());
        // manager.Connect();
        // for (;;) { manager.Process(); usleep(50000); }
        //
        // Until then the bus connection alone runs: keepalives and command
        // parsing, without anyone to act on the commands.
        const char* mac = startup.MacAddr().c_str();
        MsgSession session("127.0.0.1", kMqttPort, mac, startup.KeepAlive());
        session.Start();
        for (;;) {
            session.Process();
            usleep(50000);
        }
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        std::fflush(stdout);
        Log::Release();
        return -1;
    }
}
