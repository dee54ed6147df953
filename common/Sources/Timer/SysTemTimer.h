#pragma once

#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Sources/Utils/AtomicCounter.h"
#include "common/Sources/Utils/Core.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

// Per-thread table of MaxTimer timers with a resolution of one wall-clock
// second. A thread reaches its own table with GetInstance() and fires it by
// calling Process() from its loop: callbacks run only there, on the owning
// thread, with no lock held. Other threads may reach a table through
// GetInstance(thread id) and start, cancel or change its timers; every table
// operation is serialised on the table's lock. Callback functors stay owned by
// the caller and must outlive their timer.
class SysTemTimer : public libX::utils::Core {
public:
    static constexpr int MaxTimer = 200;

    // One slot; all fields zero while free (the generation survives).
    struct AtomTimer {
        unsigned int start;    // wall-clock second of the last arming
        unsigned int timeout;  // period, seconds
        bool active;
        signed char repeat;           // 0 or 1: once; n: n times; negative: until cancelled
        CBFunctor1<void*>* callback;  // null: slot free
        void* argument;
        // Bumped by every StartTimer so Process can tell, after a callback,
        // whether the slot still holds the timer that fired.
        unsigned int generation;
    };

    SysTemTimer();
    ~SysTemTimer() override;
    SysTemTimer(const SysTemTimer&) = delete;
    SysTemTimer& operator=(const SysTemTimer&) = delete;

    // The calling thread's table, created (and logged) on first use. Never null.
    static SysTemTimer* GetInstance();
    // The table of thread `threadId`; throws libX::utils::Exception when that
    // thread has none. Any thread.
    static SysTemTimer* GetInstance(unsigned int threadId);
    // Deletes the calling thread's table, if any.
    static void ResetInstance();
    // Number of live tables (not timers).
    static int NumberOfTimer();
    // The timers' clock: wall clock, whole seconds.
    static unsigned int GetTickCount();

    // Source of GetTickCount(); null restores the wall clock. For tests only.
    typedef unsigned int (*ClockSource)();
    static void SetClockSource(ClockSource source);

    // Arms the lowest free slot; the slot index (0..199), or -1 when `callback`
    // is null or every slot is in use. `timeoutSeconds` 0 is due on every pass.
    int StartTimer(signed char repeat, unsigned int timeoutSeconds, CBFunctor1<void*>* callback,
                   void* argument);
    // Frees slot `id`; false for an invalid id or a free slot.
    bool CancelTimer(int id);
    // Re-arms from now with a new period and repeat count; false for an
    // invalid id, a free or an inactive slot.
    bool RestartTimer(int id, signed char repeat, unsigned int timeoutSeconds);
    // New period counted from the last arming; false as RestartTimer.
    bool ChangeTimeout(int id, unsigned int timeoutSeconds);
    // True (and re-armed from now, nothing called) when the period has
    // elapsed; false otherwise or for an invalid id or a free slot.
    bool IsExpired(int id);
    void CancelAllTimer();
    // Fires the due timers. Owning thread only: on any other thread it logs
    // "using <<RTimer>> error" and fires nothing. Holds the table's lock for
    // the scan and drops it only around each callback, so a timer that another
    // thread cancels before the scan reaches it does not fire. An exception
    // thrown by a callback leaves Process; the later slots wait for the next pass.
    void Process();

    int Count() const;
    // Instance number: the live-table count taken at construction.
    unsigned int Index() const;

private:
    static bool ValidId(int id) { return id >= 0 && id < MaxTimer; }
    void Clear(AtomTimer& slot);

    static std::map<unsigned int, SysTemTimer*> m_mapThreadToTimer;
    static AtomicCounter m_dwCountTimer;

    int m_count;
    unsigned int m_index;
    std::unique_ptr<AtomTimer[]> m_timers;
    mutable std::mutex m_lock;
    // Set once by GetInstance, before the table is handed out.
    std::atomic<unsigned int> m_owner{0};
    std::atomic<bool> m_registered{false};
};
