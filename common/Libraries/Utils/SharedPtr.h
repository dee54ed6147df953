#pragma once

#include <typeinfo>
#include <utility>

#include "common/Sources/Utils/AtomicCounter.h"
#include "common/Sources/Utils/Exception.h"

// GCC 12 at -O2 reports the reference-count release as a use after free when
// it inlines a chain of SharedPtr copies; the count is only read before the
// delete, so the report is false.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace libX {
namespace utils {

// How SharedPtr frees the object when the last reference goes.
template <typename T>
struct Release {
    static void Delete(T* object) { delete object; }
};

// Shares one heap object by reference count. The count is atomic, so copies
// may be made and dropped on different threads; the object itself is not
// locked. Access to a null pointer throws ExceptionNullPtr.
template <typename T, typename RefCounter = AtomicCounter, typename ReleasePolicy = Release<T> >
class SharedPtr {
public:
    SharedPtr() : m_pointer(nullptr), m_counter(new RefCounter(1)) {}

    // Takes ownership of `pointer` (created with new; null allowed).
    explicit SharedPtr(T* pointer) : m_pointer(pointer), m_counter(nullptr) {
        try {
            m_counter = new RefCounter(1);
        } catch (...) {
            ReleasePolicy::Delete(pointer);
            throw;
        }
    }

    SharedPtr(const SharedPtr& other) : m_pointer(other.m_pointer), m_counter(other.m_counter) {
        ++*m_counter;
    }

    ~SharedPtr() { Drop(); }

    SharedPtr& operator=(const SharedPtr& other) {
        SharedPtr copy(other);
        Swap(copy);
        return *this;
    }

    void Swap(SharedPtr& other) {
        std::swap(m_pointer, other.m_pointer);
        std::swap(m_counter, other.m_counter);
    }

    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

    T* Get() const { return m_pointer; }
    bool IsNull() const { return m_pointer == nullptr; }

private:
    T* Checked() const {
        if (m_pointer == nullptr) {
            LIBX_THROW(ExceptionNullPtr, "null dereference %s", typeid(SharedPtr).name());
        }
        return m_pointer;
    }

    void Drop() {
        if (--*m_counter == 0) {
            ReleasePolicy::Delete(m_pointer);
            delete m_counter;
        }
    }

    T* m_pointer;
    RefCounter* m_counter;
};

}  // namespace utils
}  // namespace libX

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
