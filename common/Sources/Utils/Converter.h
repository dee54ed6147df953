#pragma once

#include <string>

namespace libX {
namespace utils {

// Text forms of numbers. Stateless; any thread.
class Converter {
public:
    // The `width` lowest hexadecimal digits of `value`, upper case, most
    // significant first, leading zeros kept: GetHex(10, 2) is "0A".
    static std::string GetHex(unsigned long long value, unsigned int width);
};

}  // namespace utils
}  // namespace libX
