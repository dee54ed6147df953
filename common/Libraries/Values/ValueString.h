#pragma once

#include "Libraries/Values/Value.h"

#include <cstddef>
#include <string>

namespace libX {
namespace val {

// A text with tag 7. Comparisons follow std::string: bytes compared as
// unsigned values up to the shorter length, then the shorter text first.
class ValueString : public Value {
public:
    explicit ValueString(const std::string& value);
    ValueString(const ValueString& other);
    ~ValueString() override;

    // Exchanges tags and contents.
    void Swap(ValueString& other);
    // Afterwards tag and content equal the source's.
    ValueString& operator=(const ValueString& other);
    // The content becomes the value and the tag this class's own.
    ValueString& operator=(std::string value);

    // The Value forms compare tags; the ones below compare contents.
    using Value::operator==;
    using Value::operator!=;
    using Value::operator>=;
    using Value::operator<=;
    using Value::operator>;
    using Value::operator<;

    bool operator==(const ValueString& other) const;
    bool operator!=(const ValueString& other) const;
    bool operator>(const ValueString& other) const;
    bool operator>=(const ValueString& other) const;
    bool operator<(const ValueString& other) const;
    bool operator<=(const ValueString& other) const;

    bool operator==(const std::string& value) const;
    bool operator!=(const std::string& value) const;
    bool operator>(const std::string& value) const;
    bool operator>=(const std::string& value) const;
    bool operator<(const std::string& value) const;
    bool operator<=(const std::string& value) const;

    // A copy of the content.
    operator std::string() const;

    void Push_Back(char c);
    // Removes the last character; nothing happens on an empty text.
    void Pop_Back();
    void Clear();
    std::size_t Size() const;
    bool Empty() const;

private:
    static constexpr unsigned char TYPE = 7;
    std::string m_value;
};

}  // namespace val
}  // namespace libX
