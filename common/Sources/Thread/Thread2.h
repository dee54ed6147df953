#pragma once

#include <sys/types.h>

#include <string>

#include "common/Sources/Thread/Runnable.h"
#include "common/Sources/Utils/Core.h"

namespace libX {
namespace thread {

class ThreadImpl;

// A thread object: runs a plain function or a Runnable on one POSIX thread at
// a time and can be started again after that thread has ended. Every member
// forwards to its ThreadImpl (see there for the exact rules). Any thread may
// call the members; the static ones act on the calling thread. Wait for the
// end of a started thread (Join, Join(ms), Wait) before destroying the
// object, unless its work never returns.
class Thread2 : public utils::Core {
public:
    // Named "Thread#<id>".
    Thread2();
    explicit Thread2(const std::string& name);
    // Adopts an implementation object that the caller created with new.
    explicit Thread2(ThreadImpl& impl);
    // Detaches a thread nobody joined; neither waits nor cancels.
    ~Thread2() override;

    // The name is only stored; the operating system does not see it.
    void SetName(const std::string& name);
    std::string GetName() const;
    // Stack size in bytes for the next Start; 0 keeps the system default.
    void SetStackSize(int bytes);
    int GetStackSize() const;

    // Starts a thread that calls function(argument); false while a thread
    // runs or when none can be created (the object is then unchanged).
    bool Start(void* (*function)(void*), void* argument);
    // Starts a thread that calls runnable->Run(null); the runnable must
    // outlive the thread.
    bool Start(utils::Runnable* runnable);
    // Waits for the end and joins; false when not running or detached.
    bool Join();
    // Waits at most `ms` milliseconds for the end and joins; true when not
    // running, false on time-out.
    bool Join(unsigned int ms);
    // Waits at most `ms` milliseconds (0xFFFFFFFF: no limit) without joining;
    // true only when it saw the thread end; false at once on the thread
    // itself or when no thread runs.
    bool Wait(unsigned int ms);
    // Detaches the thread; always false.
    bool Detach();
    bool IsRunning() const;
    bool IsFinished() const;
    // Requests cancellation of the running thread; true when accepted.
    bool Terminate();
    // Ends one TrySleep of the thread, now or the next one.
    bool WakeUp();
    int Id() const;
    // Handle of the last thread started; all bits set before the first.
    pthread_t TId() const;

    // Sleeps the caller `ms` milliseconds; signals do not shorten it.
    static void Sleep(unsigned int ms);
    // Sleeps the caller at most `ms` milliseconds: true when the whole time
    // passed, false when a WakeUp ended it.
    static bool TrySleep(unsigned int ms);
    static void Yield();
    static pthread_t CurrentTId();
    // The process-wide default object (never started by the library).
    static Thread2* Default();

    ThreadImpl* PtrImpl();
    const ThreadImpl* PtrImpl() const;
};

}  // namespace thread
}  // namespace libX
