#include "tests/support/IOProcess.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "tests/support/gpiosim/GpioSim.h"

#include <cstdlib>

namespace testsupport {

IOProcess::IOProcess(const std::string& ledVersion) {
    std::string path = dir.File("frontpanel.json");
    WriteFile(path, "{ \"led_version\": \"" + ledVersion + "\" }\n");
    JsConfig::SetFileConfigPath(path);
    JsConfig::ResetInstance();
    // Network calls of a test that brings no bus of its own fail fast
    // instead of reaching the host's bus.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.File("no-bus")).c_str(), 0);
}

IOProcess& IOEnvironment(const std::string& ledVersion) {
    // Built before the IO, so destroyed after it.
    static IOProcess env(ledVersion);
    return env;
}

IO& StartIO(const std::string& ledVersion) {
    IOEnvironment(ledVersion);
    return *IO::Instance();
}

namespace panel {

namespace {

const char* const kLedChip = "gpiochip0";
const char* const kButtonChip = "gpiochip1";
const unsigned int kButtonLine = 6;

}  // namespace

int LedValue(int line) { return gpiosim::Value(kLedChip, static_cast<unsigned int>(line)); }

bool LedRequestedAsOutput(int line) {
    const unsigned int offset = static_cast<unsigned int>(line);
    return gpiosim::Requested(kLedChip, offset) && gpiosim::Consumer(kLedChip, offset) == "ledv2";
}

std::vector<int> LedWrites(int line) {
    std::vector<int> values;
    for (const gpiosim::Sample& sample :
         gpiosim::History(kLedChip, static_cast<unsigned int>(line))) {
        values.push_back(sample.value);
    }
    return values;
}

bool InformAndWait(IO& io, const std::string& code, int line, int value) {
    const std::size_t mark = LedWrites(line).size();
    io.Inform(code);
    return WaitFor([&] {
        const std::vector<int> writes = LedWrites(line);
        return writes.size() > mark && writes.back() == value;
    });
}

// The button line is low while pressed.
void PressButton() { gpiosim::SetInput(kButtonChip, kButtonLine, 0); }

void ReleaseButton() { gpiosim::SetInput(kButtonChip, kButtonLine, 1); }

}  // namespace panel

}  // namespace testsupport
