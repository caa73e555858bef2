/*
 * Runs the office visibly on a desktop session and drives it through the driver. It checks that
 * the window handle Startup records stays the window found by the fixed title while a workbook is
 * opened, closed and replaced by a new book. It also checks that the window state moves between
 * normal and maximised, and that Quit refuses while a new book has unsaved changes, then ends the
 * office after SaveAs.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "automation/TExcel.h"
#include "platform/sheet/SheetServer.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

namespace {

// The office with its window, on a desktop of its own: the application
// window is found by its fixed title and stays while workbooks change.
TEST(SheetWindow, ApplicationWindowKeepsItsTitleWhileWorkbooksChange)
{
    // Declared first, so it is built before the session and its office, and destroyed after them.
    DesktopSession desktop;
    SheetSession session;
    // Set before Startup, the call that starts the office, so that office has a real window.
    session.options.display = SheetDisplay::Visible;
    RecordingMessageSink messages;
    const QString title = QString::fromUtf8(SheetApplicationWindowTitle);

    TExcel excel;
    // On failure this shows the first recorded message, if there is one.
    ASSERT_EQ(excel.Startup(), 0) << (messages.messages.empty() ? ""
                                                                : messages.messages[0].text.toStdString());
    ASSERT_NE(excel.Wnd, 0u);
    HWND window = excel.Wnd;
    QString path = session.copyFixture(QStringLiteral("item.xlsx"));
    ASSERT_EQ(excel.OpenFile(QFile::encodeName(path).constData()), 0) << excel.ErrorMessage.toStdString();
    excel.SetSheetNo(1);
    EXPECT_EQ(FindWindowByTitle(title), window);
    EXPECT_EQ(excel.SetWindowStateNormal(), 0);
    EXPECT_EQ(excel.GetWindowState(), TExcel::xlNormal);
    // Sets the state straight on the application object, not through the driver, so
    // SetWindowStateNormal must undo a state it did not set.
    excel.App.OlePropertySet("WindowState", -4137); // maximised
    EXPECT_EQ(excel.GetWindowState(), -4137);
    EXPECT_EQ(excel.SetWindowStateNormal(), 0);
    EXPECT_EQ(excel.GetWindowState(), TExcel::xlNormal);
    EXPECT_EQ(excel.CloseBook(), 0);
    // Closing the only workbook leaves the application window in place.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(FindWindowByTitle(title), window);
    ASSERT_EQ(excel.OpenNewBook(), 0);
    EXPECT_EQ(FindWindowByTitle(title), window);
    char text[64] = {};
    // Both calls return the length of the fixed title, so the driver reads the same text as the
    // system call.
    EXPECT_EQ(excel.GetTitlebarText(), 15);
    EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 15);
    EXPECT_STREQ(text, "Microsoft Excel");
    excel.SetSheetNo(1);
    ASSERT_EQ(excel.WriteToCell(1, 1, "x"), 0);
    EXPECT_EQ(excel.Quit(), -1) << "a new book with changes and without a file cannot be saved";
    // A refused Quit leaves the office running, so the book can still be saved below.
    EXPECT_TRUE(session.lastOffice()->running());
    EXPECT_EQ(excel.SaveAs(QFile::encodeName(session.path(QStringLiteral("new.xlsx"))).constData()), 0);
    EXPECT_EQ(excel.Quit(), 0);
    EXPECT_FALSE(session.lastOffice()->running());
}

} // namespace
