#pragma once

namespace libX {
namespace utils {

// Deletes with `delete`, hence through the held type's virtual destructor.
template <typename T>
struct PtrDeleter {
    static void Delete(T* p) { delete p; }
};

// Owning holder of one pointer (null allowed); not copyable.
template <typename T, typename Deleter = PtrDeleter<T> >
class ScopedPtr {
public:
    explicit ScopedPtr(T* p = nullptr) : m_ptr(p) {}
    virtual ~ScopedPtr() { Deleter::Delete(m_ptr); }

    ScopedPtr(const ScopedPtr&) = delete;
    ScopedPtr& operator=(const ScopedPtr&) = delete;

    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    // Destroys the held object and holds `p` instead.
    void Reset(T* p = nullptr) {
        if (p != m_ptr) {
            Deleter::Delete(m_ptr);
            m_ptr = p;
        }
    }

private:
    T* m_ptr;
};

}  // namespace utils
}  // namespace libX
