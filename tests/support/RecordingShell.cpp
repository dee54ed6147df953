#include "tests/support/RecordingShell.h"

#include "common/Sources/Utils/ShellRunner.h"

#include <sys/wait.h>

#include <cstdlib>

namespace testsupport {

RecordingShell::RecordingShell() {
    ShellRunner::SetRunner([this](const std::string& line) {
        Responder responder;
        bool passThrough = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
            responder = m_responder;
            passThrough = m_passThrough;
        }
        if (passThrough) {
            return std::system(line.c_str());
        }
        return responder ? responder(line) : 0;
    });
}

RecordingShell::~RecordingShell() { ShellRunner::SetRunner(ShellRunner::Function()); }

void RecordingShell::SetResponder(Responder responder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_responder = std::move(responder);
}

void RecordingShell::SetPassThrough(bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_passThrough = on;
}

std::vector<std::string> RecordingShell::Lines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

void RecordingShell::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
}

int RecordingShell::Exited(int code) { return W_EXITCODE(code, 0); }

int RecordingShell::Killed(int signal) { return W_EXITCODE(0, signal); }

}  // namespace testsupport
