#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "site/PracticeSite.h"

// A listing being prepared in the browser, from the opening of its listing
// or relisting page until its completion.
struct SiteDraft {
    std::string category;
    std::string origin; // the auction relisted, "" for a new listing
    SiteFields values; // saved when the picture page was opened
    std::map<int, SiteRequest::File> pictures; // by slot 1 ... 3
    SiteFields previewed; // what the listing form sent to the confirmation page
    bool isPreviewed = false;
    std::string auction; // the new auction's ID once submitted
};

// The site's drafts and auctions, shared by its page groups. Every access
// holds `mutex`.
struct SiteListings {
    std::mutex mutex;
    int nextDraft = 1;
    int nextAuction = 100000001;
    std::map<std::string, SiteDraft> drafts;
    std::vector<SiteAuction> auctions; // in rising ID order

    // Log-in sessions: the session cookie's value, and the seller's ID.
    std::map<std::string, std::string> sessionSellers;
    // Per seller, the bank and payment rows of the listing form sent with
    // the most of them; a new listing page shows them again, as a site
    // that keeps the seller's settings does.
    std::map<std::string, SiteFields> sellerRows;

    // The logged-in seller of a request, "" without a known session.
    std::string sellerOf(const SiteRequest& request) const;
    // Keeps the rows a listing form sent, where they are not fewer than
    // the rows kept.
    void keepRows(const std::string& seller, const SiteFields& sent);
    // The next auction ID: "t" and nine digits.
    std::string takeAuctionId();
    SiteAuction* findAuction(const std::string& id);
    // Clears drafts and the sellers' rows; the draft IDs start again.
    void clear();
};

// Helpers of the listing pages.
std::string FieldValue(const SiteFields& fields, const std::string& name); // first of that name, or ""
// How many fields are named stem + a number ("BankName1", "BankName2" ...).
int CountNumbered(const SiteFields& fields, const std::string& stem);
bool IsDecimal(const std::string& text);
// The label of the page's closing date option i: the bar's format
// "%d日(%s):%02d/%02d" for today + 2 + i days.
std::string ClosingDateLabel(int index);
// The bar's caption of closing hour index 0 ... 23, "" for others.
std::string ClosingHourLabel(int hour);
