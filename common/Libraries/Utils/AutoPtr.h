#pragma once

#include <utility>

namespace libX {
namespace utils {

// Intrusive smart pointer over a reference-counted type (RefCountedObj):
// made from a raw pointer it takes over the creator's reference; copies add
// one; destruction releases its own. Null allowed; -> and * do not check.
template <typename C>
class AutoPtr {
public:
    AutoPtr() : m_ptr(nullptr) {}
    // Takes over the reference that `ptr` carries.
    AutoPtr(C* ptr) : m_ptr(ptr) {}  // NOLINT: implicit on purpose, as a raw pointer
    AutoPtr(const AutoPtr& other) : m_ptr(other.m_ptr) { Duplicate(m_ptr); }
    template <typename Other>
    AutoPtr(const AutoPtr<Other>& other) : m_ptr(other.Get()) {  // NOLINT: as a raw pointer
        Duplicate(m_ptr);
    }
    AutoPtr(AutoPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    ~AutoPtr() { Release(m_ptr); }

    AutoPtr& operator=(const AutoPtr& other) {
        AutoPtr copy(other);
        Swap(copy);
        return *this;
    }
    AutoPtr& operator=(AutoPtr&& other) noexcept {
        AutoPtr moved(std::move(other));
        Swap(moved);
        return *this;
    }
    // Takes over the reference that `ptr` carries, releasing the old object.
    AutoPtr& operator=(C* ptr) {
        if (ptr != m_ptr) {
            AutoPtr taken(ptr);
            Swap(taken);
        }
        return *this;
    }

    void Swap(AutoPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    C* Get() const { return m_ptr; }
    C* operator->() const { return m_ptr; }
    C& operator*() const { return *m_ptr; }
    bool IsNull() const { return m_ptr == nullptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    // The pointer with one more reference, which the caller gives up with
    // Release(); null stays null.
    C* Duplicate() const {
        Duplicate(m_ptr);
        return m_ptr;
    }

private:
    static void Duplicate(const C* ptr) {
        if (ptr != nullptr) {
            ptr->Duplicate();
        }
    }
    static void Release(const C* ptr) {
        if (ptr != nullptr) {
            ptr->Release();
        }
    }

    C* m_ptr;
};

}  // namespace utils
}  // namespace libX
