// The outside programs speak Japanese on a desktop whose own locale is not
// Japanese: the browser's file input and the office's question before a
// changed workbook is closed, read through the browser's accessibility
// tree and the window system.
#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>

#include "automation/IECtrl.h"
#include "automation/TExcel.h"
#include "automation/TSendKeyKio.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "platform/win/Windows.h"
#include "tests/support/BareCdp.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"
#include "tests/support/Wait.h"

namespace {

// The texts of the page's accessibility tree: what the browser itself
// writes on its controls, as a screen reader reads them.
std::string accessibleTexts(BareCdp& page)
{
    std::string texts;
    const nlohmann::json tree = page.call("Accessibility.getFullAXTree");
    for (const nlohmann::json& node : tree.value("nodes", nlohmann::json::array())) {
        for (const char* key : { "name", "value" }) {
            if (node.contains(key) && node[key].contains("value") && node[key]["value"].is_string())
                texts += node[key]["value"].get<std::string>() + "\n";
        }
    }
    return texts;
}

std::string frontTitle()
{
    char title[256] = {};
    GetWindowTextA(GetForegroundWindow(), title, sizeof title);
    return Cp932::toUtf8(title);
}

} // namespace

TEST(JapaneseTexts, BrowserFileInputReadsJapanese)
{
    ASSERT_NE(DesktopSession::current(), nullptr);
    BrowserSession::Options options;
    options.display = BrowserOptions::Display::Headed;
    BrowserSession session(options);
    IECtrl browser;
    browser.IE = session.startBrowser();
    ASSERT_EQ(browser.GetDocument(), 0);
    ASSERT_EQ(browser.NavigateComplete(session.site().siteUrl("/fixture/elements")), 0);

    BareCdp page(session.profileRoot());
    EXPECT_EQ(page.evaluate("navigator.languages[0]").value("value", ""), "ja")
        << "pages are asked for in Japanese";
    std::string texts;
    EXPECT_TRUE(waitUntil(
        [&] {
            texts = accessibleTexts(page);
            return texts.find("ファイルを選択") != std::string::npos;
        },
        10000))
        << texts;
    EXPECT_NE(texts.find("選択されていません"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("Choose File"), std::string::npos) << texts;
    EXPECT_EQ(texts.find("No file chosen"), std::string::npos) << texts;
    browser.Quit();
}

TEST(JapaneseTexts, OfficeAsksInJapaneseBeforeAChangedWorkbookCloses)
{
    ASSERT_NE(DesktopSession::current(), nullptr);
    SheetSession session;
    session.options.display = SheetDisplay::Visible;
    RecordingMessageSink messages;
    TExcel excel;
    ASSERT_EQ(excel.Startup(), 0);
    const QString book = session.copyFixture(QStringLiteral("item.xlsx"));
    ASSERT_EQ(excel.OpenFile(QFile::encodeName(book).constData()), 0) << excel.ErrorMessage.toStdString();
    excel.SetSheetNo(1);
    ASSERT_EQ(excel.WriteToCell(1, 1, "changed"), 0);

    // The seller closes the workbook's window with Ctrl+W.
    ASSERT_NE(excel.Wnd, 0u);
    SetForegroundWindow(excel.Wnd);
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == excel.Wnd; }, 10000));
    TSendKeyKio keys;
    keys.SendKeys("^w", false);
    const QString question = QStringLiteral("ドキュメントを保存しますか？");
    HWND dialog = 0;
    EXPECT_TRUE(waitUntil([&] { return (dialog = FindWindowByTitle(question)) != 0; }, 20000))
        << "no window titled " << question.toStdString() << "; in front: " << frontTitle();
    if (dialog) {
        SetForegroundWindow(dialog);
        keys.SendKeys("{ESC}", false); // the workbook stays open
        EXPECT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, 10000));
    }
    session.lastOffice()->kill();
}
