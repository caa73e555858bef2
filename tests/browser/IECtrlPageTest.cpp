// The browser driver on the practice site's fixture pages in headless
// Chromium: named form elements, element sets, nodes and the waits.

#include <exception>
#include <functional>

#include <gtest/gtest.h>

#include "automation/IECtrl.h"
#include "platform/browser/BrowserPage.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/BareCdp.h"
#include "tests/support/PollSkippingTime.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/SharedBrowserTest.h"

namespace {

const char* const AwkwardName = "q\"uo'te\\</script><b>";

AnsiString Sjis(const char* utf8)
{
    return Cp932::fromUtf8(utf8);
}

// True once the page that never completes shows its form.
bool neverPageShown(BareCdp& page)
{
    try {
        return page.evaluate("location.pathname == '/fixture/never' && document.forms.length == 1")
            .value("value", false);
    } catch (const std::exception&) {
        return false; // no page to ask in the middle of a navigation
    }
}

// open() shows a fixture page on the site as it was seeded.
class IECtrlPageTest : public SharedBrowserTest {
protected:
    void open(const std::string& path)
    {
        session().site().reset();
        ASSERT_EQ(driver().NavigateComplete(session().site().siteUrl(path)), 0) << driver().ErrorCode;
    }

    RecordingMessageSink sink;
};

TEST_F(IECtrlPageTest, NamedElementsAreWrittenAndTheFormSendsThem)
{
    open("/fixture/elements");
    IECtrl& d = driver();

    EXPECT_EQ(d.GetFormValue(0, "Title"), Sjis("初期値"));
    EXPECT_EQ(d.GetFormValue(1, "Title"), Sjis("二番目"));
    const AnsiString title = Sjis("新しい～題名－①");
    EXPECT_EQ(d.SetFormValue(0, "Title", title), 0);
    EXPECT_EQ(d.GetFormValue(0, "Title"), title);
    // a name and a value that would break any script spliced from them
    const AnsiString awkward = "say \"hi\" </script><b>'x'\\ ${y}";
    EXPECT_EQ(d.SetFormValue(0, AwkwardName, awkward), 0);
    EXPECT_EQ(d.GetFormValue(0, AwkwardName), awkward);

    EXPECT_EQ(d.SetFormSelectedIndex(0, "ItemStatus", 2), 0);
    EXPECT_EQ(d.GetFormValue(0, "ItemStatus"), "2");
    EXPECT_EQ(d.CheckFormItem(0, "AutoExtension"), 0);
    EXPECT_EQ(d.UncheckFormItem(0, "EarlyClosing"), 0);
    EXPECT_EQ(d.CheckFormGroupItem(0, "Shipping", 2), 0);
    EXPECT_EQ(d.ClickFormItem(0, "auc_insertion_ok"), 0);
    EXPECT_EQ(d.GetFormValue(0, "clicked"), "1");
    EXPECT_EQ(d.FocusFormItem(0, "Title"), 0);
    EXPECT_EQ(d.SetImeMode(0, "styled", false), 0);

    // missing forms and names
    EXPECT_EQ(d.GetFormValue(3, "Title"), "");
    EXPECT_EQ(d.SetFormValue(0, "nothing", "x"), -1);
    EXPECT_EQ(d.CheckFormGroupItem(0, "Shipping", 3), -1);
    EXPECT_EQ(d.SubmitForm(7, 0), -1);
    EXPECT_TRUE(sink.messages.empty());

    EXPECT_EQ(d.SubmitForm(0, 0), 0);
    ASSERT_TRUE(session().site().waitForRecord("fixture_submit", 10000));
    const SiteRecord sent = session().site().records("fixture_submit").at(0);
    EXPECT_EQ(sent.field("Title"), "新しい～題名－①");
    EXPECT_EQ(sent.field(AwkwardName), awkward);
    EXPECT_EQ(sent.field("ItemStatus"), "2");
    EXPECT_EQ(sent.field("Shipping"), "2");
    EXPECT_EQ(sent.field("AutoExtension"), "1");
    EXPECT_FALSE(sent.hasField("EarlyClosing"));
    EXPECT_FALSE(sent.hasField("send2")); // submit() sends no button
}

TEST_F(IECtrlPageTest, ElementSetsCountReadAndNarrow)
{
    open("/fixture/elements");
    IECtrl& d = driver();

    ASSERT_EQ(d.GetElementsByTagName("form"), 0);
    EXPECT_EQ(d.GetElementCount(), 3);
    EXPECT_TRUE(d.FormHasInput(0, "Title"));
    EXPECT_TRUE(d.FormHasInput(1, "Title"));
    EXPECT_FALSE(d.FormHasInput(0, "title"));
    EXPECT_FALSE(d.FormHasInput(2, "Title"));
    EXPECT_FALSE(d.FormHasInput(3, "Title"));

    ASSERT_EQ(d.GetElementsByTagName("a"), 0);
    const std::string absolute = session().site().itemHostUrl("/jp/auction/t100000001");
    EXPECT_EQ(d.GetItemText(0), QString::fromUtf8("相対リンク"));
    EXPECT_EQ(d.GetItemAttribute(1, "href"), absolute);
    EXPECT_EQ(d.GetItemText(2), QString()); // its first child is an element
    EXPECT_TRUE(d.ItemHasChildNodes(2));
    EXPECT_EQ(d.GetItemAttribute(0, "title"), "");
    EXPECT_EQ(d.GetItemText(9), QString());
    EXPECT_EQ(d.FocusItem(9), -1);

    ASSERT_EQ(d.GetElementsByName("Shipping"), 0);
    EXPECT_EQ(d.GetElementCount(), 3);
    EXPECT_TRUE(d.IsItemChecked(0));
    EXPECT_FALSE(d.IsItemChecked(1));
    EXPECT_FALSE(d.IsItemChecked(3));
    ASSERT_EQ(d.GetElementsByName("send"), 0);
    EXPECT_TRUE(d.GetItemFlag(0, "disabled"));
    EXPECT_FALSE(d.GetItemFlag(5, "disabled"));

    EXPECT_EQ(d.FindSubmitInput(), 0);
    EXPECT_EQ(d.GetElementsByTagName("video"), 0);
    EXPECT_EQ(d.GetElementCount(), 0);

    EXPECT_TRUE(d.ExistsByName("Description"));
    EXPECT_FALSE(d.ExistsByName("nothing"));
    EXPECT_EQ(d.ErrorCode, 0);

    EXPECT_EQ(d.GetElementById("nothing"), -1);
    EXPECT_EQ(d.ClickElement(), -1);
    ASSERT_EQ(d.GetElementsByTagName("a"), 0);
    ASSERT_EQ(d.SelectItem(0), 0);
    EXPECT_EQ(d.ClickElement(), 0); // a link to a new page: waits for it
    EXPECT_EQ(d.GetTitle(), Sjis("到着"));
    ASSERT_EQ(session().site().records("fixture_target").size(), 1u);
    EXPECT_EQ(session().site().records("fixture_target")[0].field("from"), "link");
}

// Each driver call is one message to the page and acts on the page as it
// is at that call, whatever changed since the one before.
TEST_F(IECtrlPageTest, EachCallIsOneMessageOnThePageShownNow)
{
    open("/fixture/elements");
    IECtrl& d = driver();
    auto window = std::dynamic_pointer_cast<BrowserWindow>(d.IE.Object());
    ASSERT_TRUE(window);
    const CdpConnection& connection = *window->page()->connection();
    auto messages = [&](const std::function<void()>& call) {
        const long before = connection.messagesSent();
        call();
        return connection.messagesSent() - before;
    };
    BareCdp page(session().profileRoot());

    EXPECT_EQ(messages([&] { EXPECT_EQ(d.GetFormValue(0, "Title"), Sjis("初期値")); }), 1);
    EXPECT_EQ(messages([&] { EXPECT_EQ(d.SetFormValue(0, "Title", "x"), 0); }), 1);
    EXPECT_EQ(messages([&] { EXPECT_TRUE(d.ExistsByName("Description")); }), 1);
    ASSERT_EQ(d.GetElementsByTagName("form"), 0);
    EXPECT_EQ(messages([&] { EXPECT_EQ(d.GetItemAttribute(1, "method"), "post"); }), 1);
    EXPECT_EQ(messages([&] { EXPECT_TRUE(d.FormHasInput(1, "Title")); }), 1);

    // The control replaced by the page's own script between two calls.
    page.evaluate("{ const f = document.forms[0]; f.elements.namedItem('Title').remove();"
                  "  const i = document.createElement('input'); i.name = 'Title'; i.value = '後から';"
                  "  f.prepend(i); }");
    EXPECT_EQ(d.GetFormValue(0, "Title"), Sjis("後から"));
    // The first form removed: the live set and the form chain both see it.
    page.evaluate("document.forms[0].remove()");
    EXPECT_EQ(d.GetElementCount(), 2);
    EXPECT_FALSE(d.FormHasInput(1, "Title"));
    EXPECT_EQ(d.GetFormValue(0, "Title"), Sjis("二番目"));
    EXPECT_FALSE(d.ExistsByName("Description"));
    // Another page: the same Document reads it; the old set is gone with
    // its page, and dropping it costs no message of its own.
    ASSERT_EQ(d.NavigateComplete(session().site().siteUrl("/fixture/target")), 0);
    EXPECT_EQ(d.GetItemAttribute(0, "method"), "");
    EXPECT_EQ(messages([&] {
        d.Elements = Variant();
        EXPECT_EQ(d.GetFormValue(0, "Title"), Sjis("到着ページ"));
    }),
        1);
}

TEST_F(IECtrlPageTest, NodesOfATableRowAndTexts)
{
    open("/fixture/elements");
    IECtrl& d = driver();

    ASSERT_EQ(d.GetElementsByTagName("td"), 0);
    const Variant cells = d.Elements;
    EXPECT_EQ(d.GetItemChildType(0, cells), 1); // the link
    EXPECT_EQ(d.GetItemChildType(1, cells), 3); // the price text
    Variant cell, link, parent, next;
    ASSERT_EQ(d.GetItem(0, cells, cell), 0);
    ASSERT_TRUE(d.GetFirstChild(cell, link));
    EXPECT_EQ(d.GetNodeText(link), QString::fromUtf8("一"));
    EXPECT_EQ(d.GetParentNodeName(link, parent), "TD");
    ASSERT_EQ(d.GetNextSibling(parent, next), 0);
    EXPECT_TRUE(d.HasChildNodes(next));
    EXPECT_EQ(d.GetFirstChildType(next), 3);
    EXPECT_EQ(d.GetNodeText(next), QString::fromUtf8("12,000 円"));

    Variant end, none;
    EXPECT_EQ(d.GetNextSibling(next, end), 0);
    EXPECT_TRUE(end.IsNull());
    EXPECT_FALSE(d.HasChildNodes(end));
    Variant text;
    ASSERT_TRUE(d.GetFirstChild(next, text));
    EXPECT_FALSE(d.GetFirstChild(text, none));
    EXPECT_TRUE(none.IsNull());

    ASSERT_EQ(d.GetElementById("cp932"), 0);
    EXPECT_EQ(d.GetNodeText(d.Elements), QString::fromUtf8("～∥－￠￡￢―①髙"));
}

TEST_F(IECtrlPageTest, PageInTheLegacyEncoding)
{
    open("/fixture/cp932");
    EXPECT_EQ(driver().GetTitle(), Sjis("シフトJISのページ"));
    EXPECT_EQ(driver().GetFormValue(0, Sjis("名前")), Sjis("全角～テキスト－①"));
}

TEST_F(IECtrlPageTest, WaitsForASlowPageAndGivesUpOnOneThatNeverCompletes)
{
    IECtrl& d = driver();
    ASSERT_EQ(d.NavigateComplete(session().site().siteUrl("/fixture/slow?ms=1500")), 0);
    EXPECT_EQ(d.GetTitle(), Sjis("遅いページ"));
    EXPECT_TRUE(sink.messages.empty());

    // the page's elements are there, its load never ends; once they are,
    // the waits poll as long as they would, without the sleeps
    BareCdp page(session().profileRoot());
    bool elementsShown = false;
    PollSkippingTime time;
    time.skipPolls = [&] { return elementsShown = elementsShown || neverPageShown(page); };
    ScopedCurrent<TimeSource> useTime(time);
    EXPECT_EQ(d.Navigate(session().site().siteUrl("/fixture/never")), -2);
    EXPECT_EQ(d.ErrorCode, 0);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].text, QStringLiteral("タイムアウトです"));
    EXPECT_EQ(d.WaitComplete(2), -2);
    EXPECT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(d.GetFormValue(0, "Title"), Sjis("途中"));
}

