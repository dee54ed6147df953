#include "common/Sources/Crypto/Random.h"

#include "common/Sources/Utils/Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using libX::utils::Random;

// Expected values below were computed by a separate reference script written
// from the algorithm (Park-Miller step; BSD additive feedback generator,
// seeded by filling the state with Park-Miller steps and discarding
// 10 * degree values, or 50 for the one-word type). For types 1 to 4 they
// agree with glibc's initstate(42, ...) followed by random().

TEST(RandomTest, GoodRandIsOneParkMillerStep) {
    const struct {
        int x;
        unsigned int expected;
    } kCases[] = {
        {0, 520932930u},  // 0 is replaced by 123459876
        {1, 16807u},
        {2, 33614u},
        {42, 705894u},
        {127773, 2147480811u},
        {127774, 13971u},
        {2147483646, 2147466840u},
        {INT_MAX, 0u},
        {-1, 2147466840u},
        {INT_MIN, 2147466840u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(c.expected, Random::GoodRand(c.x));
    }
}

struct SequenceCase {
    int size;
    std::uint32_t firstWord;  // rear tap index * 5 + type after seeding
    unsigned int values[6];
};

// Seed 42, every generator type and both ends of each size range.
const SequenceCase kSeed42[] = {
    {8, 0, {413993338u, 139015486u, 2118548913u, 1172713531u, 191403351u, 2133100698u}},
    {31, 0, {413993338u, 139015486u, 2118548913u, 1172713531u, 191403351u, 2133100698u}},
    {32, 1, {769798547u, 2024571666u, 1204852799u, 931293870u, 1762463907u, 1056786110u}},
    {63, 1, {769798547u, 2024571666u, 1204852799u, 931293870u, 1762463907u, 1056786110u}},
    {64, 2, {2051258974u, 339992574u, 1379825892u, 1298392284u, 825292997u, 1282568341u}},
    {127, 2, {2051258974u, 339992574u, 1379825892u, 1298392284u, 825292997u, 1282568341u}},
    {128, 3, {71876166u, 708592740u, 1483128881u, 907283241u, 442951012u, 537146758u}},
    {255, 3, {71876166u, 708592740u, 1483128881u, 907283241u, 442951012u, 537146758u}},
    {256, 4, {472624893u, 994493761u, 100792968u, 176611971u, 1804504504u, 774005879u}},
    {1000, 4, {472624893u, 994493761u, 100792968u, 176611971u, 1804504504u, 774005879u}},
};

TEST(RandomTest, SeededSequenceOfEveryStateSize) {
    for (const auto& c : kSeed42) {
        SCOPED_TRACE(c.size);
        Random random(c.size);
        random.Seed(42);
        for (unsigned int expected : c.values) {
            EXPECT_EQ(expected, random.Next());
        }
    }
}

TEST(RandomTest, InitStateRunsInTheCallersBuffer) {
    for (const auto& c : kSeed42) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint32_t> words((c.size + 3) / 4, 0xDEADBEEFu);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(words.data());
        Random random(256);
        random.InitState(42, bytes, c.size);
        EXPECT_EQ(c.firstWord, words[0]);
        for (unsigned int expected : c.values) {
            EXPECT_EQ(expected, random.Next());
        }
        // The state lives in the caller's buffer: drawing changes it.
        std::vector<std::uint32_t> before(words);
        random.Next();
        EXPECT_NE(before, words);
    }
}

TEST(RandomTest, OtherSeedsAndReseeding) {
    const struct {
        int seed;
        unsigned int values[4];
    } kCases[] = {
        {-7, {1009966122u, 953566220u, 2003908912u, 1449467323u}},
        {0, {1216130483u, 1950449197u, 1618140424u, 440509716u}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seed);
        Random random(256);
        for (int round = 0; round < 2; ++round) {
            random.Seed(c.seed);
            for (unsigned int expected : c.values) {
                EXPECT_EQ(expected, random.Next());
            }
        }
    }
}

TEST(RandomTest, DerivedDrawsOfSeed42) {
    // Next() of seed 42 with 256 bytes, then what each draw makes of it.
    const unsigned int kNext[] = {472624893u, 994493761u, 100792968u,  176611971u,
                                  1804504504u, 774005879u, 1909052267u, 1814828808u};
    const unsigned int kMod10[] = {3, 1, 8, 1, 4, 9, 7, 8};
    const unsigned char kChar[] = {223, 168, 81, 80, 183, 142, 109, 225};
    const bool kBool[] = {false, false, true, false, false, false, true, true};

    Random mod(256);
    mod.Seed(42);
    Random chars(256);
    chars.Seed(42);
    Random bools(256);
    bools.Seed(42);
    Random floats(256);
    floats.Seed(42);
    Random doubles(256);
    doubles.Seed(42);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kMod10[i], mod.Next(10));
        EXPECT_EQ(kChar[i], static_cast<unsigned char>(chars.NextChar()));
        EXPECT_EQ(kBool[i], bools.NextBool());
        EXPECT_FLOAT_EQ(static_cast<float>(kNext[i]) / 2147483648.0f, floats.NextFloat());
        EXPECT_DOUBLE_EQ(static_cast<double>(kNext[i]) / 2147483647.0, doubles.NextDouble());
    }
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
    Random a(256);
    Random b(256);
    a.Seed(42);
    b.Seed(42);
    for (int i = 0; i < 5000; ++i) {
        const unsigned int value = a.Next();
        ASSERT_EQ(value, b.Next());
        ASSERT_LE(value, 0x7FFFFFFFu);
        ASSERT_LT(a.Next(10), 10u);
        b.Next();
        const float f = a.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        b.NextFloat();
    }
}

TEST(RandomTest, RefusesWhatHasNoDefinedResult) {
    EXPECT_THROW(Random(7), libX::utils::Exception);
    EXPECT_THROW(Random(-1), libX::utils::Exception);
    Random random(8);
    EXPECT_THROW(random.Next(0), libX::utils::Exception);
}

TEST(RandomTest, InitStateBelowEightBytesChangesNothing) {
    Random random(256);
    Random twin(256);
    random.Seed(42);
    twin.Seed(42);
    std::uint32_t small[1] = {0x12345678u};
    random.InitState(1, reinterpret_cast<unsigned char*>(small), 7);
    EXPECT_EQ(0x12345678u, small[0]);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(twin.Next(), random.Next());
    }
}

TEST(RandomTest, SeedFromTheDeviceMakesIndependentGenerators) {
    // 63 words of /dev/urandom each: equal sequences would take a collision
    // of 2016 random bits.
    Random a(256);
    Random b(256);
    a.Seed();
    b.Seed();
    std::vector<unsigned int> first;
    std::vector<unsigned int> second;
    for (int i = 0; i < 16; ++i) {
        first.push_back(a.Next());
        second.push_back(b.Next());
    }
    EXPECT_NE(first, second);

    Random one(8);
    Random other(8);
    one.Seed();
    other.Seed();
    EXPECT_NE(std::vector<unsigned int>({one.Next(), one.Next(), one.Next()}),
              std::vector<unsigned int>({other.Next(), other.Next(), other.Next()}));

    unsigned char zero[64] = {};
    unsigned char bytes[64] = {};
    Random::GetSeed(bytes, sizeof(bytes));
    EXPECT_NE(0, std::memcmp(zero, bytes, sizeof(bytes)));
}

}  // namespace
