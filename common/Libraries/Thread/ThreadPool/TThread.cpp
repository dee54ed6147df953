#include "common/Libraries/Thread/ThreadPool/TThread.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "common/Sources/Log/Log.h"

namespace {
// strerror is not thread-safe; the GNU strerror_r returns the text.
std::string ErrorText(int error) {
    char buffer[128];
    return strerror_r(error, buffer, sizeof(buffer));
}
}  // namespace

void* _run_thread(void* object) {
    if (object == nullptr) {
        return nullptr;
    }
    TThread* thread = static_cast<TThread*>(object);
    thread->Run();
    // Last touch of the object by this thread: an owner that has joined, or
    // has seen the flag clear, may delete it.
    thread->m_running.store(false);
    return nullptr;
}

TThread::TThread(const int& number)
    : m_thread(), m_running(false), m_threadNo(number), m_joinable(false) {}

TThread::~TThread() {
    if (m_running.load()) {
        libX::utils::LockGuard guard(m_handleLock);
        const int error = pthread_cancel(m_thread);
        if (error != 0) {
            XLOG(EROR, "(TThread) cancel : pthread_cancel (%s)", ErrorText(error).c_str());
        }
    }
}

void TThread::Create(const bool& detached, const bool& systemScope) {
    if (m_running.load()) {
        XLOG_TEXT(EROR, "(TThread) create : thread is already running");
        return;
    }
    pthread_attr_t attr;
    int error = pthread_attr_init(&attr);
    if (error != 0) {
        XLOG(EROR, "(TThread) create : pthread_attr_init (%s)", ErrorText(error).c_str());
        return;
    }
    if (detached) {
        error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        if (error != 0) {
            XLOG(EROR, "(TThread) create : pthread_attr_setdetachstate (%s)",
                 ErrorText(error).c_str());
            pthread_attr_destroy(&attr);
            return;
        }
    }
    if (systemScope) {
        error = pthread_attr_setscope(&attr, PTHREAD_SCOPE_SYSTEM);
        if (error != 0) {
            XLOG(EROR, "(TThread) create : pthread_attr_setscope (%s)", ErrorText(error).c_str());
            pthread_attr_destroy(&attr);
            return;
        }
    }
    {
        libX::utils::LockGuard guard(m_handleLock);
        // Set before the thread exists: a Run that returns at once must find
        // it set, or its clearing would be lost.
        m_running.store(true);
        error = pthread_create(&m_thread, &attr, _run_thread, this);
        if (error != 0) {
            m_running.store(false);
        } else {
            m_joinable = !detached;
        }
    }
    if (error != 0) {
        XLOG(EROR, "(TThread) create : pthread_create (%s)", ErrorText(error).c_str());
    }
    pthread_attr_destroy(&attr);
}

void TThread::Detach() {
    pthread_t handle;
    {
        libX::utils::LockGuard guard(m_handleLock);
        if (!m_joinable) {
            return;
        }
        m_joinable = false;
        handle = m_thread;
    }
    const int error = pthread_detach(handle);
    if (error != 0) {
        XLOG(EROR, "(TThread) detach : pthread_detach (%s)", ErrorText(error).c_str());
    }
}

void TThread::Join() {
    pthread_t handle;
    bool joinable;
    {
        libX::utils::LockGuard guard(m_handleLock);
        joinable = m_joinable;
        m_joinable = false;
        handle = m_thread;
    }
    // A joinable thread whose Run has already returned still needs its join,
    // or its resources are never given back.
    if (joinable) {
        const int error = pthread_join(handle, nullptr);
        if (error != 0) {
            XLOG(EROR, "(TThread) join : pthread_join (%s)", ErrorText(error).c_str());
        }
    }
    m_running.store(false);
}

void TThread::Cancel() {
    if (!m_running.load()) {
        return;
    }
    libX::utils::LockGuard guard(m_handleLock);
    const int error = pthread_cancel(m_thread);
    if (error != 0) {
        XLOG(EROR, "(TThread) cancel : pthread_cancel (%s)", ErrorText(error).c_str());
    }
}

void TThread::Exit() {
    if (!m_running.load()) {
        return;
    }
    bool own;
    {
        libX::utils::LockGuard guard(m_handleLock);
        own = pthread_equal(m_thread, pthread_self()) != 0;
    }
    if (own) {
        pthread_exit(nullptr);
    }
}

int TThread::Sleep(const double& seconds) {
    if (!m_running.load()) {
        return 0;
    }
    timespec request;
    request.tv_sec = 0;
    request.tv_nsec = 0;
    if (seconds > 0) {
        const double whole = std::floor(seconds);
        request.tv_sec = static_cast<time_t>(static_cast<int>(whole));
        request.tv_nsec = static_cast<long>(static_cast<int>((seconds - whole) * 1000000000.0));
    }
    return nanosleep(&request, nullptr);
}
