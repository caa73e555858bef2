#include <gtest/gtest.h>

#include "app/commands/ItemAddress.h"

namespace {

using WithoutSlash = ItemAddress::WithoutSlash;

// The addresses the commands take an auction ID from: the completion
// page's item link and the list rows' links (a bare ID is the address
// itself), the item page a relisting starts from (an address without a
// path names none).
TEST(ItemAddressTest, AuctionIdIsTheLastSegmentOfThePath)
{
    struct Case {
        const char* address;
        const char* id; // of a link
        const char* pageId; // of a page address
    } cases[] = {
        // the completion page's item link
        { "http://page.auctions.kiotu.test/jp/auction/t100000001", "t100000001", "t100000001" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001/", "", "" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001?from=submit", "t100000001", "t100000001" },
        { "t100000002", "t100000002", "" },
        { "", "", "" },
        // the list rows' links
        { "http://itempages-long.auctions.kiotu.test/jp/auction/t100000003", "t100000003", "t100000003" },
        { "http://itempages-20.auctions.kiotu.test/jp/auction/t100000004#top", "t100000004", "t100000004" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000005?list=current&page=2", "t100000005",
            "t100000005" },
        { "http://page.auctions.kiotu.test/jp/auction/?aID=t100000006", "", "" },
        // the item page of a relisting: a "/" in the query or the fragment
        // never chooses the auction
        { "http://page.auctions.kiotu.test/jp/auction/t100000001?next=/jp/auction/t100000003", "t100000001",
            "t100000001" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001#/t100000002", "t100000001", "t100000001" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001?a=1#b/c", "t100000001", "t100000001" },
        { "http://page.auctions.kiotu.test/jp/auction/t100000001#b?c/d", "t100000001", "t100000001" },
        { "page.auctions", "page.auctions", "" },
        { "page.auctions?next=/jp/auction/t100000003", "page.auctions", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemAddress::AuctionId(c.address), c.id) << c.address;
        EXPECT_EQ(ItemAddress::AuctionId(c.address, WithoutSlash::NoId), c.pageId) << c.address;
    }
}

} // namespace
