/*
 * Checks IECtrl's form operations, which address an element by form index and name, against a fake
 * page built in SetUp. The document's all.tags("form") answers two fake forms whose item looks
 * names up in a map, with "ship" answered per index from three radio elements. FakeBrowser b
 * supplies the driver and a polls counter, read as the number of waits. From these counts each
 * test shows which operations wait and which return at once, that a missing form or element gives
 * -1, and that a failed automation call throws EOleSysError.
 */
#include <functional>

#include <gtest/gtest.h>

#include "automation/IECtrl.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// A page with two forms: form 0 holds "title" (a text field with an inline
// style), "plain" (no style object), "ship" (three radio buttons) and
// "kind" (a list); form 1 holds "next".
class NamedFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts as other text, so SetImeModeReplacesTheInlineStyle shows the style replaced
        // rather than added to.
        style->set("cssText", Variant(QStringLiteral("color:red")));
        title = FakeElement({ { "style", V(style) } });
        title->set("value", Variant(QString::fromUtf8("古い値")))
            .set("focus", Variant())
            .set("click", Variant());
        // Has no style property, so its style object is null.
        plain = FakeElement();
        for (auto& r : ship)
            r = FakeDispatch::make(), r->set("checked", false);
        kind->set("SelectedIndex", 0);
        // "ship" is not in the map; makeForm answers it by index.
        form0 = makeForm({ { "title", V(title) }, { "plain", V(plain) }, { "kind", V(kind) } });
        form0->set("submit", Variant());
        form1 = makeForm({ { "next", V(FakeDispatch::make()) } });
        auto forms = FakeCollection({ V(form0), V(form1) });
        // Any tag other than "form" gets an empty collection.
        all->on("tags", [forms](const std::vector<Variant>& args) {
            return args.at(0).ToUtf8() == "form" ? V(forms) : V(FakeCollection({}));
        });
        b.doc->set("all", V(all));
    }

    // item(name) looks the name up in items; item("ship", i) gives ship[i] for i below 3 and null
    // otherwise, which is how a group index past the end is tested.
    FakePtr makeForm(std::map<std::string, Variant> items)
    {
        auto form = FakeDispatch::make();
        form->on("item", [this, items](const std::vector<Variant>& args) {
            const std::string name = args.at(0).ToUtf8();
            if (name == "ship")
                return args.size() > 1 && args[1].ToInt() < 3 ? V(ship[args[1].ToInt()]) : Variant::Null();
            auto it = items.find(name);
            return it == items.end() ? Variant::Null() : it->second;
        });
        return form;
    }

    FakeBrowser b;
    RecordingMessageSink sink;
    FakePtr all = FakeDispatch::make();
    FakePtr style = FakeDispatch::make();
    FakePtr title, plain, form0, form1;
    FakePtr kind = FakeDispatch::make();
    FakePtr ship[3];
};

