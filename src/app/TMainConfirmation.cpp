// The exhibit command of the bar: the confirmation page's agree button and
// the write-back of the new auction (see ListingConfirmation).

#include <QPushButton>

#include "app/AreaMembers.h"
#include "app/TMain.h"
#include "app/TMainSteps.h"
#include "app/commands/BrowserFailure.h"
#include "app/commands/ListingConfirmation.h"
#include "app/commands/TUploadPic.h"
#include "platform/win/Windows.h"

// The confirmation's result codes must equal BrowserFailure's, so that a value from one can be
// compared with the other. The build fails if they ever differ.
static_assert(ListingConfirmation::ReconnectedBrowser == BrowserFailure::Reconnect
    && ListingConfirmation::ShownBrowserError == BrowserFailure::Reported);

// The bar window's steps, as the confirmation asks for them.
class TMainConfirmationBar : public TMainSteps<ListingConfirmation::Bar> {
public:
    using TMainSteps::TMainSteps;

    // With no UploadPic the depth is 0. NextPictureIndex uses the same guard and also falls back
    // to 0.
    int UploadHistoryDepth() override { return m_main.UploadPic ? m_main.UploadPic->HistoryDepth : 0; }
    void PreviousUploadClick() override { m_main.PreviousUploadClick(nullptr); }
    void PreviousTitleClick() override { m_main.PreviousTitleClick(nullptr); }
    // These calls go back through listingConfirmation(), so they reach the same
    // ListingConfirmation object that is asking.
    bool LastPicturesAgreed() override { return m_main.listingConfirmation().LastPicturesAgreed(); }
    bool LastRowAgreed() override { return m_main.listingConfirmation().LastRowAgreed(); }
    void FixExcelEditMode() override
    {
        // The bar is brought to the foreground before the Excel edit mode is fixed.
        SetForegroundWindow(m_main.winId());
        m_main.FixExcelEditMode();
    }
    void ShowPreview(const AnsiString& path) override { m_main.ShowPreview(path); }
    int NextPictureIndex() override { return m_main.UploadPic ? m_main.UploadPic->NextIndex : 0; }
};

ListingConfirmation::Members ListingConfirmationMembers(TMain& main)
{
    return { main.Browser, main.Excel, main.ExcelOpen, main.CurrentRow, main.StartRow, main.IdColumn,
        main.PreviewFile };
}

ListingConfirmation& TMain::listingConfirmation()
{
    if (!m_listingConfirmation) {
        auto bar = std::make_shared<TMainConfirmationBar>(*this);
        // m_confirmationBar keeps the bar alive, because ListingConfirmation is given it only by
        // reference.
        m_confirmationBar = bar;
        m_listingConfirmation
            = std::make_shared<ListingConfirmation>(ListingConfirmationMembers(*this), *bar);
    }
    return *m_listingConfirmation;
}

void TMain::ConnectConfirmationCommands()
{
    connect(Exhibit, &QPushButton::clicked, this, [this] { ExhibitClick(Exhibit); });
}

void TMain::ExhibitClick(TObject*)
{
    listingConfirmation().ExhibitClick();
}

int TMain::ConfirmListing(bool stepBackOnFailure)
{
    // true maps to StepBack and false to KeepListing. The int result is passed through unchanged.
    return listingConfirmation().ConfirmListing(stepBackOnFailure
            ? ListingConfirmation::AfterFailure::StepBack
            : ListingConfirmation::AfterFailure::KeepListing);
}

AnsiString TMain::ReadListedAuction(AnsiString& address)
{
    return listingConfirmation().ReadListedAuction(address);
}
