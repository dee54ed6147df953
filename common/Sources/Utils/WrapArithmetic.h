#pragma once

#include <cstdint>

namespace libX {
namespace utils {

// Overflow of time values wraps by contract; signed overflow would be
// undefined, so the sums go through unsigned arithmetic.
inline long long WrapAdd(long long a, long long b) {
    return static_cast<long long>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline long long WrapSub(long long a, long long b) {
    return static_cast<long long>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline long long WrapMul(long long a, long long b) {
    return static_cast<long long>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

}  // namespace utils
}  // namespace libX
