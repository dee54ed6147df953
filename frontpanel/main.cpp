#include "common/Sources/Log/Log.h"
#include "frontpanel/FrontpanelStartup.h"
#include "frontpanel/Session/Session.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <unistd.h>

namespace {
const char* const kBrokerHost = "127.0.0.1";
const int kMqttPort = 1883;
}  // namespace

int main(int argc, char* argv[]) {
    try {
        FrontpanelStartup startup;
        if (!startup.ParseOptions(argc, argv)) {
            return EXIT_FAILURE;
        }
        startup.Start();
        XLOG(INFO, "------IO Manager------");

        Session session(kBrokerHost, kMqttPort);
        session.AddIOManager(startup.MacAddr());
        for (;;) {
            session.Run();
            usleep(50000);
        }
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        std::fflush(stdout);
        Log::Release();
        return -1;
    }
}
