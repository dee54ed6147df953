#include "common/Sources/Thread/Thread2.h"

#include "common/Libraries/Utils/Singleton.h"
#include "common/Sources/Thread/ThreadImpl_POSIX.h"

namespace libX {
namespace thread {

namespace {
utils::Singleton<Thread2> g_defaultThread;
}  // namespace

Thread2::Thread2() : Core(*new ThreadImpl()) {}
Thread2::Thread2(const std::string& name) : Core(*new ThreadImpl(name)) {}
Thread2::Thread2(ThreadImpl& impl) : Core(impl) {}
Thread2::~Thread2() = default;

void Thread2::SetName(const std::string& name) { PtrImpl()->SetName(name); }
std::string Thread2::GetName() const { return PtrImpl()->GetName(); }
void Thread2::SetStackSize(int bytes) { PtrImpl()->SetStackSize(bytes); }
int Thread2::GetStackSize() const { return PtrImpl()->GetStackSize(); }

bool Thread2::Start(void* (*function)(void*), void* argument) {
    return PtrImpl()->Start(function, argument);
}
bool Thread2::Start(utils::Runnable* runnable) { return PtrImpl()->Start(runnable); }
bool Thread2::Join() { return PtrImpl()->Join(); }
bool Thread2::Join(unsigned int ms) { return PtrImpl()->Join(ms); }
bool Thread2::Wait(unsigned int ms) { return PtrImpl()->Wait(ms); }
bool Thread2::Detach() { return PtrImpl()->Detach(); }
bool Thread2::IsRunning() const { return PtrImpl()->IsRunning(); }
bool Thread2::IsFinished() const { return PtrImpl()->IsFinished(); }
bool Thread2::Terminate() { return PtrImpl()->Terminate(); }
bool Thread2::WakeUp() { return PtrImpl()->WakeUp(); }
int Thread2::Id() const { return PtrImpl()->Id(); }
pthread_t Thread2::TId() const { return PtrImpl()->TId(); }

void Thread2::Sleep(unsigned int ms) { ThreadImpl::Sleep(ms); }
bool Thread2::TrySleep(unsigned int ms) { return ThreadImpl::TrySleep(ms); }
void Thread2::Yield() { ThreadImpl::Yield(); }
pthread_t Thread2::CurrentTId() { return ThreadImpl::CurrentTId(); }
Thread2* Thread2::Default() { return g_defaultThread.Instance(); }

// The implementation is always the ThreadImpl given to Core.
ThreadImpl* Thread2::PtrImpl() { return static_cast<ThreadImpl*>(Core::PtrImpl()); }
const ThreadImpl* Thread2::PtrImpl() const {
    return static_cast<const ThreadImpl*>(Core::PtrImpl());
}

}  // namespace thread
}  // namespace libX
