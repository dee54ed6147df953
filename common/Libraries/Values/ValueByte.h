#pragma once

#include "Libraries/Values/Value.h"

namespace libX {
namespace val {

// An unsigned 8-bit integer with tag 2. Comparisons order the contents as unsigned numbers.
class ValueByte : public Value {
public:
    explicit ValueByte(unsigned char value);
    ValueByte(const ValueByte& other);
    ~ValueByte() override;

    // Exchanges tags and contents.
    void Swap(ValueByte& other);
    // Afterwards tag and content equal the source's.
    ValueByte& operator=(const ValueByte& other);
    // The content becomes the value and the tag this class's own.
    ValueByte& operator=(unsigned char value);

    // The Value forms compare tags; the ones below compare contents.
    using Value::operator==;
    using Value::operator!=;
    using Value::operator>=;
    using Value::operator<=;
    using Value::operator>;
    using Value::operator<;

    bool operator==(const ValueByte& other) const;
    bool operator!=(const ValueByte& other) const;
    bool operator>(const ValueByte& other) const;
    bool operator>=(const ValueByte& other) const;
    bool operator<(const ValueByte& other) const;
    bool operator<=(const ValueByte& other) const;

    bool operator==(unsigned char value) const;
    bool operator!=(unsigned char value) const;
    bool operator>(unsigned char value) const;
    bool operator>=(unsigned char value) const;
    bool operator<(unsigned char value) const;
    bool operator<=(unsigned char value) const;

    operator unsigned char() const;

private:
    static constexpr unsigned char TYPE = 2;
    unsigned char m_value;
};

// The plain value on the left, compared with the object's content.
bool operator==(unsigned char value, const ValueByte& object);
bool operator!=(unsigned char value, const ValueByte& object);
bool operator>(unsigned char value, const ValueByte& object);
bool operator>=(unsigned char value, const ValueByte& object);
bool operator<(unsigned char value, const ValueByte& object);
bool operator<=(unsigned char value, const ValueByte& object);

}  // namespace val
}  // namespace libX
