#include "common/Libraries/Utils/SigFunc.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Every call lands in one shared journal as "<name>.<member>(<arg>)".
struct Journal {
    std::vector<std::string> lines;
};

class Listener {
public:
    Listener(const std::string& name, Journal& journal) : m_name(name), m_journal(journal) {}
    void First(int v) { m_journal.lines.push_back(m_name + ".First(" + std::to_string(v) + ")"); }
    void Second(int v) { m_journal.lines.push_back(m_name + ".Second(" + std::to_string(v) + ")"); }

private:
    std::string m_name;
    Journal& m_journal;
};

typedef CBMemberTranslator1<int, Listener, void (Listener::*)(int)> ListenerFunctor;

// Removes itself from the signal it is raised by.
class OneShot {
public:
    explicit OneShot(SigFunc1<int>& signal) : m_signal(signal) {}
    void Fire(int) {
        ++calls;
        m_signal.DelFunctor(
            CBMemberTranslator1<int, OneShot, void (OneShot::*)(int)>(*this, &OneShot::Fire));
    }
    int calls = 0;

private:
    SigFunc1<int>& m_signal;
};

}  // namespace

TEST(SigFuncTest, SameObjectTwiceKeepsOneEntryWithLaterMemberAtTheEnd) {
    Journal j;
    Listener a("a", j);
    Listener b("b", j);
    SigFunc1<int> signal;
    signal.AddFunctor(ListenerFunctor(a, &Listener::First));
    signal.AddFunctor(ListenerFunctor(b, &Listener::First));
    signal.AddFunctor(ListenerFunctor(a, &Listener::Second));
    EXPECT_EQ(2u, signal.Functors().size());
    signal.Raise(1);
    EXPECT_EQ((std::vector<std::string>{"b.First(1)", "a.Second(1)"}), j.lines);
}

TEST(SigFuncTest, TwoObjectsOfOneClassAreEachCalledOnTheirOwnObject) {
    Journal j;
    Listener a("a", j);
    Listener b("b", j);
    SigFunc1<int> signal;
    signal.AddFunctor(ListenerFunctor(a, &Listener::First));
    signal.AddFunctor(ListenerFunctor(b, &Listener::First));
    signal.Raise(5);
    EXPECT_EQ((std::vector<std::string>{"a.First(5)", "b.First(5)"}), j.lines);
}

TEST(SigFuncTest, DelFunctorRemovesByCallee) {
    Journal j;
    Listener a("a", j);
    Listener b("b", j);
    Listener stranger("x", j);
    SigFunc1<int> signal;
    signal.AddFunctor(ListenerFunctor(a, &Listener::First));
    signal.AddFunctor(ListenerFunctor(b, &Listener::First));

    signal.DelFunctor(ListenerFunctor(stranger, &Listener::First));
    EXPECT_EQ(2u, signal.Functors().size());

    // Another member function of a registered object still names that object.
    signal.DelFunctor(ListenerFunctor(a, &Listener::Second));
    signal.Raise(2);
    EXPECT_EQ((std::vector<std::string>{"b.First(2)"}), j.lines);
}

TEST(SigFuncTest, EmptyFunctorIsSkipped) {
    Journal j;
    Listener a("a", j);
    SigFunc1<int> signal;
    signal.AddFunctor(CBFunctor1<int>());
    signal.AddFunctor(ListenerFunctor(a, &Listener::First));
    EXPECT_EQ(2u, signal.Functors().size());
    signal.Raise(9);
    EXPECT_EQ((std::vector<std::string>{"a.First(9)"}), j.lines);
}

TEST(SigFuncTest, CalleeRemovingItselfIsCalledThisOnceOnly) {
    Journal j;
    Listener after("after", j);
    SigFunc1<int> signal;
    OneShot once(signal);
    signal.AddFunctor(
        CBMemberTranslator1<int, OneShot, void (OneShot::*)(int)>(once, &OneShot::Fire));
    signal.AddFunctor(ListenerFunctor(after, &Listener::First));
    signal.Raise(1);
    signal.Raise(2);
    EXPECT_EQ(1, once.calls);
    // The raise works on a copy: the entry after it is still called both times.
    EXPECT_EQ((std::vector<std::string>{"after.First(1)", "after.First(2)"}), j.lines);
}

namespace {

class Sink {
public:
    void Message(const std::string& payload, const std::string& topic, int length) {
        got = topic + ":" + payload + ":" + std::to_string(length);
    }
    void* Body(void* arg) {
        ++bodies;
        last = arg;
        return nullptr;
    }
    void Tick() { ++ticks; }
    std::string got;
    int bodies = 0;
    int ticks = 0;
    void* last = nullptr;
};

}  // namespace

TEST(SigFuncTest, EveryKindRaisesItsFunctors) {
    Sink s;
    SigFunc3<std::string, std::string, int> messages;
    messages.AddFunctor(
        CBMemberTranslator3<std::string, std::string, int, Sink,
                            void (Sink::*)(const std::string&, const std::string&, int)>(
            s, &Sink::Message));
    messages.Raise("on", "component/io/led", 2);
    EXPECT_EQ("component/io/led:on:2", s.got);

    SigFunc1R<void*, void*> bodies;
    bodies.AddFunctor(
        CBMemberTranslator1wRet<void*, void*, Sink, void* (Sink::*)(void*)>(s, &Sink::Body));
    bodies.Raise(&s);
    EXPECT_EQ(1, s.bodies);
    EXPECT_EQ(&s, s.last);

    SigFunc0 ticks;
    ticks.AddFunctor(CBMemberTranslator0<Sink, void (Sink::*)()>(s, &Sink::Tick));
    ticks.Raise();
    ticks.DelFunctor(CBMemberTranslator0<Sink, void (Sink::*)()>(s, &Sink::Tick));
    ticks.Raise();
    EXPECT_EQ(1, s.ticks);
}

// Threads register the same callees and raise at once: each callee ends in the
// list exactly once.
TEST(SigFuncTest, ConcurrentRegistrationKeepsOneEntryPerCallee) {
    SigFunc1R<void*, void*> signal;
    Sink sinks[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&signal, &sinks] {
            for (int round = 0; round < 200; ++round) {
                for (Sink& s : sinks) {
                    signal.AddFunctor(
                        CBMemberTranslator1wRet<void*, void*, Sink, void* (Sink::*)(void*)>(
                            s, &Sink::Body));
                }
                (void)signal.Functors();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    const std::vector<CBFunctor1wRet<void*, void*> > entries = signal.Functors();
    ASSERT_EQ(4u, entries.size());
    for (const Sink& s : sinks) {
        int found = 0;
        for (const auto& e : entries) {
            found += e.GetCallee() == &s ? 1 : 0;
        }
        EXPECT_EQ(1, found);
    }
}
