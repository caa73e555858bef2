#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QString>

#include "app/commands/TUploadPic.h"
#include "automation/TSendKeyKio.h"
#include "platform/win/Clipboard.h"
#include "platform/win/KeyCodes.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingKeySink.h"
#include "tests/unit/IECtrlFakes.h"

// The listing page with its picture page, and the browser's file dialog,
// as the uploader sees them. The page's inputs are `inputs` followed by the
// picture button "画像登録画面へ" (unless hasEntry is false); its named
// elements (`named`) answer getElementsByName and form 0's item (those of
// `outsideForm` only the former), so that
// form values can be written and read back. Space on the focused page
// opens the chooser (the browser reports busy and the dialog's window
// appears); Enter in the dialog takes the pasted path when that file
// exists, and then the dialog closes; Ctrl+C in the open dialog copies its
// emptied field. After an upload the page shows a thumbnail per picture
// sent ("IMG" elements), unless refusesUpload.
class FakePicturePage : public RecordingKeySink {
public:
    static QString dialogTitle() { return QStringLiteral("アップロードするファイルの選択"); }

    FakePicturePage()
    {
        entry = FakeElement({ { "value", Variant(QStringLiteral("画像登録画面へ")) } });
        entry->on("click", [this](const std::vector<Variant>&) {
            ++entryClicks;
            return Variant();
        });
        inputs.push_back(FakeElement({ { "value", Variant(QStringLiteral("確認する")) } }));
        browser.doc->on("getElementsByTagName", [this](const std::vector<Variant>& args) {
            std::vector<Variant> items;
            if (args.at(0).ToUtf8() == "IMG") {
                // the thumbnails of the pictures the last upload stored
                for (int k = 1; k <= storedSlots; ++k)
                    items.push_back(V(FakeElement(
                        { { "src", Variant(QStringLiteral("/jp/show/picture?draft=1&slot=%1").arg(k)) } })));
                return V(FakeCollection(items));
            }
            for (const FakePtr& input : inputs)
                items.push_back(V(input));
            if (hasEntry)
                items.push_back(V(entry));
            return V(FakeCollection(items));
        });
        browser.doc->on("getElementsByName", [this](const std::vector<Variant>& args) {
            auto found = named.find(args.at(0).ToUtf8());
            return V(FakeCollection(
                found == named.end() ? std::vector<Variant> {} : std::vector<Variant> { V(found->second) }));
        });
        std::vector<Variant> forms;
        for (int f = 0; f < 2; ++f) {
            auto form = FakeDispatch::make();
            form->on("submit", [this, f](const std::vector<Variant>&) {
                if (f == 0)
                    storedSlots = refusesUpload ? 0 : static_cast<int>(taken.size());
                submits.push_back(f == 0 ? taken : std::vector<QString> { "return" });
                taken.clear();
                return Variant();
            });
            form->on("item", [this, f](const std::vector<Variant>& args) {
                auto found = named.find(args.at(0).ToUtf8());
                const bool inForm = f == 0 && found != named.end() && !outsideForm.count(found->first);
                return inForm ? V(found->second) : Variant::Null();
            });
            forms.push_back(V(form));
        }
        auto all = FakeDispatch::make();
        all->on("tags", [forms](const std::vector<Variant>&) { return V(FakeCollection(forms)); });
        browser.doc->set("all", V(all));
        browser.ie->on("busy", [this](const std::vector<Variant>&) {
            ++busyPolls;
            return Variant(chooserOpen);
        });
        pic.Browser = &browser.driver;
        pic.SendKey = &sender;
    }

    void keyDown(BYTE vk) override
    {
        RecordingKeySink::keyDown(vk);
        if (vk == VK_SPACE && !chooserOpen) {
            busyPolls = 0;
            chooserOpen = opensChooser;
            if (opensChooser && showsDialog)
                dialog = windows.addWindow(dialogTitle(), RECT { 0, 0, 400, 100 });
        } else if (vk == VK_RETURN && chooserOpen) {
            const QString path = GetClipboardText();
            if (takesFiles && QFileInfo(path).isFile()) {
                taken.push_back(QFileInfo(path).fileName());
                chooserOpen = false;
                windows.removeWindow(dialog);
                dialog = 0;
            }
        } else if (vk == 'C' && down.count(VK_CONTROL) && chooserOpen) {
            SetClipboardText(QString());
        }
    }

    // A named element of the listing page, its value empty.
    FakePtr addNamed(const std::string& name)
    {
        auto e = FakeDispatch::make();
        e->set("value", Variant(QString()));
        named[name] = e;
        return e;
    }
    std::string value(const std::string& name) { return named.at(name)->value("value").ToUtf8(); }

    template <typename Folder> void load(const Folder& folder)
    {
        pic.Folder = folder.ansi();
        AnsiString first;
        pic.LoadFolder(first);
    }
    int upload(int n, AnsiString& next)
    {
        pic.PerListing = n;
        return pic.UploadNext(next);
    }

    FakeBrowser browser;
    FakeWindowSystem windows;
    TSendKeyKio sender;
    TUploadPic pic { nullptr };
    FakePtr entry;
    std::vector<FakePtr> inputs; // the page's inputs before the picture button
    std::map<std::string, FakePtr> named;
    std::set<std::string> outsideForm; // named elements that are not in form 0
    bool hasEntry = true;
    bool opensChooser = true;
    bool showsDialog = true;
    bool chooserOpen = false;
    bool takesFiles = true; // the dialog takes a pasted path of a file
    bool refusesUpload = false; // the site answers the upload without the pictures
    int storedSlots = 0; // thumbnails on the page after the last upload
    HWND dialog = 0;
    int entryClicks = 0;
    int busyPolls = 0;
    std::vector<QString> taken; // files set on the page since its last submit
    std::vector<std::vector<QString>> submits; // per submit of the picture page: the files sent
};
