#pragma once

#include <memory>

#include "common/Libraries/Utils/ClassDelegate.h"
#include "common/Libraries/Utils/FunctionDelegate.h"
#include "common/Libraries/Utils/InternalSlot.h"
#include "common/Libraries/Utils/SharedPtr.h"

namespace libX {
namespace utils {

// A new, enabled slot around a plain function (owner null), shared once.
// Use id -1 to let a signal assign one.
template <typename R, typename A>
SharedPtr<InternalSlot<R, A> > Slot(R (*function)(A), int id, int priority) {
    std::unique_ptr<IDelegate<R, A> > delegate(new FunctionDelegate<R, A>(function));
    SharedPtr<InternalSlot<R, A> > slot(
        new InternalSlot<R, A>(delegate.get(), nullptr, id, priority));
    delegate.release();
    return slot;
}

// A new, enabled slot that calls `method` on `object` (also its owner), shared
// once. Equal to every other slot naming the same object and member function,
// which is how signals and tick timers find an earlier one. `object` must
// outlive the slot's calls.
template <typename T, typename R, typename A>
SharedPtr<InternalSlot<R, A> > Slot(T* object, R (T::*method)(A), int id, int priority) {
    std::unique_ptr<IDelegate<R, A> > delegate(new ClassDelegate<T, R, A>(object, method));
    SharedPtr<InternalSlot<R, A> > slot(
        new InternalSlot<R, A>(delegate.get(), object, id, priority));
    delegate.release();
    return slot;
}

}  // namespace utils
}  // namespace libX
