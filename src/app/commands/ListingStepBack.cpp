/*
 * Steps the last listing's pictures and workbook row back after a failure, leaving out whichever
 * part belongs to an agreed listing, and tells the seller once.
 */
#include "app/commands/ListingStepBack.h"

#include "platform/vcl/Dialogs.h"

bool ListingStepBack::StepBackLastListing(int currentRow, int startRow)
{
    const bool picturesAgreed = LastPicturesAgreed();
    const bool rowAgreed = LastRowAgreed();
    const bool pictures = UploadHistoryDepth() > 0 && !picturesAgreed;
    const bool row = currentRow > startRow && !rowAgreed;
    // Nothing left to step back while one part is agreed means the agreed listing is the last one,
    // so the method stays silent; with neither part agreed the message is shown even when nothing
    // was stepped back.
    if (!pictures && !row && (picturesAgreed || rowAgreed))
        return false;
    if (pictures)
        PreviousUploadClick();
    if (row)
        PreviousTitleClick();
    MessageBox(QStringLiteral("アップロード画像とエクセルタイトルは１出品戻されました。\n\n"
                              "※注意：Yahooにアップロードされている画像はそのままです。"),
        QStringLiteral("情報"), MessageIcon::Information);
    return true;
}
