#pragma once

#include "common/Libraries/Utils/IDelegate.h"

namespace libX {
namespace utils {

// Calls a member function on an object it does not own; the object must
// outlive every call. Equal to another ClassDelegate of the same type that
// names the same object and member function.
template <typename T, typename R, typename A>
class ClassDelegate : public IDelegate<R, A> {
public:
    typedef R (T::*Method)(A);

    ClassDelegate(T* object, Method method) : m_object(object), m_method(method) {}

    R operator()(A argument) const override { return (m_object->*m_method)(argument); }

    bool operator==(const IDelegate<R, A>& other) const override {
        const ClassDelegate* same = dynamic_cast<const ClassDelegate*>(&other);
        return same != nullptr && same->m_object == m_object && same->m_method == m_method;
    }

private:
    T* m_object;
    Method m_method;
};

}  // namespace utils
}  // namespace libX
