// practice_site_server: serves the practice auction site until stopped.
//   practice_site_server [--http-port N] [--https-port N] [--domain AD]
//                        [--login-host HOST] [--account ID PASSWORD]
//                        [--browser-args FILE]
// With --browser-args it writes the Chromium arguments (one a line) that
// map the site's hosts to its listeners and accept its certificate.

#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

#include "site/PracticeSite.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

int usage()
{
    std::cerr << "usage: practice_site_server [--http-port N] [--https-port N] [--domain AD] "
                 "[--login-host HOST] [--account ID PASSWORD] [--browser-args FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    PracticeSite::Options options;
    std::string argsFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--http-port")
            options.httpPort = std::atoi(next().c_str());
        else if (arg == "--https-port")
            options.httpsPort = std::atoi(next().c_str());
        else if (arg == "--domain")
            options.domain = next();
        else if (arg == "--login-host")
            options.loginHost = next();
        else if (arg == "--account") {
            options.account = next();
            options.password = next();
        } else if (arg == "--browser-args")
            argsFile = next();
        else
            return usage();
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    PracticeSite site(options);
    try {
        site.start();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (!argsFile.empty()) {
        std::ofstream out(argsFile);
        for (const std::string& a : site.browserArguments())
            out << a << "\n";
    }
    std::cout << "practice site: http " << site.httpPort() << ", https " << site.httpsPort() << ", domain "
              << site.domain() << std::endl;
    while (!g_stop)
        pause();
    site.stop();
    return 0;
}
