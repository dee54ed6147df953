#pragma once

#include "common/Sources/Utils/Core.h"

#include <cstdint>
#include <memory>

namespace libX {
namespace utils {

// Pseudo-random numbers from the additive feedback generator of BSD random(3)
// with Park-Miller seeding. The state size picks the generator type:
//   8..31 bytes   type 0, plain Park-Miller, one word
//   32..63        type 1, 7 words, taps 3 apart
//   64..127       type 2, 15 words, taps 1 apart
//   128..255      type 3, 31 words, taps 3 apart
//   256 or more   type 4, 63 words, taps 1 apart
// Not cryptographically strong, even when seeded from /dev/urandom.
// One object is not thread-safe; use one per thread.
class Random : public Core {
public:
    // `stateSize` bytes of state (at least 8, else libX::utils::Exception),
    // seeded with the current time in seconds.
    explicit Random(int stateSize);
    ~Random() override;

    // Runs the generator in `buffer` (`size` bytes, 4-byte aligned, kept alive
    // by the caller while this object uses it): chooses the type from `size`,
    // seeds with Seed(seed) and stores rear tap index * 5 + type in the first
    // word (0 for type 0). A size below 8 changes nothing.
    void InitState(unsigned int seed, unsigned char* buffer, int size);
    // Deterministic seeding: the same seed and state size give the same sequence.
    void Seed(int seed);
    // Fills the state words from /dev/urandom; the taps stay where they are.
    // Throws libX::utils::Exception when /dev/urandom gives nothing.
    void Seed();
    // Reads up to `length` bytes of /dev/urandom into `buffer` (a short read is
    // accepted). Throws libX::utils::Exception when it cannot be opened or read.
    static void GetSeed(unsigned char* buffer, unsigned int length);
    // One Park-Miller step (16807 * x mod 2^31 - 1); 0 counts as 123459876.
    static unsigned int GoodRand(int x);

    // 0 to 2^31 - 1.
    unsigned int Next();
    // Next() modulo n; n must be greater than 0 (libX::utils::Exception otherwise).
    unsigned int Next(unsigned int n);
    // Bits 3 to 10 of Next().
    char NextChar();
    // Bit 12 of Next().
    bool NextBool();
    // Next() / 2^31 in single precision, [0, 1).
    float NextFloat();
    // Next() / (2^31 - 1), [0, 1].
    double NextDouble();

private:
    std::uint32_t* m_frontPtr;
    std::uint32_t* m_rearPtr;
    std::uint32_t* m_state;
    int m_randType;
    int m_randDeg;
    int m_randSep;
    std::uint32_t* m_endPtr;
    // The state buffer of the constructor, held as words so the state is aligned.
    std::unique_ptr<std::uint32_t[]> m_buffer;
};

}  // namespace utils
}  // namespace libX
