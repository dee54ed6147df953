#include "common/Sources/Thread/Runnable.h"

namespace libX {
namespace utils {

Runnable::Runnable() = default;
Runnable::~Runnable() = default;

void* Runnable::Run(void* /*argument*/) { return nullptr; }

}  // namespace utils
}  // namespace libX
