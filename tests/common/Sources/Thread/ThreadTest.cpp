#include "common/Sources/Thread/Thread.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testsupport::LogCapture;
using testsupport::WaitFor;

namespace {

typedef CBMemberTranslator1wRet<void*, void*, class Worker, void* (Worker::*)(void*)> WorkerBody;

// Bodies that record their calls in a shared journal.
class Worker {
public:
    Worker(const std::string& name, std::vector<std::string>& journal, std::mutex& mutex)
        : m_name(name), m_journal(journal), m_mutex(mutex) {}
    void* Run(void* arg) { return Note("Run", arg); }
    void* Other(void* arg) { return Note("Other", arg); }

    std::function<void()> action;

private:
    void* Note(const char* what, void* arg) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_journal.push_back(m_name + "." + what + "(" +
                                (arg != nullptr ? *static_cast<std::string*>(arg) : "null") + ")");
        }
        if (action) {
            action();
        }
        return nullptr;
    }

    std::string m_name;
    std::vector<std::string>& m_journal;
    std::mutex& m_mutex;
};

std::string Index3(unsigned int index) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%03u", index);
    return buf;
}

class ThreadTest : public ::testing::Test {
protected:
    std::vector<std::string> Journal() {
        std::lock_guard<std::mutex> lock(mutex);
        return journal;
    }
    std::vector<std::string> journal;
    std::mutex mutex;
};

}  // namespace

