#pragma once

#include "common/Libraries/Values/ValueArray.h"

#include <string>

namespace libX {
namespace utils {

// Each call draws from its own Random(256) seeded from /dev/urandom, so calls
// share no state and any thread may make them. Every call throws
// libX::utils::Exception when /dev/urandom cannot be read. Not for keys.
class RandomUtils {
public:
    // 0 to 2^31 - 1.
    static unsigned int RandomNumber();
    // `length` random bytes (empty for a length of 0 or less), or their Base64
    // text when `base64` is true.
    static std::string RandomBinaryString(int length, bool base64);
    // Exactly `length` characters of the Base64 alphabet, no padding.
    static std::string RandomString(int length);
    // Overwrites every byte of `bytes`, in order.
    static void NextBytes(libX::val::ValueArray<unsigned char>& bytes);
};

}  // namespace utils
}  // namespace libX
