#pragma once

#include "common/Libraries/Utils/ScopedPtr.h"
#include "common/Sources/Utils/AtomicCounter.h"

#include <string>

namespace libX {
namespace utils {

class Core;

// Base of every implementation object; holds the platform-specific state of
// one Core. The process-wide count of live implementation objects lives here.
class CoreImpl {
public:
    CoreImpl();
    virtual ~CoreImpl();
    CoreImpl(const CoreImpl&) = delete;
    CoreImpl& operator=(const CoreImpl&) = delete;

    // Always 0 for a plain implementation object.
    int Index() const { return 0; }
    // Number of live CoreImpl objects of any subclass.
    static int NbrObj();

    Core* owner;

private:
    static AtomicCounter m_counter;
};

// Base of the runtime's platform-backed objects: owns exactly one
// implementation object from construction to destruction.
class Core {
public:
    Core();
    // Takes ownership of an object the caller created with new.
    explicit Core(CoreImpl& impl);
    explicit Core(CoreImpl* impl);
    virtual ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Encoded (mangled) name of the dynamic type, leading '*' skipped.
    virtual std::string ObjName() const;

    CoreImpl* PtrImpl() { return m_impl.Get(); }
    const CoreImpl* PtrImpl() const { return m_impl.Get(); }
    int Index() const;
    static int NbrObj();

private:
    ScopedPtr<CoreImpl, PtrDeleter<CoreImpl> > m_impl;
};

}  // namespace utils
}  // namespace libX
