// The exhibit when the site makes the listing and holds its completion
// page: the address read answers from the page shown, so the command takes
// its own way for a page that is not the completion page.
#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/win/TimeSource.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ListingRoadBed.h"
#include "tests/support/PollSkippingTime.h"
#include "tests/support/ScopedCurrent.h"
#include "tests/support/SheetSession.h"

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(CompletionPage, AHeldCompletionPageIsTheWrongPageWithTheTimeWritten)
{
    ASSERT_NE(DesktopSession::current(), nullptr);
    SheetSession sheets;
    sheets.options.display = SheetDisplay::Visible;
    ListingRoadBed bed(sheets);
    ASSERT_EQ(bed.failure(), "");
    PracticeSite& site = bed.session->site();

    bed.listOne(false);
    SiteFault hold { "hold", "/jp/config/submit" };
    hold.seconds = 35;
    site.armFault(hold);
    // The waits for the held page poll as often as they would, without
    // their sleeps, once the agree has reached the site.
    PollSkippingTime time;
    time.skipPolls = [&] { return !site.records("agree").empty(); };
    ScopedCurrent<TimeSource> useTime(time);
    const auto pressed = std::chrono::steady_clock::now();
    bed.main->ExhibitClick(nullptr);
    const auto ended = std::chrono::steady_clock::now();
    site.clearFaults();

    const std::vector<QString> told = bed.texts();
    EXPECT_NE(std::find(told.begin(), told.end(), u("正しいページになっていません。")), told.end());
    for (const QString& text : told)
        EXPECT_FALSE(text.contains(u("Runtime.")) || text.contains(u("browser"))) << text.toStdString();
    EXPECT_LT(ended - pressed, std::chrono::seconds(12));
    EXPECT_EQ(site.auctions().all().size(), 1u);

    auto book = bed.readBack({ { 2, 1 }, { 2, 3 }, { 2, 18 } });
    EXPECT_EQ(book[std::make_pair(2, 1)], "");
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(book[std::make_pair(2, 3)]), u("yyyy/MM/dd HH:mm:ss"))
            .isValid())
        << book[std::make_pair(2, 3)];
    EXPECT_EQ(book[std::make_pair(2, 18)], "");
}
