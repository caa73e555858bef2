#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// (name, value) pairs in the order they came.
using SiteFields = std::vector<std::pair<std::string, std::string>>;

// A picture file as the site received it.
struct SitePicture {
    std::string field;
    std::string fileName;
    std::string content;
};

// One auction of the practice site.
struct SiteAuction {
    enum class Status {
        Current,
        Won,
        Unsold,
    };
    // How a list row shows the two price cells: both filled, both present
    // but empty, or no price cells at all.
    enum class PriceCells {
        Filled,
        Empty,
        None,
    };

    std::string id; // "" when seeded: the store hands out the next one
    Status status = Status::Current;
    std::string title; // UTF-8
    int startPrice = 1000;
    int buyPrice = 0;
    // The list's first price: the current bid, the winning price or the
    // start price (0: the start price).
    int price1 = 0;
    PriceCells priceCells = PriceCells::Filled;
    bool relisted = false;
    std::string relistedAs; // the new auction's ID once relisted
    std::string origin; // the auction this one relists, or ""
    bool ticked = false; // its "aidlist" box is shown checked

    // What a listing made on the site holds beside the above.
    std::string category;
    std::string description; // UTF-8, as sent
    std::string descMode;
    SiteFields fields; // every field the listing form sent, in order
    std::vector<std::string> banks; // BankName1 ... in order
    std::vector<std::string> payments; // PayName1 ...
    std::map<int, SitePicture> pictures; // by slot 1 ... 3
    int closingDate = -1; // option indexes as sent
    int closingTime = -1;
    std::string closingDateLabel;
    std::string closingTimeLabel;
    std::string created; // local time, yyyy/mm/dd hh:nn:ss
};

// The site's auctions: a seed that every reset restores, the auctions
// added since (listings completed on the site), and the page size of the
// seller's lists. IDs are "t" and nine digits, handed out in rising order.
class SiteAuctions {
public:
    SiteAuctions();

    // Replaces the seed and every auction with these (IDs handed out in
    // order where empty).
    void seed(std::vector<SiteAuction> auctions);
    // Back to the seed and the default page size.
    void reset();

    // Adds an auction with the next ID and gives that ID.
    std::string add(SiteAuction auction);
    std::optional<SiteAuction> find(const std::string& id) const;
    // Changes one auction in place; false when there is none of that ID.
    bool update(const std::string& id, const std::function<void(SiteAuction&)>& change);
    std::vector<SiteAuction> all() const;
    // The auctions of one list in rising ID order; auctions marked
    // relisted have left their list.
    std::vector<SiteAuction> list(SiteAuction::Status status) const;

    int pageSize() const;
    void setPageSize(int rows);

    // The demo's auctions: 3 current, 3 won and 5 without a winner.
    static std::vector<SiteAuction> DemoSeed();

private:
    std::string nextId();

    mutable std::mutex m_mutex;
    std::vector<SiteAuction> m_seed; // with their IDs
    std::vector<SiteAuction> m_auctions;
    int m_next = 100000001;
    int m_afterSeed = 100000001; // the next number right after seeding
    int m_pageSize = 50;
};
