#pragma once

#include <atomic>

// Sequentially consistent atomic integer for reference counts and object
// numbering. Safe from any thread. Arithmetic wraps in two's complement.
class AtomicCounter {
public:
    // constexpr so static counters are 0 before any static constructor runs.
    constexpr AtomicCounter() : m_value(0) {}
    explicit AtomicCounter(int value);
    AtomicCounter(const AtomicCounter& other);
    ~AtomicCounter();

    AtomicCounter& operator=(const AtomicCounter& other);
    AtomicCounter& operator=(int value);

    operator int() const;
    int value() const;

    int operator++();     // new value
    int operator--();     // new value
    int operator++(int);  // old value
    int operator--(int);  // old value
    bool operator!() const;

private:
    std::atomic<int> m_value;
};
