/*
 * Exercises IECtrl's element-set operations on fake automation objects: building the current set
 * Elements from the document by tag, name or id, reading and acting on its items, and walking DOM
 * nodes without touching the set. A successful build clears ErrorCode and ErrorMessage and then
 * waits for the page, which shows as one ReadyState read. A failed build returns a negative code
 * without waiting. The fixture's document answers the two getElementsBy… calls from maps that each
 * test fills before calling the driver.
 */
#include <functional>

#include <gtest/gtest.h>

#include "automation/IECtrl.h"
#include "platform/ole/OleError.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/unit/IECtrlFakes.h"

namespace {

// A text node and an element holding it.
FakePtr TextNode(const char* text)
{
    auto node = FakeDispatch::make();
    // nodeType 3 is the DOM's text node type, which GetItemChildType and GetFirstChildType report
    // in NodeWalk.
    node->set("nodeValue", Variant(QString::fromUtf8(text))).set("nodeType", 3);
    return node;
}

FakePtr Input(const char* name, const char* type)
{
    // A null name or type leaves that attribute out, so getAttribute finds nothing on it, as the
    // typeless input in FindSubmitInput's cases needs.
    std::map<std::string, Variant> attributes;
    if (name)
        attributes["name"] = Variant(QString::fromUtf8(name));
    if (type)
        attributes["type"] = Variant(QString::fromUtf8(type));
    return FakeElement(attributes);
}

class ElementSetTest : public ::testing::Test {
protected:
    // The document answers getElementsBy…(x) from `byName` / `byTag`, or with
    // an empty collection.
    void SetUp() override
    {
        for (const char* member : { "getElementsByName", "getElementsByTagName" }) {
            // member is captured by value; it points at a string literal, so it stays valid for
            // the fixture's lifetime.
            b.doc->on(member, [this, member](const std::vector<Variant>& args) {
                // The table is picked on each call, so entries added to the maps after SetUp are
                // still seen.
                auto& table = std::string(member) == "getElementsByName" ? byName : byTag;
                auto it = table.find(args.at(0).ToUtf8());
                // Unknown keys get an empty collection rather than null, like a page without that
                // tag or name.
                return it == table.end() ? V(FakeCollection({})) : it->second;
            });
        }
    }

