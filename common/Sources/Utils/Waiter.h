#pragma once

#include "common/Sources/Utils/Core.h"

namespace libX {
namespace utils {

class WaiterImpl;

// An event that one thread sets and others wait for. Auto-reset: a wait that
// sees it set clears it, so one Set releases exactly one waiter. Manual-reset:
// it stays set until Reset. A Set nobody has taken stays pending. Any thread;
// must not be destroyed while a thread waits on it or a Condition lists it.
class Waiter : public Core {
public:
    // Not set. Throws libX::utils::Exception when the POSIX objects fail.
    explicit Waiter(bool autoReset);
    // Adopts an implementation object that the caller created with new.
    explicit Waiter(WaiterImpl& impl);
    ~Waiter() override;

    // Sets the event and wakes all waiters; false when waking failed (the
    // event is set all the same).
    bool Set();
    // Clears the event.
    void Reset();
    // Waits without limit; true when the event was seen set, false on failure.
    bool Wait();
    // Waits at most `ms` milliseconds (monotonic clock: a step of the system
    // clock does not change it); false on time-out or failure.
    bool Wait(unsigned int ms);

    WaiterImpl* PtrImpl();
    const WaiterImpl* PtrImpl() const;
};

}  // namespace utils
}  // namespace libX
