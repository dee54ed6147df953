#include "common/Sources/Utils/IObserver.h"

namespace libX {
namespace utils {

IObserver::IObserver() = default;
IObserver::IObserver(const IObserver&) {}
IObserver& IObserver::operator=(const IObserver&) { return *this; }
IObserver::~IObserver() = default;

}  // namespace utils
}  // namespace libX
