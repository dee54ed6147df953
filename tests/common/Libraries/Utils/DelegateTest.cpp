#include <gtest/gtest.h>

#include <functional>

#include "common/Libraries/Utils/ClassDelegate.h"
#include "common/Libraries/Utils/FunctionDelegate.h"
#include "common/Libraries/Utils/Slot.h"

using libX::utils::ClassDelegate;
using libX::utils::FunctionDelegate;
using libX::utils::IDelegate;

namespace {

class State {
public:
    virtual ~State() {}
    virtual void Enter(void* argument) { *static_cast<int*>(argument) = 1; }
    void Leave(void* argument) { *static_cast<int*>(argument) = 2; }
};

class SpecialState : public State {
public:
    void Enter(void* argument) override { *static_cast<int*>(argument) = 3; }
};

void Plain(void* argument) { *static_cast<int*>(argument) = 4; }
void OtherPlain(void*) {}

TEST(DelegateTest, CallsReachTheTarget) {
    State state;
    SpecialState special;
    int seen = 0;

    ClassDelegate<State, void, void*>{&state, &State::Enter}(&seen);
    EXPECT_EQ(seen, 1);
    ClassDelegate<State, void, void*>{&state, &State::Leave}(&seen);
    EXPECT_EQ(seen, 2);
    // Virtual member functions dispatch on the object's dynamic type.
    ClassDelegate<State, void, void*>{&special, &State::Enter}(&seen);
    EXPECT_EQ(seen, 3);
    FunctionDelegate<void, void*>{&Plain}(&seen);
    EXPECT_EQ(seen, 4);
}

TEST(DelegateTest, EqualityNamesTheSameObjectAndMemberFunction) {
    State a;
    State b;
    SpecialState special;
    typedef ClassDelegate<State, void, void*> StateDelegate;
    const StateDelegate aEnter(&a, &State::Enter);
    const StateDelegate aEnterAgain(&a, &State::Enter);
    const StateDelegate aLeave(&a, &State::Leave);
    const StateDelegate bEnter(&b, &State::Enter);
    // Same address, but the delegate's class differs: the run-time type test fails.
    const ClassDelegate<SpecialState, void, void*> specialEnter(&special, &SpecialState::Enter);
    const StateDelegate specialAsState(&special, &State::Enter);
    const FunctionDelegate<void, void*> plain(&Plain);
    const FunctionDelegate<void, void*> plainAgain(&Plain);
    const FunctionDelegate<void, void*> otherPlain(&OtherPlain);

    const struct {
        const char* name;
        const IDelegate<void, void*>& left;
        const IDelegate<void, void*>& right;
        bool equal;
    } kCases[] = {
        {"same object and method", aEnter, aEnterAgain, true},
        {"itself", aEnter, aEnter, true},
        {"other method", aEnter, aLeave, false},
        {"other object", aEnter, bEnter, false},
        {"class against function", aEnter, plain, false},
        {"function against class", plain, aEnter, false},
        {"other delegate type, same object", specialAsState, specialEnter, false},
        {"function against the same function", plain, plainAgain, false},
        {"function against itself", plain, plain, false},
        {"function against another function", plain, otherPlain, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
    }
}

TEST(DelegateTest, EmptyFunctionThrowsBadFunctionCall) {
    void (*none)(void*) = nullptr;
    const FunctionDelegate<void, void*> empty(none);
    EXPECT_THROW(empty(nullptr), std::bad_function_call);
}

TEST(DelegateTest, SlotWrapsAFunction) {
    auto slot = libX::utils::Slot(&Plain, -1, -1);
    EXPECT_EQ(slot->id, -1);
    EXPECT_EQ(slot->priority, -1);
    EXPECT_EQ(slot->owner, nullptr);
    EXPECT_TRUE(slot->enabled);
    int seen = 0;
    (*slot->delegate)(&seen);
    EXPECT_EQ(seen, 4);

    auto numbered = libX::utils::Slot(&Plain, 12, 3);
    EXPECT_EQ(numbered->id, 12);
    EXPECT_EQ(numbered->priority, 3);
}

}  // namespace
