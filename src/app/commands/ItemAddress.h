#pragma once

#include "platform/vcl/AnsiString.h"

// The auction ID an item page's address names, by one rule for every
// address the commands meet: the completion page's item link, the links of
// the seller's list rows and the item page a relisting starts from. The ID
// is the last segment of the address's path; the query and the fragment
// are cut off first, so a "/" in either never chooses the auction.
class ItemAddress {
public:
    // What an address without a "/" in its path gives: the address itself
    // (a link that names its auction alone), or no ID (a page address
    // without a path is no item page).
    enum class WithoutSlash {
        WholeAddress,
        NoId,
    };

    // An address whose path ends in "/" names no auction ("").
    static AnsiString AuctionId(
        const AnsiString& address, WithoutSlash withoutSlash = WithoutSlash::WholeAddress);
    // The address up to its first "?" or "#".
    static AnsiString WithoutQuery(const AnsiString& address);
};
