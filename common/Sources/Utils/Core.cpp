#include "common/Sources/Utils/Core.h"

#include <typeinfo>

namespace libX {
namespace utils {

// Constant-initialised, so it is 0 before any static constructor runs.
AtomicCounter CoreImpl::m_counter;

CoreImpl::CoreImpl() : owner(nullptr) { ++m_counter; }
CoreImpl::~CoreImpl() { --m_counter; }
int CoreImpl::NbrObj() { return m_counter.value(); }

Core::Core() : m_impl(new CoreImpl()) { m_impl->owner = this; }

Core::Core(CoreImpl& impl) : m_impl(&impl) { m_impl->owner = this; }

Core::Core(CoreImpl* impl) : m_impl(impl) {
    if (impl != nullptr) {
        impl->owner = this;
    }
}

Core::~Core() = default;

std::string Core::ObjName() const {
    const char* name = typeid(*this).name();
    if (*name == '*') {
        ++name;
    }
    return name;
}

int Core::Index() const { return m_impl.Get() != nullptr ? m_impl->Index() : 0; }
int Core::NbrObj() { return CoreImpl::NbrObj(); }

}  // namespace utils
}  // namespace libX
