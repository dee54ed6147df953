#include "common/Sources/Thread/ThreadImpl_POSIX.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "common/Libraries/Utils/Slot.h"
#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/MonotonicStamp.h"
#include "common/Sources/Utils/TimeSpan.h"

namespace libX {
namespace thread {

namespace {
pthread_t NoThread() {
    pthread_t handle;
    std::memset(&handle, 0xFF, sizeof(handle));
    return handle;
}
}  // namespace

ThreadImpl::ThreadHolder ThreadImpl::m_currentThread;

// --- ThreadData -------------------------------------------------------------

ThreadImpl::ThreadData::ThreadData()
    : thread(NoThread()),
      id(UniqueId()),
      name(),
      stackSize(0),
      slotId(-1),
      joined(false),
      running(false),
      finished(false),
      argument(nullptr),
      joinable(false),
      wakeUp(true) {
    name = MakeName();
}

ThreadImpl::ThreadData::ThreadData(const std::string& aName)
    : thread(NoThread()),
      id(UniqueId()),
      name(aName),
      stackSize(0),
      slotId(-1),
      joined(false),
      running(false),
      finished(false),
      argument(nullptr),
      joinable(false),
      wakeUp(true) {}

std::string ThreadImpl::ThreadData::MakeName() const {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "Thread#%d", id);
    return buffer;
}

// --- ThreadHolder -----------------------------------------------------------

ThreadImpl::ThreadHolder::ThreadHolder() {
    if (pthread_key_create(&m_key, nullptr) != 0) {
        LIBX_THROW(utils::Exception, "cann't allocate thread key");
    }
}

ThreadImpl::ThreadHolder::~ThreadHolder() { pthread_key_delete(m_key); }

ThreadImpl* ThreadImpl::ThreadHolder::Get() const {
    return static_cast<ThreadImpl*>(pthread_getspecific(m_key));
}

void ThreadImpl::ThreadHolder::Set(ThreadImpl* impl) { pthread_setspecific(m_key, impl); }

// --- ThreadImpl -------------------------------------------------------------

ThreadImpl::ThreadImpl() : m_data(new ThreadData()) {}

ThreadImpl::ThreadImpl(const std::string& name) : m_data(new ThreadData(name)) {}

ThreadImpl::~ThreadImpl() {
    ThreadData& data = *m_data;
    utils::LockGuard guard(data.lock);
    // Also an ended thread that nobody joined: detaching gives its resources
    // back.
    if (data.joinable) {
        pthread_detach(data.thread);
        data.joinable = false;
    }
}

void ThreadImpl::SetName(const std::string& name) {
    utils::LockGuard guard(m_data->lock);
    m_data->name = name;
}

std::string ThreadImpl::GetName() const {
    utils::LockGuard guard(m_data->lock);
    return m_data->name;
}

void ThreadImpl::SetStackSize(int bytes) { m_data->stackSize = bytes; }

int ThreadImpl::GetStackSize() const { return m_data->stackSize; }

bool ThreadImpl::Start(void* (*function)(void*), void* argument) {
    return Start(utils::Slot(function, -1, -1), argument);
}

bool ThreadImpl::Start(utils::Runnable* runnable) {
    return Start(utils::Slot(runnable, &utils::Runnable::Run, -1, -1), nullptr);
}

bool ThreadImpl::Start(SlotPtr slot, void* argument) {
    ThreadData& data = *m_data;
    utils::LockGuard guard(data.lock);
    if (data.running) {
        return false;
    }
    data.running = true;
    data.finished = false;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    const int stackSize = data.stackSize;
    if (stackSize != 0 && pthread_attr_setstacksize(&attr, static_cast<size_t>(stackSize)) != 0) {
        pthread_attr_destroy(&attr);
        data.running = false;
        data.finished = false;
        return false;
    }

    // The previous thread has ended; if nobody joined it, it is detached now
    // instead of being forgotten with its resources.
    if (data.joinable) {
        pthread_detach(data.thread);
        data.joinable = false;
    }

    data.slotId = data.signal.Attach(slot);
    data.work = slot;
    data.argument = argument;

    pthread_t handle;
    const int error = pthread_create(&handle, &attr, &ThreadImpl::Execute, this);
    pthread_attr_destroy(&attr);
    if (error == 0) {
        data.thread = handle;
        data.joinable = true;
        return true;
    }
    data.running = false;
    data.finished = false;
    data.signal.Detach(data.slotId);
    data.work = SlotPtr();
    data.argument = nullptr;
    data.slotId = -1;
    return false;
}

// The start signal only ever holds the slot of the current start, so the
// emission calls that slot directly and without the signal's lock: the lock is
// then never held by a work that is cancelled, nor while a work calls its own
// thread object (whose Start takes the state lock before the signal's lock).
// A detached slot is disabled, so it is not run again.
void ThreadImpl::Emission(SlotPtr work, void* argument, int slotId) {
    try {
        if (!work.IsNull() && work->enabled) {
            (*work->delegate)(argument);
        }
    } catch (const std::exception&) {
        // The work's own failure ends the work, not the thread object.
    }
    m_data->signal.Detach(slotId);
}

void* ThreadImpl::Execute(void* self) {
    ThreadImpl* impl = static_cast<ThreadImpl*>(self);
    int oldState = 0;
    // A cancellation must not slip in before Finish is registered.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
    pthread_cleanup_push(&ThreadImpl::Finish, self);
    m_currentThread.Set(impl);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &oldState);

    // Written by Start before the thread was created; unchanged while it runs.
    ThreadData& data = *impl->m_data;
    impl->Emission(data.work, data.argument, data.slotId);

