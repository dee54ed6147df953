#include "Libraries/Values/ValueWord.h"

#include <utility>

namespace libX {
namespace val {

ValueWord::ValueWord(unsigned short value) : Value(TYPE), m_value(value) {}
ValueWord::ValueWord(const ValueWord& other) : Value(other), m_value(other.m_value) {}
ValueWord::~ValueWord() = default;

void ValueWord::Swap(ValueWord& other) {
    Value::Swap(other);
    std::swap(m_value, other.m_value);
}

ValueWord& ValueWord::operator=(ValueWord& other) {
    ValueWord copy(other);
    Swap(copy);
    return *this;
}

ValueWord& ValueWord::operator=(unsigned short value) {
    m_value = value;
    return *this;
}

bool ValueWord::operator==(const ValueWord& other) const { return m_value == other.m_value; }
bool ValueWord::operator!=(const ValueWord& other) const { return m_value != other.m_value; }
bool ValueWord::operator>(const ValueWord& other) const { return m_value > other.m_value; }
bool ValueWord::operator>=(const ValueWord& other) const { return m_value >= other.m_value; }
bool ValueWord::operator<(const ValueWord& other) const { return m_value < other.m_value; }
bool ValueWord::operator<=(const ValueWord& other) const { return m_value <= other.m_value; }

bool ValueWord::operator==(unsigned short value) const { return m_value == value; }
bool ValueWord::operator!=(unsigned short value) const { return m_value != value; }
bool ValueWord::operator>(unsigned short value) const { return m_value > value; }
bool ValueWord::operator>=(unsigned short value) const { return m_value >= value; }
bool ValueWord::operator<(unsigned short value) const { return m_value < value; }
bool ValueWord::operator<=(unsigned short value) const { return m_value <= value; }

ValueWord::operator unsigned short() const { return m_value; }

bool operator==(unsigned short value, const ValueWord& object) { return object == value; }
bool operator!=(unsigned short value, const ValueWord& object) { return object != value; }
bool operator>(unsigned short value, const ValueWord& object) { return object < value; }
bool operator>=(unsigned short value, const ValueWord& object) { return object <= value; }
bool operator<(unsigned short value, const ValueWord& object) { return object > value; }
bool operator<=(unsigned short value, const ValueWord& object) { return object >= value; }

}  // namespace val
}  // namespace libX
