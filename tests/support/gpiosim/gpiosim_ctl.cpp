// gpiosim-ctl: drives a simulator loaded into another process.
//   gpiosim-ctl [--socket PATH] press | release | reset
//   gpiosim-ctl [--socket PATH] set <chip> <line> <value>
//   gpiosim-ctl [--socket PATH] get | history | requested <chip> <line>
//   gpiosim-ctl [--socket PATH] fail <call> <chip|*> <times>
// press / release put the front-panel button (gpiochip1 line 6) to 0 / 1.
// The socket defaults to $GPIOSIM_SOCKET. Prints what follows "ok"; exit
// status 0 on "ok", 1 otherwise.
#include "tests/support/gpiosim/GpioSimClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string socketPath =
        std::getenv("GPIOSIM_SOCKET") != nullptr ? std::getenv("GPIOSIM_SOCKET") : "";
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--socket") == 0) {
        socketPath = argv[2];
        first = 3;
    }
    if (socketPath.empty() || first >= argc) {
        std::fprintf(stderr,
                     "usage: gpiosim-ctl [--socket PATH] press|release|reset|"
                     "set|get|history|requested|fail ...\n");
        return 2;
    }
    std::string command;
    const std::string verb = argv[first];
    if (verb == "press") {
        command = "set gpiochip1 6 0";
    } else if (verb == "release") {
        command = "set gpiochip1 6 1";
    } else {
        for (int i = first; i < argc; ++i) {
            command += (i > first ? " " : "") + std::string(argv[i]);
        }
    }
    gpiosim::GpioSimClient client(socketPath);
    const std::string reply = client.Command(command);
    if (reply.compare(0, 2, "ok") != 0) {
        std::fprintf(stderr, "gpiosim-ctl: %s\n", reply.empty() ? "no answer" : reply.c_str());
        return 1;
    }
    if (reply.size() > 3) {
        std::printf("%s\n", reply.c_str() + 3);
    }
    return 0;
}
