#include <gtest/gtest.h>

#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"

namespace {

TEST(StringList, NameLookupIgnoresCaseAndTakesTheFirstLine)
{
    TStringList list;
    list.Add("plain line");
    list.Add("Key=first");
    list.Add("KEY=second");
    list.Add("Empty=");
    list.Add("=nameless");

    EXPECT_EQ(list.IndexOfName("key"), 1);
    EXPECT_EQ(list.Values("kEy"), "first");
    EXPECT_EQ(list.Values("Empty"), "");
    EXPECT_EQ(list.IndexOfName("Ke"), -1); // a prefix is not the name
    EXPECT_EQ(list.IndexOfName("plain line"), -1);
    EXPECT_EQ(list.Values("missing"), "");

    // The second byte of ア (0x83 0x41) is no letter 'A' to fold.
    list.Add(Cp932::fromUtf8("ア=a"));
    EXPECT_EQ(list.IndexOfName(Cp932::fromUtf8("ヂ")), -1);
    EXPECT_EQ(list.Values(Cp932::fromUtf8("ア")), "a");
}

TEST(StringList, SetValueReplacesTheFirstLineOrAppends)
{
    TStringList list;
    list.Add("a=1");
    list.Add("A=2");
    list.SetValue("a", "x=y"); // only the first '=' separates
    list.SetValue("b", "3");

    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], "a=x=y");
    EXPECT_EQ(list[1], "A=2");
    EXPECT_EQ(list[2], "b=3");
    EXPECT_EQ(list.Values("a"), "x=y");
}

} // namespace
