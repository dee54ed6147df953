#pragma once

#include "common/Sources/Utils/RefCountedObj.h"

namespace libX {
namespace utils {

// Base of the objects carried by the notification queues; applications derive
// their own types from it.
class Notification : public RefCountedObj {
public:
    Notification();

protected:
    ~Notification() override;
};

}  // namespace utils
}  // namespace libX
