/*
 * Extracts auction IDs from addresses by plain string search.
 */
#include "app/commands/ItemAddress.h"

AnsiString ItemAddress::AuctionId(const AnsiString& address, WithoutSlash withoutSlash)
{
    // Example: a/b/c9?p=/q gives c9.
    const AnsiString path = WithoutQuery(address);
    const std::size_t slash = path.rfind('/');
    if (slash == AnsiString::npos)
        return withoutSlash == WithoutSlash::WholeAddress ? path : AnsiString();
    return path.substr(slash + 1);
}

AnsiString ItemAddress::WithoutQuery(const AnsiString& address)
{
    // With no ? or #, the whole address is kept.
    return address.substr(0, address.find_first_of("?#"));
}
