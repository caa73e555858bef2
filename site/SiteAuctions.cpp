/*
 * Keeps the practice site's auctions in memory behind one mutex: a seed copy that reset restores,
 * the live list that add and update change, the next ID number, and the seller-list page size.
 * Every public member takes the lock, and find, all and list hand back copies, so the only way to
 * change an auction in the store is update's callback. IDs are "t" plus a number counting up from
 * 100000001, and seeding moves the counter past any ID it is given.
 */
#include "site/SiteAuctions.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Nine digits, so every ID handed out has the same length, which list's text sort relies on.
constexpr int kFirstNumber = 100000001;
constexpr int kDefaultPageSize = 50;

} // namespace

SiteAuctions::SiteAuctions()
{
    seed(DemoSeed());
}

// Takes no lock of its own: seed and add call it while holding m_mutex.
std::string SiteAuctions::nextId()
{
    return "t" + std::to_string(m_next++);
}

void SiteAuctions::seed(std::vector<SiteAuction> auctions)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Worked case: a given ID "t100000005" reads as 100000005 after its first character, so m_next
    // becomes at least 100000006 and IDs handed out after it are higher.
    m_next = kFirstNumber;
    for (SiteAuction& a : auctions) {
        if (a.id.empty())
            a.id = nextId();
        else
            m_next = std::max(m_next, std::atoi(a.id.c_str() + 1) + 1);
    }
    m_seed = auctions;
    m_auctions = std::move(auctions);
    // Saved so that reset restores the counter, and IDs handed out after a reset repeat the ones
    // from before it.
    m_afterSeed = m_next;
}

void SiteAuctions::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_auctions = m_seed;
    m_next = m_afterSeed;
    m_pageSize = kDefaultPageSize;
}

std::string SiteAuctions::add(SiteAuction auction)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auction.id = nextId();
    m_auctions.push_back(auction);
    return auction.id;
}

std::optional<SiteAuction> SiteAuctions::find(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SiteAuction& a : m_auctions)
        if (a.id == id)
            return a;
    return std::nullopt;
}

bool SiteAuctions::update(const std::string& id, const std::function<void(SiteAuction&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SiteAuction& a : m_auctions) {
        if (a.id == id) {
            // The callback runs with m_mutex held, so it must not call other members of this
            // store, which would lock it again.
            change(a);
            return true;
        }
    }
    return false;
}

std::vector<SiteAuction> SiteAuctions::all() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_auctions;
}

std::vector<SiteAuction> SiteAuctions::list(SiteAuction::Status status) const
{
    std::vector<SiteAuction> out;
    {
        // Only the copying holds the lock; the sort runs on the private copy.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const SiteAuction& a : m_auctions)
            if (a.status == status && !a.relisted)
                out.push_back(a);
    }
    // IDs have one length, so text order is number order.
    std::stable_sort(
        out.begin(), out.end(), [](const SiteAuction& x, const SiteAuction& y) { return x.id < y.id; });
    return out;
}

int SiteAuctions::pageSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pageSize;
}

void SiteAuctions::setPageSize(int rows)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A request below 1 becomes 1, so listPage never slices with a zero or negative page size.
    m_pageSize = std::max(1, rows);
}

// Every row leaves id empty, so seed numbers them in table order, t100000001 to t100000011; the
// unsold rows have price1 equal to their start price.
std::vector<SiteAuction> SiteAuctions::DemoSeed()
{
    using S = SiteAuction::Status;
    struct Row {
        S status;
        const char* title;
        int start;
        int price1;
    };
    static const Row rows[] = {
        { S::Current, "練習用 腕時計 銀色", 1000, 1500 },
        { S::Current, "練習用 文庫本 ５冊セット", 300, 300 },
        { S::Current, "練習用 マグカップ～青", 500, 800 },
        { S::Won, "練習用 カメラ 本体のみ", 5000, 12000 },
        { S::Won, "練習用 ギター弦 ∥ 予備付き", 800, 1200 },
        { S::Won, "練習用 ランプ ①型", 2000, 2600 },
        { S::Unsold, "練習用 椅子 木製", 3000, 3000 },
        { S::Unsold, "練習用 花瓶 －白－", 1500, 1500 },
        { S::Unsold, "練習用 置時計", 2500, 2500 },
        { S::Unsold, "練習用 絵葉書 ￡柄", 200, 200 },
        { S::Unsold, "練習用 ノート ―方眼―", 100, 100 },
    };
    std::vector<SiteAuction> out;
    for (const Row& r : rows) {
        SiteAuction a;
        a.status = r.status;
        a.title = r.title;
        a.startPrice = r.start;
        a.price1 = r.price1;
        out.push_back(a);
    }
    return out;
}
