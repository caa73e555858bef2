#include "platform/sheet/SheetWorkbook.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "platform/sheet/SheetRange.h"
#include "platform/sheet/SheetSheets.h"
#include "platform/sheet/SheetWindow.h"
#include "platform/sheet/SheetWorksheet.h"
#include "platform/vcl/FileReplacement.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

using namespace css;

namespace {

// One save of a workbook to its file, shared by the caller and the office's
// call thread: a save the caller gave up on (its time limit passed) is never
// completed later, and its temporary file goes as soon as the office lets
// go of it, so that nothing of ours is left beside the workbook.
struct WorkbookStore {
    explicit WorkbookStore(const QString& path)
        : file(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString())
    {
        // The office remembers the file's time from when it read or last
        // wrote it itself; the replaced file keeps that time, so that the
        // seller's own save does not take our save for another user's.
        file.keepModificationTime();
    }

    void abandon()
    {
        std::lock_guard<std::mutex> lock(mutex);
        abandoned = true;
        if (!file.tempPath().empty())
            ::unlink(file.tempPath().c_str());
    }

    std::mutex mutex;
    bool abandoned = false;
    FileReplacement file;
};

[[noreturn]] void failWrite(const FileReplacement& file)
{
    throw EOleSysError(QStringLiteral("The workbook could not be written: %1")
                           .arg(QString::fromLocal8Bit(file.error().c_str())),
        HResult::AccessDenied);
}

// Writes the document as one whole file (see WorkbookStore): stores it to a
// temporary file in the folder of the file's real place, then renames that
// over the old file (through a link, to its target) with the old file's
// mode. A file that may not be written is left as it is.
void storeWhole(const uno::Reference<frame::XModel>& model, const std::shared_ptr<WorkbookStore>& store,
    const rtl::OUString& filter)
{
    uno::Sequence<beans::PropertyValue> args(2);
    args.getArray()[0].Name = "FilterName";
    args.getArray()[0].Value <<= filter;
    args.getArray()[1].Name = "Overwrite";
    args.getArray()[1].Value <<= true;
    uno::Reference<frame::XStorable> storable(model, uno::UNO_QUERY_THROW);
    storable->storeToURL(Uno::fileUrl(QFile::decodeName(store->file.tempPath().c_str())), args);
    std::lock_guard<std::mutex> lock(store->mutex);
    if (store->abandoned)
        return;
    if (!store->file.commit())
        failWrite(store->file);
    uno::Reference<util::XModifiable>(model, uno::UNO_QUERY_THROW)->setModified(false);
}

// The cursor's column and row (from 0) on the active sheet, from the view's
// own record of it ("zoom;active sheet;tab bar;sheet 0;sheet 1;..." with
// "cursorX/cursorY/..." per sheet). False when it cannot be read.
bool cursorFromViewData(const QString& data, sal_Int32& column, sal_Int32& row)
{
    QStringList parts = data.split(';');
    if (parts.size() < 4)
        return false;
    bool ok = false;
    int active = parts[1].toInt(&ok);
    if (!ok || parts.size() <= 3 + active)
        return false;
    QStringList fields = parts[3 + active].split(QRegularExpression(QStringLiteral("[/+]")));
    if (fields.size() < 2)
        return false;
    bool okColumn = false;
    bool okRow = false;
    column = fields[0].toInt(&okColumn);
    row = fields[1].toInt(&okRow);
    return okColumn && okRow;
}

} // namespace

SheetWorkbook::SheetWorkbook(std::shared_ptr<SheetAppState> state, std::shared_ptr<SheetDocument> document,
    QString path, rtl::OUString filter, bool inApplicationWindow)
    : SheetObject(state->office)
    , m_state(std::move(state))
    , m_document(std::move(document))
    , m_savedPath(std::move(path))
    , m_filter(std::move(filter))
    , m_inApplicationWindow(inApplicationWindow)
{
}

rtl::OUString SheetWorkbook::filterFor(const QString& path)
{
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm"))
        return "Calc MS Excel 2007 XML";
    if (suffix == QLatin1String("xls"))
        return "MS Excel 97";
    if (suffix == QLatin1String("ods"))
        return "calc8";
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt"))
        return "Text - txt - csv (StarCalc)";
    return rtl::OUString();
}

