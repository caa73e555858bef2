// The practice site's log-in page through the real browser: the secure
// address with the site's own certificate, the two fields of form 0, the
// account check, the session cookie and the return to the top page.

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "automation/IECtrl.h"

#include "tests/support/BrowserSession.h"
#include "tests/support/Wait.h"

namespace {

// Holds the browser's automation object and its document, both fetched once when constructed.
struct LoginPage {
    Variant ie;
    Variant doc;

    explicit LoginPage(BrowserSession& session)
        : ie(session.startBrowser())
        , doc(ie.OlePropertyGet("Document"))
    {
    }

    // The page only counts as loaded when the browser is not busy and the document's ReadyState is
    // "complete"; waitUntil polls this.
    bool complete() const
    {
        return !ie.OlePropertyGet("Busy").ToBool()
            && doc.OlePropertyGet("ReadyState").ToString() == "complete";
    }

    // Looks only in the first form on the page; if that form has no element with this name, the
    // result is a null variant.
    Variant field(const char* name) const
    {
        return doc.OlePropertyGet("all")
            .OleFunction("tags", QStringLiteral("form"))
            .OleFunction("item", 0)
            .OleFunction("item", QString::fromUtf8(name));
    }

    // A failed ASSERT here only returns from this helper, so the calling test carries on after it.
    void logIn(const std::string& url, const char* id, const char* password)
    {
        ie.OleProcedure("Navigate2", Variant::FromUtf8(url));
        ASSERT_TRUE(waitUntil([&] { return complete(); }));
        // Checking the title first stops the helper before filling a page that is not the log-in
        // form.
        ASSERT_EQ(doc.OlePropertyGet("title").ToString(), "ログイン") << doc.OlePropertyGet("url").ToUtf8();
        field("login").OlePropertySet("value", Variant::FromUtf8(id));
        field("passwd").OlePropertySet("value", Variant::FromUtf8(password));
        doc.OlePropertyGet("all")
            .OleFunction("tags", QStringLiteral("form"))
            .OleFunction("item", 0)
            .OleProcedure("submit", 0);
        ASSERT_TRUE(waitUntil([&] { return complete(); }));
    }
};

} // namespace

TEST(SiteLogin, AccountIsCheckedRecordedAndLeadsToTheTopPage)
{
    BrowserSession session;
    PracticeSite& site = session.site();
    LoginPage page(session);

    // A wrong password leads to the error page, yet it is still recorded as a log-in attempt.
    page.logIn(site.loginUrl(), "practice_seller", "wrong");
    EXPECT_EQ(page.doc.OlePropertyGet("title").ToString(), "エラー");

    page.logIn(site.loginUrl(), "practice_seller", "practice-pass");
    EXPECT_EQ(page.doc.OlePropertyGet("title").ToString(), "オークション トップ");
    EXPECT_EQ(page.ie.OlePropertyGet("LocationURL").ToUtf8(), site.siteUrl("/jp"));
    EXPECT_NE(page.doc.OlePropertyGet("cookie").ToUtf8().find("kiotu_session="), std::string::npos);

    // Both attempts are recorded; the second one's "done" field holds the return address.
    std::vector<SiteRecord> logins = site.records("login");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].field("login"), "practice_seller");
    EXPECT_EQ(logins[1].field("passwd"), "practice-pass");
    EXPECT_EQ(logins[1].field("done"), site.siteUrl("/jp"));

    // A return address off the auction site goes to the top page instead.
    page.logIn(site.loginHostUrl("/config/login?.done=http://elsewhere.test/jp"), "practice_seller",
        "practice-pass");
    EXPECT_EQ(page.ie.OlePropertyGet("LocationURL").ToUtf8(), site.siteUrl("/jp"));

    // The seller's session keeps the rows added on one listing page for
    // the next one: rows once raised stay raised.
    IECtrl driver;
    // The driver shares the logged-in browser, so its requests carry the session cookie.
    driver.IE = page.ie;
    driver.GetDocument();
    const AnsiString listing = site.siteUrl("/jp/show/submit?category=1001");
    ASSERT_EQ(driver.NavigateComplete(listing), 0);
    EXPECT_FALSE(driver.ExistsByName("BankName2")) << "one row at first";
    // Two clicks add bank rows (1 to 3) and one click adds a payment row (1 to 2), which the later
    // checks expect.
    for (const char* button : { "auc_add_bkform", "auc_add_bkform", "auc_add_pyform" }) {
        ASSERT_EQ(driver.GetElementById(button), 0) << button;
        driver.ClickElement();
    }
    ASSERT_EQ(driver.GetElementById("auc_submit1"), 0);
    driver.ClickElement();
    // This waits for the site to record the preview, proving the form was sent with the added
    // rows.
    ASSERT_TRUE(site.waitForRecord("preview", 10000));
    // Each round reloads the listing page and resends it; the stored counts of three bank rows and
    // two payment rows must hold.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(driver.NavigateComplete(listing), 0);
        EXPECT_TRUE(driver.ExistsByName("BankName3")) << "round " << round;
        EXPECT_FALSE(driver.ExistsByName("BankName4")) << "round " << round;
        EXPECT_TRUE(driver.ExistsByName("PayName2")) << "round " << round;
        EXPECT_FALSE(driver.ExistsByName("PayName3")) << "round " << round;
        // a form sent with fewer rows takes none away
        ASSERT_EQ(driver.GetElementById("auc_submit1"), 0);
        driver.ClickElement();
        // Lets the submit finish before the next navigation starts.
        driver.WaitBusy(10);
    }
    // Another visitor, without the seller's session, gets one row.
    httplib::Client other("127.0.0.1", site.httpPort());
    auto answer = other.Get("/jp/show/submit?category=1001");
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->body.find("BankName1"), std::string::npos);
    EXPECT_EQ(answer->body.find("BankName2"), std::string::npos);
}

TEST(SiteLogin, PageFaultsChangeTheFields)
{
    BrowserSession session;
    PracticeSite& site = session.site();
    LoginPage page(session);
    // Counts elements by name across the whole page, unlike field, which searches form 0 only;
    // login_in_form1 therefore counts one of each but fails the form 0 check.
    auto countByName = [&](const char* name) {
        return page.doc.OleFunction("getElementsByName", QString::fromUtf8(name))
            .OlePropertyGet("length")
            .ToInt();
    };
    struct Case {
        const char* fault;
        int logins;
        int passwds;
        bool inForm0;
    };
    const Case cases[] = {
        { "", 1, 1, true },
        { "login_no_fields", 0, 0, false },
        { "login_passwd_only", 0, 1, true },
        { "login_in_form1", 1, 1, false },
    };
    for (const Case& c : cases) {
        // An empty fault name means no fault is armed; an armed fault applies to a single request,
        // so the next case starts from the normal page.
        if (*c.fault)
            site.armFault({ c.fault, "/config/login" });
        page.ie.OleProcedure("Navigate2", Variant::FromUtf8(site.loginUrl()));
        ASSERT_TRUE(waitUntil([&] { return page.complete(); }));
        EXPECT_EQ(countByName("login"), c.logins) << c.fault;
        EXPECT_EQ(countByName("passwd"), c.passwds) << c.fault;
        EXPECT_EQ(!page.field("passwd").IsNull(), c.inForm0) << c.fault;
    }
}
