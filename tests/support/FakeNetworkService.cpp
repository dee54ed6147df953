#include "tests/support/FakeNetworkService.h"

#include <signal.h>

#include <cstdio>
#include <sstream>

namespace testsupport {

FakeNetworkService::FakeNetworkService() : FakeNetworkService(Options()) {}

FakeNetworkService::FakeNetworkService(const Options& options) : m_options(options) {}

FakeNetworkService::~FakeNetworkService() { Stop(); }

std::vector<std::string> FakeNetworkService::CommandLine(const Options& options,
                                                         const std::string& callsFile,
                                                         const std::string& stateFile) {
    std::vector<std::string> argv = {FAKE_NETWORK_SERVICE_PATH,
                                     "--calls",
                                     callsFile,
                                     "--state",
                                     stateFile,
                                     "--name",
                                     options.name};
    if (!options.address.empty()) {
        argv.push_back("--address");
        argv.push_back(options.address);
    }
    if (options.fail) {
        argv.push_back("--fail");
    }
    return argv;
}

bool FakeNetworkService::WaitForState(const std::string& state,
                                      std::chrono::milliseconds deadline) {
    return WaitFor([&] { return State() == state || !m_process.Running(); }, deadline) &&
           State() == state;
}

bool FakeNetworkService::Start(std::chrono::milliseconds deadline) {
    Stop();
    const std::string state = m_dir.File("state");
    std::remove(state.c_str());
    if (!m_process.Start(CommandLine(m_options, m_dir.File("calls"), state),
                         m_dir.File("output"))) {
        return false;
    }
    if (!WaitForState("owned", deadline)) {
        Stop();
        return false;
    }
    return true;
}

void FakeNetworkService::Stop() { m_process.Stop(); }

bool FakeNetworkService::Leave(std::chrono::milliseconds deadline) {
    return m_process.Signal(SIGUSR1) && WaitForState("released", deadline);
}

bool FakeNetworkService::Rejoin(std::chrono::milliseconds deadline) {
    return m_process.Signal(SIGUSR2) && WaitForState("owned", deadline);
}

std::vector<std::string> FakeNetworkService::Calls() const {
    std::vector<std::string> calls;
    std::istringstream in(ReadFile(m_dir.File("calls")));
    std::string line;
    while (std::getline(in, line)) {
        calls.push_back(line);
    }
    return calls;
}

bool FakeNetworkService::WaitForCalls(std::size_t count, std::chrono::milliseconds deadline) const {
    return WaitFor([&] { return Calls().size() >= count; }, deadline);
}

std::string FakeNetworkService::State() const {
    std::string state = ReadFile(m_dir.File("state"));
    while (!state.empty() && state.back() == '\n') {
        state.pop_back();
    }
    return state;
}

std::string FakeNetworkService::Output() const { return ReadFile(m_dir.File("output")); }

}  // namespace testsupport
