// The practice site's misbehaviours and records, seen by a plain HTTP
// client: what the browser tests rely on the site to do.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "site/PracticeSite.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts a practice site and holds a client bound to its port; the site is declared before the
// client, so it is built first.
struct SiteClient {
    PracticeSite site;
    httplib::Client client { "127.0.0.1", 0 };

    // The comma expression starts the site before its port is read, so the client connects to the
    // port the running site actually uses.
    SiteClient()
        : client("127.0.0.1", (site.start(), site.httpPort()))
    {
        // A five-second read limit caps the wait on the dropped request below.
        client.set_read_timeout(5, 0);
        // Each request carries the auction host's name, because the client itself only knows the
        // loopback address.
        client.set_default_headers({ { "Host", "auctions.kiotu.test" } });
    }
};

} // namespace

TEST(SiteFaults, TransportFaultsApplyToTheArmedRouteOnly)
{
    SiteClient c;
    // A single 503 on one route: the answer must be the site's error page, and the next request
    // gets the normal page again.
    SiteFault error("error", "/fixture/target");
    error.status = 503;
    c.site.armFault(error);
    auto answer = c.client.Get("/fixture/target");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_NE(answer->body.find("<title>エラー</title>"), std::string::npos);
    EXPECT_NE(answer->body.find("トップへ"), std::string::npos);
    EXPECT_EQ(c.client.Get("/fixture/target")->status, 200) << "armed for one request";

    c.site.armFault({ "no_change", "/fixture/target" });
    EXPECT_EQ(c.client.Get("/fixture/target")->status, 204);

    // A dropped request gets no answer at all, while other routes still answer normally.
    c.site.armFault({ "drop", "/fixture/target" });
    EXPECT_FALSE(c.client.Get("/fixture/target")) << "no answer at all";
    EXPECT_EQ(c.client.Get("/jp")->status, 200);

    SiteFault slow("slow", "/jp");
    // The check allows 50 ms of slack under the 0.6 s delay.
    slow.seconds = 0.6;
    c.site.armFault(slow);
    auto started = Clock::now();
    EXPECT_EQ(c.client.Get("/jp")->status, 200);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(550));

    // A stalled answer is held until the faults are cleared.
    c.site.armFault({ "stall", "/fixture/elements" });
    // The stalled request blocks this thread, so a second thread releases it after 700 ms; joining
    // before the checks keeps the lambda's reference to the client valid.
    std::thread clearer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        c.site.clearFaults();
    });
    started = Clock::now();
    auto stalled = c.client.Get("/fixture/elements");
    clearer.join();
    ASSERT_TRUE(stalled);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(650));
    EXPECT_NE(stalled->body.find("</html>"), std::string::npos) << "the whole page after the release";

    // The seven GETs above are recorded in order: error, its retry, no_change, drop, /jp, the slow
    // /jp, then the stall.
    std::vector<SiteRecord> requests = c.site.records("request");
    ASSERT_GE(requests.size(), 7u);
    EXPECT_EQ(requests[0].field("fault"), "error");
    EXPECT_EQ(requests[0].field("status"), "503");
    EXPECT_EQ(requests[2].field("fault"), "no_change");
    EXPECT_EQ(requests[3].field("fault"), "drop");
    EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-store");
}

TEST(SiteFaults, AListingsLongDescriptionIsReceivedWhole)
{
    SiteClient c;
    std::string description;
    // The loop adds three-byte pieces, with a one-byte line break as every 50th, until the text
    // reaches 60,000 bytes.
    for (int i = 0; description.size() < 20000 * 3; ++i)
        description += i % 50 == 49 ? "\n" : "説"; // 20,000 characters of three bytes each
    description.resize(20000 * 3 - 1);
    description += "。";
    std::string encoded = "description=";
    // Every byte is percent-encoded in upper-case hex, so byte 0xE8 becomes %E8: high nibble 14
    // gives 'E', low nibble 8 gives '8'.
    for (unsigned char byte : description) {
        static const char* digits = "0123456789ABCDEF";
        encoded += '%';
        encoded += digits[byte >> 4];
        encoded += digits[byte & 15];
    }
    // The same text is sent once URL-encoded and once as multipart, and both records must match it
    // byte for byte.
    ASSERT_TRUE(c.client.Post("/fixture/submit", encoded, "application/x-www-form-urlencoded"));
    ASSERT_TRUE(c.client.Post(
        "/fixture/submit", httplib::MultipartFormDataItems { { "description", description, "", "" } }));
    auto sent = c.site.records("fixture_submit");
    ASSERT_EQ(sent.size(), 2u);
    for (const SiteRecord& record : sent)
        EXPECT_TRUE(record.field("description") == description) << record.field("description").size();
}

TEST(SiteFaults, FormPostsAreRecordedInOrderAndUnchanged)
{
    SiteClient c;
    // The body has a repeated key, '+' and %20 both standing for spaces, an encoded CR LF, an
    // empty value, and a key with no '='.
    auto answer = c.client.Post("/fixture/submit", "b=2&a=%20x+y%0D%0Az&b=%E6%97%A5&empty=&flag",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    SiteRecord sent = c.site.records("fixture_submit").back();
    // Fields keep their sent order and duplicates, with the method recorded first.
    const SiteFields expected = { { "method", "POST" }, { "b", "2" }, { "a", " x y\r\nz" }, { "b", "日" },
        { "empty", "" }, { "flag", "" } };
    EXPECT_EQ(sent.fields, expected);
    EXPECT_FALSE(sent.time.empty());

    // An unknown address is the error page.
    EXPECT_EQ(c.client.Get("/no/such/page")->status, 404);
    // reset clears the records as well.
    c.site.reset();
    EXPECT_TRUE(c.site.records().empty());
}
