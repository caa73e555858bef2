#pragma once

#include <vector>

#include "site/SiteAuctions.h"

// Auctions ended without a winner, for the relisting's tests and bench:
// titles "練習用 再出品品 1" ..., start prices from 100 up in steps of 10,
// every third with a buy-it-now price.
std::vector<SiteAuction> EndedAuctions(int count = 120);