// A missing form or element: -1 ("" for GetFormValue), no wait, no message.
TEST_F(NamedFormTest, MissingFormOrElementEndsAtOnce)
{
    using Op = std::function<int(IECtrl&, int form, const char* name)>;
    struct Row {
        const char* what;
        Op op;
        bool looksUpName;
    };
    const Row rows[] = {
        { "SetFormValue", [](IECtrl& d, int f, const char* n) { return d.SetFormValue(f, n, "v"); }, true },
        { "GetFormValue",
            [](IECtrl& d, int f, const char* n) { return d.GetFormValue(f, n).empty() ? -1 : 0; }, true },
        { "SetFormSelectedIndex",
            [](IECtrl& d, int f, const char* n) { return d.SetFormSelectedIndex(f, n, 1); }, true },
        { "CheckFormItem", [](IECtrl& d, int f, const char* n) { return d.CheckFormItem(f, n); }, true },
        { "UncheckFormItem", [](IECtrl& d, int f, const char* n) { return d.UncheckFormItem(f, n); }, true },
        { "CheckFormGroupItem", [](IECtrl& d, int f, const char* n) { return d.CheckFormGroupItem(f, n, 0); },
            true },
        { "ClickFormItem", [](IECtrl& d, int f, const char* n) { return d.ClickFormItem(f, n); }, true },
        { "SetImeMode", [](IECtrl& d, int f, const char* n) { return d.SetImeMode(f, n, false); }, true },
        { "FocusFormItem", [](IECtrl& d, int f, const char* n) { return d.FocusFormItem(f, n); }, true },
        { "SubmitForm", [](IECtrl& d, int f, const char*) { return d.SubmitForm(f, 0); }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        b.polls = 0;
        // Form 2 is past form1, the last form.
        EXPECT_EQ(row.op(b.driver, 2, "title"), -1); // past the last form
        if (row.looksUpName) {
            EXPECT_EQ(row.op(b.driver, 0, "missing"), -1);
        }
        // Reset per row, so every row must end without a single wait.
        EXPECT_EQ(b.polls, 0);
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(NamedFormTest, WritesReadsAndWaitsWhereTheOperationWaits)
{
    b.busyPolls = 0;
    // Reading does not wait.
    EXPECT_EQ(b.driver.GetFormValue(0, "title"), Cp932::fromUtf8("古い値"));
    EXPECT_EQ(b.polls, 0);

    // The quotes and closing tag must reach the element unchanged.
    const AnsiString value = Cp932::fromUtf8("新しい\"値\"</script>");
    EXPECT_EQ(b.driver.SetFormValue(0, "title", value), 0);
    EXPECT_EQ(title->value("value").ToAnsi(), value);
    EXPECT_EQ(b.polls, 1);

    EXPECT_EQ(b.driver.FocusFormItem(0, "title"), 0);
    EXPECT_EQ(b.driver.ClickFormItem(0, "title"), 0);
    EXPECT_EQ(title->count("call focus") + title->count("call click"), 2);
    // Focus and click each add one wait: 1 + 2 = 3.
    EXPECT_EQ(b.polls, 3);

    EXPECT_EQ(b.driver.SubmitForm(0, 0), 0);
    ASSERT_EQ(form0->count("call submit"), 1);
    // The second argument of SubmitForm reaches submit as its argument.
    EXPECT_EQ(form0->logArgs.back().at(0).ToInt(), 0);
    EXPECT_EQ(b.polls, 4);
}

// The check, uncheck and select operations do not wait for the browser.
TEST_F(NamedFormTest, AssignmentsReturnAtOnceWhileTheBrowserIsBusy)
{
    // With busyPolls -1 the browser keeps answering busy.
    b.busyPolls = -1;
    EXPECT_EQ(b.driver.SetFormSelectedIndex(0, "kind", 2), 0);
    EXPECT_EQ(kind->value("SelectedIndex").ToInt(), 2);
    EXPECT_EQ(b.driver.CheckFormItem(0, "plain"), 0);
    EXPECT_TRUE(plain->value("checked").ToBool());
    EXPECT_EQ(b.driver.UncheckFormItem(0, "plain"), 0);
    EXPECT_FALSE(plain->value("checked").ToBool());
    // Checking index 2 clears 0 and 1; index 3 has no element and gives -1.
    EXPECT_EQ(b.driver.CheckFormGroupItem(0, "ship", 2), 0);
    EXPECT_FALSE(ship[0]->value("checked").ToBool());
    EXPECT_FALSE(ship[1]->value("checked").ToBool());
    EXPECT_TRUE(ship[2]->value("checked").ToBool());
    EXPECT_EQ(b.driver.CheckFormGroupItem(0, "ship", 3), -1);
    EXPECT_EQ(b.polls, 0);
}

TEST_F(NamedFormTest, SetImeModeReplacesTheInlineStyle)
{
    EXPECT_EQ(b.driver.SetImeMode(0, "title", false), 0);
    // The whole inline style becomes the ime-mode declaration, and "color:red" is dropped.
    EXPECT_EQ(style->value("cssText").ToUtf8(), "ime-mode:disabled");
    EXPECT_EQ(b.driver.SetImeMode(0, "title", true), 0);
    EXPECT_EQ(style->value("cssText").ToUtf8(), "ime-mode:active");
    EXPECT_EQ(b.driver.SetImeMode(0, "plain", false), -1); // its style object is null
}

// Only SetFormValue leaves "all" untested; a null "all" then fails the call.
TEST_F(NamedFormTest, NullDocumentCollection)
{
    // On the null collection GetFormValue gives "" and SubmitForm gives -1, while SetFormValue
    // throws.
    b.doc->set("all", Variant::Null());
    EXPECT_EQ(b.driver.GetFormValue(0, "title"), "");
    EXPECT_EQ(b.driver.SubmitForm(0, 0), -1);
    EXPECT_THROW(b.driver.SetFormValue(0, "title", "x"), EOleSysError);
}

// Automation errors are neither caught nor recorded.
TEST_F(NamedFormTest, AutomationErrorsPassToTheCaller)
{
    title->fail("value", HResult::Disconnected);
    EXPECT_THROW(b.driver.SetFormValue(0, "title", "x"), EOleSysError);
    EXPECT_THROW(b.driver.GetFormValue(0, "title"), EOleSysError);
    b.doc->fail("all", HResult::ServerUnavailable);
    EXPECT_THROW(b.driver.CheckFormItem(0, "plain"), EOleSysError);
    // The driver's ErrorCode stays 0 after the throws.
    EXPECT_EQ(b.driver.ErrorCode, 0);
}

} // namespace
