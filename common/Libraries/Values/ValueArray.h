#pragma once

#include "common/Libraries/Values/Value.h"
#include "common/Sources/Utils/Exception.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace libX {
namespace val {

// A fixed number of elements with tag 8; element access is bounds-tested.
// Through Value it compares by tag only.
template <typename T>
class ValueArray : public Value {
public:
    // `count` value-initialised (zero) elements.
    explicit ValueArray(std::size_t count) : Value(TYPE), m_elements(count), m_reserved(0) {}
    ValueArray(const ValueArray& other)
        : Value(other), m_elements(other.m_elements), m_reserved(other.m_reserved) {}
    ValueArray& operator=(const ValueArray&) = delete;
    ~ValueArray() override {}

    std::size_t Size() const { return m_elements.size(); }

    // Throws libX::utils::Exception "out of bound" for an index at or beyond Size().
    T& operator[](std::size_t index) { return m_elements[Checked(index)]; }
    const T& operator[](std::size_t index) const { return m_elements[Checked(index)]; }

private:
    static constexpr unsigned char TYPE = 8;

    std::size_t Checked(std::size_t index) const {
        if (index >= m_elements.size()) {
            LIBX_THROW(::libX::utils::Exception, "out of bound");
        }
        return index;
    }

    std::vector<T> m_elements;
    // Kept and copied with the array; nothing reads it.
    std::uint32_t m_reserved;
};

}  // namespace val
}  // namespace libX
