/*
 * Builds source-tree paths from KIOTU_SOURCE_DIR, or from the working folder when it is unset, and
 * copies a data file from there byte for byte into a data folder.
 */
#include "bench/support/SourceData.h"

#include <cstdio>
#include <fstream>

#include <QByteArray>

#include "tests/support/ScopedDataFolder.h"

std::string sourceFile(const std::string& relative)
{
    const QByteArray root = qgetenv("KIOTU_SOURCE_DIR");
    return (root.isEmpty() ? std::string(".") : root.toStdString()) + "/" + relative;
}

bool copySourceData(const ScopedDataFolder& folder, const std::string& name)
{
    std::ifstream in(sourceFile("data/" + name), std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "data/%s not found; set KIOTU_SOURCE_DIR\n", name.c_str());
        return false;
    }
    // The name is appended to folder.path() as it is, so that path must end with a separator.
    std::ofstream(folder.path() + name, std::ios::binary) << in.rdbuf();
    return true;
}
