/*
 * Helpers of the listing pages, which read submitted forms kept as ordered name/value pairs, and
 * the members of SiteListings that find a request's seller and keep each seller's bank and payment
 * rows. FieldValue, CountNumbered and IsDecimal read fields; ClosingDateLabel and ClosingHourLabel
 * give the closing date and hour option texts. None of the members shown here locks `mutex`, so
 * callers hold it as the header requires.
 */
#include "site/SiteListings.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

std::string FieldValue(const SiteFields& fields, const std::string& name)
{
    // Only the first field of that name counts; a missing field and an empty one both give "".
    for (const auto& [n, v] : fields)
        if (n == name)
            return v;
    return std::string();
}

int CountNumbered(const SiteFields& fields, const std::string& stem)
{
    return static_cast<int>(std::count_if(fields.begin(), fields.end(), [&](const auto& field) {
        const std::string& name = field.first;
        // Worked case for "BankName": "BankName1" and "BankName12" count, while "BankName" (no
        // digit follows) and "BankNameX" do not.
        return name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0
            && name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
    }));
}

bool IsDecimal(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string ClosingDateLabel(int index)
{
    static const char* const weekdays[] = { "日", "月", "火", "水", "木", "金", "土" };
    std::time_t now = std::time(nullptr);
    std::tm day {};
    localtime_r(&now, &day);
    day.tm_mday += 2 + index; // the dates start the day after tomorrow
    day.tm_hour = 12; // away from any daylight-saving edge
    // mktime carries a tm_mday past the month's end into the next month and fills tm_wday for the
    // weekday name.
    std::mktime(&day);
    char text[64];
    std::snprintf(text, sizeof text, "%d日(%s):%02d/%02d", day.tm_mday, weekdays[day.tm_wday], day.tm_mon + 1,
        day.tm_mday);
    return text;
}

std::string ClosingHourLabel(int hour)
{
    static const char* const captions[24] = {
        "AM　０時～AM　１時",
        "AM　１時～AM　２時",
        "AM　２時～AM　３時",
        "AM　３時～AM　４時",
        "AM　４時～AM　５時",
        "AM　５時～AM　６時",
        "AM　６時～AM　７時",
        "AM　７時～AM　８時",
        "AM　８時～AM　９時",
        "AM　９時～AM１０時",
        "AM１０時～AM１１時",
        "AM１１時～AM１２時",
        "PM　０時～PM　１時",
        "PM　１時～PM　２時",
        "PM　２時～PM　３時",
        "PM　３時～PM　４時",
        "PM　４時～PM　５時",
        "PM　５時～PM　６時",
        "PM　６時～PM　７時",
        "PM　７時～PM　８時",
        "PM　８時～PM　９時",
        "PM　９時～PM１０時",
        "PM１０時～PM１１時",
        "PM１１時～深夜０時",
    };
    // Any index outside 0 to 23 gives "".
    return hour >= 0 && hour < 24 ? captions[hour] : std::string();
}

std::string SiteListings::sellerOf(const SiteRequest& request) const
{
    auto cookie = request.cookies.find("kiotu_session");
    // Without the cookie, or with a value no session knows, the seller is "".
    if (cookie == request.cookies.end())
        return std::string();
    auto seller = sessionSellers.find(cookie->second);
    return seller == sessionSellers.end() ? std::string() : seller->second;
}

void SiteListings::keepRows(const std::string& seller, const SiteFields& sent)
{
    // Returning here also keeps operator[] below from making an entry for "".
    if (seller.empty())
        return;
    SiteFields& kept = sellerRows[seller];
    for (const std::string stem : { "BankName", "PayName" }) {
        const int count = CountNumbered(sent, stem);
        // Worked case: with BankName1 to 3 kept, a form sending BankName1 and 2 changes nothing,
        // while one sending 1 to 4 replaces all of them; a form sending none leaves them too.
        if (count == 0 || count < CountNumbered(kept, stem))
            continue;
        SiteFields others;
        std::copy_if(kept.begin(), kept.end(), std::back_inserter(others),
            [&](const auto& field) { return CountNumbered({ field }, stem) == 0; });
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(others),
            [&](const auto& field) { return CountNumbered({ field }, stem) == 1; });
        kept = others;
    }
}

void SiteListings::clear()
{
    // Sessions, auctions and nextAuction are left as they are.
    drafts.clear();
    sellerRows.clear();
    nextDraft = 1;
}
