#include "tests/support/TickFiring.h"

#include "common/Sources/Timer/TimeTick.h"
#include "tests/support/TempDir.h"

namespace testsupport {

namespace {
class FiringStamp {
public:
    void Fire(void*) {
        if (!fired) {
            at = std::chrono::steady_clock::now();
            fired = true;
        }
    }
    bool fired = false;
    std::chrono::steady_clock::time_point at;
};
}  // namespace

std::optional<std::chrono::milliseconds> TimeFirstFiring(libX::utils::TimeTick& tick,
                                                         unsigned int periodMs,
                                                         const std::function<void()>& afterArming,
                                                         std::chrono::milliseconds deadline) {
    FiringStamp stamp;
    const auto attachedAt = std::chrono::steady_clock::now();
    tick.Attach(&stamp, &FiringStamp::Fire, periodMs, 1, nullptr);
    tick.Process();
    afterArming();
    const bool fired = WaitFor(
        [&] {
            tick.Process();
            return stamp.fired;
        },
        deadline);
    // The timer dies with the stamp; a later pass must not find it.
    tick.Detach(libX::utils::Slot(&stamp, &FiringStamp::Fire, -1, -1));
    tick.Process();
    if (!fired) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(stamp.at - attachedAt);
}

}  // namespace testsupport
