#pragma once

#include "common/Sources/Utils/Locker.h"

namespace libX {
namespace utils {

// Holder of a lazily created process-wide object. Meant as a file-static of
// the owner, whose static Default() calls Instance(). The object is never
// deleted: it must outlive every thread that may still use it at exit.
template <typename T>
class Singleton {
public:
    Singleton() : m_instance(nullptr) {}
    // Destroys only the lock; the instance stays.
    ~Singleton() {}
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // Creates the object with `new T()` on the first call. Any thread.
    T* Instance() {
        LockGuard guard(m_lock);
        if (m_instance == nullptr) {
            m_instance = new T();
        }
        return m_instance;
    }

private:
    T* m_instance;
    Locker m_lock;
};

}  // namespace utils
}  // namespace libX
