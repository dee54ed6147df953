#include "common/Sources/Log/LogImpl.h"

#include "common/Sources/Utils/Exception.h"

#include <json/json.h>
#include <pthread.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace {

const std::size_t kMaxQueued = 500;
const std::size_t kShortLine = 60;  // a line this short cannot hold MacroLog's source prefix
const char kProcessTag[] = "[IO]";

struct LocalNow {
    struct tm tm;
    int millis;
};

LocalNow ReadLocalNow() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    LocalNow now;
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &now.tm);
    now.millis = static_cast<int>(tv.tv_usec / 1000);
    return now;
}

unsigned int ThreadId() { return static_cast<unsigned int>(pthread_self()); }

std::string FormatTime(const LocalNow& now) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "[%04d-%02d-%02d %02d:%02d:%02d.%03d]", now.tm.tm_year + 1900,
                  now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec,
                  now.millis);
    return buf;
}

}  // namespace

LogImpl::LogImpl(const std::string& path, const bool& append, const bool& console,
                 const Log::Level& fileLevel, const Log::Level& consoleLevel,
                 Log::RecordForm form)
    : m_queueSize(0),
      m_path(path),
      m_append(append),
      m_console(console),
      m_fileLevel(fileLevel),
      m_consoleLevel(consoleLevel),
      m_form(form) {
    if (!m_path.empty()) {
        FILE* file = std::fopen(m_path.c_str(), m_append ? "a" : "w");
        if (file == nullptr) {
            const int error = errno;
            LIBX_THROW(libX::utils::Exception, "create log file error [%03d]:<<%s>>", error,
                       std::strerror(error));
        }
        m_file.reset(file);
        setvbuf(file, nullptr, _IOLBF, BUFSIZ);
    }
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

LogImpl::~LogImpl() {
    m_file.reset();
    m_queue.clear();
}

std::string LogImpl::GetTime() { return FormatTime(ReadLocalNow()); }

std::string LogImpl::GetTId() {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "[%010u]", ThreadId());
    return buf;
}

std::string LogImpl::GetLogLevel(Log::Level level) {
    if (level >= Log::CRIT && level <= Log::NOTE) {
        return LogLevelString[level];
    }
    return "[Unknown]";
}

unsigned int LogImpl::ToEscapeCode(Log::Level level) {
    switch (level) {
        case Log::CRIT: return 95;
        case Log::EROR: return 31;
        case Log::WARN: return 33;
        case Log::INFO: return 39;
        case Log::DBUG: return 36;
        case Log::NOTE: return 32;
        default: return 39;
    }
}

void LogImpl::Write(Log::Level level, const char* format, void* args) {
    const std::string timePart = GetTime();
    const std::string threadPart = GetTId();
    const std::string tag = GetLogLevel(level);

    std::string text;
    if (format != nullptr && *format != '\0') {
        char buffer[4096];
        std::memset(buffer, 0, sizeof(buffer));
        va_list copy;
        va_copy(copy, *static_cast<va_list*>(args));
        std::vsnprintf(buffer, sizeof(buffer), format, copy);
        va_end(copy);
        text = buffer;
    }

    if (!m_file && !m_console) {
        return;
    }

    std::string consoleLine;
    std::string fileLine;
    if (m_form == Log::JSON_FORM) {
        consoleLine = kProcessTag + threadPart + tag + timePart + text + "\n";
        Json::Value record(Json::objectValue);
        record["id_process"] = kProcessTag;
        record["log_level"] = tag;
        record["local_time"] = timePart;
        record["message"] = text;
        Json::FastWriter writer;
        fileLine = writer.write(record);
    } else {
        consoleLine = tag + timePart + threadPart + text + "\n";
        fileLine = consoleLine;
        if (consoleLine.size() < kShortLine) {
            const std::string first = tag + " >> " + timePart + " >> " + threadPart + " >> " + text;
            const char* texts[2] = {first.c_str(), "please check your lib..."};
            for (const char* diagnostic : texts) {
                const LocalNow now = ReadLocalNow();
                StdoLog("\033[36m[DBUG][%04d-%02d-%02d %02d:%02d:%02d.%03d][%010u][%18s:%4d] %s\n\033[39m",
                        now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour,
                        now.tm.tm_min, now.tm.tm_sec, now.millis, ThreadId(),
                        libX::utils::BaseName(__FILE__), __LINE__, diagnostic);
            }
        }
    }

    libX::utils::LockGuard guard(m_locker);
    if (m_file && static_cast<int>(level) <= static_cast<int>(m_fileLevel)) {
        std::fputs(fileLine.c_str(), m_file.get());
    }
    if (m_console) {
        std::printf("\033[%02um", ToEscapeCode(level));
        std::fputs(consoleLine.c_str(), stdout);
        std::fputs("\033[39m", stdout);
    }
}

void LogImpl::WriteFormatted(Log::Level level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(level, format, &args);
    va_end(args);
}

void LogImpl::Queue(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(text);
    ++m_queueSize;
    if (m_queueSize > kMaxQueued) {
        m_queue.pop_back();
        --m_queueSize;
    }
}

void LogImpl::PushQueue() {
    // Take the texts out first: texts queued while these are written wait for
    // the next push instead of being cleared unwritten.
    std::list<std::string> pending;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        pending.swap(m_queue);
        m_queueSize = 0;
    }
    for (const std::string& text : pending) {
        WriteFormatted(Log::NOTE, "%s", text.c_str());
    }
}

void LogImpl::ChangeLogFileLevel(Log::Level level) {
    libX::utils::LockGuard guard(m_locker);
    m_fileLevel = level;
}

void LogImpl::ChangeLogConsoleLevel(Log::Level level) {
    libX::utils::LockGuard guard(m_locker);
    m_consoleLevel = level;
}
