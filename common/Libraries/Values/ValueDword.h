#pragma once

#include "Libraries/Values/Value.h"

namespace libX {
namespace val {

// An unsigned 32-bit integer with tag 6. Comparisons order the contents as unsigned numbers.
class ValueDword : public Value {
public:
    explicit ValueDword(unsigned int value);
    ValueDword(const ValueDword& other);
    ~ValueDword() override;

    // Exchanges tags and contents.
    void Swap(ValueDword& other);
    // Afterwards tag and content equal the source's.
    ValueDword& operator=(ValueDword& other);
    // The content becomes the value and the tag this class's own.
    ValueDword& operator=(unsigned int value);

    // The Value forms compare tags; the ones below compare contents.
    using Value::operator==;
    using Value::operator!=;
    using Value::operator>=;
    using Value::operator<=;
    using Value::operator>;
    using Value::operator<;

    bool operator==(const ValueDword& other) const;
    bool operator!=(const ValueDword& other) const;
    bool operator>(const ValueDword& other) const;
    bool operator>=(const ValueDword& other) const;
    bool operator<(const ValueDword& other) const;
    bool operator<=(const ValueDword& other) const;

    bool operator==(unsigned int value) const;
    bool operator!=(unsigned int value) const;
    bool operator>(unsigned int value) const;
    bool operator>=(unsigned int value) const;
    bool operator<(unsigned int value) const;
    bool operator<=(unsigned int value) const;

    operator unsigned int() const;

private:
    static constexpr unsigned char TYPE = 6;
    unsigned int m_value;
};

// The plain value on the left, compared with the object's content.
bool operator==(unsigned int value, const ValueDword& object);
bool operator!=(unsigned int value, const ValueDword& object);
bool operator>(unsigned int value, const ValueDword& object);
bool operator>=(unsigned int value, const ValueDword& object);
bool operator<(unsigned int value, const ValueDword& object);
bool operator<=(unsigned int value, const ValueDword& object);

}  // namespace val
}  // namespace libX
