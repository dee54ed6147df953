#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testsupport {

// Points the process log at a file of its own (every level, no console) for
// the object's life, so a test can read which lines were logged.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line logged so far.
    std::vector<std::string> Lines() const;
    // Lines that hold `level` (such as "[EROR]") and `text`.
    std::vector<std::string> Find(const std::string& level, const std::string& text) const;
    // Whether a line at `level` ends with `text` after the source prefix.
    bool Has(const std::string& level, const std::string& text) const;
    // Forgets the lines logged so far.
    void Clear();

private:
    TempDir m_dir;
    std::string m_path;
};

}  // namespace testsupport
