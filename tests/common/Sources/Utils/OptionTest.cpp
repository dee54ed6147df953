#include "common/Sources/Utils/Option.h"

#include <gtest/gtest.h>

namespace {

using libX::utils::Option;

TEST(OptionTest, ConstructorsTakeTheFullNameFirst) {
    const Option two("verbose", "v");
    EXPECT_EQ("verbose", two.FullName());
    EXPECT_EQ("v", two.ShortName());
    EXPECT_EQ("", two.Description());
    EXPECT_FALSE(two.Required());

    const Option four("config", "c", "configuration file", true);
    EXPECT_EQ("config", four.FullName());
    EXPECT_EQ("c", four.ShortName());
    EXPECT_EQ("configuration file", four.Description());
    EXPECT_TRUE(four.Required());
    EXPECT_EQ("", four.ArgName());
    EXPECT_FALSE(four.ArgRequired());

    const Option six("infopath", "o", "version info file", false, "file", true);
    EXPECT_EQ("infopath", six.FullName());
    EXPECT_EQ("o", six.ShortName());
    EXPECT_FALSE(six.Required());
    EXPECT_FALSE(six.Repeatable());
    EXPECT_EQ("file", six.ArgName());
    EXPECT_TRUE(six.ArgRequired());
    EXPECT_EQ("", six.Group());
    EXPECT_EQ("", six.Binding());
}

TEST(OptionTest, DefaultOptionIsEmptyAndOptional) {
    const Option option;
    EXPECT_EQ("", option.ShortName());
    EXPECT_EQ("", option.FullName());
    EXPECT_FALSE(option.Required());
    EXPECT_FALSE(option.Repeatable());
    EXPECT_FALSE(option.ArgRequired());
}

TEST(OptionTest, ArgumentIsIndependentOfRequiredAndNoArgumentClearsIt) {
    Option option("config", "c", "", false);
    option.Argument("file", true);
    EXPECT_EQ("file", option.ArgName());
    EXPECT_TRUE(option.ArgRequired());
    EXPECT_FALSE(option.Required());

    option.NoArgument();
    EXPECT_EQ("", option.ArgName());
    EXPECT_FALSE(option.ArgRequired());
    EXPECT_FALSE(option.Required());
}

TEST(OptionTest, SettersChainOnTheSameObject) {
    Option option;
    Option& last = option.ShortName("h").FullName("help").Argument("topic", false).Group("info");
    EXPECT_EQ(&option, &last);
    EXPECT_EQ("h", option.ShortName());
    EXPECT_EQ("help", option.FullName());
    EXPECT_EQ("topic", option.ArgName());
    EXPECT_FALSE(option.ArgRequired());
    EXPECT_EQ("info", option.Group());

    option.Description("shows help").Required(true).Repeatable(true).Binding("help.topic");
    EXPECT_EQ("shows help", option.Description());
    EXPECT_TRUE(option.Required());
    EXPECT_TRUE(option.Repeatable());
    EXPECT_EQ("help.topic", option.Binding());
}

// Every field set; built in place because a copy would drop group and binding.
void Place(Option& option, const std::string& full, const std::string& group,
           const std::string& binding) {
    option.FullName(full)
        .ShortName(full.substr(0, 1))
        .Description(full + " text")
        .Required(true)
        .Repeatable(true)
        .Argument(full + "-arg", true)
        .Group(group)
        .Binding(binding);
}

TEST(OptionTest, CopyLeavesGroupAndBindingBehind) {
    Option source;
    Place(source, "level", "logging", "log.level");
    ASSERT_EQ("logging", source.Group());

    const Option copy(source);
    EXPECT_EQ("level", copy.FullName());
    EXPECT_EQ("l", copy.ShortName());
    EXPECT_EQ("level text", copy.Description());
    EXPECT_TRUE(copy.Required());
    EXPECT_TRUE(copy.Repeatable());
    EXPECT_EQ("level-arg", copy.ArgName());
    EXPECT_TRUE(copy.ArgRequired());
    EXPECT_EQ("", copy.Group());
    EXPECT_EQ("", copy.Binding());
}

TEST(OptionTest, AssignmentKeepsTheTargetsGroupAndBinding) {
    Option source;
    Place(source, "level", "logging", "log.level");
    Option target("quiet", "q");
    target.Group("output").Binding("out.quiet");

    Option& result = (target = source);
    EXPECT_EQ(&target, &result);
    EXPECT_EQ("level", target.FullName());
    EXPECT_EQ("l", target.ShortName());
    EXPECT_EQ("level text", target.Description());
    EXPECT_TRUE(target.Required());
    EXPECT_TRUE(target.Repeatable());
    EXPECT_EQ("level-arg", target.ArgName());
    EXPECT_TRUE(target.ArgRequired());
    EXPECT_EQ("output", target.Group());
    EXPECT_EQ("out.quiet", target.Binding());

    const Option& self = target;
    target = self;
    EXPECT_EQ("level", target.FullName());
    EXPECT_EQ("output", target.Group());
}

TEST(OptionTest, SwapExchangesAllButGroupAndBinding) {
    Option a;
    Place(a, "alpha", "ga", "ba");
    Option b("beta", "b");
    b.Group("gb").Binding("bb");

    a.Swap(b);
    EXPECT_EQ("beta", a.FullName());
    EXPECT_EQ("b", a.ShortName());
    EXPECT_EQ("", a.Description());
    EXPECT_FALSE(a.Required());
    EXPECT_FALSE(a.Repeatable());
    EXPECT_EQ("", a.ArgName());
    EXPECT_FALSE(a.ArgRequired());
    EXPECT_EQ("ga", a.Group());
    EXPECT_EQ("ba", a.Binding());

    EXPECT_EQ("alpha", b.FullName());
    EXPECT_EQ("a", b.ShortName());
    EXPECT_EQ("alpha text", b.Description());
    EXPECT_TRUE(b.Required());
    EXPECT_TRUE(b.Repeatable());
    EXPECT_EQ("alpha-arg", b.ArgName());
    EXPECT_TRUE(b.ArgRequired());
    EXPECT_EQ("gb", b.Group());
    EXPECT_EQ("bb", b.Binding());
}

}  // namespace
