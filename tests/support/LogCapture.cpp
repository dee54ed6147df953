#include "support/LogCapture.h"

#include "Sources/Log/Log.h"

#include <sstream>

namespace testsupport {

LogCapture::LogCapture() {
    const bool append = false;
    const bool console = false;
    const Log::Level level = Log::NOTE;
    Log::Create(m_dir.File("log.txt"), append, console, level, level);
}

LogCapture::~LogCapture() { Log::Release(); }

std::string LogCapture::Text() const { return ReadFile(m_dir.File("log.txt")); }

int LogCapture::Count(const std::string& needle) const {
    std::istringstream lines(Text());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line.find(needle) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

}  // namespace testsupport
