#include "common/Sources/Utils/Converter.h"

#include <gtest/gtest.h>

using libX::utils::Converter;

TEST(ConverterTest, GetHexWritesTheLowestDigitsOfTheWidthInUpperCase) {
    const struct {
        unsigned long long value;
        unsigned int width;
        const char* hex;
    } kCases[] = {
        {0x0A, 2, "0A"},  // a leading zero is kept
        {0x00, 2, "00"},
        {0xFF, 2, "FF"},
        {0xAB, 1, "B"},  // digits beyond the width are cut, from the top
        {0x1234, 2, "34"},
        {0xBEEF, 6, "00BEEF"},
        {0xFFFFFFFFFFFFFFFFULL, 16, "FFFFFFFFFFFFFFFF"},
        {0x7, 0, ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Converter::GetHex(c.value, c.width), c.hex) << c.value << " width " << c.width;
    }
}
