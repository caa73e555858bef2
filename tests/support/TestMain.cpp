#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>

#if KIOTU_TEST_DESKTOP
#include "tests/support/DesktopSession.h"
#endif
#include "tests/support/RecordingTime.h"
#include "tests/support/ScopedCurrent.h"

// Every test program has one QApplication. Desktop tests get a display of
// their own (Xvfb + window manager + Japanese keyboard) before it is
// created, and the display outlives it; the other levels run on the
// offscreen platform.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests find the data and the build's own files here; a folder given
    // by the caller's environment wins.
    if (qEnvironmentVariableIsEmpty("KIOTU_SOURCE_DIR"))
        qputenv("KIOTU_SOURCE_DIR", KIOTU_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("KIOTU_BUILD_DIR"))
        qputenv("KIOTU_BUILD_DIR", KIOTU_TEST_BUILD_DIR);
#if KIOTU_TEST_DESKTOP
    std::unique_ptr<DesktopSession> desktop;
    if (!::testing::GTEST_FLAG(list_tests)) {
        try {
            desktop = std::make_unique<DesktopSession>();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    // Listing the tests needs no display.
    qputenv("QT_QPA_PLATFORM", desktop ? "xcb" : "offscreen");
#else
    // No test of these levels may reach an X server by accident.
    qunsetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // The unit level runs on recorded time: a wait that times out costs
    // nothing; a test that looks at the waits installs its own.
    RecordingTime unitTime;
    std::unique_ptr<ScopedCurrent<TimeSource>> useUnitTime;
    if (std::string(KIOTU_TEST_LEVEL) == "unit")
        useUnitTime = std::make_unique<ScopedCurrent<TimeSource>>(unitTime);
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kiotu"));
        result = RUN_ALL_TESTS();
    }
    return result;
}
