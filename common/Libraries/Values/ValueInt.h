#pragma once

#include "Libraries/Values/Value.h"

namespace libX {
namespace val {

// A signed 32-bit integer with tag 4. Comparisons order the contents as signed numbers.
class ValueInt : public Value {
public:
    explicit ValueInt(int value);
    ValueInt(const ValueInt& other);
    ~ValueInt() override;

    // Exchanges tags and contents.
    void Swap(ValueInt& other);
    // Afterwards tag and content equal the source's.
    ValueInt& operator=(ValueInt& other);
    // The content becomes the value and the tag this class's own.
    ValueInt& operator=(int value);

    // The Value forms compare tags; the ones below compare contents.
    using Value::operator==;
    using Value::operator!=;
    using Value::operator>=;
    using Value::operator<=;
    using Value::operator>;
    using Value::operator<;

    bool operator==(const ValueInt& other) const;
    bool operator!=(const ValueInt& other) const;
    bool operator>(const ValueInt& other) const;
    bool operator>=(const ValueInt& other) const;
    bool operator<(const ValueInt& other) const;
    bool operator<=(const ValueInt& other) const;

    bool operator==(int value) const;
    bool operator!=(int value) const;
    bool operator>(int value) const;
    bool operator>=(int value) const;
    bool operator<(int value) const;
    bool operator<=(int value) const;

    operator int() const;

private:
    static constexpr unsigned char TYPE = 4;
    int m_value;
};

// The plain value on the left, compared with the object's content.
bool operator==(int value, const ValueInt& object);
bool operator!=(int value, const ValueInt& object);
bool operator>(int value, const ValueInt& object);
bool operator>=(int value, const ValueInt& object);
bool operator<(int value, const ValueInt& object);
bool operator<=(int value, const ValueInt& object);

}  // namespace val
}  // namespace libX
