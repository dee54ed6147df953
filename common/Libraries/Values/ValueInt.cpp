#include "Libraries/Values/ValueInt.h"

#include <utility>

namespace libX {
namespace val {

ValueInt::ValueInt(int value) : Value(TYPE), m_value(value) {}
ValueInt::ValueInt(const ValueInt& other) : Value(other), m_value(other.m_value) {}
ValueInt::~ValueInt() = default;

void ValueInt::Swap(ValueInt& other) {
    Value::Swap(other);
    std::swap(m_value, other.m_value);
}

ValueInt& ValueInt::operator=(ValueInt& other) {
    ValueInt copy(other);
    Swap(copy);
    return *this;
}

ValueInt& ValueInt::operator=(int value) {
    SetType(TYPE);
    m_value = value;
    return *this;
}

bool ValueInt::operator==(const ValueInt& other) const { return m_value == other.m_value; }
bool ValueInt::operator!=(const ValueInt& other) const { return m_value != other.m_value; }
bool ValueInt::operator>(const ValueInt& other) const { return m_value > other.m_value; }
bool ValueInt::operator>=(const ValueInt& other) const { return m_value >= other.m_value; }
bool ValueInt::operator<(const ValueInt& other) const { return m_value < other.m_value; }
bool ValueInt::operator<=(const ValueInt& other) const { return m_value <= other.m_value; }

bool ValueInt::operator==(int value) const { return m_value == value; }
bool ValueInt::operator!=(int value) const { return m_value != value; }
bool ValueInt::operator>(int value) const { return m_value > value; }
bool ValueInt::operator>=(int value) const { return m_value >= value; }
bool ValueInt::operator<(int value) const { return m_value < value; }
bool ValueInt::operator<=(int value) const { return m_value <= value; }

ValueInt::operator int() const { return m_value; }

bool operator==(int value, const ValueInt& object) { return object == value; }
bool operator!=(int value, const ValueInt& object) { return object != value; }
bool operator>(int value, const ValueInt& object) { return object < value; }
bool operator>=(int value, const ValueInt& object) { return object <= value; }
bool operator<(int value, const ValueInt& object) { return object > value; }
bool operator<=(int value, const ValueInt& object) { return object >= value; }

}  // namespace val
}  // namespace libX
