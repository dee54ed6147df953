#pragma once

#include "common/Sources/Utils/AtomicCounter.h"

namespace libX {
namespace utils {

// Base of reference-counted objects. The count starts at 1, owned by the
// creator; the object deletes itself when the last reference is released.
// Create it with new only. Counting is atomic: any thread may release.
class RefCountedObj {
public:
    RefCountedObj();
    RefCountedObj(const RefCountedObj&) = delete;
    RefCountedObj& operator=(const RefCountedObj&) = delete;

    // Adds one reference.
    void Duplicate() const;
    // Gives up one reference; the last one deletes the object through its
    // most derived destructor.
    void Release() const;
    int ReferenceCount() const;

protected:
    // Only Release deletes.
    virtual ~RefCountedObj();

private:
    mutable AtomicCounter m_counter;
};

}  // namespace utils
}  // namespace libX
