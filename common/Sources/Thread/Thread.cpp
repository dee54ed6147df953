#include "common/Sources/Thread/Thread.h"

#include "common/Sources/Log/Log.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>

std::atomic<unsigned int> Thread::m_dwIndexThread(0);

namespace {

unsigned int AsUnsigned(pthread_t handle) { return static_cast<unsigned int>(handle); }

}  // namespace

Thread::Thread(void* argument)
    : m_thread(0),
      m_index(++m_dwIndexThread),
      m_running(false),
      m_joined(true),
      m_starting(false),
      m_argument(argument),
      m_detached(false) {}

Thread::~Thread() {
    XLOG(DBUG, "deleting");
    if (!m_joined && !m_detached) {
        if (pthread_equal(pthread_self(), m_thread)) {
            // A body deleting its own Thread cannot wait for itself; the
            // thread's resources are released when it ends.
            pthread_detach(m_thread);
        } else {
            const int error = pthread_cancel(m_thread);
            if (error == 0) {
                XLOG(DBUG, "thread [%03u] cancel successfully", m_index.load());
            } else {
                XLOG(DBUG, "thread [%03u] cancel error [%03d]:<<%s>>", m_index.load(), error,
                     std::strerror(error));
            }
            // Also reaps a thread whose bodies had already returned.
            pthread_join(m_thread, nullptr);
            m_joined = true;
        }
    }
    XLOG(DBUG, "deleted done");
}

void Thread::AddFunctor(CBFunctor1wRet<void*, void*> body) { m_bodies.AddFunctor(body); }

void Thread::DelFunctor(CBFunctor1wRet<void*, void*> body) { m_bodies.DelFunctor(body); }

void Thread::SetName(const std::string& name) { m_name = name; }

bool Thread::Start(void* argument) {
    XLOG(DBUG, "thread [%03u:NAN--NAN--] prepare", m_index.load());
    if (m_running) {
        return false;
    }
    bool expected = false;
    if (!m_starting.compare_exchange_strong(expected, true)) {
        return false;
    }
    m_argument = argument;
    // Joinable from the moment the thread exists, so a body may already Join,
    // Detach or delete it.
    const bool wasJoined = m_joined.exchange(false);
    const bool wasDetached = m_detached.exchange(false);
    pthread_t handle = 0;
    const int error = pthread_create(&handle, nullptr, &Thread::Execute, this);
    if (error != 0) {
        XLOG(WARN, "thread [%03u] created error [%03d]:<<%s>>", m_index.load(), error,
             std::strerror(error));
        m_joined = wasJoined;
        m_detached = wasDetached;
        m_starting = false;
        return false;
    }
    m_thread = handle;
    XLOG(DBUG, "thread [%03u:%010u] created", m_index.load(), AsUnsigned(handle));
    return true;
}

bool Thread::Stop() {
    XLOG(DBUG, "thread [%03u:%03u] stopping", m_index.load(), AsUnsigned(m_thread));
    bool expected = true;
    if (!m_running.compare_exchange_strong(expected, false)) {
        XLOG(DBUG, "thread [%03u:%03u] already stopped", m_index.load(), AsUnsigned(m_thread));
        return false;
    }
    XLOG(DBUG, "thread [%03u:%03u] stopped done", m_index.load(), AsUnsigned(m_thread));
    return true;
}

bool Thread::IsRunning() const { return m_running; }

bool Thread::IsStarting() const { return m_starting; }

bool Thread::Join() {
    XLOG(DBUG, "thread [%03u:%010u] joining", m_index.load(), AsUnsigned(m_thread));
    // Joining a handle that is not joinable is undefined; refuse it.
    int error = (m_joined || m_detached) ? EINVAL : pthread_join(m_thread, nullptr);
    if (error != 0) {
        XLOG(EROR, "thread [%03u] join error [%03d]:<<%s>>", m_index.load(), error,
             std::strerror(error));
        return false;
    }
    m_joined = true;
    XLOG(DBUG, "thread [%03u] join success", m_index.load());
    return true;
}

bool Thread::Detach() {
    const int index = static_cast<int>(m_index.load());
    int error = (m_joined || m_detached) ? EINVAL : pthread_detach(m_thread);
    if (error != 0) {
        XLOG(EROR, "thread [%03d] detach error [%03d]:<<%s>>", index, error, std::strerror(error));
        return false;
    }
    m_detached = true;
    XLOG(DBUG, "thread [%03d] detach success", index);
    return true;
}

unsigned int Thread::GetIndex() const { return m_index; }

pthread_t Thread::ThreadId() const { return m_thread; }

void* Thread::Process(void* argument) {
    // The creating thread may not have stored the handle yet; a body that
    // stops or deletes its own Thread needs it.
    m_thread = pthread_self();
    XLOG(DBUG, "thread <<%s>> [%03u:%010u] process", m_name.c_str(), m_index.load(),
         AsUnsigned(m_thread));
    m_running = true;
    m_starting = false;
    m_bodies.Raise(argument);
    return nullptr;
}

void* Thread::Execute(void* self) {
    Thread* thread = static_cast<Thread*>(self);
    thread->Process(thread->m_argument);
    pthread_exit(nullptr);
    return nullptr;
}
