#include "support/LogCapture.h"

#include "Sources/Log/Log.h"

#include <sstream>

namespace testsupport {

LogCapture::LogCapture() : m_path(m_dir.File("test.log")) {
    Log::Create(m_path, false, false, Log::NOTE, Log::NOTE);
}

LogCapture::~LogCapture() { Log::Release(); }

std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(m_path));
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

void LogCapture::Clear() { WriteFile(m_path, ""); }

}  // namespace testsupport
