#include "airlift/AirliftStartup.h"
#include "airlift/OtaManager/OtaManager.h"
#include "common/Sources/Log/Log.h"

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

        OtaManager manager(startup.UrlBase().c_str(), kMqttPort, startup.MacAddr().c_str(),
                           startup.KeepAlive());
        manager.SetVersionInfo(startup.InfoPath());
        manager.Connect();
        for (;;) {
            manager.Process();
            usleep(50000);
        }
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        std::fflush(stdout);
        Log::Release();
        return -1;
    }
}
