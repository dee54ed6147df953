#include "common/Sources/Crypto/Base64.h"

#include "common/Sources/Utils/Exception.h"

namespace libX {
namespace crypto {

const std::string Base64::CODES =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

namespace {

// Position of `c` in CODES, or -1 (all bits set) for a foreign character.
int Position(char c) {
    const std::string::size_type pos = Base64::CODES.find(c);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Left shifts go through unsigned so that a -1 position shifts without
// undefined behaviour; only the low 8 bits are kept anyway.
unsigned char Byte(int high, int highShift, int low) {
    return static_cast<unsigned char>((static_cast<unsigned int>(high) << highShift) |
                                      static_cast<unsigned int>(low));
}

}  // namespace

std::string Base64::Encode(libX::val::ValueArray<unsigned char>& bytes) {
    const std::size_t size = bytes.Size();
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const unsigned int b0 = bytes[i];
        const unsigned int b1 = bytes[i + 1];
        const unsigned int b2 = bytes[i + 2];
        out += CODES[b0 >> 2];
        out += CODES[((b0 & 3) << 4) | (b1 >> 4)];
        out += CODES[((b1 & 15) << 2) | (b2 >> 6)];
        out += CODES[b2 & 63];
    }
    if (size - i == 1) {
        const unsigned int b0 = bytes[i];
        out += CODES[b0 >> 2];
        out += CODES[(b0 & 3) << 4];
        out += "==";
    } else if (size - i == 2) {
        const unsigned int b0 = bytes[i];
        const unsigned int b1 = bytes[i + 1];
        out += CODES[b0 >> 2];
        out += CODES[((b0 & 3) << 4) | (b1 >> 4)];
        out += CODES[(b1 & 15) << 2];
        out += '=';
    }
    return out;
}

std::string Base64::Encode(const std::string& bytes) {
    libX::val::ValueArray<unsigned char> array(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        array[i] = static_cast<unsigned char>(bytes[i]);
    }
    return Encode(array);
}

libX::val::ValueArray<unsigned char> Base64::Decode(const std::string& text) {
    const std::size_t length = text.size();
    if (length % 4 != 0) {
        LIBX_THROW(libX::utils::Exception, "Invalid base64 input");
    }
    std::size_t size = length * 3 / 4;
    const std::string::size_type pad = text.find('=');
    if (pad != std::string::npos) {
        // More padding than a group can carry ("====") would make the size
        // negative; an empty array lets the first write report it instead.
        const std::size_t tail = length - pad;
        size = tail < size ? size - tail : 0;
    }

    // Every write is bounds-tested: a '=' inside the text shrinks the size
    // above while later groups still write, which must not go past the end.
    libX::val::ValueArray<unsigned char> out(size);
    std::size_t j = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        const int p0 = Position(text[i]);
        const int p1 = Position(text[i + 1]);
        const int p2 = Position(text[i + 2]);
        const int p3 = Position(text[i + 3]);
        out[j++] = Byte(p0, 2, p1 >> 4);
        if (p2 < 64) {
            out[j++] = Byte(p1, 4, p2 >> 2);
            if (p3 < 64) {
                out[j++] = Byte(p2, 6, p3);
            }
        }
    }
    return out;
}

}  // namespace crypto
}  // namespace libX
