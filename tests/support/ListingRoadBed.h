#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "app/TMain.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SheetSession.h"

// The bar set up for the listing road, as after its start-up: the shipped
// definitions in a data folder of its own, a headed browser logged in to
// the practice site (no seeded auctions), the sample workbook (items.xlsx:
// header row 1, items in rows 2 to 4) attached in the given office with
// row 2 as the start row, a closing slot without sway, and a copy of the
// sample picture folder (six pictures and the description template),
// which the first upload's dialog chooses.
// Messages go to `messages`. Needs a desktop (DISPLAY) for the browser and
// the keys, and the office session alive for the bed's life.
class ListingRoadBed {
public:
    // The bar whose workbook and picture dialogs answer with the bed's
    // workbook and one of its pictures.
    class Bar : public TMain {
    public:
        bool ExecuteOpenDialog1(const AnsiString&, const QString&, AnsiString& file) override
        {
            file = workbook;
            return true;
        }
        bool ExecuteOpenDialog2(const QString&, AnsiString& file) override
        {
            file = picture;
            return true;
        }
        AnsiString workbook;
        AnsiString picture;
    };

    explicit ListingRoadBed(SheetSession& sheets);
    ~ListingRoadBed();
    ListingRoadBed(const ListingRoadBed&) = delete;
    ListingRoadBed& operator=(const ListingRoadBed&) = delete;

    // "" when the bed is ready, else what failed.
    const std::string& failure() const { return m_failure; }

    // One listing of the current row as the seller makes it: the
    // category's listing page, the upload of `pictures` pictures with the
    // row's title, description and prices, the item set (sent), the
    // exhibit.
    void listOne(bool exhibit = true, int pictures = 1);
    // The workbook's cells as a new driver reads them from the file; column
    // 0 stands for the row's colour index.
    std::map<std::pair<int, int>, std::string> readBack(const std::vector<std::pair<int, int>>& cells);

    std::vector<QString> texts() const;

    RecordingMessageSink messages;
    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<Bar> main;
    QString book;
    QString pictures; // the picture folder

private:
    void setUp();

    SheetSession& m_sheets;
    QTemporaryDir m_config;
    QTemporaryDir m_files;
    QByteArray m_oldConfig;
    std::string m_failure;
};
