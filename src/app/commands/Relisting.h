#pragma once

#include <array>

#include "app/commands/BarSteps.h"
#include "platform/vcl/AnsiString.h"

class IECtrl;
class TStringList;

// Relisting of the seller's ended auctions through the site's relisting
// page: the list without a winner, one auction from its item page (single
// mode), and every listed or ticked auction of that list in batches of 50
// (bulk mode), with a stop request honoured between two auctions. The bar
// window's members are reached through Members, its window-level steps
// through Bar.
class Relisting {
public:
    // The bar window's own steps these commands use, beyond the lock and
    // the browser-failure convention every area takes.
    class Bar : public BarSteps {
    public:
        // The panel switch (brings the sub panel into view from the main one).
        virtual void SideButtonClick() = 0;
        // Both the closing date and the closing hour have a selection.
        virtual bool ClosingChosen() = 0;
        // Presses the page's insertion notice: 0, or -1 after its message.
        virtual int WaitInsertionConfirm() = 0;
        // Fills and sends the open form (mode 1: the relisting form).
        virtual int FillListingForm(int mode) = 0;
        // "使用" is chosen for the relist prices and one of them is typed.
        virtual bool RelistPricesTyped() = 0;
        virtual void ShowStopButton(bool show) = 0;
        virtual void BringBrowserToFront() = 0;
        virtual void BringBarToFront() = 0;
    };

    // The bar's members these commands read and set.
    struct Members {
        IECtrl& Browser;
        int& ViewState;
        TStringList*& SystemValues;
        std::array<AnsiString*, 3000>& DoneIDs;
        int& DoneCount;
        int& StopBulk;
    };

    Relisting(Members members, Bar& bar);

    void GoReShuppinClick();
    // bulk: called by the bulk run for the auction the browser shows; it
    // records the auction in the done list and shows no messages of its
    // own but the closing-choice one.
    void ReShuppinClick(bool bulk);
    // 1 the relisting page says the auction is relisted already, 0 not,
    // -1 the page could not be read.
    int IsAlreadyListed();
    void ReShuppinAllClick();
    void StopReshuppinClick();

    // The relisting page's address for an item page's address: its scheme
    // and first host label, the auction domain, the page's path and the
    // item address's auction ID ("" when its path has no "/").
    static AnsiString RelistAddress(const AnsiString& itemAddress);

    static constexpr int BatchSize = 50;
    static constexpr int DoneLimit = 3000;

private:
    struct Batch;

    // Opens the list without a winner; the caller holds the lock. Shows the
    // timeout message; gives the navigation's result.
    int openUnsoldList();
    // The lock released, with a gone browser handled after the release
    // (the convention's own browser start takes the lock again).
    void releaseAfterList(int listResult);
    // The closing date and hour are chosen; else the seller is told.
    bool closingChosen();
    // Searches the page's "A" elements and counts them, with the single
    // relisting's retry on a negative count: the count, or -1 (failed
    // search or negative count) and 0 (no links).
    int countLinks();
    // Collects up to BatchSize item links of the current "A" elements
    // that hold no done ID.
    void collectBatch(int linkCount, Batch& batch);
    // Relists the batch's entries (only the ticked ones when asked); false
    // when the run is to end (stop asked, or the done list full).
    bool relistBatch(const Batch& batch, bool tickedOnly, const std::array<bool, BatchSize>& ticks);
    // Loads the list again and counts its links; below 1 ends the run.
    int reloadList();
    // The end of a bulk run, with its closing message.
    void endRun();
    void remember(const AnsiString& id);
    void freeDoneList();
    AnsiString setting(const char* key) const;

    Members m;
    Bar& m_bar;
};
