#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace libX {
namespace utils {
class TimeTick;
}  // namespace utils
}  // namespace libX

namespace testsupport {

// Attaches a one-shot timer of `periodMs` to `tick`, activates it with one
// pass, runs `afterArming`, then runs passes until the timer fires. How long
// after the Attach it fired, on the monotonic clock; nothing when it had not
// fired within `deadline`. The caller's thread runs the passes.
std::optional<std::chrono::milliseconds> TimeFirstFiring(
    libX::utils::TimeTick& tick, unsigned int periodMs, const std::function<void()>& afterArming,
    std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace testsupport
