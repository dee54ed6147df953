#include "common/Libraries/Values/Value.h"
#include "common/Libraries/Values/ValueArray.h"
#include "common/Libraries/Values/ValueBool.h"
#include "common/Libraries/Values/ValueByte.h"
#include "common/Libraries/Values/ValueDword.h"
#include "common/Libraries/Values/ValueInt.h"
#include "common/Libraries/Values/ValueString.h"
#include "common/Libraries/Values/ValueWord.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace libX::val;

// Checks all six relations between x and y in the three forms (object-object,
// object-plain, plain-object) against the known order: sign < 0 when x < y.
template <typename V, typename P>
void ExpectRelations(P x, P y, int sign) {
    const V vx(x);
    const V vy(y);
    const bool lt = sign < 0;
    const bool eq = sign == 0;
    const bool gt = sign > 0;

    EXPECT_EQ(eq, vx == vy);
    EXPECT_EQ(!eq, vx != vy);
    EXPECT_EQ(lt, vx < vy);
    EXPECT_EQ(lt || eq, vx <= vy);
    EXPECT_EQ(gt, vx > vy);
    EXPECT_EQ(gt || eq, vx >= vy);

    EXPECT_EQ(eq, vx == y);
    EXPECT_EQ(!eq, vx != y);
    EXPECT_EQ(lt, vx < y);
    EXPECT_EQ(lt || eq, vx <= y);
    EXPECT_EQ(gt, vx > y);
    EXPECT_EQ(gt || eq, vx >= y);

    EXPECT_EQ(eq, x == vy);
    EXPECT_EQ(!eq, x != vy);
    EXPECT_EQ(lt, x < vy);
    EXPECT_EQ(lt || eq, x <= vy);
    EXPECT_EQ(gt, x > vy);
    EXPECT_EQ(gt || eq, x >= vy);
}

// lo < hi in the class's own order; also checks the reverse and equal pairs.
template <typename V, typename P>
void ExpectOrder(P lo, P hi) {
    {
        SCOPED_TRACE("lo against hi");
        ExpectRelations<V, P>(lo, hi, -1);
    }
    {
        SCOPED_TRACE("hi against lo");
        ExpectRelations<V, P>(hi, lo, 1);
    }
    {
        SCOPED_TRACE("equal contents");
        ExpectRelations<V, P>(lo, lo, 0);
        ExpectRelations<V, P>(hi, hi, 0);
    }
}

template <typename P>
struct OrderCase {
    const char* name;
    P lo;
    P hi;
};

TEST(ValueTest, ByteOrdersUnsigned) {
    const OrderCase<unsigned char> kCases[] = {
        {"zero and max", 0, 255},
        {"across the sign bit", 0x7F, 0x80},
        {"neighbours", 41, 42},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectOrder<ValueByte, unsigned char>(c.lo, c.hi);
    }
}

