#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/Libraries/Utils/SharedPtr.h"
#include "common/Sources/Utils/Exception.h"

using libX::utils::SharedPtr;

namespace {

std::atomic<int> g_destroyed{0};

struct Tracked {
    explicit Tracked(int aValue) : value(aValue) {}
    ~Tracked() { ++g_destroyed; }
    int value;
};

class SharedPtrTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(SharedPtrTest, LastCopyDeletesTheObject) {
    {
        SharedPtr<Tracked> first(new Tracked(5));
        {
            SharedPtr<Tracked> second(first);
            SharedPtr<Tracked> third;
            third = second;
            EXPECT_EQ(third->value, 5);
            EXPECT_EQ((*second).value, 5);
            EXPECT_EQ(third.Get(), first.Get());
        }
        EXPECT_EQ(g_destroyed, 0);
        EXPECT_EQ(first->value, 5);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(SharedPtrTest, AssignmentReleasesTheOldObject) {
    SharedPtr<Tracked> a(new Tracked(1));
    SharedPtr<Tracked> b(new Tracked(2));
    a = b;
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(a->value, 2);

    const SharedPtr<Tracked>& alias = a;
    a = alias;  // self-assignment keeps the object
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(a->value, 2);

    a.Swap(b);
    b = SharedPtr<Tracked>();
    EXPECT_EQ(g_destroyed, 1);  // a still holds it
    a = SharedPtr<Tracked>();
    EXPECT_EQ(g_destroyed, 2);
}

TEST_F(SharedPtrTest, NullAccessThrowsNullPtr) {
    SharedPtr<Tracked> empty;
    SharedPtr<Tracked> null(nullptr);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(null.Get(), nullptr);

    const std::string typeName = typeid(SharedPtr<Tracked>).name();
    try {
        (void)empty->value;
        ADD_FAILURE() << "no exception";
    } catch (const libX::utils::ExceptionNullPtr& e) {
        EXPECT_THAT(e.what(),
                    ::testing::StartsWith("[nullptr] null dereference " + typeName + " thread ["));
        EXPECT_THAT(e.what(), ::testing::HasSubstr(" at [SharedPtr.h] line ["));
    }
    EXPECT_THROW((void)(*null).value, libX::utils::ExceptionNullPtr);
    // Copies of a null pointer are harmless.
    SharedPtr<Tracked> copy(null);
    EXPECT_TRUE(copy.IsNull());
}

TEST_F(SharedPtrTest, CopiesOnManyThreadsDeleteOnce) {
    SharedPtr<Tracked> shared(new Tracked(9));
    std::vector<std::thread> threads;
    std::atomic<long> sum{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared, &sum] {
            for (int i = 0; i < 20000; ++i) {
                SharedPtr<Tracked> copy(shared);
                SharedPtr<Tracked> other;
                other = copy;
                sum += other->value;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(sum, 4L * 20000 * 9);
    EXPECT_EQ(g_destroyed, 0);
    shared = SharedPtr<Tracked>();
    EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