TEST(ThreadIndexTest, FirstThreadOfTheProcessIsNumberOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, counter at 0
    EXPECT_EXIT(
        {
            Thread first(nullptr);
            { Thread second(nullptr); }
            Thread third(nullptr);
            std::exit(first.GetIndex() == 1 && third.GetIndex() == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ThreadTest, BodiesRunOnceInRegistrationOrderWithTheStartArgument) {
    Worker a("a", journal, mutex);
    Worker b("b", journal, mutex);
    Worker c("c", journal, mutex);
    Thread thread(nullptr);
    thread.AddFunctor(WorkerBody(a, &Worker::Run));
    thread.AddFunctor(WorkerBody(b, &Worker::Run));
    thread.AddFunctor(WorkerBody(c, &Worker::Run));
    thread.AddFunctor(WorkerBody(a, &Worker::Other));  // replaces a.Run, goes last
    thread.DelFunctor(WorkerBody(c, &Worker::Other));  // same object: removes c.Run
    std::string arg = "go";
    ASSERT_TRUE(thread.Start(&arg));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ((std::vector<std::string>{"b.Run(go)", "a.Other(go)"}), Journal());
}

TEST_F(ThreadTest, SecondStartIsRefusedWhileStartingOrRunning) {
    Worker w("w", journal, mutex);
    Thread thread(nullptr);
    std::atomic<bool> release(false);
    w.action = [&] {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    thread.AddFunctor(WorkerBody(w, &Worker::Run));
    ASSERT_TRUE(thread.Start(nullptr));
    EXPECT_TRUE(thread.IsStarting() || thread.IsRunning());
    EXPECT_FALSE(thread.Start(nullptr));
    release = true;
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(1u, Journal().size());
}

TEST_F(ThreadTest, FinishedBodiesLeaveTheThreadRunningUntilStop) {
    LogCapture log;
    Worker w("w", journal, mutex);
    Thread thread(nullptr);
    thread.AddFunctor(WorkerBody(w, &Worker::Run));
    const std::string idx = Index3(thread.GetIndex());

    EXPECT_FALSE(thread.Stop());  // before Start
    EXPECT_EQ(1, log.Count("thread [" + idx + ":000] already stopped"));

    ASSERT_TRUE(thread.Start(nullptr));
    ASSERT_TRUE(thread.Join());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsStarting());
    EXPECT_FALSE(thread.Start(nullptr));

    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start(nullptr));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(2u, Journal().size());
}

TEST_F(ThreadTest, LifeOfAThreadIsLogged) {
    LogCapture log;
    unsigned int index = 0;
    std::string handle;
    {
        Worker w("w", journal, mutex);
        Thread thread(nullptr);
        thread.SetName("keepalive");
        thread.AddFunctor(WorkerBody(w, &Worker::Run));
        index = thread.GetIndex();
        ASSERT_TRUE(thread.Start(nullptr));
        ASSERT_TRUE(thread.Join());
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%010u", static_cast<unsigned int>(thread.ThreadId()));
        handle = buf;
        EXPECT_TRUE(thread.Stop());
    }
    const std::string idx = Index3(index);
    const std::string shortHandle = std::to_string(std::stoul(handle));
    const std::vector<std::string> kLines = {
        "thread [" + idx + ":NAN--NAN--] prepare",
        "thread [" + idx + ":" + handle + "] created",
        "thread <<keepalive>> [" + idx + ":" + handle + "] process",
        "thread [" + idx + ":" + handle + "] joining",
        "thread [" + idx + "] join success",
        "thread [" + idx + ":" + shortHandle + "] stopping",
        "thread [" + idx + ":" + shortHandle + "] stopped done",
        "deleting",
        "deleted done",
    };
    // The new thread's "process" line may come before or after "joining".
    for (const std::string& line : kLines) {
        EXPECT_EQ(1, log.Count(line)) << line << "\n" << log.Text();
    }
    EXPECT_EQ(0, log.Count("cancel"));
    EXPECT_EQ(9, log.Count("[DBUG]"));
}

TEST_F(ThreadTest, DestroyingAThreadThatNeverRanCancelsNothing) {
    LogCapture log;
    { Thread thread(nullptr); }
    EXPECT_EQ(1, log.Count("] deleting"));
    EXPECT_EQ(1, log.Count("] deleted done"));
    EXPECT_EQ(2, log.Count("[DBUG]"));
}

TEST_F(ThreadTest, DestroyingARunningThreadCancelsAndWaitsForIt) {
    LogCapture log;
    std::atomic<bool> inBody(false);
    std::atomic<bool> unwound(false);
    struct Unwind {
        std::atomic<bool>& flag;
        ~Unwind() { flag = true; }
    };
    Worker w("w", journal, mutex);
    unsigned int index = 0;
    {
        Thread thread(nullptr);
        index = thread.GetIndex();
        w.action = [&] {
            Unwind guard{unwound};
            inBody = true;
            while (thread.IsRunning()) {
                usleep(1000);  // a cancellation point, as in the daemons' loops
            }
        };
        thread.AddFunctor(WorkerBody(w, &Worker::Run));
        ASSERT_TRUE(thread.Start(nullptr));
        ASSERT_TRUE(WaitFor([&] { return inBody.load(); }));
    }
    // The destructor returned only after the body had been unwound.
    EXPECT_TRUE(unwound);
    EXPECT_EQ(1, log.Count("thread [" + Index3(index) + "] cancel successfully"));
}

TEST_F(ThreadTest, JoinAndDetachRefuseHandlesThatAreNotJoinable) {
    LogCapture log;
    Worker w("w", journal, mutex);
    Thread thread(nullptr);
    thread.AddFunctor(WorkerBody(w, &Worker::Run));
    const std::string idx = Index3(thread.GetIndex());
    EXPECT_FALSE(thread.Join());  // never started
    EXPECT_FALSE(thread.Detach());
    EXPECT_EQ(1, log.Count("thread [" + idx + "] join error [022]:<<Invalid argument>>"));
    EXPECT_EQ(1, log.Count("thread [" + idx + "] detach error [022]:<<Invalid argument>>"));

    ASSERT_TRUE(thread.Start(nullptr));
    ASSERT_TRUE(thread.Join());
    EXPECT_FALSE(thread.Join());  // twice
    EXPECT_FALSE(thread.Detach());
    EXPECT_EQ(2, log.Count("join error"));
    EXPECT_EQ(2, log.Count("detach error"));
}

TEST_F(ThreadTest, DetachedThreadIsNotCancelled) {
    LogCapture log;
    std::atomic<bool> done(false);
    Worker w("w", journal, mutex);
    w.action = [&] { done = true; };
    {
        Thread thread(nullptr);
        thread.AddFunctor(WorkerBody(w, &Worker::Run));
        ASSERT_TRUE(thread.Start(nullptr));
        ASSERT_TRUE(thread.Detach());
        EXPECT_FALSE(thread.Detach());
        ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    }
    EXPECT_EQ(1, log.Count("detach success"));
    EXPECT_EQ(0, log.Count("cancel"));
}

namespace {

// A body that deletes the Thread it runs on.
class SelfDeleter {
public:
    void* Run(void*) {
        // Start must have returned before its object may go.
        while (!started) {
            usleep(1000);
        }
        delete thread;
        done = true;
        return nullptr;
    }
    Thread* thread = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
};

}  // namespace

TEST_F(ThreadTest, BodyMayDeleteItsOwnThread) {
    SelfDeleter deleter;
    deleter.thread = new Thread(nullptr);
    deleter.thread->AddFunctor(
        CBMemberTranslator1wRet<void*, void*, SelfDeleter, void* (SelfDeleter::*)(void*)>(
            deleter, &SelfDeleter::Run));
    ASSERT_TRUE(deleter.thread->Start(nullptr));
    deleter.started = true;
    EXPECT_TRUE(WaitFor([&] { return deleter.done.load(); }));
}
