// The exhibit when the site makes the listing and holds its completion
// page for 35 s, or never sends it: the waits run out in real time on the
// confirmation page's address, the row gets the time, and the seller is
// told that the listing may be made, so that it is not listed twice.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>

#include "tests/support/DesktopSession.h"
#include "tests/support/ListingRoadBed.h"
#include "tests/support/SheetSession.h"

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class CompletionPage : public ::testing::TestWithParam<double> { };

TEST_P(CompletionPage, HeldCompletionPageTellsTheListingMayBeMadeWithTheTimeWritten)
{
    ASSERT_NE(DesktopSession::current(), nullptr);
    SheetSession sheets;
    sheets.options.display = SheetDisplay::Visible;
    ListingRoadBed bed(sheets);
    ASSERT_EQ(bed.failure(), "");
    PracticeSite& site = bed.session->site();

    bed.listOne(false);
    SiteFault hold { "hold", "/jp/config/submit" };
    hold.seconds = GetParam(); // 0: until the faults are cleared, after the exhibit
    site.armFault(hold);
    bed.messages.messages.clear();
    const QDateTime pressedAt = QDateTime::currentDateTime().addSecs(-1);
    const auto pressed = std::chrono::steady_clock::now();
    bed.main->ExhibitClick(nullptr);
    const auto ended = std::chrono::steady_clock::now();
    const QDateTime endedAt = QDateTime::currentDateTime().addSecs(1);
    const long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(ended - pressed).count();
    std::printf("completion page %s: exhibit took %lld ms (real time)\n",
        GetParam() > 0 ? "held 35 s" : "never sent", elapsed);
    site.clearFaults();

    const QString timedOut = u("タイムアウトです");
    const QString maybeListed
        = u("出品ボタンは押されましたが、その後の画面を確認できませんでした。\n"
            "出品されている可能性がありますので、出品中のオークションを確認して下さい。\n\n"
            "※アップロード画像とエクセルタイトルは戻していません。");
    EXPECT_EQ(bed.texts(),
        (std::vector<QString> { timedOut, timedOut, u("正しいページになっていません。"), maybeListed }));
    // The click's and the read's waits of 10 s each, ended before the page
    // could come.
    EXPECT_GE(elapsed, 20000);
    EXPECT_LT(elapsed, 35000);
    EXPECT_EQ(site.records("agree").size(), 1u);
    EXPECT_EQ(site.auctions().all().size(), 1u);

    auto book = bed.readBack({ { 2, 1 }, { 2, 3 }, { 2, 18 } });
    EXPECT_EQ(book[std::make_pair(2, 1)], "");
    const QDateTime written
        = QDateTime::fromString(QString::fromStdString(book[std::make_pair(2, 3)]), u("yyyy/MM/dd HH:mm:ss"));
    EXPECT_TRUE(written >= pressedAt && written <= endedAt) << book[std::make_pair(2, 3)];
    EXPECT_EQ(book[std::make_pair(2, 18)], "");
}

INSTANTIATE_TEST_SUITE_P(
    Held, CompletionPage, ::testing::Values(35.0, 0.0), [](const ::testing::TestParamInfo<double>& info) {
        return info.param > 0 ? std::string("For35Seconds") : std::string("Never");
    });

} // namespace
