#include "common/Sources/Utils/AtomicCounter.h"

#include <cstdint>

namespace {
// Wrapping arithmetic without signed overflow: go through unsigned.
int Wrap(unsigned int v) { return static_cast<int>(v); }
}  // namespace

AtomicCounter::AtomicCounter(int value) : m_value(value) {}
AtomicCounter::AtomicCounter(const AtomicCounter& other) : m_value(other.m_value.load()) {}
AtomicCounter::~AtomicCounter() = default;

AtomicCounter& AtomicCounter::operator=(const AtomicCounter& other) {
    m_value.store(other.m_value.load());
    return *this;
}

AtomicCounter& AtomicCounter::operator=(int value) {
    m_value.store(value);
    return *this;
}

AtomicCounter::operator int() const { return m_value.load(); }
int AtomicCounter::value() const { return m_value.load(); }

// std::atomic<int> fetch_add is defined to wrap, so no UB on overflow.
int AtomicCounter::operator++() { return Wrap(static_cast<unsigned int>(m_value.fetch_add(1)) + 1u); }
int AtomicCounter::operator--() { return Wrap(static_cast<unsigned int>(m_value.fetch_sub(1)) - 1u); }
int AtomicCounter::operator++(int) { return m_value.fetch_add(1); }
int AtomicCounter::operator--(int) { return m_value.fetch_sub(1); }
bool AtomicCounter::operator!() const { return m_value.load() == 0; }
