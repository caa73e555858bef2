#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "app/TMain.h"
#include "platform/vcl/FileDialog.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/ScopedDataFolder.h"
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
    // The open dialogs of the bed's life: the workbook dialog answers with
    // the bed's workbook, the picture dialog with one of its pictures.
    class Dialogs : public FileDialog {
    public:
        bool chooseOpenFile(const AnsiString& folder, const QString& filter, AnsiString& file) override;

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
    std::unique_ptr<TMain> main;
    Dialogs dialogs;
    QString book;
    QString pictures; // the picture folder

private:
    void setUp();

    SheetSession& m_sheets;
    ScopedDataFolder m_data;
    ScopedCurrent<FileDialog> m_useDialogs { dialogs };
    QTemporaryDir m_files;
    std::string m_failure;
};
