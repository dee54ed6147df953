#pragma once

#include <atomic>

#include "common/Libraries/Utils/IDelegate.h"

// GCC 12 at -O2 reports the reference-count release as a use after free when
// it inlines a chain of SharedPtr copies; the count is only read before the
// delete, so the report is false.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace libX {
namespace utils {

// The record a signal or tick-timer service keeps for one callback. Owns its
// delegate. Shared through SharedPtr; only `enabled` may be touched by
// several threads at once.
template <typename R, typename A>
class InternalSlot {
public:
    // Takes ownership of `aDelegate` (created with new).
    InternalSlot(IDelegate<R, A>* aDelegate, void* anOwner, int anId, int aPriority)
        : delegate(aDelegate), owner(anOwner), id(anId), priority(aPriority), enabled(true) {}
    ~InternalSlot() { delete delegate; }
    InternalSlot(const InternalSlot&) = delete;
    InternalSlot& operator=(const InternalSlot&) = delete;

    IDelegate<R, A>* delegate;
    void* owner;                // object of a member-function delegate; null for a plain function
    int id;                     // -1 until a signal assigns one
    int priority;               // order within a signal, higher first
    std::atomic<bool> enabled;  // a disabled slot is never called and never matched
};

}  // namespace utils
}  // namespace libX

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
