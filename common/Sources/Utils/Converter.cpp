#include "common/Sources/Utils/Converter.h"

namespace libX {
namespace utils {

std::string Converter::GetHex(unsigned long long value, unsigned int width) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text(width, '0');
    for (unsigned int i = width; i > 0 && value != 0; --i) {
        text[i - 1] = kHex[value & 0x0F];
        value >>= 4;
    }
    return text;
}

}  // namespace utils
}  // namespace libX
