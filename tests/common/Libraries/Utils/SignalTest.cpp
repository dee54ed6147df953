#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/Libraries/Utils/ClassDelegate.h"
#include "common/Libraries/Utils/Signal.h"
#include "common/Libraries/Utils/Slot.h"

using libX::utils::ClassDelegate;
using libX::utils::IDelegate;
using libX::utils::InternalSlot;
using libX::utils::SharedPtr;
using libX::utils::Signal;

namespace {

typedef SharedPtr<InternalSlot<void*, void*> > SlotPtr;
typedef std::vector<std::string> Calls;

// Records its name into the Calls the signal passes; may throw on demand.
class Recorder {
public:
    explicit Recorder(const std::string& name) : m_name(name) {}
    void* Run(void* argument) {
        static_cast<Calls*>(argument)->push_back(m_name);
        if (throwStd) {
            throwStd = false;
            throw std::runtime_error("slot failed");
        }
        if (throwOther) {
            throwOther = false;
            throw 42;
        }
        return nullptr;
    }
    void* Other(void* argument) {
        static_cast<Calls*>(argument)->push_back(m_name + ".Other");
        return nullptr;
    }
    bool throwStd = false;
    bool throwOther = false;

private:
    std::string m_name;
};

SlotPtr MemberSlot(Recorder* recorder, void* (Recorder::*method)(void*), int id, int priority) {
    return SlotPtr(new InternalSlot<void*, void*>(
        new ClassDelegate<Recorder, void*, void*>(recorder, method), recorder, id, priority));
}

void* PlainFunction(void* argument) {
    static_cast<Calls*>(argument)->push_back("plain");
    return nullptr;
}

Calls EmitOnce(Signal<void*(void*)>& signal) {
    Calls calls;
    signal.Emit(&calls);
    return calls;
}

TEST(SignalTest, AssignsIdsFromOneAndKeepsGivenIds) {
    Signal<void*(void*)> signal;
    EXPECT_EQ(signal.Attach(libX::utils::Slot(&PlainFunction, -1, -1)), 1);
    EXPECT_EQ(signal.Attach(libX::utils::Slot(&PlainFunction, -1, -1)), 2);
    EXPECT_EQ(signal.Attach(libX::utils::Slot(&PlainFunction, -1, -1)), 3);
    EXPECT_EQ(signal.Attach(libX::utils::Slot(&PlainFunction, 7, -1)), 7);
    // A given id does not advance the counter.
    SlotPtr next = libX::utils::Slot(&PlainFunction, -1, -1);
    EXPECT_EQ(signal.Attach(next), 4);
    EXPECT_EQ(next->id, 4);
    EXPECT_EQ(EmitOnce(signal).size(), 5u);
}

TEST(SignalTest, EmitsByPriorityThenAttachOrder) {
    Recorder first("first 0"), five("5"), second("second 0"), nine("9");
    Signal<void*(void*)> signal;
    signal.Attach(MemberSlot(&first, &Recorder::Run, -1, 0));
    signal.Attach(MemberSlot(&five, &Recorder::Run, -1, 5));
    signal.Attach(MemberSlot(&second, &Recorder::Run, -1, 0));
    signal.Attach(MemberSlot(&nine, &Recorder::Run, -1, 9));
    signal.Attach(libX::utils::Slot(&PlainFunction, -1, -1));
    EXPECT_EQ(EmitOnce(signal), (Calls{"9", "5", "first 0", "second 0", "plain"}));
}

TEST(SignalTest, EqualMemberSlotReplacesFunctionSlotDoesNot) {
    Recorder recorder("r");
    Recorder other("o");
    Signal<void*(void*)> signal;
    const int oldId = signal.Attach(MemberSlot(&recorder, &Recorder::Run, -1, 1));
    SlotPtr old = MemberSlot(&recorder, &Recorder::Run, -1, 0);
    signal.Attach(old);
    signal.Attach(MemberSlot(&recorder, &Recorder::Other, -1, 0));
    signal.Attach(MemberSlot(&other, &Recorder::Run, -1, 0));
    // Same object and method as `old`: replaces it (and the first one was already replaced by
    // `old`).
    const int newId = signal.Attach(MemberSlot(&recorder, &Recorder::Run, -1, 0));
    EXPECT_FALSE(old->enabled);
    EXPECT_NE(newId, oldId);
    EXPECT_EQ(EmitOnce(signal), (Calls{"r.Other", "o", "r"}));

    Signal<void*(void*)> functions;
    functions.Attach(libX::utils::Slot(&PlainFunction, -1, -1));
    functions.Attach(libX::utils::Slot(&PlainFunction, -1, -1));
    EXPECT_EQ(EmitOnce(functions), (Calls{"plain", "plain"}));
}

TEST(SignalTest, DetachRemovesOnlyTheSlotWithThatId) {
    Recorder a("a"), b("b");
    Signal<void*(void*)> signal;
    SlotPtr slotA = MemberSlot(&a, &Recorder::Run, -1, 0);
    const int idA = signal.Attach(slotA);
    const int idB = signal.Attach(MemberSlot(&b, &Recorder::Run, -1, 0));

    signal.Detach(99);
    EXPECT_EQ(EmitOnce(signal), (Calls{"a", "b"}));

    signal.Detach(idA);
    EXPECT_FALSE(slotA->enabled);
    EXPECT_EQ(EmitOnce(signal), (Calls{"b"}));
    signal.Detach(idA);
    signal.Detach(idB);
    EXPECT_TRUE(EmitOnce(signal).empty());
}

TEST(SignalTest, StdExceptionEndsOnlyThatEmission) {
    Recorder thrower("thrower"), later("later");
    Signal<void*(void*)> signal;
    signal.Attach(MemberSlot(&thrower, &Recorder::Run, -1, 1));
    signal.Attach(MemberSlot(&later, &Recorder::Run, -1, 0));

    thrower.throwStd = true;
    Calls calls;
    EXPECT_NO_THROW(signal.Emit(&calls));
    EXPECT_EQ(calls, (Calls{"thrower"}));
    EXPECT_EQ(EmitOnce(signal), (Calls{"thrower", "later"}));
}

TEST(SignalTest, OtherExceptionPassesAndReleasesTheLock) {
    Recorder thrower("thrower"), later("later");
    Signal<void*(void*)> signal;
    signal.Attach(MemberSlot(&thrower, &Recorder::Run, -1, 1));
    signal.Attach(MemberSlot(&later, &Recorder::Run, -1, 0));

    thrower.throwOther = true;
    Calls calls;
    EXPECT_THROW(signal.Emit(&calls), int);
    EXPECT_EQ(calls, (Calls{"thrower"}));
    // The lock was released: attaching and emitting still work.
    signal.Attach(libX::utils::Slot(&PlainFunction, -1, -1));
    EXPECT_EQ(EmitOnce(signal), (Calls{"thrower", "later", "plain"}));
}

TEST(SignalTest, NullSlotIsRefused) {
    Signal<void*(void*)> signal;
    EXPECT_THROW(signal.Attach(SlotPtr()), libX::utils::ExceptionNullPtr);
    signal.Attach(libX::utils::Slot(&PlainFunction, -1, -1));
    EXPECT_EQ(EmitOnce(signal).size(), 1u);
}

// A delegate that counts its own destruction, to see who frees what.
std::atomic<int> g_deleted{0};
class CountedDelegate : public IDelegate<void*, void*> {
public:
    ~CountedDelegate() override { ++g_deleted; }
    void* operator()(void*) const override { return nullptr; }
    bool operator==(const IDelegate<void*, void*>&) const override { return false; }
};

TEST(SignalTest, SlotsLiveUntilTheLastHolderLetsGo) {
    g_deleted = 0;
    SlotPtr kept(new InternalSlot<void*, void*>(new CountedDelegate(), nullptr, -1, 0));
    {
        Signal<void*(void*)> signal;
        signal.Attach(kept);
        signal.Attach(
            SlotPtr(new InternalSlot<void*, void*>(new CountedDelegate(), nullptr, -1, 0)));
        const int detached = signal.Attach(
            SlotPtr(new InternalSlot<void*, void*>(new CountedDelegate(), nullptr, -1, 0)));
        signal.Detach(detached);
        EXPECT_EQ(g_deleted, 1);
    }
    // The signal's destruction released its copies; the one still held here survives.
    EXPECT_EQ(g_deleted, 2);
    kept = SlotPtr();
    EXPECT_EQ(g_deleted, 3);
}

// Attach, Detach and Emit from several threads at once.
std::atomic<int> g_counted{0};
void* CountCall(void*) {
    ++g_counted;
    return nullptr;
}

TEST(SignalTest, ConcurrentAttachDetachAndEmit) {
    g_counted = 0;
    Signal<void*(void*)> signal;
    signal.Attach(libX::utils::Slot(&CountCall, -1, 100));
    std::atomic<bool> stop{false};
    std::thread emitter([&] {
        while (!stop) {
            signal.Emit(nullptr);
        }
    });
    std::vector<std::thread> attachers;
    for (int t = 0; t < 3; ++t) {
        attachers.emplace_back([&signal] {
            for (int i = 0; i < 200; ++i) {
                signal.Detach(signal.Attach(libX::utils::Slot(&CountCall, -1, i % 5)));
            }
        });
    }
    for (auto& thread : attachers) {
        thread.join();
    }
    stop = true;
    emitter.join();

    g_counted = 0;
    signal.Emit(nullptr);
    EXPECT_EQ(g_counted, 1);  // every temporary slot is gone, the first one stays
}

}  // namespace
