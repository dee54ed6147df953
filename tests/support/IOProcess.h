#pragma once

#include "frontpanel/IOManager/IO.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingShell.h"

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// What a test program around the IO singleton shares: a configuration with
// the given "led_version", the captured log, the recorded shell and a system
// bus address that leads nowhere unless the test sets its own. All of it is
// built before the IO and so outlives it (the IO's threads log and run shell
// lines until the process ends). One IO per process: the first call decides
// the version, later calls return the same objects.
struct IOProcess {
    explicit IOProcess(const std::string& ledVersion);

    TempDir dir;
    LogCapture log;
    RecordingShell shell;
};

IOProcess& IOEnvironment(const std::string& ledVersion);
// The IO of this process, built on first use over IOEnvironment(ledVersion).
IO& StartIO(const std::string& ledVersion);

// The front panel's GPIO as the simulator shows it. LED lines are offsets
// of gpiochip0 (19, 18, 16, 15 for positions 2..5).
namespace panel {

// The line's current level (0 before any write).
int LedValue(int line);
// Whether the line is held by an LED (consumer "ledv2").
bool LedRequestedAsOutput(int line);
// Every value written to the line so far, oldest first (the output request
// writes the first).
std::vector<int> LedWrites(int line);
// Hands `code` to the IO and waits until it has written `value` to `line`
// (a new write, also when the line held that value already).
bool InformAndWait(IO& io, const std::string& code, int line, int value);
// Drives the button line (gpiochip1 line 6) low / high with an edge.
void PressButton();
void ReleaseButton();

}  // namespace panel

}  // namespace testsupport
