#include "platform/sheet/SheetWorkbook.h"

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/sheet/SheetRange.h"
#include "platform/sheet/SheetSheets.h"
#include "platform/sheet/SheetWindow.h"
#include "platform/sheet/SheetWorksheet.h"
#include "platform/vcl/FileReplacement.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

using namespace css;

namespace {

// Writes the document to path as one whole file: a temporary file in the
// folder of the file's real place, renamed over the old file (through a
// link, to its target) when complete, with the old file's mode. A file that
// may not be written is left as it is.
void storeWhole(const uno::Reference<frame::XModel>& model, const QString& path, const rtl::OUString& filter)
{
    QString absolute = QFileInfo(path).absoluteFilePath();
    FileReplacement file(QFile::encodeName(absolute).toStdString());
    if (!file.open())
        throw EOleSysError(QStringLiteral("The workbook could not be written: %1")
                               .arg(QString::fromLocal8Bit(file.error().c_str())),
            HResult::AccessDenied);
    uno::Sequence<beans::PropertyValue> args(2);
    args.getArray()[0].Name = "FilterName";
    args.getArray()[0].Value <<= filter;
    args.getArray()[1].Name = "Overwrite";
    args.getArray()[1].Value <<= true;
    uno::Reference<frame::XStorable> storable(model, uno::UNO_QUERY_THROW);
    storable->storeToURL(Uno::fileUrl(QFile::decodeName(file.tempPath().c_str())), args);
    if (!file.commit())
        throw EOleSysError(QStringLiteral("The workbook could not be written: %1")
                               .arg(QString::fromLocal8Bit(file.error().c_str())),
            HResult::AccessDenied);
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
    QString path, rtl::OUString filter, bool inApplicationWindow, bool readOnly)
    : SheetObject(state->office)
    , m_state(std::move(state))
    , m_document(std::move(document))
    , m_path(std::move(path))
    , m_filter(std::move(filter))
    , m_inApplicationWindow(inApplicationWindow)
    , m_readOnly(readOnly)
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

void SheetWorkbook::requireWritable(const QString& path) const
{
    if (!m_readOnly)
        return;
    QFileInfo target(path);
    QFileInfo own(m_path);
    bool same = target.absoluteFilePath() == own.absoluteFilePath()
        || (target.exists() && target.canonicalFilePath() == own.canonicalFilePath());
    if (same)
        fail(QStringLiteral(
                 "%1 is open read-only (write-protected, or in use by another office): it cannot be saved")
                 .arg(m_path),
            HResult::AccessDenied);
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
    requireOpen();
    if (m_path.isEmpty())
        fail(QStringLiteral("The workbook has no file yet: save it with SaveAs first"));
    requireWritable(m_path);
    auto model = m_document->model();
    QString path = m_path;
    rtl::OUString filter = m_filter.isEmpty() ? filterFor(path) : m_filter;
    uno().saveCall([model, path, filter] {
        storeWhole(model, path, filter);
        return Variant();
    });
}

void SheetWorkbook::saveAs(const QString& name)
{
    requireOpen();
    if (name.isEmpty())
        fail(QStringLiteral("SaveAs needs a file name"));
    // A name without an extension gets the default workbook's, as the
    // automation server this one stands in for does.
    const QString path = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".xlsx") : name;
    requireWritable(path);
    // With alerts on the user would be asked before a file is replaced;
    // there is no one to ask here, so that answer is no.
    if (state()->displayAlerts && QFileInfo::exists(path))
        fail(QStringLiteral("%1 already exists").arg(path));
    rtl::OUString filter = filterFor(path);
    if (filter.isEmpty())
        filter = m_filter.isEmpty() ? rtl::OUString("Calc MS Excel 2007 XML") : m_filter;
    auto model = m_document->model();
    QString absolute = QFileInfo(path).absoluteFilePath();
    uno().saveCall([model, absolute, filter] {
        storeWhole(model, absolute, filter);
        return Variant();
    });
    m_path = absolute;
    m_filter = filter;
    m_readOnly = false;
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
        result = Variant(m_path);
        return true;
    }
    if (memberIs(name, "Name")) {
        result = Variant(m_path.isEmpty() ? QStringLiteral("Book1") : QFileInfo(m_path).fileName());
        return true;
    }
    if (memberIs(name, "ReadOnly")) {
        requireOpen();
        result = Variant(m_readOnly);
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
