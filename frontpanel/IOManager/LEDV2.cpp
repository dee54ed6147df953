#include "frontpanel/IOManager/LEDV2.h"

#include "common/Sources/Log/Log.h"
#include "common/Sources/Timer/SysTemTimer.h"

#include <gpiod.h>
#include <pthread.h>

#include <cstdlib>

namespace {

const unsigned int kSet = 1;
const unsigned int kHold = 2;
const unsigned int kBlink = 3;

unsigned int CurrentThreadId() { return static_cast<unsigned int>(pthread_self()); }

// Level a state drives the line to; -1 for the states that leave it alone.
int LevelOf(LEDV2::State state) {
    if (state == 1 || state == 2) {
        return 1;
    }
    if (state == 3 || state == 4) {
        return 0;
    }
    return -1;
}

// A front panel without all its LEDs is not worth running. Each caller logs
// first, so that the log line names the failing step's own site.
[[noreturn]] void SetUpFailed() { std::exit(1); }

}  // namespace

LEDV2::LEDV2(const int& line)
    : m_chipName("gpiochip0"),
      m_offset(line),
      m_locked(false),
      m_holdCallback(CBMemberTranslator1<void*, LEDV2, void (LEDV2::*)(void*)>(
          *this, &LEDV2::HandleTimerWork)),
      m_blinkCallback(CBMemberTranslator1<void*, LEDV2, void (LEDV2::*)(void*)>(
          *this, &LEDV2::HandleBlinkTimerWork)),
      m_iTimerID(-1),
      m_iBlinkTimerID(-1),
      m_holdTimerThread(0),
      m_blinkTimerThread(0),
      m_savedValue(0),
      m_blinkLimit(-1),
      m_blinkCount(0),
      m_prioLevel(0),
      m_savedRequest(),
      m_currentRequest() {
    m_chip.reset(gpiod_chip_open_by_name(m_chipName));
    if (!m_chip) {
        XLOG(EROR, "Open GPIO chip failed.");
        SetUpFailed();
    }
    m_line.reset(gpiod_chip_get_line(m_chip.get(), static_cast<unsigned int>(line)));
    if (!m_line) {
        XLOG(EROR, "Get line LED %d failed.", line);
        SetUpFailed();
    }
}

LEDV2::~LEDV2() = default;

int LEDV2::Init() {
    if (gpiod_line_request_output(m_line.get(), "ledv2", 0) < 0) {
        XLOG(EROR, "Request line LED as output failed.");
        SetUpFailed();
    }
    return 0;
}

bool LEDV2::Set(LEDV2::State state) {
    libX::utils::LockGuard guard(m_lock);
    if (m_locked) {
        return false;
    }
    const int level = LevelOf(state);
    if (level >= 0) {
        gpiod_line_set_value(m_line.get(), level);
    }
    return true;
}

void LEDV2::Indicate(LEDV2::State state, LEDV2::Action action, unsigned int duty, unsigned int num,
                     unsigned int time, LEDV2::PrioLevel priority) {
    std::lock_guard<std::mutex> operation(m_operation);
    IndicateLocked(state, action, duty, num, time, priority);
}

