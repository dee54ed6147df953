#include "common/Sources/Utils/Exception.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

namespace {

using namespace libX::utils;

TEST(ExceptionTest, MessagesOfEveryKind) {
    const struct {
        const char* name;
        std::string what;
        std::string expected;
    } kCases[] = {
        {"Exception()", Exception().what(), ""},
        {"ExceptionInvalidCmd()", ExceptionInvalidCmd().what(), "[invalid cmd]"},
        {"ExceptionNullPtr()", ExceptionNullPtr().what(), "[nullptr] "},
        {"ExceptionErrDatabase()", ExceptionErrDatabase().what(), "[error db] "},
        {"ExceptionInvalidArg()", ExceptionInvalidArg().what(), "[invalid arg] "},
        {"Exception(fmt)", Exception("code %d", 5).what(), "[exception] code 5"},
        {"ExceptionInvalidCmd(fmt)", ExceptionInvalidCmd("%s", "x").what(), "[invalid cmd] x"},
        {"ExceptionNullPtr(text)", ExceptionNullPtr("plain text").what(), "[nullptr] plain text"},
        {"ExceptionErrDatabase(fmt)", ExceptionErrDatabase("%03d", 7).what(), "[error db] 007"},
        {"ExceptionInvalidArg(fmt)", ExceptionInvalidArg("a%cb", '-').what(),
         "[invalid arg] a-b"},
        {"empty text", Exception("%s", "").what(), "[exception] "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.what, c.expected);
    }
}

TEST(ExceptionTest, FormattedTextIsCutAt1023Characters) {
    const std::string longText(2000, 'x');
    const ExceptionNullPtr cut("%s", longText.c_str());
    EXPECT_EQ(std::string(cut.what()), "[nullptr] " + std::string(1023, 'x'));

    const std::string exact(1023, 'y');
    EXPECT_EQ(std::string(Exception("%s", exact.c_str()).what()), "[exception] " + exact);
}

TEST(ExceptionTest, CopyAndAssignmentCopyTheMessage) {
    const ExceptionInvalidArg original("first");
    ExceptionInvalidArg copy(original);
    EXPECT_STREQ(copy.what(), "[invalid arg] first");
    copy = ExceptionInvalidArg("second");
    EXPECT_STREQ(copy.what(), "[invalid arg] second");
    EXPECT_STREQ(original.what(), "[invalid arg] first");
}

TEST(ExceptionTest, SetParamsAppendsFormattedText) {
    struct Appender : Exception {
        void Append(const char* format, ...) {
            va_list args;
            va_start(args, format);
            SetParams(format, args);
            va_end(args);
        }
    } e;
    e.Append("a%d", 1);
    e.Append("-b%s", "2");
    EXPECT_STREQ(e.what(), "a1-b2");
}

TEST(ExceptionTest, ThrowAddsThreadFileAndLine) {
    int line = 0;
    try {
        line = __LINE__ + 1;
        LIBX_THROW(ExceptionNullPtr, "bad %s %d%%", "pointer", 7);
    } catch (const std::exception& e) {
        const std::string expected = "[nullptr] bad pointer 7% thread [" +
                                     std::to_string(static_cast<int>(pthread_self())) +
                                     "] at [ExceptionTest.cpp] line [" + std::to_string(line) +
                                     "]";
        EXPECT_EQ(std::string(e.what()), expected);
        return;
    }
    FAIL() << "nothing thrown";
}

TEST(ExceptionTest, ThrowWithoutArgumentsAndBaseName) {
    EXPECT_THROW(LIBX_THROW(Exception, "plain"), Exception);
    try {
        LIBX_THROW(ExceptionInvalidArg, "plain");
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("[invalid arg] plain thread [", 0), 0u) << e.what();
    }
    EXPECT_STREQ(BaseName("/a/b/c.cpp"), "c.cpp");
    EXPECT_STREQ(BaseName("c.cpp"), "c.cpp");
    EXPECT_STREQ(BaseName("dir/"), "");
}

}  // namespace
