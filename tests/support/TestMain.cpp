#include <gtest/gtest.h>

#include <QApplication>

// Every test program has one QApplication. Desktop tests get a display of
// their own (Xvfb + window manager) before it is created; the other levels
// run on the offscreen platform.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (std::string(KIOTU_TEST_LEVEL) != "desktop")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiotu"));
    return RUN_ALL_TESTS();
}
