#pragma once

#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Sources/Utils/Locker.h"
#include "frontpanel/IOManager/GpiodHandles.h"

#include <cstdint>
#include <mutex>

// One front-panel LED on an output line of "gpiochip0": set it from a state,
// hold a state for some seconds and then put back the level the line had, or
// blink it. Every request carries a priority; requests below the LED's level
// are refused ("Stand by"). Hold and blink timers live in the one-second
// SysTemTimer table of the thread that asked for them and fire only from that
// thread's SysTemTimer::Process(); any thread may cancel them.
//
// Threads: any thread may call every operation. Indicate, SetPrioLevel,
// SaveState, RestoreState and the two timer callbacks of one LED run one at a
// time (per-LED mutex); Set, Lock and UnLock only take the line lock. A timer
// callback that its table already picked up when another thread cancelled
// the timer does nothing; that guard holds only while one thread starts the
// LED's holds and blinks (the request thread: the button thread only sets),
// since a new timer started in the meantime would look like the old one.
//
// Set-up failures (chip, line, output request) log at EROR and end the process
// with exit status 1. Running timers are not cancelled by the destructor: the
// thread that processes them must be gone before the LED is.
class LEDV2 {
public:
    // 0: no change; 1, 2: line to 1; 3, 4: line to 0; 5 and above: no change.
    typedef std::uint32_t State;
    // 1 set, 2 hold, 3 blink; anything else only cancels the running timers.
    typedef std::uint32_t Action;
    typedef std::int32_t PrioLevel;

    // One request as Indicate received it.
    struct Request {
        State state;
        Action action;
        unsigned int duty;  // blink period, seconds
        unsigned int num;   // blink cycles (two toggles each); 0: until the next request
        unsigned int time;  // hold duration, seconds
        PrioLevel priority;
    };

    // Opens "gpiochip0" and gets line `line`; does not configure the line.
    explicit LEDV2(const int& line);
    ~LEDV2();
    LEDV2(const LEDV2&) = delete;
    LEDV2& operator=(const LEDV2&) = delete;

    // Requests the line as an output (consumer "ledv2", level 0). Once, before
    // any other use. Returns 0.
    int Init();
    // Drives the line from `state`; false (line untouched) while locked.
    bool Set(LEDV2::State state);
    // The request entry point. `duty` and `time` are seconds of the calling
    // thread's timer table; a hold or blink fires from that thread only.
    void Indicate(LEDV2::State state, LEDV2::Action action, unsigned int duty, unsigned int num,
                  unsigned int time, LEDV2::PrioLevel priority);
    void SetPrioLevel(LEDV2::PrioLevel level);
    // Copies the last accepted set request aside.
    void SaveState();
    // Level 0, then Indicate with the copy SaveState made (all zero before any).
    void RestoreState();
    // While locked, Set and the set/hold line writes of Indicate leave the
    // line alone; hold restores and blink toggles still write it.
    void Lock();
    void UnLock();

    // Timer callbacks; called by SysTemTimer::Process of the requesting thread.
    void HandleTimerWork(void* argument);
    void HandleBlinkTimerWork(void* argument);

    // For observers: the last accepted set request, the saved copy, the level.
    Request CurrentRequest() const;
    Request SavedRequest() const;
    PrioLevel GetPrioLevel() const;

private:
    // Callers hold m_operation.
    void IndicateLocked(LEDV2::State state, LEDV2::Action action, unsigned int duty,
                        unsigned int num, unsigned int time, LEDV2::PrioLevel priority);
    // Writes under the line lock whatever the locked flag says.
    void WriteLine(int value);

    const char* m_chipName;
    // Declared chip first so the line is given back before the chip closes.
    GpiodChipPtr m_chip;
    GpiodLinePtr m_line;
    int m_offset;
    libX::utils::Locker m_lock;
    bool m_locked;
    CBFunctor1<void*> m_holdCallback;
    CBFunctor1<void*> m_blinkCallback;
    int m_iTimerID;
    int m_iBlinkTimerID;
    std::uint32_t m_holdTimerThread;
    std::uint32_t m_blinkTimerThread;
    int m_savedValue;
    int m_blinkLimit;
    int m_blinkCount;
    PrioLevel m_prioLevel;
    Request m_savedRequest;
    Request m_currentRequest;
    // Serialises the operations of this LED between the request and button threads.
    mutable std::mutex m_operation;
};
