#include "common/Sources/Utils/Core.h"

#include "common/Sources/Utils/Locker.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

using libX::utils::Core;
using libX::utils::CoreImpl;
using libX::utils::Locker;

class ImplWithFlag : public CoreImpl {
public:
    explicit ImplWithFlag(bool* destroyed) : m_destroyed(destroyed) {}
    ~ImplWithFlag() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

TEST(CoreTest, EachLiveImplementationIsCounted) {
    const int before = Core::NbrObj();
    {
        Locker first;
        EXPECT_EQ(Core::NbrObj(), before + 1);
        auto second = std::make_unique<Locker>();
        EXPECT_EQ(Core::NbrObj(), before + 2);
        second.reset();
        EXPECT_EQ(Core::NbrObj(), before + 1);
        Core plain;
        EXPECT_EQ(CoreImpl::NbrObj(), before + 2);
    }
    EXPECT_EQ(Core::NbrObj(), before);
}

TEST(CoreTest, AdoptsTheGivenImplementationAndDeletesIt) {
    bool destroyed = false;
    ImplWithFlag* impl = new ImplWithFlag(&destroyed);
    EXPECT_EQ(impl->owner, nullptr);
    {
        Core core(impl);
        EXPECT_EQ(core.PtrImpl(), impl);
        EXPECT_EQ(impl->owner, &core);
        EXPECT_EQ(core.Index(), 0);
    }
    EXPECT_TRUE(destroyed);

    const int before = Core::NbrObj();
    Core empty(static_cast<CoreImpl*>(nullptr));
    EXPECT_EQ(empty.PtrImpl(), nullptr);
    EXPECT_EQ(Core::NbrObj(), before);
}

TEST(CoreTest, ObjNameIsTheEncodedDynamicType) {
    Locker locker;
    const Core& asCore = locker;
    EXPECT_EQ(asCore.ObjName(), typeid(Locker).name());
    EXPECT_NE(asCore.ObjName(), typeid(Core).name());
    EXPECT_EQ(Core().ObjName(), typeid(Core).name());
    EXPECT_EQ(asCore.PtrImpl()->owner, &locker);
}

}  // namespace
