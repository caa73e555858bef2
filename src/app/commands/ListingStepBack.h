#pragma once

// The step-back of the last listing after a browser failure on its way
// (item set or exhibit): its pictures and its workbook row go back one
// listing, so that the seller can do the listing again from its category.
// The areas whose commands can fail so derive their Bar from this as well.
//
// A listing whose agree button was pressed may exist on the site whatever
// failed afterwards: its pictures and its row are never stepped back, or
// the next listing would list that row a second time.
class ListingStepBack {
public:
    virtual ~ListingStepBack() = default;

    // Listings' pictures the uploader could step back (0: none).
    virtual int UploadHistoryDepth() = 0;
    virtual void PreviousUploadClick() = 0;
    // The workbook steps one listing back.
    virtual void PreviousTitleClick() = 0;
    // True while the uploader's last pictures, or the workbook's last
    // listed row, are those of the listing whose agree button was pressed
    // last.
    virtual bool LastPicturesAgreed() { return false; }
    virtual bool LastRowAgreed() { return false; }

    // The pictures (when a listing's are recorded) and the row (when one was
    // listed since the start row) stepped back, each unless it belongs to an
    // agreed listing, and the seller told. false: the last listing was
    // agreed, so nothing was stepped back and nothing was said.
    bool StepBackLastListing(int currentRow, int startRow);
};
