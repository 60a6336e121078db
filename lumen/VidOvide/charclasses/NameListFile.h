// The reader of the start-up name-list files (format in data/constants/README.md).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Lumen {

// One tab-separated line, its fields exactly as written.
struct SNameListLine {
    std::vector<std::string> fields;
    int line = 0;
};

// A constant: "kind<TAB>name<TAB>fields...", with the entry lines that follow it.
struct SNameListRecord {
    std::string kind;
    std::string name;
    std::vector<std::string> fields;
    std::vector<SNameListLine> entries;
    int line = 0;
};

// One start-up step: a "unit" line and the constants below it, in line order.
struct SNameListUnit {
    std::string file;
    std::string label;
    std::vector<SNameListRecord> records;
};

// Parses the UTF-8 text of one file. A constant before the first unit, an entry line without a
// constant above it, or a line with no name field is an internal error naming the file and the
// line. Comment lines ("#" first) and blank lines are skipped.
std::vector<SNameListUnit> ParseNameListFile(std::string_view file, std::string_view text);

}  // namespace Lumen
