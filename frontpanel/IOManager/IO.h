#pragma once

#include "common/Libraries/Utils/BlockingQueue.h"
#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Libraries/Utils/SigFunc.h"
#include "common/Sources/JsonCommand/JsonCommand.h"
#include "common/Sources/Thread/Thread.h"
#include "common/Sources/Utils/Locker.h"
#include "frontpanel/IOManager/Button.h"
#include "frontpanel/IOManager/LEDV2.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The front panel: four LEDs (positions 2..5 on gpiochip0 lines 19, 18, 16,
// 15), the button, the tables that turn LED event codes into LED
// instructions, and two worker threads:
// - the request thread takes codes handed to Inform and drives the LEDs and
//   their hold/blink timers (its own one-second timer table);
// - the button thread polls the button every 100 ms, counts short presses,
//   shows hold progress on the LEDs and acts on release (access-point mode,
//   network reset, web-server restart, factory reset).
// Everything works only when the configuration's "led_version" is "v5";
// otherwise no LED line is requested, the tables stay empty, codes are
// dropped and presses are ignored.
//
// One object per process, reached with Instance(). Both thread bodies run
// until the process ends; the object is destroyed at exit.
class IO {
public:
    // The only "led_version" that enables the LEDs and the button logic.
    static const std::string LED_V2;

    // Keys of the event table; only the button-pressed feedback is filled.
    enum Event { EVENT_BUTTON_PRESSED = 14 };

    // One LED instruction.
    struct LedV2State {
        int32_t position;  // 2..5 name an LED; any other value names none
        int32_t priority;  // LEDV2::PrioLevel
        int32_t action;    // LEDV2::Action: 1 set, 2 hold, 3 blink
        int32_t state;     // LEDV2::State
        int32_t time;      // hold, seconds
        int32_t duty;      // blink period, seconds
        int32_t num;       // blink cycles, 0 until another request
    };

    // One table entry: the instructions, applied in order. Only `event` has a
    // meaning (the key of an event-table entry); the other scalars are kept
    // with their initial values and nothing reads them.
    struct IOState {
        int32_t event = 0;
        int32_t param1 = 2;
        int32_t param2 = 1;
        int32_t param3 = 0;
        int32_t param4 = 0;
        int32_t param5 = 0;
        int32_t param6 = 1;
        int32_t param7 = 0;
        bool flag = false;
        int32_t param8 = 0;
        std::vector<LedV2State> leds;
    };

    // The process's one IO, built by the first call (main thread): opens the
    // LED lines (a failure ends the process with status 1) and the button,
    // reads "led_version" and fills the tables. Starts no IO thread.
    static IO* Instance();

    ~IO();
    IO(const IO&) = delete;
    IO& operator=(const IO&) = delete;

    // Command receivers; an object holds at most one (a new registration of
    // the same object replaces it). Nothing raises them. Any thread.
    void AddFunctor(CBFunctor1<JsonCommand&> functor);
    void DelFunctor(CBFunctor1<JsonCommand&> functor);
    void SetMAC(const std::string& mac);

    // Starts the request thread, then the button thread. Main thread; a
    // second call starts nothing.
    void Start();
    // Queues an LED event code for the request thread; blocks while 2048
    // codes wait, never drops one. Codes without a table entry (also "") are
    // dropped silently later. Any thread.
    void Inform(const std::string& code);
    // Applies one entry's instructions in order to the LEDs (positions 2..5;
    // others are logged and skipped). Does nothing unless the LEDs are
    // enabled. Request thread and button thread.
    void Indicate(IOState entry);
    // Fills both tables; the constructor calls it once when the LEDs are
    // enabled.
    void RegisterEventLedV2();

    // Request thread body: one code per turn (5 ms wait), then the thread's
    // own timers. Never returns.
    void* ProccessReqs(void* unused);

    // Button receiver (button event thread): true when the button went down.
    void GpiodButtonEvents(bool pressed);
    // Saves / restores the four LEDs' set requests; restoring also puts each
    // LED back to priority 0. Button thread.
    void SaveLedState();
    void RestoreLedState();
    // Button thread body: press counting, hold stages in 100 ms ticks and the
    // release actions. Never returns.
    void* GpiodButtonProcessReqs(void* unused);

    // How the button thread pauses, in milliseconds: usleep unless replaced.
    // Tests put in their own to hold the thread at a known pause; null puts
    // usleep back. Returns the previous one (null for usleep). Any thread.
    typedef void (*ButtonPause)(unsigned int ms);
    static ButtonPause SetButtonPause(ButtonPause pause);

    // The tables, for reading; filled by the constructor, unchanged afterwards.
    const std::map<std::string, IOState>& CodeTable() const { return m_codeTable; }
    const std::map<Event, IOState>& EventTable() const { return m_eventTable; }
    const std::string& LedVersion() const { return m_ledVersion; }

private:
    IO();

    bool LedsEnabled() const { return m_ledVersion == LED_V2; }
    // The LED at `position` (2..5); null for any other position.
    LEDV2* Led(int position);
    void SetAllPrioLevels(LEDV2::PrioLevel level);
    // Release of a press: LEDs back, count and stage bookkeeping, the action
    // of the stage reached. Button thread.
    void EndPress();
    void ReleaseAction(uint8_t stage);
    // One tick of a held button; false when the pass ends (the button came
    // up, or stage 35 began a new press).
    bool HoldTick(unsigned int& ticks);

    SigFunc1<JsonCommand&> m_receivers;
    std::string m_mac;
    LEDV2 m_led2;
    LEDV2 m_led3;
    LEDV2 m_led4;
    LEDV2 m_led5;
    // The button's receiver and what it writes: declared before the Button,
    // so they outlive its event thread at exit.
    CBFunctor1<bool> m_buttonReceiver;
    std::atomic<bool> m_pressed;
    Button m_button;
    std::map<Event, IOState> m_eventTable;
    std::map<std::string, IOState> m_codeTable;
    uint32_t m_pressCount;  // the number of the press to come; button thread
    uint8_t m_holdStage;    // 0, 1, 3, 5, 7, 9, 11, 20, 30 or 35; button thread
    libX::utils::Locker m_countLock;
    libX::utils::BlockingQueue<std::string, 2048> m_requests;
    std::string m_ledVersion;
    // Whether the button thread is inside a press (from its start to its
    // release), so that a release seen before the first tick still counts.
    bool m_pressing;
    // The hold loop saw the button come up and the release step has not run
    // yet: a press that begins in the pause after it must not swallow it.
    bool m_releaseSeen;
    CBFunctor1wRet<void*, void*> m_requestBody;
    CBFunctor1wRet<void*, void*> m_buttonBody;
    // The threads come last: members are destroyed in reverse order, so both
    // threads are cancelled before anything they use goes away.
    Thread m_requestThread;
    Thread m_buttonThread;
};
