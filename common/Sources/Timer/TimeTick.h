#pragma once

#include <memory>
#include <vector>

#include "common/Libraries/Utils/InternalSlot.h"
#include "common/Libraries/Utils/SharedPtr.h"
#include "common/Libraries/Utils/Slot.h"
#include "common/Sources/Utils/Locker.h"
#include "common/Sources/Utils/MonotonicStamp.h"

namespace libX {
namespace utils {

// Runs callbacks after periods in milliseconds, a given number of times or
// forever, from the thread that calls Process(); nothing fires between two
// Process calls. Periods are measured on the monotonic clock, so a step of the
// system clock neither delays nor hurries a timer. Attach and Detach only
// queue a change, which takes effect at the end of the next Process pass; so
// a callback may detach its own timer and attach the next one (a state
// machine switching states).
//
// Threads: Attach and Detach from any thread, also from inside a callback.
// Process and Kill only on the one thread that owns the timers.
class TimeTick {
public:
    typedef SharedPtr<InternalSlot<void, void*> > SlotPtr;

    // One timer record, shared between the queues and the timer list.
    class BaseTimer {
    public:
        enum State { NEW = 0, ACTIVE = 1, KILLED = 2, WAITING = 4 };

        // Stamps `start` with now (reads the clock); id -1, state NEW.
        BaseTimer(SlotPtr aSlot, unsigned int aPeriod, signed char aCount, void* aData);

        // True once `period` milliseconds have passed since `start`.
        bool IsExpired() const;

        MonotonicStamp start;  // when the current period began
        SlotPtr slot;          // the callback
        int id;                // given by Attach
        unsigned int period;   // milliseconds
        // Remaining firings: 0 or 1 once, n from 2 to 127 n times, negative forever.
        signed char count;
        int state;   // a State
        void* data;  // argument of every firing
    };

    TimeTick();
    // Releases the listed and queued timers without calling any.
    virtual ~TimeTick();
    TimeTick(const TimeTick&) = delete;
    TimeTick& operator=(const TimeTick&) = delete;

    // The process-wide service, made on first use and never freed. Any thread.
    static TimeTick* Default();

    // Queues a timer that fires `slot` with `data` every `period` ms, `count`
    // times (0 or 1 once, negative forever). The first period counts from this
    // call; the timer becomes active at the end of the next Process pass.
    // Returns its id (0, 1, 2, ... per service; never reused). Any thread.
    int Attach(SlotPtr slot, unsigned int period, signed char count, void* data);

    // Queues the replacement of `object`'s timer for `method` (if any) by a new
    // one: detach and attach of equal slots. Returns the new timer's id. Any thread.
    template <typename T>
    int Attach(T* object, void (T::*method)(void*), unsigned int period, signed char count,
               void* data) {
        Detach(Slot(object, method, -1, -1));
        return Attach(Slot(object, method, -1, -1), period, count, data);
    }

    // The same for a plain function; plain-function slots never match, so an
    // existing timer for the function stays and a second one is added.
    int Attach(void (*function)(void*), unsigned int period, signed char count, void* data);

    // Queues removal of the first listed timer whose callback equals `slot`'s;
    // applied at the end of the next pass. Any thread.
    void Detach(SlotPtr slot);
    // Queues a plain-function slot, which never matches: removes nothing.
    void Detach(void (*function)(void*));

    // Silences the first listed timer whose callback equals `slot`'s: it stays
    // listed but never fires until a matching Detach removes it. False when
    // none matches. Process thread only.
    bool Kill(SlotPtr slot);
    // Always false: plain-function slots never match.
    bool Kill(void (*function)(void*));

    // Fires the due active timers in attachment order (no lock held during a
    // callback), then applies the queued detachments, then the queued
    // attachments. A callback's exception leaves Process at once: that timer
    // stays due and the queues wait for the next pass that completes.
    void Process();

private:
    Locker m_attachLock;
    Locker m_detachLock;
    std::vector<SharedPtr<BaseTimer> > m_timers;
    std::vector<SharedPtr<BaseTimer> > m_waitingAttach;
    std::vector<SlotPtr> m_waitingDetach;
    int m_nextId;
};

}  // namespace utils
}  // namespace libX
