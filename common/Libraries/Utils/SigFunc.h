#pragma once

#include "Libraries/Utils/CBFunctor.h"
#include "Sources/Utils/Locker.h"

#include <vector>

// Signals: the list of functors one owner raises, guarded by a Locker. Every
// owner registers, removes and raises through the one rule written here:
// - AddFunctor replaces the entry of the same callee (equality is by callee
//   alone) and puts the new functor at the end, so an object holds at most one
//   entry;
// - DelFunctor removes the entry of the same callee, if any;
// - Raise copies the list under the lock, releases it, then calls the copies
//   in registration order, skipping empty functors. No lock is held while a
//   callee runs, so a callee may add or remove functors (a removal takes effect
//   from the next raise).
// Any thread may call any operation. Destruction calls no functor.

namespace sigfunc_detail {

template <typename Functor>
void SigAdd(std::vector<Functor>& functors, libX::utils::Locker& locker, const Functor& functor) {
    // One hold for both the removal and the append, so two threads registering
    // the same callee cannot leave it in the list twice.
    libX::utils::LockGuard guard(locker);
    for (typename std::vector<Functor>::iterator it = functors.begin(); it != functors.end();
         ++it) {
        if (*it == functor) {
            functors.erase(it);
            break;
        }
    }
    functors.push_back(functor);
}

template <typename Functor>
void SigDel(std::vector<Functor>& functors, libX::utils::Locker& locker, const Functor& functor) {
    libX::utils::LockGuard guard(locker);
    for (typename std::vector<Functor>::iterator it = functors.begin(); it != functors.end();
         ++it) {
        if (*it == functor) {
            functors.erase(it);
            return;
        }
    }
}

template <typename Functor>
std::vector<Functor> SigCopy(const std::vector<Functor>& functors, libX::utils::Locker& locker) {
    libX::utils::LockGuard guard(locker);
    return functors;
}

}  // namespace sigfunc_detail

// Functors without an argument.
class SigFunc0 {
public:
    typedef CBFunctor0 Functor;

    SigFunc0() {}
    virtual ~SigFunc0() {}
    SigFunc0(const SigFunc0&) = delete;
    SigFunc0& operator=(const SigFunc0&) = delete;

    void AddFunctor(Functor functor) { sigfunc_detail::SigAdd(m_functors, m_locker, functor); }
    void DelFunctor(Functor functor) { sigfunc_detail::SigDel(m_functors, m_locker, functor); }
    // The registered functors, in registration order.
    std::vector<Functor> Functors() { return sigfunc_detail::SigCopy(m_functors, m_locker); }
    void Raise() {
        const std::vector<Functor> copy = Functors();
        for (const Functor& f : copy) {
            if (f.IsBound()) {
                f();
            }
        }
    }

private:
    libX::utils::Locker m_locker;
    std::vector<Functor> m_functors;
};

// Functors of one argument.
template <typename P1>
class SigFunc1 {
public:
    typedef CBFunctor1<P1> Functor;

    SigFunc1() {}
    virtual ~SigFunc1() {}
    SigFunc1(const SigFunc1&) = delete;
    SigFunc1& operator=(const SigFunc1&) = delete;

    void AddFunctor(Functor functor) { sigfunc_detail::SigAdd(m_functors, m_locker, functor); }
    void DelFunctor(Functor functor) { sigfunc_detail::SigDel(m_functors, m_locker, functor); }
    std::vector<Functor> Functors() { return sigfunc_detail::SigCopy(m_functors, m_locker); }
    void Raise(P1 p1) {
        const std::vector<Functor> copy = Functors();
        for (const Functor& f : copy) {
            if (f.IsBound()) {
                f(p1);
            }
        }
    }

private:
    std::vector<Functor> m_functors;
    libX::utils::Locker m_locker;
};

// Functors of three arguments. Each callee gets its own copies of arguments
// that are passed by value.
template <typename P1, typename P2, typename P3>
class SigFunc3 {
public:
    typedef CBFunctor3<P1, P2, P3> Functor;

    SigFunc3() {}
    virtual ~SigFunc3() {}
    SigFunc3(const SigFunc3&) = delete;
    SigFunc3& operator=(const SigFunc3&) = delete;

    void AddFunctor(Functor functor) { sigfunc_detail::SigAdd(m_functors, m_locker, functor); }
    void DelFunctor(Functor functor) { sigfunc_detail::SigDel(m_functors, m_locker, functor); }
    std::vector<Functor> Functors() { return sigfunc_detail::SigCopy(m_functors, m_locker); }
    void Raise(P1 p1, P2 p2, P3 p3) {
        const std::vector<Functor> copy = Functors();
        for (const Functor& f : copy) {
            if (f.IsBound()) {
                f(p1, p2, p3);
            }
        }
    }

private:
    std::vector<Functor> m_functors;
    libX::utils::Locker m_locker;
};

// Functors of one argument with a result; raising drops the results.
template <typename P1, typename RT>
class SigFunc1R {
public:
    typedef CBFunctor1wRet<P1, RT> Functor;

    SigFunc1R() {}
    virtual ~SigFunc1R() {}
    SigFunc1R(const SigFunc1R&) = delete;
    SigFunc1R& operator=(const SigFunc1R&) = delete;

    void AddFunctor(Functor functor) { sigfunc_detail::SigAdd(m_functors, m_locker, functor); }
    void DelFunctor(Functor functor) { sigfunc_detail::SigDel(m_functors, m_locker, functor); }
    std::vector<Functor> Functors() { return sigfunc_detail::SigCopy(m_functors, m_locker); }
    void Raise(P1 p1) {
        const std::vector<Functor> copy = Functors();
        for (const Functor& f : copy) {
            if (f.IsBound()) {
                f(p1);
            }
        }
    }

private:
    std::vector<Functor> m_functors;
    libX::utils::Locker m_locker;
};
