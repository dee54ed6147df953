#include "common/Libraries/Values/ValueDword.h"

namespace libX {
namespace val {

ValueDword::ValueDword(unsigned int value) : ValueNumber(value) {}
ValueDword::ValueDword(const ValueDword& other) = default;
ValueDword::~ValueDword() = default;

ValueDword& ValueDword::operator=(ValueDword& other) { return CopyFrom(other); }
ValueDword& ValueDword::operator=(unsigned int value) { return Store(value); }

}  // namespace val
}  // namespace libX
