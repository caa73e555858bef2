// The browser server's legacy object model against headless Chromium and
// the practice site's fixture pages.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/BrowserSession.h"

namespace {

// Every test here shares the one session and its practice site.
BrowserSession& session()
{
    return BrowserSession::Shared();
}

// One browser for the whole program.
Variant& browser()
{
    static Variant ie = session().startBrowser();
    return ie;
}

// Polls every 5 ms until Busy is false and ReadyState is "complete", giving up after ms
// milliseconds (10000 by default). A limit of zero or less returns false without asking once.
bool waitComplete(const Variant& ie, int ms = 10000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!ie.OlePropertyGet("Busy").ToBool()
            && ie.OlePropertyGet("Document").OlePropertyGet("ReadyState").ToString() == "complete")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

Variant open(const std::string& path)
{
    Variant& ie = browser();
    ie.OleProcedure("Navigate2", Variant::FromUtf8(session().site().siteUrl(path)));
    // A timeout is a non-fatal failure tagged with the path; the Document is returned anyway.
    EXPECT_TRUE(waitComplete(ie)) << path;
    return ie.OlePropertyGet("Document");
}

// Takes form k in document order. An index past the last gives null rather than an error, as
// item(3) on the three forms shows.
Variant form(const Variant& doc, int k)
{
    return doc.OlePropertyGet("all").OleFunction("tags", QStringLiteral("form")).OleFunction("item", k);
}

} // namespace

