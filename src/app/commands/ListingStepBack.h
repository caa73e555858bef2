#pragma once

// The step-back of the last listing after a browser failure on its way
// (item set or exhibit): its pictures and its workbook row go back one
// listing, so that the seller can do the listing again from its category.
// The areas whose commands can fail so derive their Bar from this as well.
class ListingStepBack {
public:
    virtual ~ListingStepBack() = default;

    // Listings' pictures the uploader could step back (0: none).
    virtual int UploadHistoryDepth() = 0;
    virtual void PreviousUploadClick() = 0;
    // The workbook steps one listing back.
    virtual void PreviousTitleClick() = 0;

    // The pictures (when a listing's are recorded) and the row (when one was
    // listed since the start row) stepped back, and the seller told.
    void StepBackLastListing(int currentRow, int startRow);
};
