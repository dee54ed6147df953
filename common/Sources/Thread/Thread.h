#pragma once

#include "common/Libraries/Utils/SigFunc.h"

#include <sys/types.h>

#include <atomic>
#include <string>

// One POSIX thread that calls every registered body once, in registration
// order, with the argument given to Start. A body meant to run for the life of
// the program loops while IsRunning(); Stop() only clears that flag. Register
// bodies before Start. Every step is logged at DBUG (failures at WARN/EROR).
// Destroying a started, unjoined (and not detached) Thread cancels the thread
// and waits for it, so the thread never touches a destroyed object; bodies
// must therefore reach cancellation points (sleeps, waits) while they loop.
class Thread {
public:
    explicit Thread(void* argument);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Replaces the body bound to the same object (the new one goes last).
    void AddFunctor(CBFunctor1wRet<void*, void*> body);
    // Removes the body bound to the same object, if any.
    void DelFunctor(CBFunctor1wRet<void*, void*> body);
    // Name shown in the "process" log line; set it before Start.
    void SetName(const std::string& name);

    // Creates the thread; false while it is starting or running (until Stop),
    // or when creation fails.
    bool Start(void* argument);
    // Clears the running flag without waiting; false when already clear.
    bool Stop();
    bool IsRunning() const;
    bool IsStarting() const;
    // Waits for the thread to end; false (and logged) when it cannot be joined:
    // never started, already joined or detached.
    bool Join();
    // Lets the thread end on its own; false (and logged) when it cannot be
    // detached: never started, already joined or detached.
    bool Detach();
    // 1 for the first Thread of the process, then 2, 3, ...
    unsigned int GetIndex() const;
    // Handle of the last thread created; 0 before Start.
    pthread_t ThreadId() const;

    // The thread's work: raises the bodies with `argument`. Runs on the new thread.
    void* Process(void* argument);
    // Entry point handed to pthread_create with the Thread itself.
    static void* Execute(void* self);

private:
    static std::atomic<unsigned int> m_dwIndexThread;

    SigFunc1R<void*, void*> m_bodies;
    std::atomic<pthread_t> m_thread;
    std::atomic<unsigned int> m_index;
    std::atomic<bool> m_running;
    std::atomic<bool> m_joined;
    std::atomic<bool> m_starting;
    void* m_argument;
    std::string m_name;
    std::atomic<bool> m_detached;
};
