#include "common/Sources/Utils/Application.h"

namespace libX {
namespace utils {

Application::Application() = default;
Application::~Application() = default;

}  // namespace utils
}  // namespace libX