void LEDV2::IndicateLocked(LEDV2::State state, LEDV2::Action action, unsigned int duty,
                           unsigned int num, unsigned int time, LEDV2::PrioLevel priority) {
    XLOG(DBUG,
         "state[%d], action[%d], duty[%d], num[%d], time[%d], prioLevel[%d], curPrio[%d], "
         "m_iBlinkTimerID[%d], m_iTimerID[%d]",
         static_cast<int>(state), static_cast<int>(action), static_cast<int>(duty),
         static_cast<int>(num), static_cast<int>(time), priority, m_prioLevel, m_iBlinkTimerID,
         m_iTimerID);
    if (priority < m_prioLevel) {
        XLOG(WARN, "Stand by");
        return;
    }
    const unsigned int self = CurrentThreadId();
    if (m_iBlinkTimerID != -1) {
        XLOG(DBUG, "cancel blink timer id[%d] at thread [%d]", m_iBlinkTimerID,
             static_cast<int>(self));
        SysTemTimer::GetInstance(m_blinkTimerThread)->CancelTimer(m_iBlinkTimerID);
        m_iBlinkTimerID = -1;
        m_blinkCount = 0;
    }
    if (m_iTimerID != -1) {
        XLOG(DBUG, "cancel hold timer id[%d] at thread[%d]", m_iTimerID, static_cast<int>(self));
        SysTemTimer::GetInstance(m_holdTimerThread)->CancelTimer(m_iTimerID);
        m_iTimerID = -1;
    }
    switch (action) {
        case kSet: {
            Set(state);
            const Request request = {state, kSet, duty, num, time, priority};
            m_currentRequest = request;
            break;
        }
        case kHold:
            m_savedValue = gpiod_line_get_value(m_line.get());
            Set(state);
            m_iTimerID = SysTemTimer::GetInstance()->StartTimer(0, time, &m_holdCallback, nullptr);
            m_holdTimerThread = self;
            break;
        case kBlink:
            m_blinkLimit = num == 0 ? -1 : static_cast<int>(num);
            m_iBlinkTimerID =
                SysTemTimer::GetInstance()->StartTimer(-1, duty, &m_blinkCallback, nullptr);
            m_blinkTimerThread = self;
            XLOG(DBUG, "start blink timer id[%d] at thread[%d]", m_iBlinkTimerID,
                 static_cast<int>(self));
            break;
        default:
            break;
    }
}

void LEDV2::WriteLine(int value) {
    libX::utils::LockGuard guard(m_lock);
    gpiod_line_set_value(m_line.get(), value);
}

void LEDV2::SetPrioLevel(LEDV2::PrioLevel level) {
    std::lock_guard<std::mutex> operation(m_operation);
    m_prioLevel = level;
}

void LEDV2::SaveState() {
    std::lock_guard<std::mutex> operation(m_operation);
    m_savedRequest = m_currentRequest;
}

void LEDV2::RestoreState() {
    std::lock_guard<std::mutex> operation(m_operation);
    m_prioLevel = 0;
    const Request saved = m_savedRequest;
    IndicateLocked(saved.state, saved.action, saved.duty, saved.num, saved.time, saved.priority);
}

void LEDV2::Lock() {
    libX::utils::LockGuard guard(m_lock);
    m_locked = true;
}

void LEDV2::UnLock() {
    libX::utils::LockGuard guard(m_lock);
    m_locked = false;
}

void LEDV2::HandleTimerWork(void*) {
    std::lock_guard<std::mutex> operation(m_operation);
    // -1 here means another thread cancelled the hold after the table had
    // already picked it up: the new request owns the line now.
    if (m_iTimerID == -1) {
        return;
    }
    SysTemTimer::GetInstance()->CancelTimer(m_iTimerID);
    m_iTimerID = -1;
    WriteLine(m_savedValue);
}

void LEDV2::HandleBlinkTimerWork(void*) {
    std::lock_guard<std::mutex> operation(m_operation);
    XLOG(DBUG, "HandleBlinkTimerWork");
    // As for the hold: a blink cancelled in flight must not toggle again.
    if (m_iBlinkTimerID == -1) {
        return;
    }
    const int toggled = gpiod_line_get_value(m_line.get()) == 0 ? 1 : 0;
    if (m_blinkLimit == -1) {
        WriteLine(toggled);
    } else if (m_blinkCount < 2 * m_blinkLimit) {
        WriteLine(toggled);
        ++m_blinkCount;
    } else {
        m_blinkCount = 0;
        SysTemTimer::GetInstance()->CancelTimer(m_iBlinkTimerID);
        m_iBlinkTimerID = -1;
    }
}

LEDV2::Request LEDV2::CurrentRequest() const {
    std::lock_guard<std::mutex> operation(m_operation);
    return m_currentRequest;
}

LEDV2::Request LEDV2::SavedRequest() const {
    std::lock_guard<std::mutex> operation(m_operation);
    return m_savedRequest;
}

LEDV2::PrioLevel LEDV2::GetPrioLevel() const {
    std::lock_guard<std::mutex> operation(m_operation);
    return m_prioLevel;
}
