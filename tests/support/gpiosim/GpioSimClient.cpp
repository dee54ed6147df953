#include "tests/support/gpiosim/GpioSimClient.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

namespace gpiosim {

namespace {

bool IsOk(const std::string& reply) { return reply.compare(0, 2, "ok") == 0; }

std::string LineArgs(const std::string& chip, unsigned int line) {
    return chip + " " + std::to_string(line);
}

// Waits until `probe` holds or `deadline` passes, polling every 10 ms.
template <typename Probe>
bool PollUntil(std::chrono::milliseconds deadline, Probe probe) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (probe()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

GpioSimClient::GpioSimClient(std::string socketPath) : m_socketPath(std::move(socketPath)) {}

std::string GpioSimClient::Command(const std::string& line) {
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (m_socketPath.size() >= sizeof(address.sun_path)) {
        return "";
    }
    std::memcpy(address.sun_path, m_socketPath.c_str(), m_socketPath.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return "";
    }
    struct timeval limit = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    std::string reply;
    const std::string request = line + "\n";
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0 &&
        write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char c = 0;
        while (read(fd, &c, 1) == 1 && c != '\n') {
            reply.push_back(c);
        }
    }
    close(fd);
    return reply;
}

bool GpioSimClient::SetInput(const std::string& chip, unsigned int line, int value) {
    return IsOk(Command("set " + LineArgs(chip, line) + " " + std::to_string(value)));
}

int GpioSimClient::Value(const std::string& chip, unsigned int line) {
    const std::string reply = Command("get " + LineArgs(chip, line));
    return IsOk(reply) && reply.size() > 3 ? std::atoi(reply.c_str() + 3) : -1;
}

std::vector<Sample> GpioSimClient::History(const std::string& chip, unsigned int line) {
    std::vector<Sample> history;
    const std::string reply = Command("history " + LineArgs(chip, line));
    if (!IsOk(reply)) {
        return history;
    }
    std::istringstream in(reply.substr(2));
    std::string item;
    while (in >> item) {
        Sample sample = {0, 0, 0};
        if (std::sscanf(item.c_str(), "%lld:%lld:%d", &sample.monotonicNs, &sample.realtimeNs,
                        &sample.value) == 3) {
            history.push_back(sample);
        }
    }
    return history;
}

bool GpioSimClient::Requested(const std::string& chip, unsigned int line) {
    return Command("requested " + LineArgs(chip, line)).compare(0, 4, "ok 1") == 0;
}

bool GpioSimClient::SetFailure(Call call, const std::string& chip, int times) {
    return IsOk(Command(std::string("fail ") + CallName(call) + " " + (chip.empty() ? "*" : chip) +
                        " " + std::to_string(times)));
}

bool GpioSimClient::Reset() { return IsOk(Command("reset")); }

bool GpioSimClient::WaitFor(const std::string& chip, unsigned int line, int value,
                            std::chrono::milliseconds deadline) {
    return PollUntil(deadline, [&] { return Value(chip, line) == value; });
}

bool GpioSimClient::WaitUntilServing(std::chrono::milliseconds deadline) {
    return PollUntil(deadline, [&] { return IsOk(Command("get gpiochip0 0")); });
}

}  // namespace gpiosim
