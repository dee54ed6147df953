#include "common/Sources/Utils/Counter.h"

namespace libX {
namespace utils {

Counter::Counter() : m_count(0) {}
Counter::~Counter() = default;

void Counter::Incement() {
    LockGuard guard(m_locker);
    ++m_count;
}

void Counter::Decement() {
    LockGuard guard(m_locker);
    --m_count;
}

int Counter::Count() const {
    LockGuard guard(m_locker);
    return m_count;
}

}  // namespace utils
}  // namespace libX
