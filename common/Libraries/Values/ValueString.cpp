#include "Libraries/Values/ValueString.h"

#include <utility>

namespace libX {
namespace val {

ValueString::ValueString(const std::string& value) : Value(TYPE), m_value(value) {}
ValueString::ValueString(const ValueString& other) : Value(other), m_value(other.m_value) {}
ValueString::~ValueString() = default;

void ValueString::Swap(ValueString& other) {
    Value::Swap(other);
    m_value.swap(other.m_value);
}

ValueString& ValueString::operator=(const ValueString& other) {
    ValueString copy(other);
    Swap(copy);
    return *this;
}

ValueString& ValueString::operator=(std::string value) {
    SetType(TYPE);
    m_value.swap(value);
    return *this;
}

// std::char_traits<char> compares as unsigned char, which is the order wanted.
bool ValueString::operator==(const ValueString& other) const { return m_value == other.m_value; }
bool ValueString::operator!=(const ValueString& other) const { return m_value != other.m_value; }
bool ValueString::operator>(const ValueString& other) const { return m_value > other.m_value; }
bool ValueString::operator>=(const ValueString& other) const { return m_value >= other.m_value; }
bool ValueString::operator<(const ValueString& other) const { return m_value < other.m_value; }
bool ValueString::operator<=(const ValueString& other) const { return m_value <= other.m_value; }

bool ValueString::operator==(const std::string& value) const { return m_value == value; }
bool ValueString::operator!=(const std::string& value) const { return m_value != value; }
bool ValueString::operator>(const std::string& value) const { return m_value > value; }
bool ValueString::operator>=(const std::string& value) const { return m_value >= value; }
bool ValueString::operator<(const std::string& value) const { return m_value < value; }
bool ValueString::operator<=(const std::string& value) const { return m_value <= value; }

ValueString::operator std::string() const { return m_value; }

void ValueString::Push_Back(char c) { m_value.push_back(c); }

void ValueString::Pop_Back() {
    if (!m_value.empty()) {
        m_value.pop_back();
    }
}

void ValueString::Clear() { m_value.clear(); }
std::size_t ValueString::Size() const { return m_value.size(); }
bool ValueString::Empty() const { return m_value.empty(); }

}  // namespace val
}  // namespace libX
