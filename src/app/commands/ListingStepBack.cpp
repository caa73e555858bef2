#include "app/commands/ListingStepBack.h"

#include "platform/vcl/Dialogs.h"

void ListingStepBack::StepBackLastListing(int currentRow, int startRow)
{
    if (UploadHistoryDepth() > 0)
        PreviousUploadClick();
    if (currentRow > startRow)
        PreviousTitleClick();
    MessageBox(QStringLiteral("アップロード画像とエクセルタイトルは１出品戻されました。\n\n"
                              "※注意：Yahooにアップロードされている画像はそのままです。"),
        QStringLiteral("情報"), MessageIcon::Information);
}