void SheetWorkbook::requireOpen() const
{
    if (m_closed)
        fail(QStringLiteral("The workbook has been closed"), HResult::Disconnected);
}

std::shared_ptr<SheetAppState> SheetWorkbook::state() const
{
    auto app = m_state.lock();
    if (!app)
        fail(QStringLiteral("The application of the workbook has been released"), HResult::Disconnected);
    return app;
}

SheetWorkbook::Place SheetWorkbook::place()
{
    requireOpen();
    auto model = m_document->model();
    auto found = std::make_shared<Place>();
    uno().call([model, found] {
        // The seller may have saved the workbook under another name (or
        // for the first time) in the office itself: its file is the one
        // the office holds now.
        uno::Reference<frame::XStorable> storable(model, uno::UNO_QUERY_THROW);
        if (storable->hasLocation()) {
            found->path = QUrl(Uno::toQString(storable->getLocation())).toLocalFile();
            found->readOnly = storable->isReadonly();
            for (const auto& arg : model->getArgs()) {
                if (arg.Name == "FilterName")
                    arg.Value >>= found->filter;
            }
        }
        return Variant();
    });
    if (found->path.isEmpty()) {
        // Not saved by the office: the file our own SaveAs wrote, if any.
        found->path = m_savedPath;
        found->filter = m_filter;
    }
    if (found->filter.isEmpty())
        found->filter = filterFor(found->path);
    return *found;
}

QString SheetWorkbook::title()
{
    // A book never saved is known by the title the office shows for it.
    auto model = m_document->model();
    auto text = std::make_shared<rtl::OUString>();
    uno().call([model, text] {
        uno::Reference<frame::XTitle> titled(model, uno::UNO_QUERY);
        if (titled.is())
            *text = titled->getTitle();
        return Variant();
    });
    return text->isEmpty() ? QStringLiteral("Book1") : Uno::toQString(*text);
}

void SheetWorkbook::requireWritable(const Place& own, const QString& path) const
{
    if (!own.readOnly)
        return;
    QFileInfo target(path);
    QFileInfo file(own.path);
    bool same = target.absoluteFilePath() == file.absoluteFilePath()
        || (target.exists() && target.canonicalFilePath() == file.canonicalFilePath());
    if (same)
        fail(QStringLiteral(
                 "%1 is open read-only (write-protected, or in use by another office): it cannot be saved")
                 .arg(own.path),
            HResult::AccessDenied);
}

void SheetWorkbook::store(const QString& path, const rtl::OUString& filter)
{
    auto save = std::make_shared<WorkbookStore>(path);
    if (!save->file.open())
        failWrite(save->file);
    auto model = m_document->model();
    try {
        uno().saveCall([model, save, filter] {
            storeWhole(model, save, filter);
            return Variant();
        });
    } catch (const EOleSysError& e) {
        if (e.ErrorCode() == HResult::Pending)
            save->abandon();
        throw;
    }
}

Variant SheetWorkbook::activeSheet()
{
    requireOpen();
    auto document = m_document;
    auto sheet = std::make_shared<uno::Reference<sheet::XSpreadsheet>>();
    uno().call([document, sheet] {
        uno::Reference<sheet::XSpreadsheetView> view(
            document->model()->getCurrentController(), uno::UNO_QUERY_THROW);
        *sheet = view->getActiveSheet();
        return Variant();
    });
    if (!sheet->is())
        fail(QStringLiteral("The workbook has no active sheet"));
    return Variant(DispatchPtr(std::make_shared<SheetWorksheet>(office(), m_document, *sheet)));
}

Variant SheetWorkbook::activeCell()
{
    requireOpen();
    auto document = m_document;
    auto sheet = std::make_shared<uno::Reference<sheet::XSpreadsheet>>();
    auto place = std::make_shared<SheetRange::Place>();
    uno().call([document, sheet, place] {
        auto controller = document->model()->getCurrentController();
        uno::Reference<sheet::XSpreadsheetView> view(controller, uno::UNO_QUERY_THROW);
        *sheet = view->getActiveSheet();
        rtl::OUString data;
        controller->getViewData() >>= data;
        if (cursorFromViewData(Uno::toQString(data), place->column, place->row))
            return Variant();
        // Without the view's record: the start of the selection.
        uno::Reference<view::XSelectionSupplier> selection(controller, uno::UNO_QUERY_THROW);
        uno::Reference<sheet::XCellRangeAddressable> range(selection->getSelection(), uno::UNO_QUERY_THROW);
        auto address = range->getRangeAddress();
        place->column = address.StartColumn;
        place->row = address.StartRow;
        return Variant();
    });
    return Variant(DispatchPtr(std::make_shared<SheetRange>(office(), m_document, *sheet, *place)));
}

