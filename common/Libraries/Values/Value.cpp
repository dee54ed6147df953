#include "common/Libraries/Values/Value.h"

#include <utility>

namespace libX {
namespace val {

Value::Value(unsigned char tag) : m_type(tag) {}
Value::Value(const Value& other) : m_type(other.m_type) {}

Value& Value::operator=(const Value& other) {
    m_type = other.m_type;
    return *this;
}

Value::~Value() = default;

void Value::Swap(Value& other) { std::swap(m_type, other.m_type); }

unsigned char Value::GetType() const { return m_type; }
void Value::SetType(unsigned char tag) { m_type = tag; }

bool Value::operator==(const Value& other) const { return m_type == other.m_type; }
bool Value::operator!=(const Value& other) const { return m_type != other.m_type; }
bool Value::operator>=(const Value& other) const { return m_type >= other.m_type; }
bool Value::operator<=(const Value& other) const { return m_type <= other.m_type; }
bool Value::operator>(const Value& other) const { return m_type > other.m_type; }
bool Value::operator<(const Value& other) const { return m_type < other.m_type; }

}  // namespace val
}  // namespace libX