TEST(ValueTest, WordOrdersUnsigned) {
    const OrderCase<unsigned short> kCases[] = {
        {"one and max", 1, 65535},
        {"across the sign bit", 0x7FFF, 0x8000},
        {"zero and one", 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectOrder<ValueWord, unsigned short>(c.lo, c.hi);
    }
    EXPECT_TRUE(ValueWord(65535) > static_cast<unsigned short>(1));
}

TEST(ValueTest, IntOrdersSigned) {
    const OrderCase<int> kCases[] = {
        {"minus one and zero", -1, 0},
        {"min and max", INT_MIN, INT_MAX},
        {"two negatives", -2, -1},
        {"five and seven", 5, 7},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectOrder<ValueInt, int>(c.lo, c.hi);
    }
    EXPECT_TRUE(5 < ValueInt(7));
    EXPECT_TRUE(7 > ValueInt(5));
    EXPECT_FALSE(7 <= ValueInt(5));
    EXPECT_TRUE(ValueInt(-1) < ValueInt(0));
}

TEST(ValueTest, DwordOrdersUnsigned) {
    const OrderCase<unsigned int> kCases[] = {
        {"zero and max", 0u, UINT_MAX},
        {"across the sign bit", 0x7FFFFFFFu, 0x80000000u},
        {"neighbours", 41u, 42u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectOrder<ValueDword, unsigned int>(c.lo, c.hi);
    }
    EXPECT_TRUE(ValueDword(UINT_MAX) > ValueDword(0));
}

TEST(ValueTest, BoolComparesForEqualityOnly) {
    const ValueBool yes(true);
    const ValueBool no(false);
    EXPECT_TRUE(yes == ValueBool(true));
    EXPECT_TRUE(yes != no);
    EXPECT_FALSE(yes == no);
    EXPECT_TRUE(yes == true);
    EXPECT_TRUE(no != true);
    EXPECT_TRUE(true == yes);
    EXPECT_TRUE(false != yes);
    EXPECT_FALSE(false == yes);
    EXPECT_TRUE(static_cast<bool>(yes));
    EXPECT_FALSE(static_cast<bool>(no));
}

TEST(ValueTest, StringOrdersBytesUnsignedThenShorterFirst) {
    const ValueString ab(std::string("ab"));
    EXPECT_TRUE(ab < ValueString(std::string("abc")));
    EXPECT_TRUE(ab < std::string("b"));
    EXPECT_TRUE(ab <= std::string("ab"));
    EXPECT_TRUE(ab >= std::string("ab"));
    EXPECT_TRUE(ab == std::string("ab"));
    EXPECT_FALSE(ab != ValueString(std::string("ab")));
    EXPECT_TRUE(ValueString(std::string("abc")) > ab);
    EXPECT_TRUE(ValueString(std::string("b")) >= ab);

    const ValueString high(std::string(1, '\xFF'));
    EXPECT_TRUE(high > std::string("a"));
    EXPECT_TRUE(high > ValueString(std::string("a")));
    EXPECT_FALSE(high <= std::string("a"));
    EXPECT_TRUE(ValueString(std::string()) < std::string(1, '\0'));
}

TEST(ValueTest, StringEditing) {
    ValueString text{std::string()};
    EXPECT_TRUE(text.Empty());
    text.Pop_Back();
    EXPECT_TRUE(text.Empty());
    EXPECT_EQ(0u, text.Size());

    text.Push_Back('o');
    text.Push_Back('k');
    EXPECT_EQ(2u, text.Size());
    EXPECT_EQ("ok", static_cast<std::string>(text));
    text.Pop_Back();
    EXPECT_EQ("o", static_cast<std::string>(text));
    text.Clear();
    EXPECT_TRUE(text.Empty());
}

TEST(ValueTest, EachClassCarriesItsTag) {
    const ValueArray<unsigned char> array(0);
    const struct {
        const char* name;
        unsigned char tag;
        unsigned char expected;
    } kCases[] = {
        {"bool", ValueBool(true).GetType(), 1},
        {"byte", ValueByte(0).GetType(), 2},
        {"int", ValueInt(0).GetType(), 4},
        {"word", ValueWord(0).GetType(), 5},
        {"dword", ValueDword(0).GetType(), 6},
        {"string", ValueString(std::string()).GetType(), 7},
        {"array", array.GetType(), 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.tag);
    }
}

TEST(ValueTest, AssigningAPlainValueRestoresTheTagExceptForWord) {
    ValueByte byte(1);
    byte.SetType(9);
    byte = static_cast<unsigned char>(200);
    EXPECT_EQ(2, byte.GetType());
    EXPECT_EQ(200, static_cast<unsigned char>(byte));

    ValueInt integer(1);
    integer.SetType(9);
    integer = -5;
    EXPECT_EQ(4, integer.GetType());
    EXPECT_EQ(-5, static_cast<int>(integer));

    ValueDword dword(1);
    dword.SetType(9);
    dword = 7u;
    EXPECT_EQ(6, dword.GetType());

    ValueBool boolean(false);
    boolean.SetType(9);
    boolean = true;
    EXPECT_EQ(1, boolean.GetType());
    EXPECT_TRUE(boolean == true);

    ValueString text(std::string("x"));
    text.SetType(9);
    text = std::string("y");
    EXPECT_EQ(7, text.GetType());
    EXPECT_TRUE(text == std::string("y"));

    ValueWord word(1);
    word.SetType(9);
    word = static_cast<unsigned short>(300);
    EXPECT_EQ(9, word.GetType());
    EXPECT_EQ(300, static_cast<unsigned short>(word));
}

TEST(ValueTest, CopySwapAndAssignTakeTagAndContent) {
    ValueInt source(11);
    source.SetType(9);

    const ValueInt copy(source);
    EXPECT_EQ(9, copy.GetType());
    EXPECT_EQ(11, static_cast<int>(copy));

    ValueInt target(3);
    target = source;
    EXPECT_EQ(9, target.GetType());
    EXPECT_EQ(11, static_cast<int>(target));

    ValueInt other(-4);
    source.Swap(other);
    EXPECT_EQ(4, source.GetType());
    EXPECT_EQ(-4, static_cast<int>(source));
    EXPECT_EQ(9, other.GetType());
    EXPECT_EQ(11, static_cast<int>(other));

    ValueString a(std::string("first"));
    ValueString b(std::string("second"));
    b.SetType(3);
    a.Swap(b);
    EXPECT_TRUE(a == std::string("second"));
    EXPECT_EQ(3, a.GetType());
    EXPECT_TRUE(b == std::string("first"));
    EXPECT_EQ(7, b.GetType());
}

TEST(ValueTest, ThroughTheBaseOnlyTheKindCounts) {
    const ValueInt one(1);
    const ValueInt two(2);
    const ValueDword dwordOne(1);
    const Value& a = one;
    const Value& b = two;
    const Value& c = dwordOne;

    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(c > a);
    // Objects of the class itself compare contents, not kinds.
    EXPECT_TRUE(one == ValueInt(1));
    EXPECT_FALSE(one == two);
}

TEST(ValueTest, ArrayElementsStartAtZeroAndAccessIsBounded) {
    ValueArray<unsigned char> array(3);
    ASSERT_EQ(3u, array.Size());
    for (std::size_t i = 0; i < array.Size(); ++i) {
        EXPECT_EQ(0, array[i]);
    }
    array[2] = 0xAB;
    EXPECT_EQ(0xAB, array[2]);

    try {
        array[3] = 1;
        FAIL() << "index 3 of 3 accepted";
    } catch (const libX::utils::Exception& e) {
        const std::string what = e.what();
        EXPECT_EQ(0u, what.find("[exception] out of bound thread ["));
        EXPECT_NE(std::string::npos, what.find("] at [ValueArray.h] line ["));
    }

    const ValueArray<unsigned char>& view = array;
    EXPECT_THROW(view[3], libX::utils::Exception);
    EXPECT_THROW(ValueArray<int>(0)[0], libX::utils::Exception);
}

TEST(ValueTest, ArrayCopyIsIndependent) {
    ValueArray<int> original(2);
    original[0] = -1;
    original[1] = 7;
    ValueArray<int> copy(original);
    copy[0] = 5;
    EXPECT_EQ(-1, original[0]);
    EXPECT_EQ(5, copy[0]);
    EXPECT_EQ(7, copy[1]);
    EXPECT_EQ(2u, copy.Size());
}

}  // namespace
