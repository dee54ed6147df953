#include "common/Libraries/Values/ValueWord.h"

namespace libX {
namespace val {

ValueWord::ValueWord(unsigned short value) : ValueNumber(value) {}
ValueWord::ValueWord(const ValueWord& other) = default;
ValueWord::~ValueWord() = default;

ValueWord& ValueWord::operator=(ValueWord& other) { return CopyFrom(other); }
ValueWord& ValueWord::operator=(unsigned short value) { return StoreContent(value); }

}  // namespace val
}  // namespace libX
