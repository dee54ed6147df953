#pragma once

#include "common/Libraries/Values/ValueNumber.h"

namespace libX {
namespace val {

// An unsigned 8-bit integer with tag 2. Comparisons order the contents as unsigned numbers.
class ValueByte : public ValueNumber<ValueByte, unsigned char, 2> {
public:
    explicit ValueByte(unsigned char value);
    ValueByte(const ValueByte& other);
    ~ValueByte() override;

    // Afterwards tag and content equal the source's.
    ValueByte& operator=(const ValueByte& other);
    // The content becomes the value and the tag this class's own.
    ValueByte& operator=(unsigned char value);
};

}  // namespace val
}  // namespace libX
