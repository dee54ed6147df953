#pragma once

#include "common/Libraries/Utils/CBFunctor.h"
#include "common/Sources/Utils/Locker.h"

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

// The list, its lock and the rule, shared by every signal kind below.
template <typename F>
class SigFuncBase {
public:
    typedef F Functor;

    SigFuncBase() {}
    virtual ~SigFuncBase() {}
    SigFuncBase(const SigFuncBase&) = delete;
    SigFuncBase& operator=(const SigFuncBase&) = delete;

    void AddFunctor(Functor functor) {
        // One hold for both the removal and the append, so two threads
        // registering the same callee cannot leave it in the list twice.
        libX::utils::LockGuard guard(m_locker);
        Remove(functor);
        m_functors.push_back(functor);
    }
    void DelFunctor(Functor functor) {
        libX::utils::LockGuard guard(m_locker);
        Remove(functor);
    }
    // The registered functors, in registration order.
    std::vector<Functor> Functors() {
        libX::utils::LockGuard guard(m_locker);
        return m_functors;
    }

protected:
    // Calls a copy of the list taken under the lock, with no lock held.
    // Callers name Args, so reference parameters stay references.
    template <typename... Args>
    void RaiseWith(Args... args) {
        const std::vector<Functor> copy = Functors();
        for (const Functor& f : copy) {
            if (f.IsBound()) {
                f(args...);
            }
        }
    }

private:
    void Remove(const Functor& functor) {
        for (typename std::vector<Functor>::iterator it = m_functors.begin();
             it != m_functors.end(); ++it) {
            if (*it == functor) {
                m_functors.erase(it);
                return;
            }
        }
    }

    libX::utils::Locker m_locker;
    std::vector<Functor> m_functors;
};

// Functors without an argument.
class SigFunc0 : public SigFuncBase<CBFunctor0> {
public:
    void Raise() { RaiseWith(); }
};

// Functors of one argument.
template <typename P1>
class SigFunc1 : public SigFuncBase<CBFunctor1<P1> > {
public:
    void Raise(P1 p1) { this->template RaiseWith<P1>(p1); }
};

// Functors of three arguments. Each callee gets its own copies of arguments
// that are passed by value.
template <typename P1, typename P2, typename P3>
class SigFunc3 : public SigFuncBase<CBFunctor3<P1, P2, P3> > {
public:
    void Raise(P1 p1, P2 p2, P3 p3) { this->template RaiseWith<P1, P2, P3>(p1, p2, p3); }
};

// Functors of one argument with a result; raising drops the results.
template <typename P1, typename RT>
class SigFunc1R : public SigFuncBase<CBFunctor1wRet<P1, RT> > {
public:
    void Raise(P1 p1) { this->template RaiseWith<P1>(p1); }
};
