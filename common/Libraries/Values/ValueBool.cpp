#include "common/Libraries/Values/ValueBool.h"

#include <utility>

namespace libX {
namespace val {

ValueBool::ValueBool(bool value) : Value(TYPE), m_value(value ? 1 : 0) {}
ValueBool::ValueBool(const ValueBool& other) : Value(other), m_value(other.m_value) {}
ValueBool::~ValueBool() = default;

void ValueBool::Swap(ValueBool& other) {
    Value::Swap(other);
    std::swap(m_value, other.m_value);
}

ValueBool& ValueBool::operator=(const ValueBool& other) {
    ValueBool copy(other);
    Swap(copy);
    return *this;
}

ValueBool& ValueBool::operator=(bool value) {
    SetType(TYPE);
    m_value = value ? 1 : 0;
    return *this;
}

bool ValueBool::operator==(const ValueBool& other) const { return m_value == other.m_value; }
bool ValueBool::operator!=(const ValueBool& other) const { return m_value != other.m_value; }
bool ValueBool::operator==(bool value) const { return (m_value != 0) == value; }
bool ValueBool::operator!=(bool value) const { return (m_value != 0) != value; }

ValueBool::operator bool() const { return m_value != 0; }

bool operator==(bool value, const ValueBool& object) { return object == value; }
bool operator!=(bool value, const ValueBool& object) { return object != value; }

}  // namespace val
}  // namespace libX
