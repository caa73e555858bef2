/*
 * Drives the browser and its page through automation calls. Startup attaches to the last browser
 * window the shell lists, or else starts a new browser, and keeps it in IE; GetDocument stores the
 * page in Document, which the form and wait methods read; the element-set methods replace
 * Elements, which the item methods then read. Results follow one scheme: 0 for success, -1 for a
 * missing element or null answer, -2 after a time-out message, -99 after an automation error
 * recorded in ErrorCode and ErrorMessage. Most setters end in a wait, so their result is the
 * wait's.
 */
#include "automation/IECtrl.h"

#include <QLocale>

#include "platform/ole/MemberChain.h"
#include "platform/ole/OleError.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/ole/ServerFacts.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/MessagePump.h"
#include "platform/win/Windows.h"

namespace {

// The file name of the browser program whose windows Startup attaches to
// ("chromium"); a window's "FullName" (the program's path) must end in it.
AnsiString BrowserProgramFileName()
{
    // With no "/" in the path, find_last_of gives npos and npos + 1 wraps to 0, so the whole text
    // is the name.
    const std::string path = BrowserProgramPath;
    return path.substr(path.find_last_of('/') + 1);
}

constexpr int MaxWaitSeconds = 120;
constexpr int PollMilliseconds = 5;

// Only a to z change; other bytes, including both bytes of a double-byte character, stay as they
// are.
AnsiString AsciiUpper(AnsiString text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// True when the program path ends in the browser's file name, compared in
// ASCII upper case over the file name's length.
bool IsBrowserProgram(const AnsiString& fullName)
{
    const AnsiString wanted = AsciiUpper(BrowserProgramFileName());
    if (fullName.size() < wanted.size())
        return false;
    return AsciiUpper(fullName.substr(fullName.size() - wanted.size())) == wanted;
}

// A window handle as the automation value gives it (an X window id, which
// may not fit a signed 32-bit value).
HWND ToHwnd(const Variant& value)
{
    // An Int goes through unsigned int, so a negative 32-bit value such as -1 becomes 0xFFFFFFFF
    // instead of a negative handle.
    if (value.kind() == Variant::Kind::Int)
        return static_cast<HWND>(static_cast<unsigned int>(value.ToInt()));
    return static_cast<HWND>(value.ToDouble());
}

Variant Text(const AnsiString& text)
{
    return Variant::FromAnsi(text);
}

using Steps = std::vector<MemberStep>;

// Takes the steps by value, so the list on the left is never changed.
Steps operator+(Steps steps, MemberStep step)
{
    steps.push_back(std::move(step));
    return steps;
}

// Document.all.tags("form").item(form): each link the chain tests ends it
// with null; testAll is false where the chain does not test "all".
Steps formSteps(int form, bool testAll = true)
{
    return { MemberStep::get("all", {}, testAll), MemberStep::call("tags", { Text("form") }, true),
        MemberStep::call("item", { Variant(form) }, true) };
}

// ... and the form's element named name.
Steps formItemSteps(int form, const AnsiString& name, bool testAll = true)
{
    return formSteps(form, testAll) + MemberStep::call("item", { Text(name) }, true);
}

// The element set's item(index), then the steps.
Steps itemSteps(int index, Steps then)
{
    // This item step carries no null test, unlike the form steps.
    then.insert(then.begin(), MemberStep::call("item", { Variant(index) }));
    return then;
}

} // namespace

// -- connection and waits

HWND IECtrl::Startup()
{
    // Cleared first, so a start that fails in the search does not keep an earlier browser.
    IE = Variant();
    try {
        Variant shell = CreateOleObject("Shell.Application");
        const int count = shell.OleFunction("Windows").OlePropertyGet("Count").ToInt();
        // The last window of the list wins; the list is fetched anew for
        // every window, as windows may come and go meanwhile.
        for (int k = count - 1; k >= 0; --k) {
            // The shell's window list is counted once, and counting down from the end makes the
            // last matching window the one used.
            Variant window = shell.OleFunction("Windows").OleFunction("item", k);
            if (IsBrowserProgram(window.OlePropertyGet("FullName").ToAnsi())) {
                IE = window;
                return ToHwnd(IE.OlePropertyGet("HWND"));
            }
        }
    } catch (const EOleSysError&) {
        return 0;
    }
    try {
        // No matching window: a new browser is started and shown.
        IE = CreateOleObject("InternetExplorer.Application");
        IE.OlePropertySet("Visible", true);
        WaitBusy(10); // a time-out has shown its message; the start goes on
        return ToHwnd(IE.OlePropertyGet("HWND"));
    } catch (const EOleSysError&) {
        return 0;
    }
}

int IECtrl::GetDocument()
{
    ErrorCode = 0;
    try {
        Document = IE.OlePropertyGet("Document");
    } catch (const EOleSysError& error) {
        RecordError(error);
        return -99;
    }
    return 0;
}

int IECtrl::Navigate(const AnsiString& url)
{
    ErrorCode = 0;
    try {
        IE.OleProcedure("Navigate2", Text(url));
        // Waits only until the browser is no longer busy, not for the page to be complete.
        return WaitBusy(60);
    } catch (const EOleSysError& error) {
        RecordError(error);
        return -99;
    }
}

int IECtrl::NavigateComplete(const AnsiString& url)
{
    ErrorCode = 0;
    try {
        IE.OleProcedure("Navigate2", Text(url));
        return WaitComplete(60);
    } catch (const EOleSysError& error) {
        RecordError(error);
        return -99;
    }
}

int IECtrl::WaitBusy(int seconds)
{
    return wait(seconds, false);
}

int IECtrl::WaitComplete(int seconds)
{
    return wait(seconds, true);
}

// Counts polls, not clock time. The first poll comes at once, so a browser
// that is already idle costs no sleep and no message processing.
int IECtrl::wait(int seconds, bool untilComplete)
{
    if (seconds > MaxWaitSeconds) {
        ShowMessage(QStringLiteral("120秒以上は設定できません。"));
        return -1;
    }
    // E.g. WaitBusy(10) allows 10 * 1000 / 5 = 2000 polls, so at least 10 seconds of sleep before
    // -2; message processing adds to that.
    int budget = seconds * 1000 / PollMilliseconds;
    for (;;) {
        if (IE.OlePropertyGet("busy") == Variant(0)) {
            if (!untilComplete)
                return 0;
            // ReadyState comes from the stored Document, not from one fetched anew for the page
            // just loaded.
            if (Document.OlePropertyGet("ReadyState") == Variant(QStringLiteral("complete")))
                return 0;
        }
        Sleep(PollMilliseconds);
        ProcessMessages();
        if (--budget <= 0) {
            ShowMessage(QStringLiteral("タイムアウトです"));
            return -2;
        }
    }
}

void IECtrl::Quit()
{
    try {
        // Any failure of Quit is swallowed; both ways release the references.
        IE.OleProcedure("Quit");
    } catch (...) {
        Release();
        return;
    }
    Release();
}

void IECtrl::Release()
{
    Document = Variant();
    IE = Variant();
}

AnsiString IECtrl::GetURL()
{
    // Automation errors here and in IsBusy are not caught and reach the caller.
    return Document.OlePropertyGet("url").ToAnsi();
}

int IECtrl::IsBusy()
{
    return IE.OlePropertyGet("busy").ToInt();
}

AnsiString IECtrl::GetTitle()
{
    try {
        // A title that cannot be read gives "".
        return Document.OlePropertyGet("title").ToAnsi();
    } catch (const EOleError&) {
        return AnsiString();
    }
}

BOOL IECtrl::PlaceWindow(HWND window, int height, int width, int top, int left)
{
    WINDOWPLACEMENT placement;
    placement.length = WINDOWPLACEMENT_SIZE;
    // The window is shown at the rectangle; the flag makes a later restore from minimized come
    // back maximized.
    placement.flags = WPF_RESTORETOMAXIMIZED;
    placement.showCmd = SW_SHOW;
    placement.rcNormalPosition.left = left;
    placement.rcNormalPosition.top = top;
    // In the rectangle's own width: huge stored sizes must not overflow.
    placement.rcNormalPosition.right = static_cast<long>(left) + width;
    placement.rcNormalPosition.bottom = static_cast<long>(top) + height;
    return SetWindowPlacement(window, &placement);
}

// A placement that cannot be read reports an empty rectangle at 0, 0.
void IECtrl::GetWindowPlace(HWND window, int& height, int& width, int& top, int& left)
{
    WINDOWPLACEMENT placement;
    placement.length = WINDOWPLACEMENT_SIZE;
    GetWindowPlacement(window, &placement);
    const RECT& r = placement.rcNormalPosition;
    left = static_cast<int>(r.left);
    top = static_cast<int>(r.top);
    width = static_cast<int>(r.right - r.left);
    height = static_cast<int>(r.bottom - r.top);
}

void IECtrl::RecordError(const EOleSysError& error)
{
    ErrorCode = error.ErrorCode();
    ErrorMessage = error.Message();
}

// -- named elements of a form

// Each chain of automation calls below runs in one go where the document
// or element offers it (MemberChain), else call by call.

int IECtrl::SetFormValue(int form, const AnsiString& name, const AnsiString& value)
{
    // testAll is false here only, so a missing "all" is not tested, unlike the other form methods.
    if (RunMemberChain(Document, formItemSteps(form, name, false) + MemberStep::put("value", Text(value)))
            .endedAtNull)
        return -1;
    return WaitBusy(5);
}

AnsiString IECtrl::GetFormValue(int form, const AnsiString& name)
{
    // A missing element and an empty value both give "".
    MemberChainResult e = RunMemberChain(Document, formItemSteps(form, name) + MemberStep::get("value"));
    if (e.endedAtNull)
        return AnsiString();
    return e.value.ToAnsi();
}

int IECtrl::SetFormSelectedIndex(int form, const AnsiString& name, int index)
{
    // No wait follows a changed selection.
    if (RunMemberChain(Document, formItemSteps(form, name) + MemberStep::put("SelectedIndex", index))
            .endedAtNull)
        return -1;
    return 0;
}

int IECtrl::CheckFormItem(int form, const AnsiString& name)
{
    if (RunMemberChain(Document, formItemSteps(form, name) + MemberStep::put("checked", true)).endedAtNull)
        return -1;
    return 0;
}

int IECtrl::UncheckFormItem(int form, const AnsiString& name)
{
    if (RunMemberChain(Document, formItemSteps(form, name) + MemberStep::put("checked", false)).endedAtNull)
        return -1;
    return 0;
}

int IECtrl::CheckFormGroupItem(int form, const AnsiString& name, int index)
{
    // Finds the index-th of the form's elements of that name, such as one button of a radio group.
    Steps steps = formSteps(form) + MemberStep::call("item", { Text(name), index }, true);
    if (RunMemberChain(Document, steps + MemberStep::put("checked", true)).endedAtNull)
        return -1;
    return 0;
}

int IECtrl::SubmitForm(int form, int argument)
{
    if (RunMemberChain(Document, formSteps(form) + MemberStep::call("submit", { argument })).endedAtNull)
        return -1;
    // A submission may wait up to 120 seconds, the largest wait allowed.
    return WaitBusy(120);
}

int IECtrl::ClickFormItem(int form, const AnsiString& name)
{
    if (RunMemberChain(Document, formItemSteps(form, name) + MemberStep::call("click")).endedAtNull)
        return -1;
    return WaitBusy(10);
}

int IECtrl::SetImeMode(int form, const AnsiString& name, bool active)
{
    // Writing cssText replaces the element's whole inline style with the one ime-mode rule.
    Steps steps = formItemSteps(form, name) + MemberStep::call("getAttribute", { Text("style") }, true);
    steps.push_back(MemberStep::put("cssText", Text(active ? "ime-mode:active" : "ime-mode:disabled")));
    if (RunMemberChain(Document, steps).endedAtNull)
        return -1;
    ProcessMessages();
    return WaitBusy(5);
}

int IECtrl::FocusFormItem(int form, const AnsiString& name)
{
    if (RunMemberChain(Document, formItemSteps(form, name) + MemberStep::call("focus")).endedAtNull)
        return -1;
    return WaitBusy(10);
}

// -- the current element set

// Stores what the document's `method` answers for argument as the current
// element set; a null answer or any failure gives -1.
int IECtrl::storeElements(const char* method, const char* argument)
{
    try {
        // A failing call leaves the old set in place; a null answer replaces it, so after -1
        // Elements holds null.
        Variant answer = Document.OleFunction(method, Text(argument));
        Elements = answer;
        if (Elements.IsNull())
            return -1;
    } catch (...) {
        return -1;
    }
    return WaitBusy(10);
}

int IECtrl::GetElementsByName(const char* name)
{
    return storeElements("getElementsByName", name);
}

int IECtrl::GetElementsByTagName(const char* tag)
{
    // Unlike storeElements, this records the error and returns -99, and waits for the page to be
    // complete.
    ErrorCode = 0;
    ErrorMessage.clear();
    try {
        Variant answer = Document.OleFunction("getElementsByTagName", Text(tag));
        Elements = answer;
        if (Elements.IsNull())
            return -1;
    } catch (const EOleSysError& error) {
        RecordError(error);
        return -99;
    }
    return WaitComplete(10);
}

// An id the page does not have stores the null answer and gives -1, so
// that callers see there is nothing to press.
int IECtrl::GetElementById(const char* id)
{
    return storeElements("getElementById", id);
}

int IECtrl::SelectItem(int index)
{
    try {
        // Replaces the set with its index-th element, so later item calls and ClickElement work on
        // that element.
        Variant item = Elements.OleFunction("item", index);
        Elements = item;
    } catch (...) {
        return -1;
    }
    return 0;
}

int IECtrl::GetElementCount()
{
    int count = 0;
    try {
        count = Elements.OlePropertyGet("length").ToInt();
    } catch (...) {
        return -1;
    }
    // A failed wait's code (-1 or -2) is returned instead of the count, so callers testing for
    // fewer than 1 treat it as no elements.
    const int waited = WaitBusy(10);
    return waited != 0 ? waited : count;
}

bool IECtrl::IsItemChecked(int index)
{
    Steps steps = { MemberStep::call("item", { index }, true), MemberStep::get("checked", {}, true) };
    MemberChainResult checked = RunMemberChain(Elements, steps);
    // A missing element and an unchecked one both give false.
    if (checked.endedAtNull)
        return false;
    return checked.value.ToBool();
}

QString IECtrl::GetItemText(int index)
{
    try {
        // The first child's nodeValue: an element as first child has a null value, which gives "".
        Variant value = RunMemberChain(
            Elements, itemSteps(index, { MemberStep::get("firstChild"), MemberStep::get("nodeValue") }))
                            .value;
        if (value.IsNull())
            return QString();
        return value.ToString();
    } catch (...) {
        return QString();
    }
}

bool IECtrl::ItemHasChildNodes(int index)
{
    try {
        Steps steps = itemSteps(index, { MemberStep::get("ChildNodes"), MemberStep::get("length") });
        return RunMemberChain(Elements, steps).value.ToInt() > 0;
    } catch (...) {
        return false;
    }
}

AnsiString IECtrl::GetItemAttribute(int index, const char* name)
{
    try {
        Variant value
            = RunMemberChain(Elements, itemSteps(index, { MemberStep::call("getAttribute", { Text(name) }) }))
                  .value;
        if (value.IsNull())
            return AnsiString();
        return value.ToAnsi();
    } catch (...) {
        return AnsiString();
    }
}

bool IECtrl::GetItemFlag(int index, const char* property)
{
    try {
        // A property that cannot be read gives false, the same as a false flag.
        return RunMemberChain(Elements, itemSteps(index, { MemberStep::get(property) })).value.ToBool();
    } catch (...) {
        return false;
    }
}

// The inputs' names compared byte for byte, from the first input on.
bool IECtrl::FormHasInput(int formIndex, const char* name)
{
    try {
        // formIndex counts in the current element set, which must hold forms, e.g. after
        // GetElementsByTagName("form").
        Steps steps = itemSteps(formIndex,
            { MemberStep::call("getElementsByTagName", { Text("input") }),
                MemberStep::anyItemEquals("getAttribute", { Text("name") }, Text(name)) });
        return RunMemberChain(Elements, steps).value.ToBool();
    } catch (const EOleError&) {
        return false;
    }
}

bool IECtrl::ExistsByName(const char* name)
{
    ErrorCode = 0;
    ErrorMessage.clear();
    try {
        Steps steps = { MemberStep::call("getElementsByName", { Text(name) }), MemberStep::get("length") };
        return RunMemberChain(Document, steps).value.ToInt() > 0;
    } catch (const EOleSysError& error) {
        RecordError(error);
        return false;
    }
}

int IECtrl::ClickElement()
{
    try {
        // Clicks whatever Elements now holds, such as one element after SelectItem or
        // GetElementById.
        Elements.OleProcedure("click");
    } catch (const EOleSysError&) {
        return -1;
    }
    return WaitComplete(10);
}

int IECtrl::FocusItem(int index)
{
    try {
        // Only a thrown error fails; a null along the chain still gives the wait's result.
        RunMemberChain(Elements, itemSteps(index, { MemberStep::call("focus") }));
    } catch (...) {
        return -1;
    }
    return WaitBusy(10);
}

// Looks from the last input back to the first. After -2 or -99 from the set
// search the current set, as it then is, is searched all the same.
int IECtrl::FindSubmitInput()
{
    try {
        // Leaves Elements as the page's inputs, replacing the caller's set.
        if (GetElementsByTagName("input") == -1)
            return -1;
        const int count = GetElementCount();
        if (count == -1)
            return -1;
        for (int i = count - 1; i >= 0; --i) {
            // The type is lowered, so "SUBMIT" and "Submit" count as well.
            if (LowerText(GetItemAttribute(i, "type")) == "submit")
                return 0;
        }
    } catch (...) {
        return -1;
    }
    return -1;
}

// -- nodes the caller holds

QString IECtrl::GetNodeText(const Variant& node)
{
    try {
        Variant value
            = RunMemberChain(node, { MemberStep::get("firstChild"), MemberStep::get("nodeValue") }).value;
        if (value.IsNull())
            return QString();
        return value.ToString();
    } catch (...) {
        return QString();
    }
}

bool IECtrl::GetFirstChild(const Variant& node, Variant& child)
{
    try {
        child = node.OlePropertyGet("firstChild");
        // False both for a node without children and for a failed read; child then holds the null
        // or is left unchanged.
        return !child.IsNull();
    } catch (...) {
        return false;
    }
}

int IECtrl::GetFirstChildType(const Variant& node)
{
    try {
        // -1 when the chain fails; callers compare the result with 3 for a text node.
        return RunMemberChain(node, { MemberStep::get("firstChild"), MemberStep::get("nodeType") })
            .value.ToInt();
    } catch (...) {
        return -1;
    }
}

bool IECtrl::HasChildNodes(const Variant& node)
{
    try {
        return RunMemberChain(node, { MemberStep::get("ChildNodes"), MemberStep::get("length") })
                   .value.ToInt()
            > 0;
    } catch (...) {
        return false;
    }
}

int IECtrl::GetItem(int index, const Variant& list, Variant& out)
{
    try {
        out = list.OleFunction("item", index);
    } catch (...) {
        return -1;
    }
    return 0;
}

int IECtrl::GetItemChildType(int index, const Variant& list)
{
    try {
        Steps steps = itemSteps(index, { MemberStep::get("firstChild"), MemberStep::get("nodeType") });
        return RunMemberChain(list, steps).value.ToInt();
    } catch (...) {
        return -1;
    }
}

AnsiString IECtrl::GetParentNodeName(const Variant& node, Variant& parent)
{
    try {
        // parent is set before the name is read, so a caller can step on even when the name comes
        // back empty.
        parent = node.OlePropertyGet("parentNode");
        Variant value = parent.OleFunction("getAttribute", Text("nodeName"));
        if (value.IsNull())
            return AnsiString();
        return value.ToAnsi();
    } catch (...) {
        return AnsiString();
    }
}

int IECtrl::GetNextSibling(const Variant& node, Variant& next)
{
    try {
        // Gives 0 even when there is no next sibling; the null then shows in later reads of next.
        next = node.OlePropertyGet("nextSibling");
    } catch (...) {
        return -1;
    }
    return 0;
}

AnsiString LowerText(const AnsiString& text)
{
    // Lowers through the system locale on the Unicode text, so more than ASCII letters can change,
    // e.g. "SUBMIT" becomes "submit".
    return Cp932::fromUnicode(QLocale::system().toLower(Cp932::toUnicode(text)));
}
