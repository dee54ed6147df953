#pragma once

namespace libX {
namespace utils {

// A work that a thread object can run: derive it and override Run.
class Runnable {
public:
    Runnable();
    virtual ~Runnable();

    // The work; the base does nothing and returns null.
    virtual void* Run(void* argument);
};

}  // namespace utils
}  // namespace libX
