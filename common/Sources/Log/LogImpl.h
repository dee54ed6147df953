#pragma once

#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Locker.h"

#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>

// The one writer behind Log: stamps each message with level, local time and
// thread id and writes it under its Locker to the file and the console.
class LogImpl {
public:
    LogImpl(const std::string& path, const bool& append, const bool& console,
            const Log::Level& fileLevel, const Log::Level& consoleLevel,
            Log::RecordForm form = Log::TEXT_FORM);
    ~LogImpl();
    LogImpl(const LogImpl&) = delete;
    LogImpl& operator=(const LogImpl&) = delete;

    // `args` points to the caller's va_list.
    void Write(Log::Level level, const char* format, void* args);
    // Any thread. Keeps at most 500 texts; a text beyond that is dropped.
    void Queue(const std::string& text);
    // Writes the queued texts at NOTE, oldest first, and empties the queue.
    void PushQueue();
    void ChangeLogFileLevel(Log::Level level);
    void ChangeLogConsoleLevel(Log::Level level);

    static std::string GetTime();
    static std::string GetTId();
    static std::string GetLogLevel(Log::Level level);
    static unsigned int ToEscapeCode(Log::Level level);

private:
    // Write with a format and its arguments given here.
    void WriteFormatted(Log::Level level, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };

    std::list<std::string> m_queue;
    std::size_t m_queueSize;
    std::mutex m_queueMutex;  // guards the queue only
    std::string m_path;
    bool m_append;
    bool m_console;
    Log::Level m_fileLevel;
    Log::Level m_consoleLevel;
    std::unique_ptr<FILE, FileCloser> m_file;
    libX::utils::Locker m_locker;
    Log::RecordForm m_form;
};
