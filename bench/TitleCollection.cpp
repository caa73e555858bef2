// The title collection of the won list (the heaviest: every row also has
// its price search) through the bar's command, against the same page
// reads and cell writes done with bare DevTools protocol calls and bare
// UNO calls on the same headless browser and office, in one run: 100
// auctions over 2 pages (twice, in alternating order) and 1,000 over 20
// pages of 50. The bare side makes one protocol call a step of the
// driver's chains (list, item, attribute; item, first child, value; parent,
// node name; ...), so the ratio is the program's own cost on top of the
// protocol and the office's calls.
// Goals: the command at most 1.2 times the bare calls per auction; the time
// per auction the same at 100 and at 1,000 (linear).

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/commands/TitleCollection.h"
#include "platform/sheet/SheetOfficeImpl.h"
#include "platform/sheet/SheetServer.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/StringList.h"
#include "tests/support/BareCdp.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingBar.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XCloseable.hpp>

using namespace css;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// Rows per listing page the site is set to serve; the page counts printed in main are the auction
// count divided by this, 100 / 50 = 2 and 1,000 / 50 = 20.
constexpr int PageSize = 50;

// Keeps fractional milliseconds, so differences below one millisecond per auction survive the
// division in main.
double millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The bar the command talks to. Bringing to front and the close control do nothing here, and
// GetSpecialFolder always succeeds and hands back the sheet session's folder for the command's
// book.
struct FolderBar : RecordingBar<TitleCollection::Bar> {
    void BringBarToFront() override { }
    void EnableCloseExcel() override { }
    bool GetSpecialFolder(int, char* path) override
    {
        // The copy is cut at 260 bytes including the terminator, so the caller's buffer must hold
        // at least that many.
        std::snprintf(path, 260, "%s", folder.c_str());
        return true;
    }
    AnsiString folder;
};

// Replaces the site's auctions with `count` won ones whose title and prices carry the index, so
// every row differs; e.g. i = 7 gives start price 1007 and price 2007.
void seed(PracticeSite& site, int count)
{
    std::vector<SiteAuction> auctions;
    for (int i = 0; i < count; ++i) {
        SiteAuction a;
        a.status = SiteAuction::Status::Won;
        a.title = "ベンチ用 商品～" + std::to_string(i);
        a.startPrice = 1000 + i;
        a.price1 = 2000 + i;
        auctions.push_back(a);
    }
    site.auctions().seed(auctions);
    site.auctions().setPageSize(PageSize);
}

