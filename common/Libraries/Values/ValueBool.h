#pragma once

#include "common/Libraries/Values/Value.h"

namespace libX {
namespace val {

// A boolean with tag 1, kept as one byte (0 or 1). Only equality is defined.
class ValueBool : public Value {
public:
    explicit ValueBool(bool value);
    ValueBool(const ValueBool& other);
    ~ValueBool() override;

    // Exchanges tags and contents.
    void Swap(ValueBool& other);
    // Afterwards tag and content equal the source's.
    ValueBool& operator=(const ValueBool& other);
    // The content becomes the value and the tag this class's own.
    ValueBool& operator=(bool value);

    // The Value forms compare tags; the ones below compare contents.
    using Value::operator==;
    using Value::operator!=;

    bool operator==(const ValueBool& other) const;
    bool operator!=(const ValueBool& other) const;
    bool operator==(bool value) const;
    bool operator!=(bool value) const;

    operator bool() const;

private:
    static constexpr unsigned char TYPE = 1;
    unsigned char m_value;
};

// The plain value on the left, compared with the object's content.
bool operator==(bool value, const ValueBool& object);
bool operator!=(bool value, const ValueBool& object);

}  // namespace val
}  // namespace libX
