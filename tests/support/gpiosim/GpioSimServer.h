#pragma once

#include <string>

namespace gpiosim {

// Serves the commands of GpioSimClient.h on a Unix stream socket at
// `socketPath` (an existing file there is replaced) from a detached thread,
// one connection at a time, for the life of the process. Logs to stderr and
// serves nothing when the socket cannot be set up.
void StartServer(const std::string& socketPath);

// Answers one command line (without its line end) as the server does.
std::string Execute(const std::string& command);

}  // namespace gpiosim
