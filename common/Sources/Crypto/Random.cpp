#include "common/Sources/Crypto/Random.h"

#include "common/Sources/Utils/Exception.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

namespace libX {
namespace utils {

namespace {

constexpr int kMaxTypes = 5;
// Values discarded after seeding the one-word generator.
constexpr int kShuffle = 50;

struct GeneratorType {
    int minSize;
    int type;
    int degree;
    int separation;
};

// Largest first, as random(3) picks them.
constexpr GeneratorType kTypes[] = {
    {256, 4, 63, 1}, {128, 3, 31, 3}, {64, 2, 15, 1}, {32, 1, 7, 3}, {8, 0, 0, 0},
};

class FdCloser {
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser() { close(m_fd); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int m_fd;
};

}  // namespace

Random::Random(int stateSize)
    : m_frontPtr(nullptr),
      m_rearPtr(nullptr),
      m_state(nullptr),
      m_randType(0),
      m_randDeg(0),
      m_randSep(0),
      m_endPtr(nullptr) {
    if (stateSize < 8) {
        LIBX_THROW(Exception, "Random state size [%d] below 8 bytes", stateSize);
    }
    const std::size_t words = (static_cast<std::size_t>(stateSize) + 3) / 4;
    m_buffer.reset(new std::uint32_t[words]());
    InitState(static_cast<unsigned int>(std::time(nullptr)),
              reinterpret_cast<unsigned char*>(m_buffer.get()), stateSize);
}

Random::~Random() = default;

void Random::InitState(unsigned int seed, unsigned char* buffer, int size) {
    if (size < 8) {
        return;
    }
    for (const GeneratorType& t : kTypes) {
        if (size >= t.minSize) {
            m_randType = t.type;
            m_randDeg = t.degree;
            m_randSep = t.separation;
            break;
        }
    }
    // Through void*: the caller promises word alignment.
    std::uint32_t* words = static_cast<std::uint32_t*>(static_cast<void*>(buffer));
    m_state = words + 1;
    m_endPtr = m_state + m_randDeg;
    Seed(static_cast<int>(seed));
    // The first word records where the rear tap stands, as random(3) does, so
    // a saved state can be resumed.
    if (m_randType == 0) {
        words[0] = 0;
    } else {
        words[0] = static_cast<std::uint32_t>(kMaxTypes * (m_rearPtr - m_state) + m_randType);
    }
}

void Random::Seed(int seed) {
    m_state[0] = static_cast<std::uint32_t>(seed);
    int discard = kShuffle;
    if (m_randType != 0) {
        for (int i = 1; i < m_randDeg; ++i) {
            m_state[i] = GoodRand(static_cast<int>(m_state[i - 1]));
        }
        m_frontPtr = &m_state[m_randSep];
        m_rearPtr = &m_state[0];
        discard = 10 * m_randDeg;
    }
    for (int i = 0; i < discard; ++i) {
        Next();
    }
}

void Random::Seed() {
    const unsigned int words = m_randType == 0 ? 1u : static_cast<unsigned int>(m_randDeg);
    GetSeed(reinterpret_cast<unsigned char*>(m_state), words * sizeof(std::uint32_t));
}

void Random::GetSeed(unsigned char* buffer, unsigned int length) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LIBX_THROW(Exception, "Cannot generate random number Seed");
    }
    FdCloser closer(fd);
    if (read(fd, buffer, length) <= 0) {
        LIBX_THROW(Exception, "Cannot generate random number Seed");
    }
}

unsigned int Random::GoodRand(int x) {
    // Schrage's method: 16807 * x mod (2^31 - 1) without 32-bit overflow.
    if (x == 0) {
        x = 123459876;
    }
    const int hi = x / 127773;
    const int lo = x % 127773;
    int result = 16807 * lo - 2836 * hi;
    if (result < 0) {
        result += 0x7FFFFFFF;
    }
    return static_cast<unsigned int>(result);
}

unsigned int Random::Next() {
    if (m_randType == 0) {
        m_state[0] = GoodRand(static_cast<int>(m_state[0])) & 0x7FFFFFFF;
        return m_state[0];
    }
    std::uint32_t* f = m_frontPtr;
    std::uint32_t* r = m_rearPtr;
    *f += *r;  // wraps modulo 2^32
    // The lowest bit of an additive generator is the least random one.
    const unsigned int value = (*f >> 1) & 0x7FFFFFFF;
    if (++f >= m_endPtr) {
        f = m_state;
        ++r;
    } else if (++r >= m_endPtr) {
        r = m_state;
    }
    m_frontPtr = f;
    m_rearPtr = r;
    return value;
}

unsigned int Random::Next(unsigned int n) {
    if (n == 0) {
        LIBX_THROW(Exception, "Random range must be greater than 0");
    }
    return Next() % n;
}

char Random::NextChar() { return static_cast<char>((Next() >> 3) & 0xFF); }

bool Random::NextBool() { return (Next() & 0x1000) != 0; }

// 2147483647 is not representable in single precision and becomes 2^31.
float Random::NextFloat() {
    return static_cast<float>(Next()) / static_cast<float>(0x7FFFFFFF);
}

double Random::NextDouble() { return static_cast<double>(Next()) / 2147483647.0; }

}  // namespace utils
}  // namespace libX