    FakeBrowser b;
    RecordingMessageSink sink;
    std::map<std::string, Variant> byName;
    std::map<std::string, Variant> byTag;
};

TEST_F(ElementSetTest, BuildingASetReplacesElementsAndWaits)
{
    auto inputs = FakeCollection({ V(Input("a", "text")), V(Input("b", "text")) });
    byTag["input"] = V(inputs);
    // ErrorCode and ErrorMessage are preset so the test shows that a successful build clears them.
    b.driver.ErrorCode = 9;
    b.driver.ErrorMessage = QStringLiteral("old");

    EXPECT_EQ(b.driver.GetElementsByTagName("input"), 0);
    // Elements holds the same collection the document returned.
    EXPECT_TRUE(b.driver.Elements == V(inputs));
    EXPECT_EQ(b.driver.ErrorCode, 0);
    EXPECT_TRUE(b.driver.ErrorMessage.isEmpty());
    EXPECT_EQ(b.doc->count("get ReadyState"), 1); // WaitComplete
    EXPECT_EQ(b.driver.GetElementCount(), 2);

    // a tag the page lacks gives an empty set, not null
    EXPECT_EQ(b.driver.GetElementsByTagName("table"), 0);
    // An empty set counts 0 elements, where a null set would give -1.
    EXPECT_EQ(b.driver.GetElementCount(), 0);

    EXPECT_EQ(b.driver.GetElementsByName("nothing"), 0);
    EXPECT_EQ(b.driver.GetElementCount(), 0);
}

// result is what the operation returns; replaced tells whether Elements ends up null because the
// null answer was stored, rather than kept; recorded is the ErrorCode left behind.
struct FailCase {
    const char* what;
    std::function<int(IECtrl&)> op;
    std::function<void(FakeDispatch& doc)> arrange;
    int result;
    bool replaced; // Elements replaced (by the null answer)
    HRESULT recorded;
};

TEST_F(ElementSetTest, FailedBuildsGiveTheirCodes)
{
    // Only the tag search reports an automation error as -99 with its code recorded; the name and
    // id searches give -1 and leave ErrorCode 0, and after any automation error Elements keeps its
    // old value.
    const FailCase cases[] = {
        { "tag, null answer", [](IECtrl& d) { return d.GetElementsByTagName("x"); },
            [](FakeDispatch& doc) { doc.set("getElementsByTagName", Variant::Null()); }, -1, true, 0 },
        { "tag, automation error", [](IECtrl& d) { return d.GetElementsByTagName("x"); },
            [](FakeDispatch& doc) { doc.fail("getElementsByTagName", HResult::Disconnected); }, -99, false,
            HResult::Disconnected },
        { "name, null answer", [](IECtrl& d) { return d.GetElementsByName("x"); },
            [](FakeDispatch& doc) { doc.set("getElementsByName", Variant::Null()); }, -1, true, 0 },
        { "name, automation error", [](IECtrl& d) { return d.GetElementsByName("x"); },
            [](FakeDispatch& doc) { doc.fail("getElementsByName", HResult::Disconnected); }, -1, false, 0 },
        { "id, not on the page", [](IECtrl& d) { return d.GetElementById("x"); },
            [](FakeDispatch& doc) { doc.set("getElementById", Variant::Null()); }, -1, true, 0 },
        { "id, automation error", [](IECtrl& d) { return d.GetElementById("x"); },
            [](FakeDispatch& doc) { doc.fail("getElementById", HResult::Disconnected); }, -1, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own FakeBrowser, so the failure arranged on its document cannot reach
        // the next case or the fixture.
        FakeBrowser f;
        const Variant before = V(FakeCollection({}));
        f.driver.Elements = before;
        c.arrange(*f.doc);

        EXPECT_EQ(c.op(f.driver), c.result);
        EXPECT_EQ(f.driver.Elements.IsNull(), c.replaced);
        EXPECT_EQ(f.driver.Elements == before, !c.replaced);
        EXPECT_EQ(f.driver.ErrorCode, c.recorded);
        EXPECT_EQ(f.polls, 0); // no wait after a failure
    }
}

TEST_F(ElementSetTest, ReadingPastTheEndGivesTheEmptyValues)
{
    // A single item, so index 5 is past the end; each reader returns its empty value and FocusItem
    // returns -1, with no wait.
    b.driver.Elements = V(FakeCollection({ V(Input("a", "text")) }));
    EXPECT_EQ(b.driver.GetItemText(5), QString());
    EXPECT_EQ(b.driver.GetItemAttribute(5, "type"), "");
    EXPECT_FALSE(b.driver.IsItemChecked(5));
    EXPECT_FALSE(b.driver.GetItemFlag(5, "disabled"));
    EXPECT_FALSE(b.driver.ItemHasChildNodes(5));
    EXPECT_EQ(b.driver.FocusItem(5), -1);
    EXPECT_EQ(b.polls, 0);
}

TEST_F(ElementSetTest, ReadsItems)
{
    auto link = FakeElement({ { "href", Variant(QStringLiteral("http://page.a.test/jp/auction/t1")) } });
    // One entry in ChildNodes is enough for ItemHasChildNodes to answer true; focus is given a
    // value so the call can be recorded.
    link->set("firstChild", V(TextNode("再出品する")))
        .set("ChildNodes", V(FakeCollection({ Variant() })))
        .set("disabled", true)
        .set("focus", Variant());
    auto empty = FakeElement();
    // A null firstChild, an empty ChildNodes and a null disabled give the empty text and the false
    // answers checked below.
    empty->set("firstChild", Variant::Null())
        .set("ChildNodes", V(FakeCollection({})))
        .set("disabled", Variant::Null());
    auto box = FakeElement();
    box->set("checked", true);
    auto unset = FakeElement();
    // A null checked reads as false.
    unset->set("checked", Variant::Null());
    b.driver.Elements = V(FakeCollection({ V(link), V(empty), V(box), V(unset) }));

    EXPECT_EQ(b.driver.GetItemText(0), QString::fromUtf8("再出品する"));
    EXPECT_EQ(b.driver.GetItemAttribute(0, "href"), "http://page.a.test/jp/auction/t1");
    EXPECT_TRUE(b.driver.ItemHasChildNodes(0));
    EXPECT_TRUE(b.driver.GetItemFlag(0, "disabled"));
    // FocusItem returns 0 and calls focus on the element exactly once.
    EXPECT_EQ(b.driver.FocusItem(0), 0);
    EXPECT_EQ(link->count("call focus"), 1);

    EXPECT_EQ(b.driver.GetItemText(1), QString()); // no first child
    EXPECT_EQ(b.driver.GetItemAttribute(1, "href"), ""); // no such attribute
    EXPECT_FALSE(b.driver.ItemHasChildNodes(1));
    EXPECT_FALSE(b.driver.GetItemFlag(1, "disabled")); // null is no truth value

    EXPECT_TRUE(b.driver.IsItemChecked(2));
    EXPECT_FALSE(b.driver.IsItemChecked(3));

    // IsItemChecked catches nothing
    box->fail("checked", HResult::Disconnected);
    // The automation error reaches the caller as EOleSysError.
    EXPECT_THROW(b.driver.IsItemChecked(2), EOleSysError);
}

TEST_F(ElementSetTest, SelectItemNarrowsAndClickElementClicksOne)
{
    auto button = FakeElement();
    button->set("click", Variant());
    const Variant set = V(FakeCollection({ V(Input("a", "text")), V(button) }));
    b.driver.Elements = set;

    // SelectItem narrows Elements to the item at index 1, replacing the collection with that
    // element.
    EXPECT_EQ(b.driver.SelectItem(1), 0);
    EXPECT_TRUE(b.driver.Elements == V(button));
    // ClickElement clicks the narrowed element and then waits once for the page.
    EXPECT_EQ(b.driver.ClickElement(), 0);
    EXPECT_EQ(button->count("call click"), 1);
    EXPECT_EQ(b.doc->count("get ReadyState"), 1); // WaitComplete

    // a failed narrowing keeps the set; a click on a null set gives -1
    b.driver.Elements = Variant(42);
    // An integer is not a collection, so narrowing fails and Elements is left as it was.
    EXPECT_EQ(b.driver.SelectItem(0), -1);
    EXPECT_TRUE(b.driver.Elements == Variant(42));
    b.driver.Elements = Variant::Null();
    EXPECT_EQ(b.driver.ClickElement(), -1);
}

TEST_F(ElementSetTest, GetElementCountReadsBeforeItWaitsAndFailsWithoutWaiting)
{
    b.driver.Elements = V(FakeCollection({ Variant(), Variant(), Variant() }));
    // The three entries are counted, followed by one poll.
    EXPECT_EQ(b.driver.GetElementCount(), 3);
    EXPECT_EQ(b.polls, 1);
    b.driver.Elements = Variant();
    // An empty Variant is no set: -1, and polls stays at 1.
    EXPECT_EQ(b.driver.GetElementCount(), -1);
    EXPECT_EQ(b.polls, 1);
}

TEST_F(ElementSetTest, FindSubmitInputLooksFromTheLastInputBack)
{
    struct Case {
        const char* what;
        std::vector<const char*> types;
        int result;
    };
    // 0 means found. The search runs from the last input back and ignores case, so in the
    // mixed-case case input 2 is asked first, input 1 matches and input 0 is never asked.
    const Case cases[] = {
        { "mixed case", { "text", "SuBmIt", "hidden" }, 0 },
        { "none", { "text", "button", nullptr }, -1 },
        { "no inputs", {}, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FakePtr> items;
        std::vector<Variant> values;
        for (const char* t : c.types) {
            // Each input has no name; a nullptr type makes one without a type attribute.
            items.push_back(Input(nullptr, t));
            values.push_back(V(items.back()));
        }
        // Each case replaces the input collection that the document hands back.
        byTag["input"] = V(FakeCollection(values));
        EXPECT_EQ(b.driver.FindSubmitInput(), c.result);
        if (c.result == 0) {
            // the last input was asked first; the search stopped at the match
            EXPECT_EQ(items[2]->count("call getAttribute"), 1);
            EXPECT_EQ(items[0]->count("call getAttribute"), 0);
        }
    }

    // After a failed search the set as it then is gets searched.
    b.driver.Elements = V(FakeCollection({ V(Input(nullptr, "submit")) }));
    b.doc->fail("getElementsByTagName", HResult::Disconnected);
    // The failure's code stays in ErrorCode even though the search over the existing set finds its
    // submit input at 0.
    EXPECT_EQ(b.driver.FindSubmitInput(), 0);
    EXPECT_EQ(b.driver.ErrorCode, HResult::Disconnected);
}

TEST_F(ElementSetTest, FormHasInputMatchesNamesExactly)
{
    // The form answers getElementsByTagName itself, so FormHasInput searches the inputs inside
    // form 0, and names are compared case-sensitively.
    auto inputs = FakeCollection({ V(Input(nullptr, "hidden")), V(Input("StartPrice", "text")) });
    auto form = FakeDispatch::make();
    form->set("getElementsByTagName", V(inputs));
    b.driver.Elements = V(FakeCollection({ V(form) }));

    EXPECT_TRUE(b.driver.FormHasInput(0, "StartPrice"));
    EXPECT_FALSE(b.driver.FormHasInput(0, "startprice"));
    EXPECT_FALSE(b.driver.FormHasInput(1, "StartPrice")); // past the last form
    form->fail("getElementsByTagName", HResult::Disconnected);
    // An automation error in the form's own search gives false rather than an exception.
    EXPECT_FALSE(b.driver.FormHasInput(0, "StartPrice"));
}

TEST_F(ElementSetTest, ExistsByNameTellsMissingFromFailed)
{
    byName["login"] = V(FakeCollection({ V(Input("login", "text")) }));
    // The preset values show that a lookup clears them, whether or not the name exists.
    b.driver.ErrorCode = 3;
    b.driver.ErrorMessage = QStringLiteral("old");
    EXPECT_TRUE(b.driver.ExistsByName("login"));
    EXPECT_FALSE(b.driver.ExistsByName("passwd"));
    EXPECT_EQ(b.driver.ErrorCode, 0);
    EXPECT_TRUE(b.driver.ErrorMessage.isEmpty());

    b.doc->fail("getElementsByName", HResult::ServerUnavailable);
    EXPECT_FALSE(b.driver.ExistsByName("login"));
    // On an automation error ExistsByName still gives false but records the code and a message,
    // which is how a caller tells a failure from a missing name.
    EXPECT_EQ(b.driver.ErrorCode, HResult::ServerUnavailable);
    EXPECT_FALSE(b.driver.ErrorMessage.isEmpty());
    EXPECT_TRUE(b.driver.Elements.IsEmpty()); // its answer stays local
}

// A table row: <td><a>title</a></td><td>price</td>
TEST_F(ElementSetTest, NodeWalk)
{
    auto price = FakeElement();
    price->set("firstChild", V(TextNode("1,000 円"))).set("ChildNodes", V(FakeCollection({ Variant() })));
    auto cell = FakeElement({ { "nodeName", Variant(QStringLiteral("TD")) } });
    // The row is built by hand: link's parent is cell, whose next sibling is price, and link
    // itself has no next sibling.
    cell->set("nextSibling", V(price));
    auto link = FakeElement();
    link->set("parentNode", V(cell)).set("firstChild", V(TextNode("本"))).set("nextSibling", Variant::Null());
    auto text = TextNode("x");
    text->set("firstChild", Variant::Null()).set("ChildNodes", V(FakeCollection({})));
    const Variant links = V(FakeCollection({ V(link) }));
    IECtrl& d = b.driver;

    Variant item;
    // GetItem reads from the collection passed in, not from Elements, which stays empty
    // throughout.
    EXPECT_EQ(d.GetItem(0, links, item), 0);
    EXPECT_TRUE(item == V(link));
    // 3 is the text node type of the link's first child.
    EXPECT_EQ(d.GetItemChildType(0, links), 3);
    EXPECT_EQ(d.GetNodeText(item), QString::fromUtf8("本"));

    Variant parent;
    // GetParentNodeName returns the parent's nodeName and writes the parent into its out argument.
    EXPECT_EQ(d.GetParentNodeName(item, parent), "TD");
    EXPECT_TRUE(parent == V(cell));
    Variant next;
    EXPECT_EQ(d.GetNextSibling(parent, next), 0);
    EXPECT_TRUE(d.HasChildNodes(next));
    EXPECT_EQ(d.GetFirstChildType(next), 3);
    EXPECT_EQ(d.GetNodeText(next), QString::fromUtf8("1,000 円"));

    // the end of the road: null siblings and childless nodes
    Variant none;
    // A missing sibling still returns 0, with null written to the out value.
    EXPECT_EQ(d.GetNextSibling(item, none), 0);
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(d.HasChildNodes(none));
    // A null node has no first child, so the type is -1.
    EXPECT_EQ(d.GetFirstChildType(none), -1);
    // child starts non-null so the test shows GetFirstChild overwriting it with null when there is
    // no child.
    Variant child = V(cell);
    EXPECT_FALSE(d.GetFirstChild(V(text), child));
    EXPECT_TRUE(child.IsNull());
    EXPECT_EQ(d.GetParentNodeName(none, parent), "");
    // GetItem on a null collection gives -1, as does GetItemChildType for index 1 past the single
    // link.
    EXPECT_EQ(d.GetItem(0, none, item), -1);
    EXPECT_EQ(d.GetItemChildType(1, links), -1);
    EXPECT_TRUE(d.Elements.IsEmpty()); // the node operations leave the set alone
}

} // namespace
