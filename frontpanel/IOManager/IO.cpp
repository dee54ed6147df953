#include "frontpanel/IOManager/IO.h"

#include "common/Sources/JsonConfigure/JsConfig.h"
#include "common/Sources/Log/Log.h"
#include "common/Sources/Timer/SysTemTimer.h"
#include "common/Sources/Utils/ShellRunner.h"
#include "frontpanel/Session/Unix/NetworkInterface.h"

#include <pthread.h>
#include <unistd.h>

const std::string IO::LED_V2 = "v5";

namespace {

const char* const kWifiOff = "uci set wireless.radio0.disabled='1';uci commit wireless && wifi";

// Ticks of 100 ms; a press is short while it stays below the first stage.
const unsigned int kShortPressTicks = 10;
const uint32_t kPressCountWrap = 0xFFFFFFFEu;
const uint8_t kLastStage = 35;

// One step of a hold: from stage `from`, once `ticks` are reached, to stage
// `to`, with the LED feedback (no LED when `position` is 0) and its WARN line.
struct HoldStep {
    uint8_t from;
    uint8_t to;
    unsigned int ticks;
    int position;
    LEDV2::State state;
    const char* log;
};

const HoldStep kHoldSteps[] = {
    {0, 1, 10, 0, static_cast<LEDV2::State>(0), nullptr},
    {1, 3, 30, 0, static_cast<LEDV2::State>(0), nullptr},
    {3, 5, 50, 2, static_cast<LEDV2::State>(3), "Hold 5"},
    {5, 7, 70, 3, static_cast<LEDV2::State>(3), "Hold 7"},
    {7, 9, 90, 4, static_cast<LEDV2::State>(3), "Hold 9"},
    {9, 11, 110, 5, static_cast<LEDV2::State>(3), "Hold 11"},
    {11, 20, 200, 3, static_cast<LEDV2::State>(2), "Hold 20"},
    {20, 30, 300, 3, static_cast<LEDV2::State>(3), "Hold 30"},
    {30, 35, 350, 3, static_cast<LEDV2::State>(2), "Hold 35"},
};

// The IO threads run until the object is destroyed at exit, which cancels
// them. Cancellation is held off while they work (LED locks, shell commands,
// D-Bus calls) and let in only where they wait.
class CancelState {
public:
    explicit CancelState(int state) { pthread_setcancelstate(state, &m_previous); }
    ~CancelState() { pthread_setcancelstate(m_previous, nullptr); }
    CancelState(const CancelState&) = delete;
    CancelState& operator=(const CancelState&) = delete;

private:
    int m_previous = 0;
};

std::atomic<IO::ButtonPause> g_buttonPause(nullptr);

// The cancellation points are libc calls made straight from a frame that
// has its own clean-up, with no stack buffers in between: a cancel unwinds
// past frames without clean-up and AddressSanitizer would later trip over
// their stale stack state.
void Pause(unsigned int ms) {
    CancelState window(PTHREAD_CANCEL_ENABLE);
    const IO::ButtonPause pause = g_buttonPause.load();
    if (pause != nullptr) {
        pause(ms);
        return;
    }
    usleep(ms * 1000u);
}

void CancelPoint() {
    CancelState window(PTHREAD_CANCEL_ENABLE);
    pthread_testcancel();
}

IO::LedV2State Instruction(int position, int priority, int action, int state, int time, int duty,
                           int num) {
    IO::LedV2State led;
    led.position = position;
    led.priority = priority;
    led.action = action;
    led.state = state;
    led.time = time;
    led.duty = duty;
    led.num = num;
    return led;
}

void FactoryResetAndReboot() {
    ShellRunner::Run("jffs2reset -y");
    ShellRunner::Run("sync");
    ShellRunner::Run("reboot");
}

}  // namespace

IO* IO::Instance() {
    static IO instance;
    return &instance;
}

