#pragma once

#include "common/Libraries/Values/ValueNumber.h"

namespace libX {
namespace val {

// An unsigned 16-bit integer with tag 5. Comparisons order the contents as unsigned numbers.
class ValueWord : public ValueNumber<ValueWord, unsigned short, 5> {
public:
    explicit ValueWord(unsigned short value);
    ValueWord(const ValueWord& other);
    ~ValueWord() override;

    // Afterwards tag and content equal the source's.
    ValueWord& operator=(ValueWord& other);
    // Stores the content only: unlike the other values, the tag stays as it is.
    ValueWord& operator=(unsigned short value);
};

}  // namespace val
}  // namespace libX
