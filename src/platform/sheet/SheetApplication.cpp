#include "platform/sheet/SheetApplication.h"

#include <thread>

#include "platform/sheet/SheetServer.h"
#include "platform/sheet/SheetWindow.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/sheet/SheetWorkbooks.h"

#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/util/XCloseable.hpp>

using namespace css;

namespace {
// How long an office told to quit gets to end by itself.
constexpr std::chrono::milliseconds QuitLimit { 5000 };
} // namespace

SheetApplication::SheetApplication(std::shared_ptr<SheetAppState> state)
    : SheetObject(state->office)
    , m_state(std::move(state))
{
}

std::shared_ptr<SheetWorkbook> SheetApplication::activeWorkbook() const
{
    if (m_state->workbooks.empty())
        fail(QStringLiteral("No workbook is open"));
    return m_state->workbooks.back();
}

void SheetApplication::quit()
{
    // A document with changes not saved (one the seller opened or typed
    // into in the office) would be lost with the office: the office stays.
    if (uno().unsavedWork())
        fail(QStringLiteral("A document open in the spreadsheet application has changes that are not saved"));
    auto desktop = uno().desktop;
    auto ended = uno().call(
        [desktop] {
            // Each document is closed first, so that it takes its lock file
            // beside the workbook with it; none has changes left (above).
            auto components = desktop->getComponents()->createEnumeration();
            while (components->hasMoreElements()) {
                uno::Reference<util::XCloseable> document(components->nextElement(), uno::UNO_QUERY);
                if (document.is())
                    document->close(true);
            }
            return Variant(desktop->terminate());
        },
        true);
    if (!ended.ToBool())
        fail(QStringLiteral("The spreadsheet application refused to quit"));
    for (auto& book : m_state->workbooks)
        book->markClosed();
    m_state->workbooks.clear();
    m_state->frame.clear();
    m_state->placeholder.clear();
    // Our end of the connection goes first: the office ends by itself once
    // no client holds it.
    uno().disconnect();
    if (!uno().waitForExit(QuitLimit))
        m_state->office->kill();
}

bool SheetApplication::tryGet(const std::string& name, const std::vector<Variant>&, Variant& result)
{
    if (memberIs(name, "Visible")) {
        result = Variant(m_state->visible);
    } else if (memberIs(name, "Workbooks")) {
        uno().requireRunning();
        result = Variant(DispatchPtr(std::make_shared<SheetWorkbooks>(m_state)));
    } else if (memberIs(name, "Application")) {
        uno().requireRunning();
        result = Variant(DispatchPtr(
            std::static_pointer_cast<Dispatch>(std::const_pointer_cast<SheetObject>(shared_from_this()))));
    } else if (memberIs(name, "ActiveWorkbook")) {
        result = Variant(DispatchPtr(activeWorkbook()));
    } else if (memberIs(name, "Sheets") || memberIs(name, "Worksheets")) {
        result = activeWorkbook()->get("Sheets", {});
    } else if (memberIs(name, "ActiveSheet")) {
        result = activeWorkbook()->activeSheet();
    } else if (memberIs(name, "ActiveCell")) {
        result = activeWorkbook()->activeCell();
    } else if (memberIs(name, "Ready")) {
        // Asks the office itself, also one that left a call unanswered
        // before: one that answers now counts as answering again.
        uno().recheck();
        result = Variant(true);
    } else if (memberIs(name, "DisplayAlerts")) {
        result = Variant(m_state->displayAlerts);
    } else if (memberIs(name, "EditDirectlyInCell")) {
        result = Variant(m_state->editDirectlyInCell);
    } else if (memberIs(name, "WindowState")) {
        result = Variant(SheetWindow::windowState(*m_state));
    } else if (memberIs(name, "Name") || memberIs(name, "Caption")) {
        result = Variant(QString::fromUtf8(SheetApplicationWindowTitle));
    } else {
        return false;
    }
    return true;
}

bool SheetApplication::tryPut(const std::string& name, const std::vector<Variant>&, const Variant& value)
{
    if (memberIs(name, "Visible")) {
        // Shows or hides the application window (a headless office has none).
        SheetWindow::setVisible(*m_state, value.ToBool());
    } else if (memberIs(name, "DisplayAlerts")) {
        // Off: SaveAs replaces a file without asking (the server asks no one;
        // with alerts on a file in the way is not replaced).
        uno().requireRunning();
        m_state->displayAlerts = value.ToBool();
    } else if (memberIs(name, "EditDirectlyInCell")) {
        // Calc edits in the cell and in its input line alike; the choice is kept and read back.
        uno().requireRunning();
        m_state->editDirectlyInCell = value.ToBool();
    } else if (memberIs(name, "WindowState")) {
        // The application window's minimised / maximised / normal state.
        SheetWindow::setWindowState(*m_state, value.ToInt());
    } else {
        return false;
    }
    return true;
}

bool SheetApplication::tryCall(const std::string& name, const std::vector<Variant>&, Variant& result)
{
    if (!memberIs(name, "Quit"))
        return false;
    quit();
    result = Variant();
    return true;
}
