#pragma once

#include "common/Libraries/Values/ValueHolder.h"

#include <cstddef>
#include <string>

namespace libX {
namespace val {

// A text with tag 7. Comparisons follow std::string: bytes compared as
// unsigned values up to the shorter length, then the shorter text first
// (std::char_traits<char> compares as unsigned char).
class ValueString : public ValueHolder<ValueString, std::string, 7> {
public:
    explicit ValueString(const std::string& value);
    ValueString(const ValueString& other);
    ~ValueString() override;

    // Afterwards tag and content equal the source's.
    ValueString& operator=(const ValueString& other);
    // The content becomes the value and the tag this class's own.
    ValueString& operator=(std::string value);

    void Push_Back(char c);
    // Removes the last character; nothing happens on an empty text.
    void Pop_Back();
    void Clear();
    std::size_t Size() const;
    bool Empty() const;
};

}  // namespace val
}  // namespace libX
