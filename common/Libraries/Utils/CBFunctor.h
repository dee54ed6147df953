#pragma once

#include <cstddef>
#include <cstring>

// Callback functors: small value objects that bind one object and one of its
// member functions. A functor is four machine words (callee, the member
// function's bytes, thunk), is copied by value, owns nothing and allocates
// nothing. Two functors are equal when they name the same callee, whatever
// the member function. An empty (default-constructed) functor has a null
// callee and a null thunk; calling it does nothing.
//
// Bind with a translator, e.g.
//   CBMemberTranslator1<void*, Session, void (Session::*)(void*)> f(session,
//                                                                &Session::SendKeepAlive);
// and hand `f` on as a CBFunctor1<void*>.

// The common part of every functor.
class CBFunctorBase {
public:
    // Large enough for a pointer to a member function of any class of a
    // single-inheritance hierarchy (two machine words on the target).
    typedef void (CBFunctorBase::*PMemFunc)();
    enum { kMemFuncSize = sizeof(PMemFunc) };

    CBFunctorBase() : m_callee(nullptr) { std::memset(m_memFunc, 0, sizeof(m_memFunc)); }

    // The bound object; null in an empty functor.
    void* GetCallee() const { return m_callee; }
    // The member function's bytes, stored unchanged for the translator.
    const char* GetMemFunc() const { return m_memFunc; }

protected:
    CBFunctorBase(void* callee, const void* memFunc, std::size_t size) : m_callee(callee) {
        std::memset(m_memFunc, 0, sizeof(m_memFunc));
        std::memcpy(m_memFunc, memFunc, size);
    }

    void* m_callee;
    char m_memFunc[kMemFuncSize];
};

// A functor with no argument and no result (the kind behind SigFunc0).
class CBFunctor0 : public CBFunctorBase {
public:
    typedef void (*Thunk)(const CBFunctorBase&);

    CBFunctor0() : m_thunk(nullptr) {}

    void operator()() const {
        if (m_thunk != nullptr) {
            m_thunk(*this);
        }
    }
    bool IsBound() const { return m_thunk != nullptr; }
    bool operator==(const CBFunctor0& other) const { return m_callee == other.m_callee; }
    bool operator!=(const CBFunctor0& other) const { return !(*this == other); }

protected:
    CBFunctor0(Thunk thunk, void* callee, const void* memFunc, std::size_t size)
        : CBFunctorBase(callee, memFunc, size), m_thunk(thunk) {}

private:
    Thunk m_thunk;
};

// A functor with one argument and no result.
template <typename P1>
class CBFunctor1 : public CBFunctorBase {
public:
    typedef void (*Thunk)(const CBFunctorBase&, P1);

    CBFunctor1() : m_thunk(nullptr) {}

    void operator()(P1 p1) const {
        if (m_thunk != nullptr) {
            m_thunk(*this, p1);
        }
    }
    bool IsBound() const { return m_thunk != nullptr; }
    bool operator==(const CBFunctor1& other) const { return m_callee == other.m_callee; }
    bool operator!=(const CBFunctor1& other) const { return !(*this == other); }

protected:
    CBFunctor1(Thunk thunk, void* callee, const void* memFunc, std::size_t size)
        : CBFunctorBase(callee, memFunc, size), m_thunk(thunk) {}

private:
    Thunk m_thunk;
};

// A functor with three arguments and no result.
template <typename P1, typename P2, typename P3>
class CBFunctor3 : public CBFunctorBase {
public:
    typedef void (*Thunk)(const CBFunctorBase&, P1, P2, P3);

    CBFunctor3() : m_thunk(nullptr) {}

    void operator()(P1 p1, P2 p2, P3 p3) const {
        if (m_thunk != nullptr) {
            m_thunk(*this, p1, p2, p3);
        }
    }
    bool IsBound() const { return m_thunk != nullptr; }
    bool operator==(const CBFunctor3& other) const { return m_callee == other.m_callee; }
    bool operator!=(const CBFunctor3& other) const { return !(*this == other); }

protected:
    CBFunctor3(Thunk thunk, void* callee, const void* memFunc, std::size_t size)
        : CBFunctorBase(callee, memFunc, size), m_thunk(thunk) {}

private:
    Thunk m_thunk;
};