// The same steps with bare protocol calls and bare UNO calls: each page
// opened and waited for, every link's address and text read, the price
// cells found, and the row written; the book stored before and after.
class Bare {
public:
    // Opens a new hidden Calc document through the office's desktop and keeps its first sheet and
    // its service factory, which makes the URL fields; each UNO_QUERY_THROW throws when that
    // interface is missing.
    Bare(BareCdp& cdp, SheetOffice& office, const QString& path)
        : m_cdp(cdp)
        , m_path(path)
    {
        uno::Reference<frame::XComponentLoader> loader(office.impl().desktop, uno::UNO_QUERY_THROW);
        uno::Sequence<beans::PropertyValue> hidden(1);
        hidden.getArray()[0].Name = "Hidden";
        hidden.getArray()[0].Value <<= true;
        m_document = loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, hidden);
        uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(m_document, uno::UNO_QUERY_THROW);
        uno::Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), uno::UNO_QUERY_THROW);
        m_sheet.set(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
        m_factory.set(m_document, uno::UNO_QUERY_THROW);
    }
    // Closing with true ends the document with each run, so repeated runs do not leave documents
    // open in the office.
    ~Bare() { uno::Reference<util::XCloseable>(m_document, uno::UNO_QUERY_THROW)->close(true); }

    // Returns the rows written. Rows start at 4 under a heading in A1, and pages are read until
    // one yields no row, so the last page read is always one without rows.
    int collect(const std::string& first)
    {
        int row = 4;
        write(1, 1, QStringLiteral("落札された商品の一覧"));
        store();
        for (int page = 1;; ++page) {
            // Page 1 is the given address and each later page appends "&apg=N"; page 2, for
            // example, is first + "&apg=2".
            open(page == 1 ? first : first + "&apg=" + std::to_string(page));
            // The link list is fetched before the load wait, following the driver's order.
            const std::string links = object(document(), "this.getElementsByTagName(a)", "A");
            waitComplete();
            // Only the length is read by value. Each link is then fetched again by index for every
            // chain, one call per step, rather than held.
            const int count = value(links, "this.length", nullptr).get<int>();
            busy();
            bool gotRow = false;
            int position = 1;
            for (int i = 0; i < count; ++i) {
                const std::string href
                    = value(object(links, "this.item(a)", i), "this.getAttribute(a)", "href")
                          .get<std::string>();
                // A link is a row only when the auction path starts within its first 20
                // characters; a missing path gives npos, which is never that small.
                if (href.find(".auctions.kiotu.test/jp/auction/") > 19)
                    continue;
                // The row text is the first child's nodeValue. A link with no child, or with an
                // element first, gives a non-string or empty value and is skipped.
                json text = value(object(object(links, "this.item(a)", i), "this.firstChild", nullptr),
                    "this.nodeValue", nullptr);
                if (!text.is_string() || text.get<std::string>().empty())
                    continue;
                // Columns: A holds the page, B the position on the page, D the title, E the link
                // as a URL field, and C the address after its last '/'. Only taken rows advance
                // position, so skipped links leave no gaps.
                write(row, 1, QString::number(page));
                write(row, 2, QString::number(position++));
                write(row, 4, QString::fromStdString(text.get<std::string>()));
                hyperlink(row, 5, QString::fromStdString(href));
                write(row, 3, QString::fromStdString(href.substr(href.rfind('/') + 1)));
                prices(object(links, "this.item(a)", i), row);
                gotRow = true;
                ++row;
            }
            // Frees every remote object this page's calls made in group "bench", so handles from
            // 20 pages do not pile up in the browser.
            m_cdp.call("Runtime.releaseObjectGroup", { { "objectGroup", "bench" } });
            if (!gotRow)
                break;
        }
        // The book is stored again once all rows are in, so both stores fall inside the timed run.
        store();
        return row - 4;
    }

