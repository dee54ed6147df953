#include "common/Libraries/Utils/CBFunctor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Base {
public:
    virtual ~Base() = default;
    virtual void Who(int tag) { last = "base" + std::to_string(tag); }
    std::string last;
};

class Derived : public Base {
public:
    void Who(int tag) override { last = "derived" + std::to_string(tag); }
};

class Receiver {
public:
    void OnMessage(const std::string& payload, const std::string& topic, int length) {
        calls.push_back(topic + "|" + payload + "|" + std::to_string(length));
    }
    void* Body(void* arg) {
        seen = arg;
        return this;
    }
    void Tick() { ++ticks; }

    std::vector<std::string> calls;
    void* seen = nullptr;
    int ticks = 0;
};

typedef CBMemberTranslator3<std::string, std::string, int, Receiver,
                            void (Receiver::*)(const std::string&, const std::string&, int)>
    MessageTranslator;
typedef CBMemberTranslator1wRet<void*, void*, Receiver, void* (Receiver::*)(void*)> BodyTranslator;

}  // namespace

TEST(CBFunctorTest, FunctorIsFourMachineWords) {
    EXPECT_EQ(4 * sizeof(void*), sizeof(CBFunctor1<void*>));
    EXPECT_EQ(4 * sizeof(void*), sizeof(CBFunctor3<std::string, std::string, int>));
    EXPECT_EQ(4 * sizeof(void*), sizeof(CBFunctor1wRet<void*, void*>));
    EXPECT_EQ(sizeof(CBFunctor1<int>), sizeof(CBMemberTranslator1<int, Base, void (Base::*)(int)>));
}

TEST(CBFunctorTest, ThreeArgumentFunctorPassesArgumentsInOrder) {
    Receiver r;
    const CBFunctor3<std::string, std::string, int> f = MessageTranslator(r, &Receiver::OnMessage);
    const CBFunctor3<std::string, std::string, int> copy = f;  // copied by value
    copy("payload", "component/ota/check", 7);
    ASSERT_EQ(1u, r.calls.size());
    EXPECT_EQ("component/ota/check|payload|7", r.calls[0]);
    EXPECT_EQ(&r, copy.GetCallee());
}

TEST(CBFunctorTest, FunctorWithResultReturnsTheMemberFunctionsResult) {
    Receiver r;
    int arg = 0;
    const CBFunctor1wRet<void*, void*> f = BodyTranslator(r, &Receiver::Body);
    EXPECT_EQ(static_cast<void*>(&r), f(&arg));
    EXPECT_EQ(static_cast<void*>(&arg), r.seen);
}

TEST(CBFunctorTest, NoArgumentFunctorCallsItsMember) {
    Receiver r;
    const CBFunctor0 f = CBMemberTranslator0<Receiver, void (Receiver::*)()>(r, &Receiver::Tick);
    f();
    f();
    EXPECT_EQ(2, r.ticks);
}

TEST(CBFunctorTest, VirtualMemberCallsOverrideOfDynamicType) {
    Derived d;
    Base& asBase = d;
    const CBFunctor1<int> f =
        CBMemberTranslator1<int, Base, void (Base::*)(int)>(asBase, &Base::Who);
    f(3);
    EXPECT_EQ("derived3", d.last);
}

TEST(CBFunctorTest, EqualityIsByCalleeAlone) {
    Receiver a;
    Receiver b;
    const CBFunctor1wRet<void*, void*> aBody = BodyTranslator(a, &Receiver::Body);
    const CBFunctor1wRet<void*, void*> aOther =
        CBMemberTranslator1wRet<void*, void*, Receiver, void* (Receiver::*)(void*)>(
            a, &Receiver::Body);
    const CBFunctor1wRet<void*, void*> bBody = BodyTranslator(b, &Receiver::Body);
    EXPECT_TRUE(aBody == aOther);
    EXPECT_FALSE(aBody == bBody);

    Derived d;
    const CBFunctor1<int> who = CBMemberTranslator1<int, Base, void (Base::*)(int)>(d, &Base::Who);
    const CBFunctor1<int> whoAgain =
        CBMemberTranslator1<int, Derived, void (Derived::*)(int)>(d, &Derived::Who);
    EXPECT_TRUE(who == whoAgain);
}

TEST(CBFunctorTest, EmptyFunctorIsUnboundAndCallsNothing) {
    const CBFunctor1<int> empty1;
    const CBFunctor3<std::string, std::string, int> empty3;
    const CBFunctor1wRet<void*, void*> emptyRet;
    EXPECT_FALSE(empty1.IsBound());
    EXPECT_FALSE(empty3.IsBound());
    EXPECT_FALSE(emptyRet.IsBound());
    EXPECT_EQ(nullptr, empty1.GetCallee());
    empty1(1);
    empty3("a", "b", 1);
    EXPECT_EQ(nullptr, emptyRet(nullptr));
}
