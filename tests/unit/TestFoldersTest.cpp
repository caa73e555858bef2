#include <gtest/gtest.h>

#include <QFileInfo>

// Every test gets both folders, under ctest and run by hand: the source
// folder's data and the build folder's own files (the office profile and
// the built program are found through them).
TEST(TestFolders, SourceAndBuildFoldersReachTheTests)
{
    const QString source = qEnvironmentVariable("KIOTU_SOURCE_DIR");
    const QString build = qEnvironmentVariable("KIOTU_BUILD_DIR");
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/data/FieldsDefine.ini"))) << source.toStdString();
    EXPECT_TRUE(QFileInfo::exists(build + QStringLiteral("/CMakeCache.txt"))) << build.toStdString();
}
