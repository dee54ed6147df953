#include "common/Sources/Crypto/RandomUtils.h"

#include "common/Sources/Crypto/Base64.h"
#include "common/Sources/Crypto/Random.h"

namespace libX {
namespace utils {

namespace {
constexpr int kStateSize = 256;
}  // namespace

unsigned int RandomUtils::RandomNumber() {
    Random random(kStateSize);
    random.Seed();
    return random.Next();
}

std::string RandomUtils::RandomBinaryString(int length, bool base64) {
    if (length <= 0) {
        return std::string();
    }
    Random random(kStateSize);
    random.Seed();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        bytes += random.NextChar();
    }
    return base64 ? libX::crypto::Base64::Encode(bytes) : bytes;
}

// The encoding of n bytes is longer than n characters, so the cut never
// reaches the padding.
std::string RandomUtils::RandomString(int length) {
    if (length <= 0) {
        return std::string();
    }
    return RandomBinaryString(length, true).substr(0, static_cast<std::size_t>(length));
}

void RandomUtils::NextBytes(libX::val::ValueArray<unsigned char>& bytes) {
    Random random(kStateSize);
    random.Seed();
    for (std::size_t i = 0; i < bytes.Size(); ++i) {
        bytes[i] = static_cast<unsigned char>(random.NextChar());
    }
}

}  // namespace utils
}  // namespace libX
