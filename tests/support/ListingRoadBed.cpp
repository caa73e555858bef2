/*
 * Builds a listing test bed in setUp and tears it down in the destructor. setUp copies the sample
 * workbook and pictures into a temporary folder and starts a browser session on the practice site.
 * It then builds the main form, wires its helpers, loads the definitions, attaches the browser,
 * picks a closing slot and opens the workbook through the bed's dialogs. Each stage that can fail
 * stores a reason in m_failure and stops setUp there, so tests check failure() before calling
 * listOne or readBack.
 */
#include "tests/support/ListingRoadBed.h"

#include <fstream>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTimer>

#include "app/TRadioGroup.h"
#include "app/commands/ItemWorkbook.h"
#include "app/commands/TShuppinFields.h"
#include "app/commands/TUploadPic.h"
#include "automation/TExcel.h"
#include "automation/TSendKeyKio.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "site/SiteAuctions.h"

namespace {

void copyFile(const std::string& from, const std::string& to)
{
    // Binary mode keeps the bytes unchanged, and the output stream is a temporary that closes at
    // the end of the statement.
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

} // namespace

bool ListingRoadBed::Dialogs::chooseOpenFile(const AnsiString&, const QString& filter, AnsiString& file)
{
    // The folder is ignored: the workbook filter gets the workbook, any other filter gets the
    // picture, and the answer is always as if the choice was confirmed.
    file = filter == QString::fromUtf8(ItemWorkbook::WorkbookFilter) ? workbook : picture;
    return true;
}

ListingRoadBed::ListingRoadBed(SheetSession& sheets)
    : m_sheets(sheets)
{
    setUp();
}

ListingRoadBed::~ListingRoadBed()
{
    // Teardown runs in the reverse order of setUp: site faults are cleared, Excel quits only if it
    // was attached, the form is dropped before the browser session, and the login URL leaves the
    // environment.
    if (session)
        session->site().clearFaults();
    if (main && main->ExcelOpen == 1)
        main->Excel.Quit();
    main.reset();
    session.reset();
    qunsetenv("KIOTU_LOGIN_URL");
}

void ListingRoadBed::setUp()
{
    m_data.copySample("FieldsDefine.ini");
    const std::string source = qgetenv("KIOTU_SOURCE_DIR").toStdString();
    book = m_files.filePath("items.xlsx");
    copyFile(source + "/data/workbooks/items.xlsx", book.toStdString());
    pictures = m_files.filePath("pictures");
    QDir(m_files.path()).mkdir("pictures");
    for (const QString& name : QDir(QString::fromStdString(source + "/data/pictures")).entryList(QDir::Files))
        copyFile(source + "/data/pictures/" + name.toStdString(), (pictures + "/" + name).toStdString());

    BrowserSession::Options options;
    options.display = BrowserOptions::Display::Headed;
    session = std::make_unique<BrowserSession>(options);
    session->site().auctions().seed({});
    // Set before the main form exists and unset again in the destructor.
    qputenv("KIOTU_LOGIN_URL", QByteArray::fromStdString(session->site().loginUrl()));

    InitMainFormTables();
    main = std::make_unique<TMain>();
    // Both timers are stopped so that neither fires while the test drives the form.
    main->Timer1->stop();
    main->Timer3->stop();
    main->DataFolder = m_data.path();
    main->SystemValues = new TStringList();
    main->SystemValues->SetValue("SHUPPIN_URL", session->site().siteUrl("/jp/show/submit?category="));
    main->SystemValues->SetValue("YAHOO_ID", "practice_seller");
    main->SystemValues->SetValue("PASSWORD", main->ProtectedPassword("practice-pass"));
    main->SendKey = new TSendKeyKio();
    main->ShuppinFields = new TShuppinFields(&main->Browser);
    main->ShuppinFields->SendKey = main->SendKey;
    main->UploadPic = new TUploadPic(&main->Browser);
    main->UploadPic->SendKey = main->SendKey;
    dialogs.picture = Cp932::fromUnicode(pictures + "/item1-a.jpg");
    if (main->ShuppinFields->LoadDefinition() != 0) {
        m_failure = "the definitions do not load";
        return;
    }
    main->StartIEClick(nullptr);
    if (main->BrowserAttached != 1) {
        m_failure = "no browser";
        return;
    }

    main->FillClosingDates();
    main->ClosingDate->setCurrentIndex(2);
    main->ClosingDateChange(nullptr);
    main->ClosingTime->setCurrentIndex(5);
    main->TimeSway->SetItemIndex(1); // no sway: every listing the same slot

    dialogs.workbook = Cp932::fromUnicode(book);
    messages.answers = { IDOK }; // the start row
    main->StartExcelClick(nullptr);
    if (main->ExcelOpen != 1) {
        m_failure = "the workbook is not attached";
        return;
    }
    main->CurrentRow = main->StartRow = 2; // the first item row
    // Messages shown during setUp are dropped, so messages and texts() hold only the test's own.
    messages.messages.clear();
}

void ListingRoadBed::listOne(bool exhibit, int pictures)
{
    main->GotoGategory("1001");
    main->TrackBar1->setValue(pictures);
    main->UploadButtonClick(nullptr);
    main->SendSelect->SetItemIndex(0);
    main->SetShuppinClick(nullptr);
    if (exhibit)
        main->ExhibitClick(nullptr);
}

std::map<std::pair<int, int>, std::string> ListingRoadBed::readBack(
    const std::vector<std::pair<int, int>>& cells)
{
    // The last office process is killed before a new driver opens the file, so the values come
    // from what was saved.
    if (m_sheets.lastOffice())
        m_sheets.lastOffice()->kill(); // nothing of the old office stays
    TExcel excel;
    std::map<std::pair<int, int>, std::string> values;
    // If the driver cannot start or cannot open the file, the map comes back empty.
    if (excel.Startup() != 0 || excel.OpenFile(QFile::encodeName(book).constData()) != 0)
        return values;
    excel.SetActiveSheet();
    for (const auto& cell : cells) {
        // Example: {3, 0} reads row 3's interior ColorIndex as text, while {3, 2} reads the cell
        // at row 3, column 2, converted from CP932 to UTF-8.
        if (cell.second == 0) {
            Variant colour = excel.Sheet.OlePropertyGet("Rows", cell.first).OlePropertyGet("Interior");
            values[cell] = colour.OlePropertyGet("ColorIndex").ToAnsi();
        } else {
            values[cell] = Cp932::toUtf8(excel.ReadCell(cell.first, cell.second).ToAnsi());
        }
    }
    excel.Quit();
    return values;
}

std::vector<QString> ListingRoadBed::texts() const
{
    std::vector<QString> out;
    for (const MessageRecord& m : messages.messages)
        out.push_back(m.text);
    return out;
}
