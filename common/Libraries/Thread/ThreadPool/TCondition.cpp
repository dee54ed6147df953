#include "common/Libraries/Thread/ThreadPool/TCondition.h"

#include "common/Sources/Utils/Deadline.h"
#include "common/Sources/Utils/Exception.h"
#include "common/Sources/Utils/LockerImpl_POSIX.h"

TCondition::TCondition() {
    const int error = libX::utils::InitMonotonicCondition(&m_cond);
    if (error != 0) {
        LIBX_THROW(libX::utils::Exception, "cann't create condition (%d)", error);
    }
}

TCondition::~TCondition() { pthread_cond_destroy(&m_cond); }

void TCondition::Wait() { pthread_cond_wait(&m_cond, GetPtr()->Native()); }

void TCondition::Signal() { pthread_cond_signal(&m_cond); }

void TCondition::BroadCast() { pthread_cond_broadcast(&m_cond); }
