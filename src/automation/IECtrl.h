#pragma once

#include <QString>

#include "platform/ole/Variant.h"
#include "platform/vcl/AnsiString.h"
#include "platform/win/WinTypes.h"

class EOleSysError;

// The browser driver: finds a running browser window or starts one,
// navigates it, waits until it is idle or its page is complete, reads and
// writes the page's elements, and records the last automation error.
//
// Return codes of the int operations:
//    0  done
//   -1  a link of a page chain was null, an element-set operation failed,
//       or a wait was asked for more than 120 seconds
//   -2  a wait ran out (it has shown "タイムアウトです" already)
//  -99  an automation error was caught and recorded in ErrorCode and
//       ErrorMessage (GetDocument, Navigate, NavigateComplete,
//       GetElementsByTagName)
//
// Texts of names and values are the program's 8-bit texts (CP932); they are
// converted at the automation call. The members are public and in a fixed
// order: the description tool and the field and picture classes hold the
// object's address.
class IECtrl {
public:
    IECtrl() = default;

    // -- connection and waits

    // The window of the last running browser, else of a newly started one;
    // 0 when neither works.
    HWND Startup();
    // Fetches and keeps the browser's document; 0, or -99.
    int GetDocument();
    // Opens url and waits while the browser is busy (60 s): 0, -2 or -99.
    int Navigate(const AnsiString& url);
    // Opens url and waits until its page is complete (60 s): 0, -2 or -99.
    int NavigateComplete(const AnsiString& url);
    // Polls every 5 ms, for seconds × 200 polls: 0, -2, or -1 (over 120 s).
    int WaitBusy(int seconds);
    int WaitComplete(int seconds);
    void Quit();
    void Release();
    AnsiString GetURL();
    int IsBusy();
    AnsiString GetTitle();
    BOOL PlaceWindow(HWND window, int height, int width, int top, int left);
    void GetWindowPlace(HWND window, int& height, int& width, int& top, int& left);

    // -- named elements of a form (the form counted from 0 in document order)

    int SetFormValue(int form, const AnsiString& name, const AnsiString& value);
    AnsiString GetFormValue(int form, const AnsiString& name);
    int SetFormSelectedIndex(int form, const AnsiString& name, int index);
    int CheckFormItem(int form, const AnsiString& name);
    int UncheckFormItem(int form, const AnsiString& name);
    int CheckFormGroupItem(int form, const AnsiString& name, int index);
    int SubmitForm(int form, int argument);
    int ClickFormItem(int form, const AnsiString& name);
    int SetImeMode(int form, const AnsiString& name, bool active);
    int FocusFormItem(int form, const AnsiString& name);

    // -- the current element set (Elements)

    int GetElementsByName(const char* name);
    int GetElementsByTagName(const char* tag);
    int GetElementById(const char* id);
    int SelectItem(int index);
    int GetElementCount();
    bool IsItemChecked(int index);
    QString GetItemText(int index);
    bool ItemHasChildNodes(int index);
    AnsiString GetItemAttribute(int index, const char* name);
    bool GetItemFlag(int index, const char* property);
    bool FormHasInput(int formIndex, const char* name);
    bool ExistsByName(const char* name);
    int ClickElement();
    int FocusItem(int index);
    int FindSubmitInput();

    // -- nodes the caller holds

    QString GetNodeText(const Variant& node);
    bool GetFirstChild(const Variant& node, Variant& child);
    int GetFirstChildType(const Variant& node);
    bool HasChildNodes(const Variant& node);
    int GetItem(int index, const Variant& list, Variant& out);
    int GetItemChildType(int index, const Variant& list);
    AnsiString GetParentNodeName(const Variant& node, Variant& parent);
    int GetNextSibling(const Variant& node, Variant& next);

    // Records an automation error in ErrorCode and ErrorMessage, as a call
    // that caught it does; for a command that caught it itself.
    void RecordError(const EOleSysError& error);

    Variant IE; // the browser window object; empty while detached
    Variant Document; // the document fetched by GetDocument
    Variant Reserved; // never read or written
    Variant Elements; // the current element set, or one element
    int ErrorCode = 0; // result code of the last recorded automation error
    QString ErrorMessage;

private:
    int wait(int seconds, bool untilComplete);
    int storeElements(const char* method, const char* argument);
};

// The lower-cased copy of text (locale-aware, through UTF-16).
AnsiString LowerText(const AnsiString& text);
