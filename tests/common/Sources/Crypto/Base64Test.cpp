#include "common/Sources/Crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using libX::crypto::Base64;
using libX::val::ValueArray;

std::vector<unsigned char> ToVector(const ValueArray<unsigned char>& array) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < array.Size(); ++i) {
        out.push_back(array[i]);
    }
    return out;
}

std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(Base64Test, CodesAreTheAlphabetThenPadding) {
    EXPECT_EQ(65u, Base64::CODES.size());
    EXPECT_EQ('A', Base64::CODES[0]);
    EXPECT_EQ('/', Base64::CODES[63]);
    EXPECT_EQ('=', Base64::CODES[64]);
}

TEST(Base64Test, EncodesWithPadding) {
    const struct {
        std::string bytes;
        std::string text;
    } kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string(1, '\0'), "AA=="},
        {std::string(3, '\0'), "AAAA"},
        {"\xFF\xFF\xFF", "////"},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, Base64::Encode(c.bytes));
        ValueArray<unsigned char> array(c.bytes.size());
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            array[i] = static_cast<unsigned char>(c.bytes[i]);
        }
        EXPECT_EQ(c.text, Base64::Encode(array));
    }
}

TEST(Base64Test, Decodes) {
    const struct {
        const char* why;
        std::string text;
        std::vector<unsigned char> bytes;
    } kCases[] = {
        {"empty", "", {}},
        {"full group", "Zm9v", Bytes("foo")},
        {"two groups", "Zm9vYmFy", Bytes("foobar")},
        {"one padding", "Zm8=", Bytes("fo")},
        {"two paddings", "Zm9vYg==", Bytes("foob")},
        {"top of the alphabet", "////", {0xFF, 0xFF, 0xFF}},
        {"plus and slash", "+/8=", {0xFB, 0xFF}},
        // Foreign characters are not rejected: they count as all bits set.
        {"foreign characters", "!!!!", {0xFF, 0xFF, 0xFF}},
        {"foreign second character", "A!==", {0xFF}},
        // A '=' in the third place ends the group whatever follows.
        {"padding then a letter", "Zg=A", Bytes("f")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.bytes, ToVector(Base64::Decode(c.text)));
    }
}

TEST(Base64Test, RejectsLengthsThatAreNotAMultipleOfFour) {
    for (const std::string text : {"abc", "Zm9vY", "A", "Zm9vYmF"}) {
        SCOPED_TRACE(text);
        try {
            Base64::Decode(text);
            FAIL() << "accepted";
        } catch (const libX::utils::Exception& e) {
            const std::string what = e.what();
            EXPECT_EQ(0u, what.find("[exception] Invalid base64 input thread ["));
            EXPECT_NE(std::string::npos, what.find("] at [Base64.cpp] line ["));
        }
    }
}

TEST(Base64Test, PaddingBeforeTheEndWritesOutOfBound) {
    // "QQ==QUJD": 6 bytes announced, minus the 6 characters from the first '='
    // on, leaves 0, so the very first byte is out of bound.
    for (const std::string text : {"QQ==QUJD", "Zg==Zg==", "====", "A===", "Zm8=Zm9v"}) {
        SCOPED_TRACE(text);
        try {
            Base64::Decode(text);
            FAIL() << "accepted";
        } catch (const libX::utils::Exception& e) {
            const std::string what = e.what();
            EXPECT_EQ(0u, what.find("[exception] out of bound thread ["));
            EXPECT_NE(std::string::npos, what.find("] at [ValueArray.h] line ["));
        }
    }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
    for (std::size_t length = 0; length <= 256; ++length) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
            bytes += static_cast<char>(255 - i);
        }
        SCOPED_TRACE(length);
        const std::string text = Base64::Encode(bytes);
        EXPECT_EQ((length + 2) / 3 * 4, text.size());
        EXPECT_EQ(Bytes(bytes), ToVector(Base64::Decode(text)));
    }
}

}  // namespace
