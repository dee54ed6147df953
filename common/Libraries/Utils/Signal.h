#pragma once

#include <algorithm>
#include <exception>
#include <vector>

#include "common/Libraries/Utils/InternalSlot.h"
#include "common/Libraries/Utils/SharedPtr.h"
#include "common/Sources/Utils/Locker.h"

namespace libX {
namespace utils {

template <typename Signature>
class Signal;

// An ordered list of slots that Emit calls with one argument, highest priority
// first, equal priorities in the order attached. Any thread may Attach,
// Detach and Emit. The lock is not recursive and Emit holds it while the
// slots run, so a slot must not attach to, detach from or emit its own signal.
template <typename R, typename A>
class Signal<R(A)> {
public:
    typedef SharedPtr<InternalSlot<R, A> > SlotPtr;

    Signal() : m_lastId(0) {}
    virtual ~Signal() {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Adds the slot, first removing an enabled slot whose delegate equals the
    // new one (at most one; plain-function slots never match). A slot with
    // id -1 gets the next id, from 1; any other id is kept. Returns the id.
    int Attach(SlotPtr slot) const {
        {
            LockGuard guard(m_lock);
            for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
                if ((*it)->enabled && *(*it)->delegate == *slot->delegate) {
                    (*it)->enabled = false;
                    m_slots.erase(it);
                    break;
                }
            }
        }
        LockGuard guard(m_lock);
        if (slot->id == -1) {
            slot->id = ++m_lastId;
        }
        m_slots.push_back(slot);
        std::stable_sort(m_slots.begin(), m_slots.end(), [](const SlotPtr& a, const SlotPtr& b) {
            return a->priority > b->priority;
        });
        return slot->id;
    }

    // Removes the first enabled slot with this id; nothing when none has it.
    void Detach(int id) {
        LockGuard guard(m_lock);
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            if ((*it)->enabled && (*it)->id == id) {
                (*it)->enabled = false;
                m_slots.erase(it);
                return;
            }
        }
    }

    // Calls every enabled slot; results are dropped. A std::exception from a
    // slot ends this emission quietly (the later slots are not called); any
    // other exception is passed on. The lock is released either way.
    virtual void Emit(A argument) {
        try {
            LockGuard guard(m_lock);
            for (const SlotPtr& slot : m_slots) {
                if (slot->enabled) {
                    (*slot->delegate)(argument);
                }
            }
        } catch (const std::exception&) {
        }
    }

private:
    mutable Locker m_lock;
    mutable std::vector<SlotPtr> m_slots;
    mutable int m_lastId;
};

}  // namespace utils
}  // namespace libX
