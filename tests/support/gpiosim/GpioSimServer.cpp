#include "tests/support/gpiosim/GpioSimServer.h"

#include "tests/support/gpiosim/GpioSim.h"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace gpiosim {

namespace {

std::string Reply(bool ok) { return ok ? "ok" : "error unknown chip or line"; }

std::string Serve(const std::string& verb, std::istringstream& in) {
    if (verb == "reset") {
        Reset();
        return "ok";
    }
    if (verb == "fail") {
        std::string name, chip;
        int times = kAlways;
        Call call;
        if (!(in >> name >> chip >> times) || !ParseCall(name, &call)) {
            return "error usage: fail <call> <chip|*> <times>";
        }
        SetFailure(call, chip, times);
        return "ok";
    }
    std::string chip;
    unsigned int line = 0;
    if (!(in >> chip >> line)) {
        return "error usage: " + verb + " <chip> <line> ...";
    }
    if (Value(chip, line) < 0) {
        return Reply(false);
    }
    if (verb == "set") {
        int value = 0;
        if (!(in >> value)) {
            return "error usage: set <chip> <line> <value>";
        }
        return Reply(SetInput(chip, line, value));
    }
    if (verb == "get") {
        return "ok " + std::to_string(Value(chip, line));
    }
    if (verb == "history") {
        std::string reply = "ok";
        for (const Sample& sample : History(chip, line)) {
            reply += " " + std::to_string(sample.monotonicNs) + ":" +
                     std::to_string(sample.realtimeNs) + ":" + std::to_string(sample.value);
        }
        return reply;
    }
    if (verb == "requested") {
        const bool requested = Requested(chip, line);
        return std::string("ok ") + (requested ? "1 " + Consumer(chip, line) : "0");
    }
    return "error unknown command " + verb;
}

void ServeConnection(int fd) {
    // A client that stalls must not block the next one for long.
    struct timeval limit = {2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    std::string command;
    char c = 0;
    while (command.size() < 4096 && read(fd, &c, 1) == 1 && c != '\n') {
        command.push_back(c);
    }
    const std::string reply = Execute(command) + "\n";
    const ssize_t written = write(fd, reply.data(), reply.size());
    static_cast<void>(written);
}

void* ServerLoop(void* argument) {
    const int listener = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ServeConnection(fd);
        close(fd);
    }
    return nullptr;
}

}  // namespace

std::string Execute(const std::string& command) {
    std::istringstream in(command);
    std::string verb;
    if (!(in >> verb)) {
        return "error empty command";
    }
    return Serve(verb, in);
}

void StartServer(const std::string& socketPath) {
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "gpiosim: socket path too long: %s\n", socketPath.c_str());
        return;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(socketPath.c_str());
    if (listener < 0 ||
        bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 8) != 0) {
        std::fprintf(stderr, "gpiosim: cannot serve on %s: %s\n", socketPath.c_str(),
                     std::strerror(errno));
        if (listener >= 0) {
            close(listener);
        }
        return;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &ServerLoop,
                       reinterpret_cast<void*>(static_cast<intptr_t>(listener))) != 0) {
        std::fprintf(stderr, "gpiosim: cannot start the server thread\n");
        close(listener);
        return;
    }
    pthread_detach(thread);
}

}  // namespace gpiosim
