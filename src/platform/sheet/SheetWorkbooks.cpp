/*
 * Gives scripts the list of open workbooks. Open and Add both go through open, which loads a
 * document on the office's call thread, either into the application window's empty placeholder or
 * into a new window. It then wraps the document in a SheetWorkbook and appends it to the shared
 * state's workbooks. Count and Item read that same list, which SheetWorkbook::close shrinks, so
 * item numbers shift down when an earlier book closes. Open decides read-only before loading, from
 * the permissions of the file's target and from its lock file.
 */
#include "platform/sheet/SheetWorkbooks.h"

#include <QFileInfo>

#include "platform/sheet/SheetLockFile.h"
#include "platform/sheet/SheetWindow.h"
#include "platform/sheet/SheetWorkbook.h"

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/util/XModifiable.hpp>

using namespace css;

namespace {

// Every write bit: when none of them is set, the file counts as read-only even where isWritable
// reports it writable.
constexpr QFileDevice::Permissions WriteBits
    = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Results of the load, filled on the office's thread and read back after the call; shared so that
// the lambda's copy and open see one object.
struct Opened {
    uno::Reference<frame::XModel> model;
    rtl::OUString filter;
    bool inWindow = false;
};

} // namespace

SheetWorkbooks::SheetWorkbooks(std::shared_ptr<SheetAppState> state)
    : SheetObject(state->office)
    , m_state(std::move(state))
{
}

Variant SheetWorkbooks::open(const rtl::OUString& url, const QString& path, bool readOnly)
{
    // Comes before the frame and placeholder are copied out of the state below.
    SheetWindow::ensure(*m_state);
    auto desktop = uno().desktop;
    auto context = uno().remote;
    auto frame = m_state->frame;
    auto placeholder = m_state->placeholder;
    bool hidden = m_state->headless() || !m_state->visible;
    auto opened = std::make_shared<Opened>();
    uno().call(
        [desktop, context, frame, placeholder, hidden, url, readOnly, opened] {
            auto args = SheetWindow::loadArguments(context, frame, hidden);
            // One more load argument, so the office opens the document read-only;
            // SheetWorkbook::place later reads that back through isReadonly.
            if (readOnly) {
                args.realloc(args.getLength() + 1);
                args.getArray()[args.getLength() - 1].Name = "ReadOnly";
                args.getArray()[args.getLength() - 1].Value <<= true;
            }
            uno::Reference<lang::XComponent> component;
            uno::Reference<util::XModifiable> empty(placeholder, uno::UNO_QUERY);
            // The empty window takes the workbook, unless the seller has
            // typed into it: that stays, and the workbook gets a window of its own.
            if (empty.is() && !empty->isModified()) {
                uno::Reference<frame::XComponentLoader> loader(frame, uno::UNO_QUERY_THROW);
                // "_self" loads into the placeholder's own frame, replacing its empty document;
                // inWindow is set only when a document actually came back.
                component = loader->loadComponentFromURL(url, "_self", 0, args);
                SheetWindow::retitle(frame);
                opened->inWindow = component.is();
            } else {
                // "_blank" gives the workbook a new frame of its own from the desktop.
                uno::Reference<frame::XComponentLoader> loader(desktop, uno::UNO_QUERY_THROW);
                component = loader->loadComponentFromURL(url, "_blank", 0, args);
            }
            // A component that is not a model leaves model empty, which the check after the call
            // reports as a failed open.
            opened->model.set(component, uno::UNO_QUERY);
            if (opened->model.is()) {
                for (const auto& arg : opened->model->getArgs()) {
                    if (arg.Name == "FilterName")
                        arg.Value >>= opened->filter;
                }
            }
            return Variant();
        },
        true);
    if (!opened->model.is()) {
        // The office gives no document without saying why, as for a
        // workbook protected by a password when there is no one to ask.
        throw EOleSysError(
            QStringLiteral(
                "The workbook could not be opened: %1 (damaged, not a workbook, or protected by a password)")
                .arg(path.isEmpty() ? QStringLiteral("new workbook") : path),
            HResult::Exception);
    }
    // Once the placeholder holds the workbook it is no longer an empty window, so a later open
    // gets a window of its own until close stores a new empty one.
    if (opened->inWindow)
        m_state->placeholder.clear();
    // For Add the path is empty, so the filter stays "" when the office named none.
    rtl::OUString filter = opened->filter.isEmpty() ? SheetWorkbook::filterFor(path) : opened->filter;
    auto book = std::make_shared<SheetWorkbook>(
        m_state, std::make_shared<SheetDocument>(opened->model), path, filter, opened->inWindow);
    m_state->workbooks.push_back(book);
    return Variant(DispatchPtr(book));
}

bool SheetWorkbooks::tryGet(const std::string& name, const std::vector<Variant>& args, Variant& result)
{
    if (memberIs(name, "Count")) {
        result = Variant(static_cast<int>(m_state->workbooks.size()));
        return true;
    }
    if (memberIs(name, "item") || memberIs(name, "Item")) {
        requireArgs(name, args, 1);
        int number = args[0].ToInt();
        // Numbers count from 1: Item(1) is workbooks[0], and 0 or Count + 1 fail.
        if (number < 1 || number > static_cast<int>(m_state->workbooks.size()))
            fail(QStringLiteral("Workbooks: index %1 is out of range").arg(number));
        result = Variant(DispatchPtr(m_state->workbooks[number - 1]));
        return true;
    }
    return false;
}

bool SheetWorkbooks::tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result)
{
    if (memberIs(name, "Open")) {
        requireArgs(name, args, 1);
        QString path = args[0].ToString();
        if (path.isEmpty())
            fail(QStringLiteral("Open needs a file name"));
        QFileInfo file(path);
        // isFile is false for a missing path and for a folder, so both fail here.
        if (!file.isFile())
            fail(QStringLiteral("%1 could not be found").arg(path));
        // A file that may not be written, or that another office has open,
        // is opened read-only, and every save of it fails.
        QFileInfo real(file.canonicalFilePath());
        // The canonical path follows links, so the permissions and the lock file checked are those
        // of the target file.
        bool readOnly = !real.isWritable() || (real.permissions() & WriteBits) == 0
            || SheetLockFile::heldByAnother(real.absoluteFilePath());
        // The URL is built from the path as given, while the workbook keeps the absolute path for
        // FullName and saving.
        result = open(Uno::fileUrl(path), file.absoluteFilePath(), readOnly);
        return true;
    }
    if (memberIs(name, "Add")) {
        // Factory URL of a new, unsaved spreadsheet: no path, never read-only.
        result = open("private:factory/scalc", QString(), false);
        return true;
    }
    return false;
}
