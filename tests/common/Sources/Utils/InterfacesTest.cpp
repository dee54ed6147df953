#include "common/Sources/Utils/Application.h"
#include "common/Sources/Utils/IObserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace {

using libX::utils::Application;
using libX::utils::IObserver;

static_assert(std::is_abstract<Application>::value, "Application is an interface");
static_assert(std::is_abstract<IObserver>::value, "IObserver is an interface");

// Owners hold implementations through the interface, so destruction must
// reach the derived class.
class Program : public Application {
public:
    explicit Program(bool* destroyed) : m_destroyed(destroyed) {}
    ~Program() override { *m_destroyed = true; }
    bool Initialize(int, char*[]) override { return true; }
    bool Start() override { return true; }
    int Run() override { return 0; }
    void Stop() override {}
    void Uninitialize() override {}

private:
    bool* m_destroyed;
};

class Watcher : public IObserver {
public:
    explicit Watcher(bool* destroyed) : m_destroyed(destroyed) {}
    ~Watcher() override { *m_destroyed = true; }
    void Notify() override {}

private:
    bool* m_destroyed;
};

TEST(InterfacesTest, ImplementationsAreDestroyedThroughTheInterface) {
    bool programGone = false;
    bool watcherGone = false;
    {
        std::unique_ptr<Application> program(new Program(&programGone));
        std::unique_ptr<IObserver> watcher(new Watcher(&watcherGone));
    }
    EXPECT_TRUE(programGone);
    EXPECT_TRUE(watcherGone);
}

}  // namespace
