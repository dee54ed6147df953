#include "common/Libraries/Values/ValueString.h"

#include <utility>

namespace libX {
namespace val {

ValueString::ValueString(const std::string& value) : ValueHolder(value) {}
ValueString::ValueString(const ValueString& other) = default;
ValueString::~ValueString() = default;

ValueString& ValueString::operator=(const ValueString& other) { return CopyFrom(other); }
ValueString& ValueString::operator=(std::string value) { return Store(std::move(value)); }

void ValueString::Push_Back(char c) { Content().push_back(c); }

void ValueString::Pop_Back() {
    if (!Content().empty()) {
        Content().pop_back();
    }
}

void ValueString::Clear() { Content().clear(); }
std::size_t ValueString::Size() const { return Content().size(); }
bool ValueString::Empty() const { return Content().empty(); }

}  // namespace val
}  // namespace libX
