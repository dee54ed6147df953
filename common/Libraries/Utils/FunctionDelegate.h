#pragma once

#include <functional>

#include "common/Libraries/Utils/IDelegate.h"

namespace libX {
namespace utils {

// Calls a plain function. Never equal to any delegate, not even one for the
// same function, so an equality search never finds (or replaces) it.
template <typename R, typename A>
class FunctionDelegate : public IDelegate<R, A> {
public:
    // A null function gives an empty delegate: calling it throws
    // std::bad_function_call.
    explicit FunctionDelegate(R (*function)(A)) : m_function(function) {}

    R operator()(A argument) const override { return m_function(argument); }
    bool operator==(const IDelegate<R, A>&) const override { return false; }

private:
    std::function<R(A)> m_function;
};

}  // namespace utils
}  // namespace libX
