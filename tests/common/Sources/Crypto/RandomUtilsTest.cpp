#include "common/Sources/Crypto/RandomUtils.h"

#include "common/Sources/Crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using libX::utils::RandomUtils;

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

TEST(RandomUtilsTest, RandomStringIsExactlyTheLengthInTheAlphabet) {
    for (int length : {1, 2, 3, 4, 10, 64, 1000}) {
        SCOPED_TRACE(length);
        const std::string text = RandomUtils::RandomString(length);
        EXPECT_EQ(static_cast<std::size_t>(length), text.size());
        EXPECT_EQ(std::string::npos, text.find_first_not_of(kAlphabet)) << text;
    }
    EXPECT_EQ("", RandomUtils::RandomString(0));
    EXPECT_EQ("", RandomUtils::RandomString(-3));
}

TEST(RandomUtilsTest, RandomBinaryStringRawOrEncoded) {
    EXPECT_EQ(5u, RandomUtils::RandomBinaryString(5, false).size());
    const std::string encoded = RandomUtils::RandomBinaryString(5, true);
    ASSERT_EQ(8u, encoded.size());
    EXPECT_EQ('=', encoded[7]);
    EXPECT_EQ(5u, libX::crypto::Base64::Decode(encoded).Size());
    EXPECT_EQ("", RandomUtils::RandomBinaryString(0, true));
    EXPECT_EQ("", RandomUtils::RandomBinaryString(-1, false));
}

TEST(RandomUtilsTest, CallsDoNotRepeatEachOther) {
    // Each call seeds afresh from /dev/urandom, so two 32-character strings
    // agree only by a 192-bit coincidence.
    EXPECT_NE(RandomUtils::RandomString(32), RandomUtils::RandomString(32));
    EXPECT_LE(RandomUtils::RandomNumber(), 0x7FFFFFFFu);
}

TEST(RandomUtilsTest, NextBytesOverwritesTheWholeArray) {
    libX::val::ValueArray<unsigned char> bytes(1000);
    RandomUtils::NextBytes(bytes);
    // 1000 bytes all zero, or none in the upper half, would be a 2^-1000 event.
    int zeros = 0;
    int high = 0;
    for (std::size_t i = 0; i < bytes.Size(); ++i) {
        zeros += bytes[i] == 0 ? 1 : 0;
        high += bytes[i] >= 0x80 ? 1 : 0;
    }
    EXPECT_LT(zeros, 1000);
    EXPECT_GT(high, 0);
    EXPECT_LT(high, 1000);
}

}  // namespace