TEST(BrowserObjectModel, WalksFormsAndElementsWithLegacySemantics)
{
    Variant doc = open("/fixture/elements");
    Variant forms = doc.OlePropertyGet("all").OleFunction("tags", QStringLiteral("form"));
    EXPECT_EQ(forms.OlePropertyGet("length").ToInt(), 3);
    EXPECT_TRUE(forms.OleFunction("item", 3).IsNull());

    Variant f0 = form(doc, 0);
    EXPECT_EQ(f0.OleFunction("item", QStringLiteral("Title")).OlePropertyGet("value").ToString(), "初期値");
    EXPECT_EQ(form(doc, 1).OleFunction("item", QStringLiteral("Title")).OlePropertyGet("value").ToString(),
        "二番目");
    EXPECT_TRUE(f0.OleFunction("item", QStringLiteral("missing")).IsNull());
    // Element names are matched case-sensitively, so "title" does not find "Title".
    EXPECT_TRUE(f0.OleFunction("item", QStringLiteral("title")).IsNull()) << "names are case-sensitive";

    // A repeated name gives a collection; item(name, i) the i-th.
    Variant dup = f0.OleFunction("item", QStringLiteral("dup"));
    EXPECT_EQ(dup.OlePropertyGet("length").ToInt(), 2);
    EXPECT_EQ(f0.OleFunction("item", QStringLiteral("dup"), 1).OlePropertyGet("value").ToString(), "two");
    // A repeated name gives a collection with no value to set, so writing one throws EOleSysError.
    EXPECT_THROW(dup.OlePropertySet("value", QStringLiteral("x")), EOleSysError);

    // Radio group, check box, list.
    f0.OleFunction("item", QStringLiteral("Shipping"), 2).OlePropertySet("checked", true);
    // Checking the third radio unchecks the first in the same group.
    EXPECT_FALSE(f0.OleFunction("item", QStringLiteral("Shipping"), 0).OlePropertyGet("checked").ToBool());
    EXPECT_TRUE(f0.OleFunction("item", QStringLiteral("Shipping"), 2).OlePropertyGet("checked").ToBool());
    Variant list = f0.OleFunction("item", QStringLiteral("ItemStatus"));
    // Set with one capitalisation and read with another, so both spellings must reach the same
    // property.
    list.OlePropertySet("SelectedIndex", 2);
    EXPECT_EQ(list.OlePropertyGet("value").ToString(), "2");
    EXPECT_EQ(list.OlePropertyGet("selectedIndex").ToInt(), 2);

    // getAttribute: style object, node name, absolute href.
    Variant styled = f0.OleFunction("item", QStringLiteral("styled"));
    // getAttribute("style") returns a style object, not a string. Writing cssText replaces the
    // whole inline style, which is why the color that was set inline reads empty afterwards.
    Variant style = styled.OleFunction("getAttribute", QStringLiteral("style"));
    style.OlePropertySet("cssText", QStringLiteral("ime-mode:disabled"));
    EXPECT_EQ(style.OlePropertyGet("cssText").ToString(), "ime-mode:disabled");
    EXPECT_EQ(
        styled.OleFunction("getAttribute", QStringLiteral("style")).OlePropertyGet("color").ToString(), "")
        << "the old inline style is replaced";
    Variant link = doc.OleFunction("getElementById", QStringLiteral("relative"));
    // The link is written relative in the page, but href comes back resolved to the absolute
    // address on the practice site.
    EXPECT_EQ(link.OleFunction("getAttribute", QStringLiteral("href")).ToUtf8(),
        session().site().siteUrl("/fixture/target?from=link"));
    EXPECT_EQ(link.OlePropertyGet("firstChild").OlePropertyGet("nodeValue").ToString(), "相対リンク");
    Variant cellLink = doc.OleFunction("getElementById", QStringLiteral("celllink"));
    Variant parent = cellLink.OlePropertyGet("parentNode");
    // nodeName through getAttribute gives the upper-case tag name, while an unknown attribute
    // gives null.
    EXPECT_EQ(parent.OleFunction("getAttribute", QStringLiteral("nodeName")).ToString(), "TD");
    EXPECT_TRUE(f0.OleFunction("getAttribute", QStringLiteral("nodeName")).ToString() == "FORM");
    EXPECT_TRUE(f0.OleFunction("getAttribute", QStringLiteral("nosuch")).IsNull());

    // No whitespace text between table cells.
    Variant next = parent.OlePropertyGet("nextSibling");
    // Whitespace between cells is not reported: the cell's next sibling is the next TD, the row
    // has exactly two child nodes, and the second cell has no next sibling.
    EXPECT_EQ(next.OlePropertyGet("nodeName").ToString(), "TD");
    EXPECT_EQ(next.OlePropertyGet("firstChild").OlePropertyGet("nodeValue").ToString(), "12,000 円");
    EXPECT_EQ(doc.OleFunction("getElementById", QStringLiteral("row"))
                  .OlePropertyGet("ChildNodes")
                  .OlePropertyGet("length")
                  .ToInt(),
        2);
    EXPECT_TRUE(next.OlePropertyGet("nextSibling").IsNull());

    // Nodes: first child type, empty children.
    Variant para = doc.OleFunction("getElementById", QStringLiteral("para"));
    // nodeType 1 is an element and 3 is a text node.
    EXPECT_EQ(para.OlePropertyGet("firstChild").OlePropertyGet("nodeType").ToInt(), 1);
    EXPECT_EQ(
        para.OlePropertyGet("firstChild").OlePropertyGet("nextSibling").OlePropertyGet("nodeType").ToInt(),
        3);
    EXPECT_TRUE(
        doc.OleFunction("getElementById", QStringLiteral("empty")).OlePropertyGet("firstChild").IsNull());
    EXPECT_TRUE(doc.OleFunction("getElementById", QStringLiteral("nosuch")).IsNull());

    // Sets by name and tag, flags.
    EXPECT_EQ(
        doc.OleFunction("getElementsByName", QStringLiteral("Shipping")).OlePropertyGet("length").ToInt(), 3);
    EXPECT_EQ(
        doc.OleFunction("getElementsByTagName", QStringLiteral("blink")).OlePropertyGet("length").ToInt(), 0);
    Variant inputs = doc.OleFunction("getElementsByTagName", QStringLiteral("input"));
    EXPECT_GT(inputs.OlePropertyGet("length").ToInt(), 10);
    // An index far past the end gives null, as with forms.
    EXPECT_TRUE(inputs.OleFunction("item", 999).IsNull());
    EXPECT_TRUE(
        doc.OleFunction("getElementById", QStringLiteral("auc_submit1")).OlePropertyGet("disabled").ToBool());

    // Document members.
    EXPECT_EQ(doc.OlePropertyGet("title").ToString(), "要素 \"テスト\"");
    EXPECT_EQ(doc.OlePropertyGet("url").ToUtf8(), session().site().siteUrl("/fixture/elements"));
    EXPECT_EQ(
        browser().OlePropertyGet("LocationURL").ToUtf8(), session().site().siteUrl("/fixture/elements"));
    // An unknown member on the document throws EOleSysError rather than returning null.
    EXPECT_THROW(doc.OlePropertyGet("noSuchMember"), EOleSysError);
}
