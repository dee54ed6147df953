#pragma once

namespace libX {
namespace utils {

// A stored call taking one argument: a plain function or an object's member
// function. Signals and tick timers keep them inside slots and find existing
// ones by operator==.
template <typename R, typename A>
class IDelegate {
public:
    virtual ~IDelegate() {}
    virtual R operator()(A argument) const = 0;
    // True when both name the same call target; see the subclasses.
    virtual bool operator==(const IDelegate<R, A>& other) const = 0;
};

}  // namespace utils
}  // namespace libX
