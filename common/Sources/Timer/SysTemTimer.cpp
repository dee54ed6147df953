#include "common/Sources/Timer/SysTemTimer.h"

#include "common/Sources/Log/Log.h"
#include "common/Sources/Utils/Exception.h"

#include <pthread.h>
#include <sys/time.h>

#include <atomic>

std::map<unsigned int, SysTemTimer*> SysTemTimer::m_mapThreadToTimer;
AtomicCounter SysTemTimer::m_dwCountTimer;

namespace {

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

unsigned int WallSeconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<unsigned int>(tv.tv_sec);
}

std::atomic<SysTemTimer::ClockSource> g_clock(nullptr);

unsigned int CurrentThreadId() { return static_cast<unsigned int>(pthread_self()); }

}  // namespace

SysTemTimer::SysTemTimer() : m_count(0), m_index(0), m_timers(new AtomTimer[MaxTimer]()) {
    m_index = static_cast<unsigned int>(++m_dwCountTimer);
}

SysTemTimer::~SysTemTimer() {
    --m_dwCountTimer;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < MaxTimer; ++i) {
            if (m_timers[i].callback != nullptr) {
                Clear(m_timers[i]);
                --m_count;
            }
        }
    }
    m_timers.reset();
    XLOG(DBUG, "object [%05d] deleted", Core::Index());
}

SysTemTimer* SysTemTimer::GetInstance() {
    const unsigned int tid = CurrentThreadId();
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::map<unsigned int, SysTemTimer*>::iterator it = m_mapThreadToTimer.find(tid);
    if (it != m_mapThreadToTimer.end()) {
        return it->second;
    }
    std::unique_ptr<SysTemTimer> table(new SysTemTimer());
    m_mapThreadToTimer[tid] = table.get();
    table->m_owner = tid;
    table->m_registered = true;
    XLOG(DBUG, "object [%05d] with param [%03d:%03u] created", table->Core::Index(),
         static_cast<int>(table->Index()), tid);
    return table.release();
}

SysTemTimer* SysTemTimer::GetInstance(unsigned int threadId) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::map<unsigned int, SysTemTimer*>::iterator it = m_mapThreadToTimer.find(threadId);
    if (it == m_mapThreadToTimer.end()) {
        LIBX_THROW(libX::utils::Exception, "thread[%d] don't have system timer",
                   static_cast<int>(threadId));
    }
    return it->second;
}

void SysTemTimer::ResetInstance() {
    SysTemTimer* table = nullptr;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        std::map<unsigned int, SysTemTimer*>::iterator it =
            m_mapThreadToTimer.find(CurrentThreadId());
        if (it == m_mapThreadToTimer.end()) {
            return;
        }
        table = it->second;
        m_mapThreadToTimer.erase(it);
    }
    delete table;
}

int SysTemTimer::NumberOfTimer() { return m_dwCountTimer.value(); }

unsigned int SysTemTimer::GetTickCount() {
    const ClockSource source = g_clock.load();
    return source != nullptr ? source() : WallSeconds();
}

void SysTemTimer::SetClockSource(ClockSource source) { g_clock.store(source); }

int SysTemTimer::StartTimer(signed char repeat, unsigned int timeoutSeconds,
                            CBFunctor1<void*>* callback, void* argument) {
    if (callback == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < MaxTimer; ++i) {
        AtomTimer& slot = m_timers[i];
        if (slot.callback != nullptr) {
            continue;
        }
        slot.start = GetTickCount();
        slot.timeout = timeoutSeconds;
        slot.repeat = repeat;
        slot.callback = callback;
        slot.argument = argument;
        slot.active = true;
        ++slot.generation;
        ++m_count;
        return i;
    }
    return -1;
}

bool SysTemTimer::CancelTimer(int id) {
    if (!ValidId(id)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    AtomTimer& slot = m_timers[id];
    if (slot.callback == nullptr) {
        return false;
    }
    Clear(slot);
    --m_count;
    return true;
}

bool SysTemTimer::RestartTimer(int id, signed char repeat, unsigned int timeoutSeconds) {
    if (!ValidId(id)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    AtomTimer& slot = m_timers[id];
    if (slot.callback == nullptr || !slot.active) {
        return false;
    }
    slot.start = GetTickCount();
    slot.timeout = timeoutSeconds;
    slot.repeat = repeat;
    return true;
}

bool SysTemTimer::ChangeTimeout(int id, unsigned int timeoutSeconds) {
    if (!ValidId(id)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    AtomTimer& slot = m_timers[id];
    if (slot.callback == nullptr || !slot.active) {
        return false;
    }
    slot.timeout = timeoutSeconds;
    return true;
}

bool SysTemTimer::IsExpired(int id) {
    if (!ValidId(id)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    AtomTimer& slot = m_timers[id];
    if (slot.callback == nullptr) {
        return false;
    }
    const unsigned int now = GetTickCount();
    if (now - slot.start < slot.timeout) {
        return false;
    }
    slot.start = now;
    return true;
}

void SysTemTimer::CancelAllTimer() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < MaxTimer; ++i) {
        if (m_timers[i].callback != nullptr) {
            Clear(m_timers[i]);
            --m_count;
        }
    }
}

void SysTemTimer::Process() {
    // A registered table stays its owner's until it is deleted, so the owner
    // check needs no registry lock.
    if (!m_registered || m_owner != CurrentThreadId()) {
        XLOG(EROR, "using <<RTimer>> error");
        return;
    }
    // One lock for the whole scan, released only around a callback: an idle
    // pass costs one lock, and another thread's cancel still lands between
    // two slots, never inside one.
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_count == 0) {
        return;
    }
    for (int i = 0; i < MaxTimer; ++i) {
        AtomTimer& slot = m_timers[i];
        if (slot.callback == nullptr) {
            continue;
        }
        if (GetTickCount() - slot.start < slot.timeout) {
            continue;
        }
        // Re-armed before the call, from the firing second: a slow callback
        // or a missed second does not accumulate.
        slot.start = GetTickCount();
        if (!slot.active) {
            continue;
        }
        // The call runs on a copy so the callback may cancel, restart or
        // re-use its own slot.
        const CBFunctor1<void*> callback = *slot.callback;
        void* const argument = slot.argument;
        const unsigned int generation = slot.generation;
        if (slot.repeat > 0) {
            --slot.repeat;
        }
        guard.unlock();
        if (callback.IsBound()) {
            callback(argument);
        }
        guard.lock();
        if (slot.callback != nullptr && slot.generation == generation && slot.repeat == 0) {
            Clear(slot);
            --m_count;
        }
    }
}

int SysTemTimer::Count() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

unsigned int SysTemTimer::Index() const { return m_index; }

void SysTemTimer::Clear(AtomTimer& slot) {
    const unsigned int generation = slot.generation;
    slot = AtomTimer();
    slot.generation = generation;
}
