#include "common/Sources/Utils/Exception.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

namespace libX {
namespace utils {

Exception::Exception() noexcept = default;

Exception::Exception(Prefixed, const char* prefix) noexcept : message(prefix) {}

Exception::Exception(const char* format, ...) noexcept : message("[exception] ") {
    va_list args;
    va_start(args, format);
    SetParams(format, args);
    va_end(args);
}

Exception::Exception(const Exception& other) noexcept : std::exception(other), message(other.message) {}

Exception& Exception::operator=(const Exception& other) noexcept {
    message = other.message;
    return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return message.c_str(); }

void Exception::SetParams(const char* format, va_list args) {
    char buffer[1024];
    std::memset(buffer, 0, sizeof(buffer));
    if (format != nullptr) {
        std::vsnprintf(buffer, sizeof(buffer), format, args);
    }
    message += buffer;
}

#define LIBX_DEFINE_EXCEPTION(Name, defaultMessage, prefix)                        \
    Name::Name() noexcept : Exception(Prefixed(), defaultMessage) {}               \
    Name::Name(const char* format, ...) noexcept : Exception(Prefixed(), prefix) { \
        va_list args;                                                              \
        va_start(args, format);                                                    \
        SetParams(format, args);                                                   \
        va_end(args);                                                              \
    }                                                                              \
    Name::Name(const Name& other) noexcept : Exception(other) {}                   \
    Name& Name::operator=(const Name& other) noexcept {                            \
        Exception::operator=(other);                                               \
        return *this;                                                              \
    }                                                                              \
    Name::~Name() = default;                                                       \
    const char* Name::what() const noexcept { return message.c_str(); }

LIBX_DEFINE_EXCEPTION(ExceptionInvalidCmd, "[invalid cmd]", "[invalid cmd] ")
LIBX_DEFINE_EXCEPTION(ExceptionNullPtr, "[nullptr] ", "[nullptr] ")
LIBX_DEFINE_EXCEPTION(ExceptionErrDatabase, "[error db] ", "[error db] ")
LIBX_DEFINE_EXCEPTION(ExceptionInvalidArg, "[invalid arg] ", "[invalid arg] ")

#undef LIBX_DEFINE_EXCEPTION

int ThrowThreadId() { return static_cast<int>(pthread_self()); }

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace utils
}  // namespace libX
