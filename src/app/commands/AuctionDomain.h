#pragma once

// The host-name ending of the auction site. The relisting address and the
// tests that tell an item link from other links are built from it.
inline constexpr const char* AuctionDomain = "auctions.kiotu.test";
