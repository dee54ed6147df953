#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Puts a recorder in the place of the daemons' shell for the object's
// life: every command line is recorded and answered without running it
// (exit status 0 unless a responder says otherwise), or run for real when
// pass-through is on. Puts system() back on destruction.
class RecordingShell {
public:
    // Decides the status (system()'s form) of one command line.
    using Responder = std::function<int(const std::string&)>;

    RecordingShell();
    ~RecordingShell();
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    void SetResponder(Responder responder);
    // Runs each line with system() after recording it.
    void SetPassThrough(bool on);
    std::vector<std::string> Lines() const;
    void Clear();

    // Statuses in system()'s form.
    static int Exited(int code);
    static int Killed(int signal);

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    Responder m_responder;
    bool m_passThrough = false;
};

}  // namespace testsupport
