#include "common/Sources/Log/Log.h"

#include "common/Sources/Log/LogImpl.h"
#include "common/Sources/Utils/Exception.h"

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <shared_mutex>

const char* const LogLevelString[6] = {"[CRIT]", "[EROR]", "[WARN]",
                                       "[INFO]", "[DBUG]", "[NOTE]"};

Log* Log::m_pInstance = nullptr;
LogImpl* Log::m_pLogImpl = nullptr;

namespace {

// Writes share the instance; Create, Release and SetRecordForm take it alone.
// A waiting exclusive side holds back new shared ones: with a lock that lets
// readers overtake, threads logging back to back kept Create out for minutes.
// Not recursive: a thread holding it shared must not take it again.
class InstanceLock {
public:
    void lock() {
        std::unique_lock<std::mutex> guard(m_mutex);
        ++m_waiting;
        m_changed.wait(guard, [this] { return !m_exclusive && m_shared == 0; });
        --m_waiting;
        m_exclusive = true;
    }
    void unlock() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_exclusive = false;
        m_changed.notify_all();
    }
    void lock_shared() {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait(guard, [this] { return !m_exclusive && m_waiting == 0; });
        ++m_shared;
    }
    void unlock_shared() {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (--m_shared == 0 && m_waiting > 0) {
            m_changed.notify_all();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_shared = 0;
    int m_waiting = 0;
    bool m_exclusive = false;
};

InstanceLock& InstanceMutex() {
    static InstanceLock lock;
    return lock;
}
Log::RecordForm g_recordForm = Log::TEXT_FORM;
}  // namespace

Log::Log() = default;

Log::~Log() {
    delete m_pLogImpl;
    m_pLogImpl = nullptr;
}

Log* Log::Create(const std::string& path, const bool& append, const bool& console,
                 const Log::Level& fileLevel, const Log::Level& consoleLevel) {
    std::unique_lock<InstanceLock> lock(InstanceMutex());
    // The old file is closed before the new one is opened.
    delete m_pInstance;
    m_pInstance = nullptr;
    std::unique_ptr<Log> log(new Log());
    m_pLogImpl = new LogImpl(path, append, console, fileLevel, consoleLevel, g_recordForm);
    m_pInstance = log.release();
    return m_pInstance;
}

void Log::Release() {
    std::unique_lock<InstanceLock> lock(InstanceMutex());
    delete m_pInstance;
    m_pInstance = nullptr;
}

void Log::Write(Log::Level level, const char* format, ...) {
    std::shared_lock<InstanceLock> lock(InstanceMutex());
    if (m_pInstance == nullptr || m_pLogImpl == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    try {
        m_pLogImpl->Write(level, format, &args);
    } catch (const std::exception&) {
        // The message is lost; the caller goes on.
    }
    va_end(args);
}

void Log::Queue(const std::string& text) {
    std::shared_lock<InstanceLock> lock(InstanceMutex());
    if (m_pInstance == nullptr || m_pLogImpl == nullptr) {
        return;
    }
    try {
        m_pLogImpl->Queue(text);
    } catch (const std::exception&) {
    }
}

void Log::PushQueue() {
    // Held for the whole push so Release cannot free the writer under it.
    std::shared_lock<InstanceLock> lock(InstanceMutex());
    if (m_pLogImpl == nullptr) {
        return;
    }
    try {
        m_pLogImpl->PushQueue();
    } catch (const std::exception&) {
    }
}

void Log::ChangeLogFileLevel(Log::Level level) {
    std::shared_lock<InstanceLock> lock(InstanceMutex());
    if (m_pLogImpl != nullptr) {
        m_pLogImpl->ChangeLogFileLevel(level);
    }
}

void Log::ChangeLogConsoleLevel(Log::Level level) {
    std::shared_lock<InstanceLock> lock(InstanceMutex());
    if (m_pLogImpl != nullptr) {
        m_pLogImpl->ChangeLogConsoleLevel(level);
    }
}

void Log::SetRecordForm(RecordForm form) {
    std::unique_lock<InstanceLock> lock(InstanceMutex());
    g_recordForm = form;
}

std::string PrintArgs(const char* format, ...) {
    char buffer[4096];
    std::memset(buffer, 0, sizeof(buffer));
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

void MacroLog(Log::Level level, const char* file, int line, const std::string& text) {
    char buffer[4096];
    std::memset(buffer, 0, sizeof(buffer));
    std::snprintf(buffer, sizeof(buffer), "[%18s:%4d] %s", libX::utils::BaseName(file), line,
                  text.c_str());
    Log::Write(level, "%s", buffer);
}

void StdoLog(const char* format, ...) {
    static std::mutex stdoMutex;
    char buffer[4096];
    std::memset(buffer, 0, sizeof(buffer));
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(stdoMutex);
    std::fputs(buffer, stdout);
}
