#include "common/Sources/Timer/TimeTick.h"

#include "common/Libraries/Utils/Singleton.h"
#include "common/Libraries/Utils/Slot.h"

namespace libX {
namespace utils {

namespace {
Singleton<TimeTick> g_defaultTick;

bool SameCallback(const TimeTick::SlotPtr& a, const TimeTick::SlotPtr& b) {
    return *a->delegate == *b->delegate;
}
}  // namespace

TimeTick::BaseTimer::BaseTimer(SlotPtr aSlot, unsigned int aPeriod, signed char aCount, void* aData)
    : start(), slot(aSlot), id(-1), period(aPeriod), count(aCount), state(NEW), data(aData) {}

bool TimeTick::BaseTimer::IsExpired() const {
    return start.IsElapsed(static_cast<long long>(period) * 1000);
}

TimeTick::TimeTick() : m_nextId(0) {}

TimeTick::~TimeTick() {}

TimeTick* TimeTick::Default() { return g_defaultTick.Instance(); }

int TimeTick::Attach(SlotPtr slot, unsigned int period, signed char count, void* data) {
    LockGuard guard(m_attachLock);
    SharedPtr<BaseTimer> timer(new BaseTimer(slot, period, count, data));
    timer->id = m_nextId++;
    timer->state = BaseTimer::WAITING;
    m_waitingAttach.push_back(timer);
    return timer->id;
}

int TimeTick::Attach(void (*function)(void*), unsigned int period, signed char count, void* data) {
    Detach(Slot(function, -1, -1));
    return Attach(Slot(function, -1, -1), period, count, data);
}

void TimeTick::Detach(SlotPtr slot) {
    LockGuard guard(m_detachLock);
    m_waitingDetach.push_back(slot);
}

void TimeTick::Detach(void (*function)(void*)) { Detach(Slot(function, -1, -1)); }

bool TimeTick::Kill(SlotPtr slot) {
    for (SharedPtr<BaseTimer>& timer : m_timers) {
        if (SameCallback(timer->slot, slot)) {
            timer->state = BaseTimer::KILLED;
            return true;
        }
    }
    return false;
}

bool TimeTick::Kill(void (*function)(void*)) { return Kill(Slot(function, -1, -1)); }

void TimeTick::Process() {
    // Callbacks only queue changes, so the list keeps its shape while they run.
    for (size_t i = 0; i < m_timers.size();) {
        SharedPtr<BaseTimer> timer = m_timers[i];
        if (timer->state != BaseTimer::ACTIVE || !timer->IsExpired()) {
            ++i;
            continue;
        }
        (*timer->slot->delegate)(timer->data);
        if (timer->count > 0) {
            --timer->count;
        }
        if (timer->count == 0) {
            m_timers.erase(m_timers.begin() + static_cast<long>(i));
        } else {
            // The next period counts from the end of this firing.
            timer->start.Update();
            ++i;
        }
    }

    // Detachments first, so a detach-then-attach of the same callback leaves
    // only the new timer, which is not yet listed here.
    {
        LockGuard guard(m_detachLock);
        for (const SlotPtr& slot : m_waitingDetach) {
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (SameCallback((*it)->slot, slot)) {
                    m_timers.erase(it);
                    break;
                }
            }
        }
        m_waitingDetach.clear();
    }
    {
        LockGuard guard(m_attachLock);
        for (SharedPtr<BaseTimer>& timer : m_waitingAttach) {
            timer->state = BaseTimer::ACTIVE;
            m_timers.push_back(timer);
        }
        m_waitingAttach.clear();
    }
}

}  // namespace utils
}  // namespace libX