// A description of real size (20,000 Japanese characters in lines) is set
// whole, sent by the browser's own form post and received byte for byte
// (line breaks go as CR LF, as every form post sends them).
TEST_F(IECtrlPageTest, ALongDescriptionIsSetSentAndReceivedWhole)
{
    open("/fixture/elements");
    IECtrl& d = driver();
    std::string lines, sent;
    for (int i = 0; i < 20000; ++i) {
        const bool lineEnd = i % 50 == 49 && i != 19999;
        lines += lineEnd ? "\n" : i % 7 == 0 ? "～" : "説";
        sent += lineEnd ? "\r\n" : i % 7 == 0 ? "～" : "説";
    }
    const AnsiString description = Sjis(lines.c_str());
    ASSERT_EQ(d.SetFormValue(0, "Description", description), 0);
    EXPECT_TRUE(d.GetFormValue(0, "Description") == description);
    EXPECT_EQ(d.SubmitForm(0, 0), 0);
    ASSERT_TRUE(session().site().waitForRecord("fixture_submit", 10000));
    const std::string received = session().site().records("fixture_submit").at(0).field("Description");
    EXPECT_EQ(QString::fromStdString(received).size(), 20000 + 399); // the 399 CRs added
    EXPECT_TRUE(received == sent) << received.size();
    EXPECT_TRUE(sink.messages.empty());
}

} // namespace
