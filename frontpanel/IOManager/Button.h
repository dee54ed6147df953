#pragma once

#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Sources/Thread/Thread.h"
#include "frontpanel/IOManager/GpiodHandles.h"

#include <gpiod.h>

#include <atomic>

// The front-panel push button on line 6 of "gpiochip1" (low while pressed).
// The constructor opens and requests the line (both edges, consumer
// "both edge") and starts the button event thread, which blocks on edges and
// after each one reads the level: "Button value %d" at WARN, then the
// receiver is called with true for 0 (pressed) and false for 1 (released).
// A failed wait is logged and retried 2.1 s later.
//
// When the chip, the line or the request fails, the failure is logged at EROR
// and the object stays without a button: no thread is started and libgpiod
// is never called on the missing handle.
//
// Threads: construct and destroy on one thread; the receiver runs on the
// button event thread.
class Button {
public:
    Button();
    ~Button();
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    // Stores the receiver of button changes; false for null. The functor stays
    // the caller's and must outlive the event thread. Any thread.
    static bool RecvFunctor(CBFunctor1<bool>* functor);
    // The event thread's body; never returns.
    void* EdgeChangingStateFunc(void* argument);

private:
    // Written once by the owner while the event thread may already read it.
    static std::atomic<CBFunctor1<bool>*> m_spButtonFunctor;

    CBFunctor1wRet<void*, void*> m_body;
    GpiodChipPtr m_chip;
    GpiodLinePtr m_line;
    struct gpiod_line_event m_event;
    // Last member: destroyed first, so the thread is cancelled and joined
    // before the line and the chip are given back.
    Thread m_thread;
};
