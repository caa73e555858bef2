// Loading and searching category.txt: the time to parse the file, to load
// it into the picker's tree, and to run one search over the last top-level
// category (the worst case: every line before it is skipped first), for
// files of 12,500 to 100,000 lines. Goal at 50,000 lines: load under
// 100 ms, a search under 10 ms, both growing linearly.

#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/CategoryTree.h"
#include "app/TCategory.h"
#include "bench/support/MedianTime.h"
#include "platform/vcl/Cp932.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

// Top-level categories of 100 lines each, three levels deep, with
// Japanese names and a number on every leaf.
std::string makeCategoryFile(int lines)
{
    const AnsiString top = Cp932::fromUtf8("ホビー・カルチャー");
    const AnsiString middle = Cp932::fromUtf8("ソフトウェア表示");
    const AnsiString leaf = Cp932::fromUtf8("コレクション ");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(lines) * 40);
    int written = 0;
    for (int t = 0; written < lines; ++t) {
        bytes += top + std::to_string(t) + "\r\n";
        ++written;
        for (int m = 0; m < 9 && written < lines; ++m) {
            bytes += " " + middle + std::to_string(m) + "\r\n";
            ++written;
            for (int l = 0; l < 10 && written < lines; ++l) {
                bytes += "  " + leaf + std::to_string(l) + " ^/" + std::to_string(2000000 + written) + "\r\n";
                ++written;
            }
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecordingMessageSink messages; // answers the repeat question with No
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";

    std::printf(
        "%10s %12s %12s %14s %14s\n", "lines", "parse ms", "load ms", "search hit ms", "search miss ms");
    for (int lines : { 12500, 25000, 50000, 100000 }) {
        std::ofstream(folder + "category.txt", std::ios::binary | std::ios::trunc) << makeCategoryFile(lines);

        CategoryTree tree;
        double parse = medianMs(7, [&] { tree.LoadFromFile(folder + "category.txt"); });

        TCategory picker(nullptr, folder);
        picker.show();
        double load = medianMs(7, [&] { picker.LoadCategoryTree(); });

        // From a leaf of the last top-level category: a keyword on its last
        // line, and one that is in no line of it.
        const int lastTop = picker.Tree().Children(-1).back();
        const int lastLine = picker.Tree().Count() - 1;
        auto search = [&](const AnsiString& keyword) {
            picker.Edit1->setText(Cp932::toUnicode(keyword));
            return medianMs(7, [&] {
                picker.SelectNode(lastTop + 1);
                unsigned short enter = 13;
                picker.Edit1KeyDown(picker.Edit1, enter, Qt::NoModifier);
            });
        };
        double hit = search("^/" + std::to_string(2000000 + lastLine));
        double miss = search(Cp932::fromUtf8("見つからない語"));
        if (picker.SelectedNode() != lastTop)
            std::printf("unexpected selection after the search: %d\n", picker.SelectedNode());
        std::printf("%10d %12.2f %12.2f %14.2f %14.2f\n", lines, parse, load, hit, miss);
    }
    std::printf("goal at 50000 lines: load < 100 ms, search < 10 ms\n");
    return 0;
}
