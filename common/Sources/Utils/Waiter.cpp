#include "common/Sources/Utils/Waiter.h"

#include "common/Sources/Utils/WaiterImpl_POSIX.h"

namespace libX {
namespace utils {

Waiter::Waiter(bool autoReset) : Core(*new WaiterImpl(autoReset)) {}
Waiter::Waiter(WaiterImpl& impl) : Core(impl) {}
Waiter::~Waiter() = default;

bool Waiter::Set() { return PtrImpl()->Set(); }
void Waiter::Reset() { PtrImpl()->Reset(); }
bool Waiter::Wait() { return PtrImpl()->Wait(); }
bool Waiter::Wait(unsigned int ms) { return PtrImpl()->Wait(ms); }

// The implementation is always the WaiterImpl given to Core.
WaiterImpl* Waiter::PtrImpl() { return static_cast<WaiterImpl*>(Core::PtrImpl()); }
const WaiterImpl* Waiter::PtrImpl() const {
    return static_cast<const WaiterImpl*>(Core::PtrImpl());
}

}  // namespace utils
}  // namespace libX
