// The seller's lists of the practice site, read by a plain HTTP client:
// the row markup the collection and the relisting read, paging, the
// records, and the page faults.

#include <gtest/gtest.h>
#include <httplib.h>

#include "site/PracticeSite.h"

namespace {

// Starts a practice site and points an HTTP client at its port; the site member is declared before
// the client, so it is built first and can be started inside the client's initializer.
struct SiteClient {
    PracticeSite site;
    httplib::Client client { "127.0.0.1", 0 };

    // The comma expression starts the site and then yields its port, so the client is constructed
    // with a listening port; this initializer replaces the member's default of port 0.
    SiteClient()
        : client("127.0.0.1", (site.start(), site.httpPort()))
    {
        // A five-second read limit makes a page the site never finishes come back as no answer
        // instead of a hang.
        client.set_read_timeout(5, 0);
        client.set_default_headers({ { "Host", "auctions.kiotu.test" } });
    }

    // Gives the body only for status 200; anything else becomes "status N", with N as 0 when there
    // was no answer at all, so a missing list reads as "status 404".
    std::string get(const std::string& target)
    {
        auto answer = client.Get(target);
        if (!answer || answer->status != 200)
            return "status " + std::to_string(answer ? answer->status : 0);
        return answer->body;
    }
};

// Sets only status, title, start price and first price; ids are left to the seeding, which numbers
// auctions in order from t100000001.
SiteAuction auction(SiteAuction::Status status, const std::string& title, int start, int price1 = 0)
{
    SiteAuction a;
    a.status = status;
    a.title = title;
    a.startPrice = start;
    a.price1 = price1;
    return a;
}

// Counts matches that do not overlap, resuming after each one; for example, "abab" holds "ab"
// twice.
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

TEST(SellerListPages, RowsPagesAndRecords)
{
    using S = SiteAuction::Status;
    SiteClient c;
    c.site.auctions().seed({
        auction(S::Won, "時計～銀 <&>", 5000, 12000), // t100000001
        auction(S::Current, "本", 300), // t100000002
        auction(S::Won, "二", 800), auction(S::Won, "三", 900), auction(S::Unsold, "椅子", 3000),
        auction(S::Won, "四", 1000), auction(S::Won, "五", 1000), // t100000007
    });
    // With two rows a page, the five won auctions (t100000001, 3, 4, 6, 7) fall into pages of [1,
    // 3], [4, 6] and [7], while the current and unsold ones are on other lists.
    c.site.auctions().setPageSize(2);

    const std::string first = c.get("/jp/my/closed?hasWinner=1");
    EXPECT_NE(first.find("<title>落札された商品</title>"), std::string::npos);
    EXPECT_NE(first.find("<tr><td><input type=\"checkbox\" name=\"aidlist\" value=\"t100000001\"></td>"
                         "<td><a href=\"http://page.auctions.kiotu.test/jp/auction/t100000001\">"
                         "時計～銀 &lt;&amp;&gt;</a></td><td>12,000 円</td><td>5,000 円</td></tr>"),
        std::string::npos)
        << first;
    // Only the two row links on the first page contain the item path.
    EXPECT_EQ(count(first, "/jp/auction/"), 2);
    EXPECT_NE(first.find("t100000003"), std::string::npos);

    // Five won auctions in pages of two: the third page holds the last one.
    const std::string third = c.get("/jp/my/closed?hasWinner=1&apg=3");
    EXPECT_EQ(count(third, "/jp/auction/"), 1);
    EXPECT_NE(third.find("/jp/auction/t100000007\">五</a>"), std::string::npos);
    // A page past the last one still renders, with no rows but its header links.
    const std::string past = c.get("/jp/my/closed?hasWinner=1&apg=4");
    EXPECT_EQ(count(past, "/jp/auction/"), 0);
    EXPECT_GE(count(past, "<a href="), 4) << "the header links stay";
    // A page number that is not a number falls back to the first page.
    EXPECT_NE(c.get("/jp/my/closed?hasWinner=1&apg=x").find("t100000001"), std::string::npos) << "page 1";

    // An auction marked relisted leaves its list.
    c.site.auctions().update("t100000001", [](SiteAuction& a) { a.relisted = true; });
    EXPECT_EQ(c.get("/jp/my/closed?hasWinner=1").find("t100000001"), std::string::npos);

    EXPECT_NE(c.get("/jp/my/selling?list=current").find("t100000002\">本</a>"), std::string::npos);
    EXPECT_NE(c.get("/jp/my/closed?hasWinner=0").find("t100000005\">椅子</a>"), std::string::npos);
    EXPECT_EQ(c.get("/jp/my/closed?hasWinner=2"), "status 404");

    // Each list view is recorded in request order with its page parameter and row count: the first
    // page (2 rows), page 3 (1 row), then page 4 (0 rows).
    std::vector<SiteRecord> views = c.site.records("list_view");
    ASSERT_GE(views.size(), 3u);
    EXPECT_EQ(views[0].field("list"), "won");
    EXPECT_EQ(views[0].field("apg"), "");
    EXPECT_EQ(views[0].field("rows"), "2");
    EXPECT_EQ(views[1].field("apg"), "3");
    EXPECT_EQ(views[1].field("rows"), "1");
    EXPECT_EQ(views[2].field("rows"), "0");

    // A reset restores the seed and the page size.
    c.site.reset();
    EXPECT_NE(c.get("/jp/my/closed?hasWinner=1").find("t100000001"), std::string::npos);
    // The reset also returns the page size to 50.
    EXPECT_EQ(c.site.auctions().pageSize(), 50);
}

TEST(SellerListPages, PageFaultsAndPriceCells)
{
    using S = SiteAuction::Status;
    SiteClient c;
    SiteAuction empty = auction(S::Won, "空", 100);
    // Empty keeps both price cells with no text; None leaves them out, so the row ends after the
    // title cell.
    empty.priceCells = SiteAuction::PriceCells::Empty;
    SiteAuction none = auction(S::Won, "無", 100);
    none.priceCells = SiteAuction::PriceCells::None;
    c.site.auctions().seed({ auction(S::Won, "一", 1000), empty, none });

    const std::string plain = c.get("/jp/my/closed?hasWinner=1");
    EXPECT_NE(plain.find("t100000002\">空</a></td><td></td><td></td></tr>"), std::string::npos);
    EXPECT_NE(plain.find("t100000003\">無</a></td></tr>"), std::string::npos);

    const std::string link = "<a href=\"http://page.auctions.kiotu.test/jp/auction/t100000001\">";
    struct Case {
        const char* fault;
        std::string present;
        std::string absent;
    } cases[] = {
        { "long_first_label",
            "<a href=\"http://itempages-long.auctions.kiotu.test/jp/auction/t100000001\">一</a>", link },
        { "first_label_at_20",
            "<a href=\"http://itempages-20.auctions.kiotu.test/jp/auction/t100000001\">一</a>", link },
        { "title_in_span", link + "<span>一</span></a>", link + "一" },
        { "title_link_twice", link + "一</a>" + link + "一</a>", "" },
        { "picture_link_per_row", link + "<img alt=\"写真\"></a>" + link + "一</a>", "" },
        { "cell_whitespace", "</td>\n<td>" + link + "一</a></td>\n<td>1,000 円</td>\n<td>1,000 円</td></tr>",
            "</td><td>" },
        { "no_td", "<div>" + link + "一</a></div><div>1,000 円</div>", "<td>" },
        { "no_aidlist", "<td></td><td>" + link, "aidlist" },
        { "no_links", "<table></table>", "<a " },
    };
    // Each fault is armed for the list path and changes the next page served from it.
    for (const Case& k : cases) {
        c.site.armFault({ k.fault, "/jp/my/closed" });
        const std::string page = c.get("/jp/my/closed?hasWinner=1");
        EXPECT_NE(page.find(k.present), std::string::npos) << k.fault << "\n" << page;
        if (!k.absent.empty()) {
            EXPECT_EQ(page.find(k.absent), std::string::npos) << k.fault;
        }
    }
    // Once every fault has been used, the page is again identical to the one served before any
    // fault, so each fault altered just one response.
    EXPECT_EQ(c.get("/jp/my/closed?hasWinner=1"), plain) << "each fault applied once";
}