    pthread_cleanup_pop(1);
    return nullptr;
}

void ThreadImpl::Finish(void* self) {
    ThreadImpl* impl = static_cast<ThreadImpl*>(self);
    ThreadData& data = *impl->m_data;
    // A cancelled or exited work leaves its slot attached: take it out, or
    // the next Start would run it again. After a normal end this finds
    // nothing.
    data.signal.Detach(data.slotId);
    utils::LockGuard guard(data.lock);
    data.running = false;
    data.finished = true;
    // Set under the state lock: once a waiter sees running clear, this
    // thread no longer touches the object.
    data.wakeUp.Set();
}

void ThreadImpl::Run() {
    SlotPtr work;
    void* argument = nullptr;
    int slotId = -1;
    {
        utils::LockGuard guard(m_data->lock);
        work = m_data->work;
        argument = m_data->argument;
        slotId = m_data->slotId;
    }
    Emission(work, argument, slotId);
}

bool ThreadImpl::Join() {
    ThreadData& data = *m_data;
    pthread_t handle;
    {
        utils::LockGuard guard(data.lock);
        // Detached (or being joined by another caller): nothing to join.
        if (!data.running || !data.joinable) {
            return false;
        }
        data.joinable = false;
        handle = data.thread;
    }
    return JoinHandle(handle);
}

// Joins a handle the caller has claimed (joinable cleared under the lock);
// gives the claim back when the join fails.
bool ThreadImpl::JoinHandle(pthread_t handle) {
    ThreadData& data = *m_data;
    const int error = pthread_join(handle, nullptr);
    utils::LockGuard guard(data.lock);
    if (error != 0) {
        data.joinable = true;
        return false;
    }
    data.joined = true;
    return true;
}

bool ThreadImpl::Join(unsigned int ms) {
    ThreadData& data = *m_data;
    {
        utils::LockGuard guard(data.lock);
        if (!data.running) {
            return true;
        }
        if (!data.joinable) {
            return false;
        }
    }
    if (!data.wakeUp.Wait(ms)) {
        utils::LockGuard guard(data.lock);
        return !data.running;
    }
    // Any setting counts: after an untaken WakeUp this waits for the end.
    pthread_t handle;
    {
        utils::LockGuard guard(data.lock);
        if (!data.joinable) {
            return false;
        }
        data.joinable = false;
        handle = data.thread;
    }
    return JoinHandle(handle);
}

bool ThreadImpl::Wait(unsigned int ms) {
    ThreadData& data = *m_data;
    {
        utils::LockGuard guard(data.lock);
        if (pthread_equal(data.thread, pthread_self()) || data.finished || !data.running) {
            return false;
        }
    }
    for (;;) {
        // Never with the state lock held: Finish needs it to end the thread.
        const bool set = ms == 0xFFFFFFFFu ? data.wakeUp.Wait() : data.wakeUp.Wait(ms);
        if (!set) {
            return false;
        }
        utils::LockGuard guard(data.lock);
        if (!data.running) {
            return true;
        }
        // Set by a WakeUp while the thread still runs: wait again. A thread
        // that ends from here on sets the event once more, so this wait still
        // sees its end.
    }
}

bool ThreadImpl::Detach() {
    ThreadData& data = *m_data;
    utils::LockGuard guard(data.lock);
    if (data.joinable) {
        pthread_detach(data.thread);
        data.joinable = false;
    }
    return false;
}

bool ThreadImpl::IsRunning() const {
    utils::LockGuard guard(m_data->lock);
    return m_data->running;
}

bool ThreadImpl::IsFinished() const {
    utils::LockGuard guard(m_data->lock);
    return m_data->finished;
}

bool ThreadImpl::Terminate() {
    utils::LockGuard guard(m_data->lock);
    if (!m_data->running) {
        return false;
    }
    return pthread_cancel(m_data->thread) == 0;
}

bool ThreadImpl::WakeUp() { return m_data->wakeUp.Set(); }

int ThreadImpl::Id() const { return m_data->id; }

pthread_t ThreadImpl::TId() const {
    utils::LockGuard guard(m_data->lock);
    return m_data->thread;
}

void ThreadImpl::Sleep(unsigned int ms) {
    utils::TimeSpan remaining(static_cast<long long>(ms) * 1000);
    int result = 0;
    int error = 0;
    do {
        timespec request;
        request.tv_sec = static_cast<time_t>(remaining.TotalSeconds());
        request.tv_nsec = static_cast<long>(remaining.USeconds() * 1000);
        utils::MonotonicStamp start;
        result = nanosleep(&request, nullptr);
        error = errno;
        if (result != 0 && error == EINTR) {
            const long long elapsed = start.Elapsed();
            if (elapsed < remaining.TotalMicroSeconds()) {
                remaining -= elapsed;
            } else {
                remaining = utils::TimeSpan(0);
            }
        }
    } while (remaining > 0 && result != 0 && error == EINTR);
    if (remaining > 0 && result != 0) {
        LIBX_THROW(utils::Exception, "nanosleep failed");
    }
}

bool ThreadImpl::TrySleep(unsigned int ms) {
    ThreadImpl* self = Current();
    if (self == nullptr) {
        Sleep(ms);
        return true;
    }
    return !self->m_data->wakeUp.Wait(ms);
}

void ThreadImpl::Yield() { sched_yield(); }

pthread_t ThreadImpl::CurrentTId() { return pthread_self(); }

ThreadImpl* ThreadImpl::Current() { return m_currentThread.Get(); }

int ThreadImpl::UniqueId() {
    static AtomicCounter counter;
    return ++counter;
}

}  // namespace thread
}  // namespace libX
