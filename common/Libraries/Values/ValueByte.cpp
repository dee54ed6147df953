#include "common/Libraries/Values/ValueByte.h"

namespace libX {
namespace val {

ValueByte::ValueByte(unsigned char value) : ValueNumber(value) {}
ValueByte::ValueByte(const ValueByte& other) = default;
ValueByte::~ValueByte() = default;

ValueByte& ValueByte::operator=(const ValueByte& other) { return CopyFrom(other); }
ValueByte& ValueByte::operator=(unsigned char value) { return Store(value); }

}  // namespace val
}  // namespace libX
