/*
 * Builds count unsold auctions numbered from 1; for example, the third starts at 130 with a buy
 * price of 260, and count 0 gives none.
 */
#include "site/EndedAuctions.h"

#include <string>

std::vector<SiteAuction> EndedAuctions(int count)
{
    std::vector<SiteAuction> out;
    for (int i = 1; i <= count; ++i) {
        SiteAuction a;
        a.status = SiteAuction::Status::Unsold;
        a.title = "練習用 再出品品 " + std::to_string(i);
        a.startPrice = 100 + 10 * i;
        a.buyPrice = i % 3 == 0 ? 2 * a.startPrice : 0;
        out.push_back(a);
    }
    return out;
}
