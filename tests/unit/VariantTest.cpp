/*
 * Tests for Variant as a late-bound automation value. They check that an empty Variant throws
 * EOleSysError on property access, that comparison goes by value across types, and that property
 * calls reach a FakeDispatch by name regardless of case. They also check that CreateOleObject
 * finds only ProgIDs registered through a scoped factory.
 */
#include <gtest/gtest.h>

#include "platform/ole/OleError.h"
#include "platform/ole/OleServerRegistry.h"
#include "platform/ole/Variant.h"
#include "tests/support/FakeDispatch.h"
#include "tests/support/ScopedOleServer.h"

TEST(Variant, EmptyValueRaisesLikeAnAutomationError)
{
    Variant empty;
    try {
        empty.OlePropertyGet("busy");
        FAIL() << "no exception";
    } catch (const EOleSysError& e) {
        // The thrown error must carry a nonzero code, not just be of the right type.
        EXPECT_NE(e.ErrorCode(), 0);
    }
}

// Equality converts across types: 0 equals false, an empty Variant equals 0, and "12" equals 12,
// but true does not equal 0.
TEST(Variant, CompareByValue)
{
    struct Case {
        Variant a, b;
        bool equal;
    } cases[] = {
        { Variant(0), Variant(false), true },
        { Variant(), Variant(0), true },
        { Variant(QStringLiteral("complete")), Variant(QStringLiteral("complete")), true },
        { Variant(QStringLiteral("loading")), Variant(QStringLiteral("complete")), false },
        { Variant(true), Variant(0), false },
        { Variant(QStringLiteral("12")), Variant(12), true },
    };
    // Both sides are printed with ToUtf8 so a failing row names its values.
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.ToUtf8() << " vs " << c.b.ToUtf8();
}

TEST(Variant, LateBoundCallsReachTheObjectByNameWithoutCase)
{
    auto fake = FakeDispatch::make();
    fake->set("Busy", false);
    Variant obj(fake);
    EXPECT_FALSE(obj.OlePropertyGet("BUSY").ToBool());
    obj.OlePropertySet("Visible", true);
    EXPECT_TRUE(fake->value("visible").ToBool());
    // The fake logs each access under the name exactly as the caller wrote it, so the uppercase
    // get shows up once as "get BUSY".
    EXPECT_EQ(fake->count("get BUSY"), 1);
}

TEST(OleServerRegistry, UnknownProgIdRaises)
{
    EXPECT_THROW(CreateOleObject("No.Such.Server"), EOleSysError);
    ScopedOleServer fake("Fake.Application", [] { return Variant(FakeDispatch::make()); });
    // The ProgID lookup ignores case once the factory is registered for this scope.
    EXPECT_TRUE(CreateOleObject("fake.application").IsObject());
    // Registering a factory still leaves GetActiveOleObject throwing.
    EXPECT_THROW(GetActiveOleObject("Fake.Application"), EOleSysError);
}
