#include "common/Libraries/Values/ValueInt.h"

namespace libX {
namespace val {

ValueInt::ValueInt(int value) : ValueNumber(value) {}
ValueInt::ValueInt(const ValueInt& other) = default;
ValueInt::~ValueInt() = default;

ValueInt& ValueInt::operator=(ValueInt& other) { return CopyFrom(other); }
ValueInt& ValueInt::operator=(int value) { return Store(value); }

}  // namespace val
}  // namespace libX
