#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

#include "common/Libraries/Utils/InternalSlot.h"
#include "common/Libraries/Utils/SharedPtr.h"
#include "common/Libraries/Utils/Signal.h"
#include "common/Sources/Thread/Runnable.h"
#include "common/Sources/Utils/Core.h"
#include "common/Sources/Utils/Locker.h"
#include "common/Sources/Utils/Waiter.h"

namespace libX {
namespace thread {

// Runs at most one POSIX thread at a time for its Thread2. The work is the
// slot of the start signal, emitted once by the new thread. The owner's
// operations may be called from any thread; Sleep, TrySleep, Yield, Current
// and CurrentTId act on the calling thread. The owner must wait for the end
// of a thread (Join, Join(ms), Wait) before destroying the object, unless the
// work never returns.
class ThreadImpl : public utils::CoreImpl {
public:
    typedef utils::SharedPtr<utils::InternalSlot<void*, void*> > SlotPtr;

    // Everything one thread object knows; lives as long as its ThreadImpl.
    class ThreadData {
    public:
        ThreadData();
        explicit ThreadData(const std::string& aName);
        ThreadData(const ThreadData&) = delete;
        ThreadData& operator=(const ThreadData&) = delete;

        // "Thread#" followed by the id.
        std::string MakeName() const;

        pthread_t thread;  // last thread created; all bits set before that
        utils::Signal<void*(void*)> signal;
        int id;
        std::string name;
        std::atomic<int> stackSize;  // bytes; 0 keeps the system default
        int slotId;                  // -1 when no start is under way
        SlotPtr work;                // the slot of the last start
        bool joined;
        bool running;
        bool finished;
        void* argument;
        // The current thread was created joinable and is neither joined nor
        // detached yet.
        bool joinable;
        // Guards the flags, the name, the handle, the argument and slot id;
        // held by Start for its whole run.
        utils::Locker lock;
        utils::Waiter wakeUp;  // auto-reset
    };

    // Owns the thread-specific key that tells a thread its ThreadImpl.
    class ThreadHolder {
    public:
        // Throws libX::utils::Exception when no key can be created.
        ThreadHolder();
        ~ThreadHolder();
        ThreadHolder(const ThreadHolder&) = delete;
        ThreadHolder& operator=(const ThreadHolder&) = delete;

        ThreadImpl* Get() const;
        void Set(ThreadImpl* impl);

    private:
        pthread_key_t m_key;
    };

    ThreadImpl();
    explicit ThreadImpl(const std::string& name);
    // Detaches a thread that nobody joined; neither waits nor cancels.
    ~ThreadImpl() override;

    void SetName(const std::string& name);
    std::string GetName() const;
    void SetStackSize(int bytes);
    int GetStackSize() const;

    // Starts a thread that calls function(argument); false while a thread
    // runs or when it cannot be created (the object is then as before).
    bool Start(void* (*function)(void*), void* argument);
    // Starts a thread that calls runnable->Run(null).
    bool Start(utils::Runnable* runnable);
    // The common start: attaches `slot` to the start signal and creates the
    // thread that emits it with `argument`.
    bool Start(SlotPtr slot, void* argument);
    // Emits the start signal on the calling thread (flags untouched).
    void Run();

    // Waits for the end and joins; false when not running, detached, or the
    // join failed.
    bool Join();
    // Waits at most `ms` milliseconds for the end, then joins; true when not
    // running. False on time-out while it still runs, and for a detached
    // thread.
    bool Join(unsigned int ms);
    // True only when it saw the thread end while waiting; `ms` all bits set
    // waits without limit. False at once on the thread itself.
    bool Wait(unsigned int ms);
    // Detaches the thread; always false.
    bool Detach();
    bool IsRunning() const;
    bool IsFinished() const;
    // Requests cancellation of a running thread; true when accepted.
    bool Terminate();
    // Sets the wake-up event; false only when signalling it failed.
    bool WakeUp();
    int Id() const;
    pthread_t TId() const;

    // Sleeps the calling thread `ms` milliseconds, resumed after signals (the
    // time already slept measured on the monotonic clock); throws
    // libX::utils::Exception when nanosleep fails otherwise.
    static void Sleep(unsigned int ms);
    // Sleeps on the calling thread's wake-up event at most `ms` milliseconds:
    // true when the whole time passed, false when woken. On a thread that no
    // ThreadImpl started: a plain Sleep, true.
    static bool TrySleep(unsigned int ms);
    static void Yield();
    static pthread_t CurrentTId();
    // The ThreadImpl whose thread calls; null on any other thread.
    static ThreadImpl* Current();
    // 1, 2, 3, ... over the whole process.
    static int UniqueId();
    // Entry point handed to pthread_create with the ThreadImpl.
    static void* Execute(void* self);
    // End of a thread (normal, cancelled or pthread_exit).
    static void Finish(void* self);

private:
    // Steps shared by Execute and Run: run the work, then detach its slot.
    void Emission(SlotPtr work, void* argument, int slotId);
    bool JoinHandle(pthread_t handle);

    utils::SharedPtr<ThreadData> m_data;
    static ThreadHolder m_currentThread;
};

}  // namespace thread
}  // namespace libX
