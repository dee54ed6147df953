#pragma once

#include "support/TempDir.h"

#include <string>

namespace testsupport {

// Routes the process log into a private file at every level (no console) for
// the life of the object; the log is released afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged so far.
    std::string Text() const;
    // Number of lines that contain `needle`.
    int Count(const std::string& needle) const;

private:
    TempDir m_dir;
};

}  // namespace testsupport
