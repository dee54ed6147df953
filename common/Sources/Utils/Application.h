#pragma once

namespace libX {
namespace utils {

// What a program built on the runtime offers its start-up code. No
// implementation ships with the library; the calls below are made in order,
// from the main thread unless stated otherwise.
class Application {
public:
    Application();
    virtual ~Application();

    // Reads the command line and settings; false means do not start.
    virtual bool Initialize(int argc, char* argv[]) = 0;
    // Brings up the program's parts; false means the start failed.
    virtual bool Start() = 0;
    // Runs until Stop(); the process exit status.
    virtual int Run() = 0;
    // Asks Run() to return soon. Any thread.
    virtual void Stop() = 0;
    // Releases what Initialize and Start set up.
    virtual void Uninitialize() = 0;
};

}  // namespace utils
}  // namespace libX
