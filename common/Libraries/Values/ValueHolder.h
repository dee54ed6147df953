#pragma once

#include "common/Libraries/Values/Value.h"

#include <type_traits>
#include <utility>

namespace libX {
namespace val {

// What the typed values share: a content of type T under the tag Tag, and
// comparisons of the contents, both against another Derived and against a
// plain T. Derived is the named class (ValueByte, ValueString, ...); it
// declares its own assignments, since those differ between the classes.
template <typename Derived, typename T, unsigned char Tag>
class ValueHolder : public Value {
public:
    // Numbers travel by value, anything bigger by reference.
    using Plain = std::conditional_t<std::is_arithmetic<T>::value, T, const T&>;

    explicit ValueHolder(Plain value) : Value(Tag), m_value(value) {}
    ValueHolder(const ValueHolder& other) = default;
    ~ValueHolder() override = default;

    // Exchanges tags and contents.
    void Swap(Derived& other) {
        Value::Swap(other);
        using std::swap;
        swap(m_value, other.Content());
    }

    // The Value forms compare tags; the ones below compare contents.
    using Value::operator==;
    using Value::operator!=;
    using Value::operator>=;
    using Value::operator<=;
    using Value::operator>;
    using Value::operator<;

    bool operator==(const Derived& other) const { return m_value == other.Content(); }
    bool operator!=(const Derived& other) const { return m_value != other.Content(); }
    bool operator>(const Derived& other) const { return m_value > other.Content(); }
    bool operator>=(const Derived& other) const { return m_value >= other.Content(); }
    bool operator<(const Derived& other) const { return m_value < other.Content(); }
    bool operator<=(const Derived& other) const { return m_value <= other.Content(); }

    bool operator==(Plain value) const { return m_value == value; }
    bool operator!=(Plain value) const { return m_value != value; }
    bool operator>(Plain value) const { return m_value > value; }
    bool operator>=(Plain value) const { return m_value >= value; }
    bool operator<(Plain value) const { return m_value < value; }
    bool operator<=(Plain value) const { return m_value <= value; }

    // A copy of the content.
    operator T() const { return m_value; }

protected:
    // Hidden by Derived's own operator=, hence not public.
    ValueHolder& operator=(const ValueHolder& other) = default;

    // Copy and swap: afterwards tag and content equal the source's.
    Derived& CopyFrom(const Derived& other) {
        Derived copy(other);
        Swap(copy);
        return Self();
    }

    // The content becomes the value and the tag this class's own.
    Derived& Store(T value) {
        SetType(Tag);
        return StoreContent(std::move(value));
    }

    // The content becomes the value; the tag stays as it is.
    Derived& StoreContent(T value) {
        m_value = std::move(value);
        return Self();
    }

    T& Content() { return m_value; }
    const T& Content() const { return m_value; }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    T m_value;
};

}  // namespace val
}  // namespace libX