// A functor with one argument and a result of type RT; an empty one returns RT().
template <typename P1, typename RT>
class CBFunctor1wRet : public CBFunctorBase {
public:
    typedef RT (*Thunk)(const CBFunctorBase&, P1);

    CBFunctor1wRet() : m_thunk(nullptr) {}

    RT operator()(P1 p1) const {
        if (m_thunk == nullptr) {
            return RT();
        }
        return m_thunk(*this, p1);
    }
    bool IsBound() const { return m_thunk != nullptr; }
    bool operator==(const CBFunctor1wRet& other) const { return m_callee == other.m_callee; }
    bool operator!=(const CBFunctor1wRet& other) const { return !(*this == other); }

protected:
    CBFunctor1wRet(Thunk thunk, void* callee, const void* memFunc, std::size_t size)
        : CBFunctorBase(callee, memFunc, size), m_thunk(thunk) {}

private:
    Thunk m_thunk;
};

// Translators: construct from the object and its member function; the result
// is used as a plain functor of its kind (it adds no fields). The thunk reads
// the member function back and calls it on the callee, so virtual member
// functions dispatch on the callee's dynamic type.

template <typename Callee, typename MemFunc>
class CBMemberTranslator0 : public CBFunctor0 {
public:
    CBMemberTranslator0(Callee& callee, const MemFunc& memFunc)
        : CBFunctor0(thunk, &callee, &memFunc, sizeof(MemFunc)) {
        static_assert(sizeof(MemFunc) <= kMemFuncSize, "member function pointer too large");
    }

    static void thunk(const CBFunctorBase& ftor) {
        Callee* callee = static_cast<Callee*>(ftor.GetCallee());
        MemFunc memFunc;
        std::memcpy(&memFunc, ftor.GetMemFunc(), sizeof(MemFunc));
        (callee->*memFunc)();
    }
};

template <typename P1, typename Callee, typename MemFunc>
class CBMemberTranslator1 : public CBFunctor1<P1> {
public:
    CBMemberTranslator1(Callee& callee, const MemFunc& memFunc)
        : CBFunctor1<P1>(thunk, &callee, &memFunc, sizeof(MemFunc)) {
        static_assert(sizeof(MemFunc) <= CBFunctorBase::kMemFuncSize,
                      "member function pointer too large");
    }

    static void thunk(const CBFunctorBase& ftor, P1 p1) {
        Callee* callee = static_cast<Callee*>(ftor.GetCallee());
        MemFunc memFunc;
        std::memcpy(&memFunc, ftor.GetMemFunc(), sizeof(MemFunc));
        (callee->*memFunc)(p1);
    }
};

template <typename P1, typename P2, typename P3, typename Callee, typename MemFunc>
class CBMemberTranslator3 : public CBFunctor3<P1, P2, P3> {
public:
    CBMemberTranslator3(Callee& callee, const MemFunc& memFunc)
        : CBFunctor3<P1, P2, P3>(thunk, &callee, &memFunc, sizeof(MemFunc)) {
        static_assert(sizeof(MemFunc) <= CBFunctorBase::kMemFuncSize,
                      "member function pointer too large");
    }

    static void thunk(const CBFunctorBase& ftor, P1 p1, P2 p2, P3 p3) {
        Callee* callee = static_cast<Callee*>(ftor.GetCallee());
        MemFunc memFunc;
        std::memcpy(&memFunc, ftor.GetMemFunc(), sizeof(MemFunc));
        (callee->*memFunc)(p1, p2, p3);
    }
};

template <typename P1, typename RT, typename Callee, typename MemFunc>
class CBMemberTranslator1wRet : public CBFunctor1wRet<P1, RT> {
public:
    CBMemberTranslator1wRet(Callee& callee, const MemFunc& memFunc)
        : CBFunctor1wRet<P1, RT>(thunk, &callee, &memFunc, sizeof(MemFunc)) {
        static_assert(sizeof(MemFunc) <= CBFunctorBase::kMemFuncSize,
                      "member function pointer too large");
    }

    static RT thunk(const CBFunctorBase& ftor, P1 p1) {
        Callee* callee = static_cast<Callee*>(ftor.GetCallee());
        MemFunc memFunc;
        std::memcpy(&memFunc, ftor.GetMemFunc(), sizeof(MemFunc));
        return (callee->*memFunc)(p1);
    }
};
