#pragma once

#include <cstdarg>
#include <exception>
#include <string>

namespace libX {
namespace utils {

// Base of the runtime's exceptions: one message, a kind prefix followed by
// printf text of at most 1023 characters. Throw them with LIBX_THROW so every
// message ends in " thread [%d] at [%s] line [%d]".
// Building or copying one never throws: a failure there (memory exhausted)
// ends the process.
class Exception : public std::exception {
public:
    Exception() noexcept;
    explicit Exception(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
    Exception(const Exception& other) noexcept;
    Exception& operator=(const Exception& other) noexcept;
    ~Exception() override;

    const char* what() const noexcept override;
    // Appends the formatted text (cut at 1023 characters) to the message.
    void SetParams(const char* format, va_list args);

protected:
    struct Prefixed {};
    Exception(Prefixed, const char* prefix) noexcept;
    std::string message;
};

#define LIBX_DECLARE_EXCEPTION(Name)                                                  \
    class Name : public Exception {                                                   \
    public:                                                                           \
        Name() noexcept;                                                              \
        explicit Name(const char* format, ...) noexcept                               \
            __attribute__((format(printf, 2, 3)));                                    \
        Name(const Name& other) noexcept;                                             \
        Name& operator=(const Name& other) noexcept;                                  \
        ~Name() override;                                                             \
        const char* what() const noexcept override;                                   \
    }

LIBX_DECLARE_EXCEPTION(ExceptionInvalidCmd);
LIBX_DECLARE_EXCEPTION(ExceptionNullPtr);
LIBX_DECLARE_EXCEPTION(ExceptionErrDatabase);
LIBX_DECLARE_EXCEPTION(ExceptionInvalidArg);

#undef LIBX_DECLARE_EXCEPTION

// The calling thread's POSIX id as the throw convention prints it.
int ThrowThreadId();
// The part of a path after its last '/'.
const char* BaseName(const char* path);

}  // namespace utils
}  // namespace libX

// Throws `Kind` with the thrower's printf text followed by the calling thread,
// the source file's base name and the line.
#define LIBX_THROW(Kind, fmt, ...)                                                       \
    throw Kind(fmt " thread [%d] at [%s] line [%d]", ##__VA_ARGS__,                      \
               ::libX::utils::ThrowThreadId(), ::libX::utils::BaseName(__FILE__), __LINE__)
