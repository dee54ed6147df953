#include "Libraries/Values/ValueDword.h"

#include <utility>

namespace libX {
namespace val {

ValueDword::ValueDword(unsigned int value) : Value(TYPE), m_value(value) {}
ValueDword::ValueDword(const ValueDword& other) : Value(other), m_value(other.m_value) {}
ValueDword::~ValueDword() = default;

void ValueDword::Swap(ValueDword& other) {
    Value::Swap(other);
    std::swap(m_value, other.m_value);
}

ValueDword& ValueDword::operator=(ValueDword& other) {
    ValueDword copy(other);
    Swap(copy);
    return *this;
}

ValueDword& ValueDword::operator=(unsigned int value) {
    SetType(TYPE);
    m_value = value;
    return *this;
}

bool ValueDword::operator==(const ValueDword& other) const { return m_value == other.m_value; }
bool ValueDword::operator!=(const ValueDword& other) const { return m_value != other.m_value; }
bool ValueDword::operator>(const ValueDword& other) const { return m_value > other.m_value; }
bool ValueDword::operator>=(const ValueDword& other) const { return m_value >= other.m_value; }
bool ValueDword::operator<(const ValueDword& other) const { return m_value < other.m_value; }
bool ValueDword::operator<=(const ValueDword& other) const { return m_value <= other.m_value; }

bool ValueDword::operator==(unsigned int value) const { return m_value == value; }
bool ValueDword::operator!=(unsigned int value) const { return m_value != value; }
bool ValueDword::operator>(unsigned int value) const { return m_value > value; }
bool ValueDword::operator>=(unsigned int value) const { return m_value >= value; }
bool ValueDword::operator<(unsigned int value) const { return m_value < value; }
bool ValueDword::operator<=(unsigned int value) const { return m_value <= value; }

ValueDword::operator unsigned int() const { return m_value; }

bool operator==(unsigned int value, const ValueDword& object) { return object == value; }
bool operator!=(unsigned int value, const ValueDword& object) { return object != value; }
bool operator>(unsigned int value, const ValueDword& object) { return object < value; }
bool operator>=(unsigned int value, const ValueDword& object) { return object <= value; }
bool operator<(unsigned int value, const ValueDword& object) { return object > value; }
bool operator<=(unsigned int value, const ValueDword& object) { return object >= value; }

}  // namespace val
}  // namespace libX
