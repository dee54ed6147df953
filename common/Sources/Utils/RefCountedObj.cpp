#include "common/Sources/Utils/RefCountedObj.h"

namespace libX {
namespace utils {

RefCountedObj::RefCountedObj() : m_counter(1) {}
RefCountedObj::~RefCountedObj() = default;

void RefCountedObj::Duplicate() const { ++m_counter; }

void RefCountedObj::Release() const {
    if (--m_counter == 0) {
        delete this;
    }
}

int RefCountedObj::ReferenceCount() const { return m_counter.value(); }

}  // namespace utils
}  // namespace libX
