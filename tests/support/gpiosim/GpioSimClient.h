#pragma once

#include "tests/support/gpiosim/GpioSim.h"

#include <chrono>
#include <string>
#include <vector>

namespace gpiosim {

// Drives a simulator loaded into another process (GPIOSIM_SOCKET). One
// connection per command; the protocol is one text line each way:
//
//   set <chip> <line> <value>        -> "ok"           (GpioSim SetInput)
//   get <chip> <line>                -> "ok <value>"
//   history <chip> <line>            -> "ok[ <mono ns>:<real ns>:<value>]..."
//   requested <chip> <line>          -> "ok 0|1 [<consumer>]"
//   fail <call> <chip|*> <times>     -> "ok"           (times -1: always)
//   reset                            -> "ok"
//
// Anything else, or an unknown chip or line, answers "error <reason>".
// Any thread; a call waits at most a few seconds for the server.
class GpioSimClient {
public:
    explicit GpioSimClient(std::string socketPath);

    // False when the server cannot be reached or refuses the command.
    bool SetInput(const std::string& chip, unsigned int line, int value);
    // -1 when the server cannot be reached or the line is unknown.
    int Value(const std::string& chip, unsigned int line);
    std::vector<Sample> History(const std::string& chip, unsigned int line);
    bool Requested(const std::string& chip, unsigned int line);
    bool SetFailure(Call call, const std::string& chip, int times = kAlways);
    bool Reset();
    // Polls Value until it is `value`; false when `deadline` passes first.
    bool WaitFor(const std::string& chip, unsigned int line, int value,
                 std::chrono::milliseconds deadline);
    // Waits until the server answers (the process has loaded the simulator).
    bool WaitUntilServing(std::chrono::milliseconds deadline);

    // Sends one command line; the reply without its line end, or "" when the
    // server cannot be reached.
    std::string Command(const std::string& line);

private:
    std::string m_socketPath;
};

}  // namespace gpiosim
