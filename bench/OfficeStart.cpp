// Starting the office: on a fresh profile (set up on its first start) and
// again on the same profile once that office has ended (the warm start the
// program makes after restarting an office). Run by hand; each round
// starts two offices.

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/sheet/SheetOffice.h"

namespace {

double startMs(const SheetOffice::Options& options)
{
    auto start = std::chrono::steady_clock::now();
    auto office = SheetOffice::start(options);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    office->kill();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%8s %12s %12s\n", "round", "fresh (ms)", "warm (ms)");
    for (int round = 1; round <= 3; ++round) {
        QTemporaryDir profiles;
        SheetOffice::Options options;
        options.display = SheetDisplay::Headless;
        options.endWithProgram = true;
        options.startLimit = std::chrono::milliseconds(180000);
        options.profileDir = profiles.filePath(QStringLiteral("profile")).toStdString();
        double fresh = startMs(options);
        double warm = startMs(options);
        std::printf("%8d %12.0f %12.0f\n", round, fresh, warm);
    }
    return 0;
}
