#include "common/Sources/Thread/Notification.h"

namespace libX {
namespace utils {

Notification::Notification() = default;
Notification::~Notification() = default;

}  // namespace utils
}  // namespace libX