void SheetWorkbook::save()
{
    const Place own = place();
    if (own.path.isEmpty())
        fail(QStringLiteral("The workbook has no file yet: save it with SaveAs first"));
    requireWritable(own, own.path);
    store(own.path, own.filter);
}

void SheetWorkbook::saveAs(const QString& name)
{
    requireOpen();
    if (name.isEmpty())
        fail(QStringLiteral("SaveAs needs a file name"));
    // A name without an extension gets the default workbook's, as the
    // automation server this one stands in for does.
    const QString path = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".xlsx") : name;
    const Place own = place();
    requireWritable(own, path);
    // With alerts on the user would be asked before a file is replaced;
    // there is no one to ask here, so that answer is no.
    if (state()->displayAlerts && QFileInfo::exists(path))
        fail(QStringLiteral("%1 already exists").arg(path));
    rtl::OUString filter = filterFor(path);
    if (filter.isEmpty())
        filter = own.filter.isEmpty() ? rtl::OUString("Calc MS Excel 2007 XML") : own.filter;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    store(absolute, filter);
    m_savedPath = absolute;
    m_filter = filter;
}

void SheetWorkbook::close()
{
    requireOpen();
    auto model = m_document->model();
    auto app = state();
    auto frame = app->frame;
    bool inWindow = m_inApplicationWindow && frame.is();
    bool hidden = app->headless() || !app->visible;
    auto empty = std::make_shared<uno::Reference<lang::XComponent>>();
    uno().call(
        [model, frame, inWindow, hidden, empty] {
            // Unsaved changes are dropped, as Excel does when told not to ask.
            uno::Reference<util::XModifiable>(model, uno::UNO_QUERY_THROW)->setModified(false);
            if (inWindow)
                *empty = SheetWindow::loadEmpty(frame, hidden); // the window stays, now empty
            // Closed for good, also when the window took another document:
            // its lock file beside the workbook goes with it.
            try {
                uno::Reference<util::XCloseable>(model, uno::UNO_QUERY_THROW)->close(true);
            } catch (const lang::DisposedException&) {
                if (!inWindow)
                    throw;
            }
            return Variant();
        },
        true);
    m_closed = true;
    if (inWindow)
        app->placeholder = *empty;
    auto& books = app->workbooks;
    books.erase(std::remove_if(books.begin(), books.end(), [this](const auto& b) { return b.get() == this; }),
        books.end());
}

bool SheetWorkbook::tryGet(const std::string& name, const std::vector<Variant>&, Variant& result)
{
    if (memberIs(name, "Sheets") || memberIs(name, "Worksheets")) {
        requireOpen();
        result = Variant(DispatchPtr(std::make_shared<SheetSheets>(office(), m_document)));
        return true;
    }
    if (memberIs(name, "ActiveSheet")) {
        result = activeSheet();
        return true;
    }
    if (memberIs(name, "FullName")) {
        result = Variant(place().path);
        return true;
    }
    if (memberIs(name, "Name")) {
        const QString path = place().path;
        result = Variant(path.isEmpty() ? title() : QFileInfo(path).fileName());
        return true;
    }
    if (memberIs(name, "ReadOnly")) {
        result = Variant(place().readOnly);
        return true;
    }
    if (memberIs(name, "Saved")) {
        requireOpen();
        auto model = m_document->model();
        result = uno().call([model] {
            return Variant(!uno::Reference<util::XModifiable>(model, uno::UNO_QUERY_THROW)->isModified());
        });
        return true;
    }
    return false;
}

bool SheetWorkbook::tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result)
{
    result = Variant();
    if (memberIs(name, "Save")) {
        save();
        return true;
    }
    if (memberIs(name, "SaveAs")) {
        requireArgs(name, args, 1);
        saveAs(args[0].ToString());
        return true;
    }
    if (memberIs(name, "Close")) {
        if (!args.empty() && args[0].kind() != Variant::Kind::Empty && args[0].ToBool())
            save();
        close();
        return true;
    }
    return false;
}
