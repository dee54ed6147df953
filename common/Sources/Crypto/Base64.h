#pragma once

#include "common/Libraries/Values/ValueArray.h"

#include <string>

namespace libX {
namespace crypto {

// Base64 of RFC 4648: standard alphabet, '=' padding. Stateless; any thread.
class Base64 {
public:
    // The alphabet followed by '=': a character's position is its 6-bit value.
    static const std::string CODES;

    // 4 characters per 3 bytes; a last group of 1 or 2 bytes ends in "==" or "=".
    static std::string Encode(libX::val::ValueArray<unsigned char>& bytes);
    static std::string Encode(const std::string& bytes);
    // Throws libX::utils::Exception when the length is not a multiple of 4
    // ("Invalid base64 input") or when a '=' before the end makes a group
    // write past the size announced by the padding ("out of bound").
    // Characters outside the alphabet are not rejected: they count as all bits set.
    static libX::val::ValueArray<unsigned char> Decode(const std::string& text);
};

}  // namespace crypto
}  // namespace libX
