#include "Libraries/Values/ValueByte.h"

#include <utility>

namespace libX {
namespace val {

ValueByte::ValueByte(unsigned char value) : Value(TYPE), m_value(value) {}
ValueByte::ValueByte(const ValueByte& other) : Value(other), m_value(other.m_value) {}
ValueByte::~ValueByte() = default;

void ValueByte::Swap(ValueByte& other) {
    Value::Swap(other);
    std::swap(m_value, other.m_value);
}

ValueByte& ValueByte::operator=(const ValueByte& other) {
    ValueByte copy(other);
    Swap(copy);
    return *this;
}

ValueByte& ValueByte::operator=(unsigned char value) {
    SetType(TYPE);
    m_value = value;
    return *this;
}

bool ValueByte::operator==(const ValueByte& other) const { return m_value == other.m_value; }
bool ValueByte::operator!=(const ValueByte& other) const { return m_value != other.m_value; }
bool ValueByte::operator>(const ValueByte& other) const { return m_value > other.m_value; }
bool ValueByte::operator>=(const ValueByte& other) const { return m_value >= other.m_value; }
bool ValueByte::operator<(const ValueByte& other) const { return m_value < other.m_value; }
bool ValueByte::operator<=(const ValueByte& other) const { return m_value <= other.m_value; }

bool ValueByte::operator==(unsigned char value) const { return m_value == value; }
bool ValueByte::operator!=(unsigned char value) const { return m_value != value; }
bool ValueByte::operator>(unsigned char value) const { return m_value > value; }
bool ValueByte::operator>=(unsigned char value) const { return m_value >= value; }
bool ValueByte::operator<(unsigned char value) const { return m_value < value; }
bool ValueByte::operator<=(unsigned char value) const { return m_value <= value; }

ValueByte::operator unsigned char() const { return m_value; }

bool operator==(unsigned char value, const ValueByte& object) { return object == value; }
bool operator!=(unsigned char value, const ValueByte& object) { return object != value; }
bool operator>(unsigned char value, const ValueByte& object) { return object < value; }
bool operator>=(unsigned char value, const ValueByte& object) { return object <= value; }
bool operator<(unsigned char value, const ValueByte& object) { return object > value; }
bool operator<=(unsigned char value, const ValueByte& object) { return object >= value; }

}  // namespace val
}  // namespace libX
