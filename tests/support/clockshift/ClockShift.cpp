#include "tests/support/clockshift/ClockShift.h"

#include <cstdio>
#include <utility>

#include "tests/support/TempDir.h"

namespace testsupport {

const char* ClockShift::Library() { return CLOCKSHIFT_LIBRARY; }

ClockShift::ClockShift(std::string file) : m_file(std::move(file)) { Set(0); }

std::string ClockShift::Environment() const { return "CLOCKSHIFT_FILE=" + m_file; }

void ClockShift::Set(long long seconds) const {
    const std::string next = m_file + ".next";
    WriteFile(next, std::to_string(seconds) + "\n");
    std::rename(next.c_str(), m_file.c_str());
}

}  // namespace testsupport
