#pragma once

#include "tests/support/TempDir.h"

#include <string>
#include <vector>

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

    // Every line logged so far.
    std::vector<std::string> Lines() const;
    // Lines that begin with `level` (such as "[EROR]") and hold `text`.
    std::vector<std::string> Find(const std::string& level, const std::string& text) const;
    // Whether a line at `level` ends with exactly `text` after the source prefix.
    bool Has(const std::string& level, const std::string& text) const;
    // Forgets what was logged so far.
    void Clear();

private:
    std::string Path() const { return m_dir.File("log.txt"); }

    TempDir m_dir;
    std::size_t m_cleared = 0;
};

}  // namespace testsupport
