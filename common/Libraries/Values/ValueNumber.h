#pragma once

#include "common/Libraries/Values/ValueHolder.h"

namespace libX {
namespace val {

// A typed integer: everything of ValueHolder, plus the comparisons with the
// plain value on the left. They are friends defined here, so they are plain
// functions (the left operand converts as before) found through the class.
template <typename Derived, typename T, unsigned char Tag>
class ValueNumber : public ValueHolder<Derived, T, Tag> {
public:
    using ValueHolder<Derived, T, Tag>::ValueHolder;

    // The plain value on the left, compared with the object's content.
    friend bool operator==(T value, const Derived& object) { return object == value; }
    friend bool operator!=(T value, const Derived& object) { return object != value; }
    friend bool operator>(T value, const Derived& object) { return object < value; }
    friend bool operator>=(T value, const Derived& object) { return object <= value; }
    friend bool operator<(T value, const Derived& object) { return object > value; }
    friend bool operator<=(T value, const Derived& object) { return object >= value; }
};

}  // namespace val
}  // namespace libX
