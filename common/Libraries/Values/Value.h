#pragma once

namespace libX {
namespace val {

// Base of the typed values: a one-byte type tag. The comparisons here look at
// the tags only, so through a Value two objects are equal when they are of the
// same kind, whatever they hold.
//
// Tags: 1 ValueBool, 2 ValueByte, 4 ValueInt, 5 ValueWord, 6 ValueDword,
// 7 ValueString, 8 ValueArray.
class Value {
public:
    explicit Value(unsigned char tag);
    Value(const Value& other);
    Value& operator=(const Value& other);
    virtual ~Value();

    void Swap(Value& other);

    virtual unsigned char GetType() const;
    virtual void SetType(unsigned char tag);

    // Unsigned comparison of the two tags.
    virtual bool operator==(const Value& other) const;
    virtual bool operator!=(const Value& other) const;
    virtual bool operator>=(const Value& other) const;
    virtual bool operator<=(const Value& other) const;
    virtual bool operator>(const Value& other) const;
    virtual bool operator<(const Value& other) const;

private:
    unsigned char m_type;
};

}  // namespace val
}  // namespace libX
