/*
 * Creates a uniquely named folder with mkdtemp under $TMPDIR, or under /tmp when that variable is
 * unset or empty.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <unistd.h>

std::string MakeTempFolder(const std::string& stem)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
    // mkdtemp rewrites the six X's in place, so it gets a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data()))
        throw std::runtime_error("cannot make the temporary folder " + pattern);
    return path.data();
}
