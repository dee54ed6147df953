#pragma once

#include "Libraries/Values/Value.h"

namespace libX {
namespace val {

// An unsigned 16-bit integer with tag 5. Comparisons order the contents as unsigned numbers.
class ValueWord : public Value {
public:
    explicit ValueWord(unsigned short value);
    ValueWord(const ValueWord& other);
    ~ValueWord() override;

    // Exchanges tags and contents.
    void Swap(ValueWord& other);
    // Afterwards tag and content equal the source's.
    ValueWord& operator=(ValueWord& other);
    // Stores the content only: unlike the other values, the tag stays as it is.
    ValueWord& operator=(unsigned short value);

    // The Value forms compare tags; the ones below compare contents.
    using Value::operator==;
    using Value::operator!=;
    using Value::operator>=;
    using Value::operator<=;
    using Value::operator>;
    using Value::operator<;

    bool operator==(const ValueWord& other) const;
    bool operator!=(const ValueWord& other) const;
    bool operator>(const ValueWord& other) const;
    bool operator>=(const ValueWord& other) const;
    bool operator<(const ValueWord& other) const;
    bool operator<=(const ValueWord& other) const;

    bool operator==(unsigned short value) const;
    bool operator!=(unsigned short value) const;
    bool operator>(unsigned short value) const;
    bool operator>=(unsigned short value) const;
    bool operator<(unsigned short value) const;
    bool operator<=(unsigned short value) const;

    operator unsigned short() const;

private:
    static constexpr unsigned char TYPE = 5;
    unsigned short m_value;
};

// The plain value on the left, compared with the object's content.
bool operator==(unsigned short value, const ValueWord& object);
bool operator!=(unsigned short value, const ValueWord& object);
bool operator>(unsigned short value, const ValueWord& object);
bool operator>=(unsigned short value, const ValueWord& object);
bool operator<(unsigned short value, const ValueWord& object);
bool operator<=(unsigned short value, const ValueWord& object);

}  // namespace val
}  // namespace libX
