#pragma once

#include "common/Libraries/Values/ValueNumber.h"

namespace libX {
namespace val {

// An unsigned 32-bit integer with tag 6. Comparisons order the contents as unsigned numbers.
class ValueDword : public ValueNumber<ValueDword, unsigned int, 6> {
public:
    explicit ValueDword(unsigned int value);
    ValueDword(const ValueDword& other);
    ~ValueDword() override;

    // Afterwards tag and content equal the source's.
    ValueDword& operator=(ValueDword& other);
    // The content becomes the value and the tag this class's own.
    ValueDword& operator=(unsigned int value);
};

}  // namespace val
}  // namespace libX