private:
    // One protocol call a step of the driver's chains, as it makes them.
    void busy() { m_cdp.evaluate("document.readyState === 'loading'"); }
    void waitComplete()
    {
        busy();
        m_cdp.evaluate("document.readyState");
    }
    // Polls every 5 ms until the page is complete and its address equals url; until then the
    // expression yields false or another address, which compares unequal.
    void open(const std::string& url)
    {
        m_cdp.call("Page.navigate", { { "url", url } });
        while (m_cdp.evaluate("document.readyState === 'complete' && location.href").value("value", json())
            != url)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The document's remote object id in group "bench", or "" when the result carries none.
    std::string document()
    {
        return m_cdp
            .call("Runtime.evaluate", { { "expression", "document" }, { "objectGroup", "bench" } })["result"]
            .value("objectId", std::string());
    }
    // Runs body as function(a){return body;} with `this` bound to the object and `a` to argument;
    // byValue asks for the result as JSON instead of as a remote reference.
    json call(const std::string& object, const char* body, const json& argument, bool byValue)
    {
        json params = { { "objectId", object },
            { "functionDeclaration", std::string("function(a){return ") + body + ";}" },
            { "arguments", json::array({ { { "value", argument } } }) }, { "returnByValue", byValue },
            { "objectGroup", "bench" } };
        return m_cdp.call("Runtime.callFunctionOn", params)["result"];
    }
    // Primitive and null results carry no objectId, so for them this gives "".
    std::string object(const std::string& of, const char* body, const json& argument)
    {
        return call(of, body, argument, false).value("objectId", std::string());
    }
    json value(const std::string& of, const char* body, const json& argument)
    {
        return call(of, body, argument, true).value("value", json());
    }

    // The text of the node's first child when it is a text node, in the
    // steps of the driver's node calls; "" when it has no children.
    bool firstText(const std::string& node, std::string& text)
    {
        // Three steps mirror the driver's node calls: the child count, the first child's type,
        // then its value. The first child is fetched anew for each step.
        if (value(object(node, "this.childNodes", nullptr), "this.length", nullptr) == 0)
            return false;
        // Node type 3 is a DOM text node, so a first child that is an element ends this with
        // false.
        if (value(object(node, "this.firstChild", nullptr), "this.nodeType", nullptr) != 3)
            return false;
        text = value(object(node, "this.firstChild", nullptr), "this.nodeValue", nullptr).get<std::string>();
        return true;
    }

    // The link's cell (one level up in these rows), the two cells after it
    // and their texts.
    void prices(const std::string& link, int row)
    {
        // Only a link whose parent is a TD gets prices; otherwise columns F and G stay empty.
        const std::string cell = object(link, "this.parentNode", nullptr);
        if (value(cell, "this.nodeName", nullptr) != "TD")
            return;
        const std::string first = object(cell, "this.nextSibling", nullptr);
        std::string text;
        if (!firstText(first, text))
            return;
        const QString price = QString::fromStdString(text);
        // Keeps the text before " 円", so "1,000 円" gives "1,000". With no such mark, indexOf gives
        // -1 and left(-1) keeps the whole text.
        write(row, 6, price.left(price.indexOf(QStringLiteral(" 円"))));
        if (firstText(object(first, "this.nextSibling", nullptr), text))
            write(row, 7, QString::fromStdString(text));
    }

    // Rows and columns are 1-based here and 0-based in UNO, so (4, 1) is position (0, 3), which is
    // cell A4.
    void write(int row, int col, const QString& text)
    {
        uno::Reference<table::XCell> cell = m_sheet->getCellByPosition(col - 1, row - 1);
        cell->setFormula(Uno::toOUString(text));
    }
    // Clears the cell, then inserts one URL text field at a cursor in the emptied text; the field
    // shows the address itself.
    void hyperlink(int row, int col, const QString& url)
    {
        uno::Reference<text::XText> text(m_sheet->getCellByPosition(col - 1, row - 1), uno::UNO_QUERY_THROW);
        uno::Reference<beans::XPropertySet> field(
            m_factory->createInstance("com.sun.star.text.TextField.URL"), uno::UNO_QUERY_THROW);
        field->setPropertyValue("URL", uno::Any(Uno::toOUString(url)));
        field->setPropertyValue("Representation", uno::Any(Uno::toOUString(url)));
        text->setString(rtl::OUString());
        uno::Reference<text::XTextContent> content(field, uno::UNO_QUERY_THROW);
        uno::Reference<text::XTextCursor> cursor = text->createTextCursor();
        text->insertTextContent(uno::Reference<text::XTextRange>(cursor.get()), content, false);
    }
    // storeToURL writes an xlsx copy to m_path with the named filter, and the loaded document
    // stays where it is.
    void store()
    {
        uno::Sequence<beans::PropertyValue> filter(1);
        filter.getArray()[0].Name = "FilterName";
        filter.getArray()[0].Value <<= rtl::OUString("Calc MS Excel 2007 XML");
        uno::Reference<frame::XStorable>(m_document, uno::UNO_QUERY_THROW)
            ->storeToURL(Uno::fileUrl(m_path), filter);
    }

    // Held by reference, so the connection must outlive the Bare.
    BareCdp& m_cdp;
    QString m_path;
    uno::Reference<lang::XComponent> m_document;
    uno::Reference<sheet::XSpreadsheet> m_sheet;
    uno::Reference<lang::XMultiServiceFactory> m_factory;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecordingMessageSink messages;
    BrowserSession session;
    SheetSession sheets;
    FakeWindowSystem windows; // the office runs headless
    // A window with the office application's title, so the command's window lookups find one.
    windows.addWindow(QString::fromUtf8(SheetApplicationWindowTitle), RECT { 0, 0, 800, 600 });

    IECtrl browser;
    browser.IE = session.startBrowser();
    browser.GetDocument();
    BareCdp cdp(session.profileRoot());
    TExcel excel;
    // viaCommand reads currentRow after the click and takes currentRow - 4 as the command's row
    // count.
    int excelOpen = 0, currentRow = 0;
    HWND browserWnd = 0;
    TStringList systemValues;
    // The closed-list base address, pointed at the practice site; this list is what the command
    // gets as its system values.
    systemValues.Add("SHUPPIN_END_URL=" + session.site().siteUrl("/jp/my/closed?hasWinner="));
    TStringList* values = &systemValues;
    FolderBar bar;
    bar.folder = Cp932::fromUnicode(sheets.path(QString()));
    TitleCollection collection({ excel, excelOpen, browser, browserWnd, values, currentRow }, bar);
    const std::string first = session.site().siteUrl("/jp/my/closed?hasWinner=1");

    // Queues one Yes for the command's question and times only the click; it returns that time and
    // the rows reached.
    auto viaCommand = [&] {
        messages.answers = { IDYES };
        const auto t0 = Clock::now();
        collection.ShuppinCollectionClick(1);
        const double ms = millis(Clock::now() - t0);
        return std::pair { ms, currentRow - 4 };
    };
    // Bare lives only within the timed block, so loading and closing its document count in the
    // bare time.
    auto viaBare = [&] {
        const auto t0 = Clock::now();
        int rows = 0;
        {
            Bare bare(cdp, *sheets.office(), sheets.path(QStringLiteral("bare.xlsx")));
            rows = bare.collect(first);
        }
        return std::pair { millis(Clock::now() - t0), rows };
    };

    std::printf("title collection of the won list, command vs bare DevTools + UNO calls (ms per auction)\n");
    double perAuction[2] = { 0, 0 };
    const int sizes[2] = { 100, 1000 };
    for (int s = 0; s < 2; ++s) {
        seed(session.site(), sizes[s]);
        // One untimed run of each side at 100 auctions warms up the browser and the office before
        // anything is measured.
        if (s == 0) { // warm both up
            viaCommand();
            viaBare();
        }
        // At 100 auctions two rounds run in alternating order, command then bare and then bare
        // then command; c is always the command's result and d the bare one.
        const int rounds = s == 0 ? 2 : 1;
        double command = 0, bare = 0;
        for (int round = 0; round < rounds; ++round) {
            auto a = round == 0 ? viaCommand() : viaBare();
            auto b = round == 0 ? viaBare() : viaCommand();
            auto c = round == 0 ? a : b;
            auto d = round == 0 ? b : a;
            // A wrong row count on either side ends the bench with 1 before this size's line is
            // printed.
            if (c.second != sizes[s] || d.second != sizes[s]) {
                std::fprintf(
                    stderr, "rows: command %d, bare %d, expected %d\n", c.second, d.second, sizes[s]);
                return 1;
            }
            command += c.first;
            bare += d.first;
        }
        // Per auction in ms; e.g. 500 ms over two rounds of 100 gives 500 / (2 × 100) = 2.5.
        command /= rounds * sizes[s];
        bare /= rounds * sizes[s];
        perAuction[s] = command;
        std::printf("%5d auctions, %2d pages: command %6.2f   bare %6.2f   ratio %.2f\n", sizes[s],
            sizes[s] / PageSize, command, bare, command / bare);
    }
    // A value of 1.00 means an auction takes the same time at 1,000 as at 100.
    std::printf("linearity: per auction at 1,000 / at 100 = %.2f\n", perAuction[1] / perAuction[0]);
    excel.Quit();
    return 0;
}
