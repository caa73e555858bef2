#pragma once

#include <gtest/gtest.h>

#include "automation/IECtrl.h"
#include "tests/support/BrowserSession.h"

// A fixture base for tests on one browser for the whole test program: the
// shared session's site and one browser started on first use, driven
// through one driver; each test opens the page it needs.
class SharedBrowserTest : public ::testing::Test {
protected:
    static BrowserSession& session() { return BrowserSession::Shared(); }
    static IECtrl& driver();
};
