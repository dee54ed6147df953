#pragma once

#include <string>

namespace testsupport {

// The test's side of the clock-shift library (clockshift.c): the offset file
// that a process with the library preloaded reads on every realtime clock
// read. Main thread only.
class ClockShift {
public:
    // The library to put in LD_PRELOAD.
    static const char* Library();

    // Uses `file` (created, offset 0).
    explicit ClockShift(std::string file);

    const std::string& File() const { return m_file; }
    // "CLOCKSHIFT_FILE=<file>", for the environment of the process.
    std::string Environment() const;
    // From now on the process's realtime clock reads `seconds` away from the
    // kernel's (negative: behind). The file is replaced whole, so a read sees
    // the old offset or the new one.
    void Set(long long seconds) const;

private:
    std::string m_file;
};

}  // namespace testsupport
