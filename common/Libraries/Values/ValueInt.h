#pragma once

#include "common/Libraries/Values/ValueNumber.h"

namespace libX {
namespace val {

// A signed 32-bit integer with tag 4. Comparisons order the contents as signed numbers.
class ValueInt : public ValueNumber<ValueInt, int, 4> {
public:
    explicit ValueInt(int value);
    ValueInt(const ValueInt& other);
    ~ValueInt() override;

    // Afterwards tag and content equal the source's.
    ValueInt& operator=(ValueInt& other);
    // The content becomes the value and the tag this class's own.
    ValueInt& operator=(int value);
};

}  // namespace val
}  // namespace libX
