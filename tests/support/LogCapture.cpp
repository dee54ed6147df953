#include "tests/support/LogCapture.h"

#include "common/Sources/Log/Log.h"

#include <sstream>

namespace testsupport {

LogCapture::LogCapture() {
    const bool append = false;
    const bool console = false;
    const Log::Level level = Log::NOTE;
    Log::Create(Path(), append, console, level, level);
}

LogCapture::~LogCapture() { Log::Release(); }

std::string LogCapture::Text() const {
    const std::string text = ReadFile(Path());
    return m_cleared < text.size() ? text.substr(m_cleared) : std::string();
}

int LogCapture::Count(const std::string& needle) const {
    int count = 0;
    for (const std::string& line : Lines()) {
        if (line.find(needle) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Text());
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> LogCapture::Find(const std::string& level, const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
        if (line.compare(0, level.size(), level) == 0 && line.find(text) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

bool LogCapture::Has(const std::string& level, const std::string& text) const {
    // MacroLog's prefix ends in "] "; the text follows it to the line's end.
    const std::string tail = "] " + text;
    for (const std::string& line : Find(level, text)) {
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
            return true;
        }
    }
    return false;
}

// The writer keeps its file position, so the file is not truncated; what
// was logged before is skipped instead.
void LogCapture::Clear() { m_cleared = ReadFile(Path()).size(); }

}  // namespace testsupport