IO::IO()
    : m_led2(19),
      m_led3(18),
      m_led4(16),
      m_led5(15),
      m_buttonReceiver(
          CBMemberTranslator1<bool, IO, void (IO::*)(bool)>(*this, &IO::GpiodButtonEvents)),
      m_pressed(false),
      m_button(),
      m_pressCount(1),
      m_holdStage(0),
      m_pressing(false),
      m_releaseSeen(false),
      m_requestBody(CBMemberTranslator1wRet<void*, void*, IO, void* (IO::*)(void*)>(
          *this, &IO::ProccessReqs)),
      m_buttonBody(CBMemberTranslator1wRet<void*, void*, IO, void* (IO::*)(void*)>(
          *this, &IO::GpiodButtonProcessReqs)),
      m_requestThread(nullptr),
      m_buttonThread(nullptr) {
    JsConfig* config = JsConfig::GetInstance();
    if (config != nullptr) {
        const Json::Value version = config->GetValue("led_version");
        if (version.isString()) {
            m_ledVersion = version.asString();
        }
    }
    XLOG(DBUG, "led version: %s", m_ledVersion.c_str());

    if (LedsEnabled()) {
        m_led2.Init();
        m_led3.Init();
        m_led4.Init();
        m_led5.Init();
        RegisterEventLedV2();
    }

    Button::RecvFunctor(&m_buttonReceiver);
    m_buttonThread.AddFunctor(m_buttonBody);
    m_requestThread.AddFunctor(m_requestBody);
}

IO::~IO() = default;

void IO::AddFunctor(CBFunctor1<JsonCommand&> functor) { m_receivers.AddFunctor(functor); }

void IO::DelFunctor(CBFunctor1<JsonCommand&> functor) { m_receivers.DelFunctor(functor); }

void IO::SetMAC(const std::string& mac) { m_mac = mac; }

void IO::Start() {
    m_requestThread.Start(nullptr);
    m_buttonThread.Start(nullptr);
}

void IO::Inform(const std::string& code) { m_requests.Push(code); }

LEDV2* IO::Led(int position) {
    switch (position) {
        case 2:
            return &m_led2;
        case 3:
            return &m_led3;
        case 4:
            return &m_led4;
        case 5:
            return &m_led5;
        default:
            return nullptr;
    }
}

void IO::Indicate(IOState entry) {
    if (!LedsEnabled()) {
        return;
    }
    for (const LedV2State& instruction : entry.leds) {
        XLOG(DBUG, "Indicate ledpos: %d", instruction.position);
        LEDV2* led = Led(instruction.position);
        if (led == nullptr) {
            continue;
        }
        led->Indicate(static_cast<LEDV2::State>(instruction.state),
                      static_cast<LEDV2::Action>(instruction.action),
                      static_cast<unsigned int>(instruction.duty),
                      static_cast<unsigned int>(instruction.num),
                      static_cast<unsigned int>(instruction.time),
                      static_cast<LEDV2::PrioLevel>(instruction.priority));
    }
}

void IO::RegisterEventLedV2() {
    IOState& standBy = m_codeTable["0001"];
    standBy.leds.push_back(Instruction(4, 2, 3, 3, 0, 1, 0));
    standBy.leds.push_back(Instruction(5, 2, 3, 3, 0, 1, 0));

    // Blink codes append the cycle count and then the period to the digits of
    // position and state.
    const struct {
        int num;
        int duty;
    } kBlinks[] = {{0, 1}, {1, 1}, {0, 3}};
    for (int position = 1; position <= 5; ++position) {
        for (int state = 1; state <= 4; ++state) {
            const std::string setCode = std::to_string(position) + std::to_string(state);
            m_codeTable[setCode].leds.push_back(Instruction(position, 0, 1, state, 0, 0, 0));
            for (const auto& blink : kBlinks) {
                const std::string code =
                    setCode + std::to_string(blink.num) + std::to_string(blink.duty);
                m_codeTable[code].leds.push_back(
                    Instruction(position, 0, 3, state, 0, blink.duty, blink.num));
            }
        }
    }

    for (int position = 2; position <= 5; ++position) {
        m_eventTable[EVENT_BUTTON_PRESSED].leds.push_back(Instruction(position, 2, 1, 2, 0, 3, 0));
        m_codeTable["0000"].leds.push_back(Instruction(position, 0, 1, 2, 0, 3, 0));
    }

    for (auto& entry : m_eventTable) {
        entry.second.event = entry.first;
    }
}

void* IO::ProccessReqs(void* /*unused*/) {
    CancelState heldOff(PTHREAD_CANCEL_DISABLE);
    // The thread's timer table (LED holds and blinks) ends with the thread.
    struct TimerTable {
        ~TimerTable() { SysTemTimer::ResetInstance(); }
    } timerTable;
    for (;;) {
        std::string code;
        if (m_requests.Pop(code, 5)) {
            const auto found = m_codeTable.find(code);
            if (found != m_codeTable.end()) {
                Indicate(found->second);
            }
        }
        SysTemTimer::GetInstance()->Process();
        CancelPoint();
    }
}

void IO::GpiodButtonEvents(bool pressed) { m_pressed = pressed; }

