#include "frontpanel/IOManager/Button.h"

#include "common/Sources/Log/Log.h"

#include <unistd.h>

std::atomic<CBFunctor1<bool>*> Button::m_spButtonFunctor(nullptr);

namespace {

const char* const kChipName = "gpiochip1";
const unsigned int kButtonLine = 6;

}  // namespace

Button::Button()
    : m_body(CBMemberTranslator1wRet<void*, void*, Button, void* (Button::*)(void*)>(
          *this, &Button::EdgeChangingStateFunc)),
      m_event(),
      m_thread(nullptr) {
    // Each step needs the handle of the one before; after a failure the
    // daemon goes on without a button rather than touch a missing handle.
    m_chip.reset(gpiod_chip_open_by_name(kChipName));
    if (!m_chip) {
        XLOG(EROR, "Failed to open gpiochip.");
        return;
    }
    m_line.reset(gpiod_chip_get_line(m_chip.get(), kButtonLine));
    if (!m_line) {
        XLOG(EROR, "Failed to get chip line 6.");
        return;
    }
    if (gpiod_line_request_both_edges_events(m_line.get(), "both edge") == -1) {
        XLOG(EROR, "Failed to request line for both edges events.");
        return;
    }
    m_thread.AddFunctor(m_body);
    m_thread.Start(nullptr);
}

Button::~Button() = default;

bool Button::RecvFunctor(CBFunctor1<bool>* functor) {
    if (functor == nullptr) {
        return false;
    }
    m_spButtonFunctor.store(functor);
    return true;
}

void* Button::EdgeChangingStateFunc(void*) {
    for (;;) {
        if (gpiod_line_event_read(m_line.get(), &m_event) == -1) {
            XLOG(EROR, "Failed to wait for event triggered by pin.");
            sleep(2);
            usleep(100 * 1000);
            continue;
        }
        const int value = gpiod_line_get_value(m_line.get());
        if (value != 0 && value != 1) {
            usleep(100 * 1000);
            continue;
        }
        XLOG(WARN, "Button value %d", value);
        CBFunctor1<bool>* receiver = m_spButtonFunctor.load();
        if (receiver != nullptr) {
            (*receiver)(value == 0);
        }
    }
    return nullptr;
}
