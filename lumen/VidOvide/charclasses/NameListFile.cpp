// The reader of the start-up name-list files.
#include "lumen/VidOvide/charclasses/NameListFile.h"

#include <algorithm>
#include <iterator>

#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> fields;
    fields.reserve(static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1);
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

[[noreturn]] void BadLine(std::string_view file, int line, const char* what) {
    Mrw::GenerateInternalError(0, Mrw::CUnicodeString::FromUtf8(what),
                               Mrw::CUnicodeString::FromUtf8(std::string(file) + ":" + std::to_string(line)),
                               __FILE__, __LINE__);
}

}  // namespace

std::vector<SNameListUnit> ParseNameListFile(std::string_view file, std::string_view text) {
    std::vector<SNameListUnit> units;
    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = SplitTabs(line);
        if (line[0] == '\t') {
            if (units.empty() || units.back().records.empty())
                BadLine(file, number, "an entry line without a constant above it");
            fields.erase(fields.begin());
            units.back().records.back().entries.push_back({std::move(fields), number});
        } else if (fields[0] == "unit") {
            if (fields.size() != 2 || fields[1].empty()) BadLine(file, number, "a unit line needs one label");
            units.push_back({std::string(file), fields[1], {}});
        } else {
            if (units.empty()) BadLine(file, number, "a constant before the first unit line");
            if (fields.size() < 2) BadLine(file, number, "a constant line without a name field");
            SNameListRecord record;
            record.kind = std::move(fields[0]);
            record.name = std::move(fields[1]);
            record.fields.assign(std::make_move_iterator(fields.begin() + 2),
                                 std::make_move_iterator(fields.end()));
            record.line = number;
            units.back().records.push_back(std::move(record));
        }
    }
    return units;
}

}  // namespace Lumen