IO::ButtonPause IO::SetButtonPause(ButtonPause pause) { return g_buttonPause.exchange(pause); }

void IO::SaveLedState() {
    XLOG(DBUG, "save led state");
    m_led2.SaveState();
    m_led3.SaveState();
    m_led4.SaveState();
    m_led5.SaveState();
}

void IO::RestoreLedState() {
    XLOG(DBUG, "restore led state");
    m_led2.RestoreState();
    m_led3.RestoreState();
    m_led4.RestoreState();
    m_led5.RestoreState();
}

void IO::SetAllPrioLevels(LEDV2::PrioLevel level) {
    m_led2.SetPrioLevel(level);
    m_led3.SetPrioLevel(level);
    m_led4.SetPrioLevel(level);
    m_led5.SetPrioLevel(level);
}

void* IO::GpiodButtonProcessReqs(void* /*unused*/) {
    CancelState heldOff(PTHREAD_CANCEL_DISABLE);
    unsigned int ticks = 0;
    for (;;) {
        while (!LedsEnabled()) {
            XLOG(EROR, "Wrong led version.");
            Pause(10000);
        }

        if (!m_pressed) {
            if (!m_pressing) {
                Pause(100);
                continue;
            }
            EndPress();
            ticks = 0;
            Pause(200);
            continue;
        }

        // A press that began inside the pause after a release: that release
        // is handled first, exactly as if the button had stayed up a pass.
        if (m_releaseSeen) {
            EndPress();
            ticks = 0;
        }
        XLOG(WARN, "Pressed button %u times!", m_pressCount);
        SaveLedState();
        SetAllPrioLevels(static_cast<LEDV2::PrioLevel>(2));
        const auto feedback = m_eventTable.find(EVENT_BUTTON_PRESSED);
        if (feedback != m_eventTable.end()) {
            Indicate(feedback->second);
        }
        if (m_pressCount >= kPressCountWrap) {
            m_pressCount = 1;
        } else if (m_pressCount == 2) {
            XLOG(WARN, "Turn off Wifi");
            ShellRunner::Run(kWifiOff);
        }
        m_holdStage = 0;
        ticks = 0;
        m_pressing = true;
        while (HoldTick(ticks)) {
        }
    }
}

bool IO::HoldTick(unsigned int& ticks) {
    if (!m_pressed) {
        m_releaseSeen = true;
        Pause(200);
        return false;
    }
    ++ticks;
    Pause(100);
    if (ticks < kShortPressTicks) {
        return true;
    }
    if (ticks == kShortPressTicks) {
        m_pressCount = 1;
    }
    for (const HoldStep& step : kHoldSteps) {
        if (m_holdStage != step.from || ticks < step.ticks) {
            continue;
        }
        m_holdStage = step.to;
        if (step.position != 0) {
            Led(step.position)->Set(step.state);
        }
        if (step.log != nullptr) {
            XLOG(WARN, "%s", step.log);
        }
        if (step.to == kLastStage) {
            // The hold is over as far as the LEDs go; a button still down
            // starts a new press on the next pass.
            SetAllPrioLevels(static_cast<LEDV2::PrioLevel>(0));
            RestoreLedState();
            Pause(200);
            return false;
        }
    }
    return true;
}

void IO::EndPress() {
    SetAllPrioLevels(static_cast<LEDV2::PrioLevel>(0));
    RestoreLedState();
    ++m_pressCount;
    m_pressing = false;
    m_releaseSeen = false;
    if (m_holdStage == 0) {
        return;
    }
    {
        libX::utils::LockGuard guard(m_countLock);
        m_pressCount = 1;
    }
    ReleaseAction(m_holdStage);
    m_holdStage = 0;
}

void IO::ReleaseAction(uint8_t stage) {
    switch (stage) {
        case 5:
            XLOG(WARN, "Mode AP");
            XLOG(WARN, "Turn on Wifi");
            NetworkInterface::EnableAPMode(true);
            break;
        case 7:
            XLOG(WARN, "Mode Reset");
            NetworkInterface::ResetService();
            FactoryResetAndReboot();
            break;
        case 20:
            XLOG(WARN, "Turn On Web zurari");
            ShellRunner::Run("/etc/init.d/uhttpd restart");
            break;
        case 30:
            XLOG(WARN, "Factory reset !!!");
            FactoryResetAndReboot();
            break;
        case kLastStage:
            XLOG(INFO, "Do nothing");
            break;
        default:
            break;
    }
}
