#include "lumen/VidOvide/results/SubstitutionLists.h"

#include <charconv>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "platform/Marrow/Exception.h"

namespace {

[[noreturn]] void BadRow(char list, int line, const char* what) {
    std::string text = std::string("substitution list ") + list + ", line " + std::to_string(line);
    Mrw::GenerateInternalError(0, Mrw::CUnicodeString::FromUtf8(text),
                               Mrw::CUnicodeString::FromUtf8(what), __FILE__, __LINE__);
}

// The fields of every row of the list, with the line numbers.
std::vector<std::pair<int, std::vector<std::string_view>>> Rows(std::string_view text, char list,
                                                                 size_t fields) {
    std::vector<std::pair<int, std::vector<std::string_view>>> rows;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string_view> parts;
        for (;;) {
            size_t tab = line.find('\t');
            parts.push_back(line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
        if (parts.size() != fields) BadRow(list, number, "wrong number of fields");
        for (std::string_view p : parts)
            if (p.empty()) BadRow(list, number, "empty field");
        rows.emplace_back(number, std::move(parts));
    }
    return rows;
}

int32_t Cost(std::string_view field, char list, int line) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) BadRow(list, line, "bad cost");
    return value;
}

uint32_t Flags(std::string_view field, char list, int line) {
    int base = 10;
    if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        field.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    if (error != std::errc() || end != field.data() + field.size()) BadRow(list, line, "bad flags");
    return value;
}

std::string Names(std::string_view field) {
    Mrw::CString names = Lumen::ToNameList(field);
    return std::string(names.View());
}

}  // namespace

std::vector<CSubstitutionGroupRow> ParseGroupList(std::string_view text, char list) {
    std::vector<CSubstitutionGroupRow> rows;
    for (const auto& [line, f] : Rows(text, list, 3))
        rows.push_back({Names(f[0]), Cost(f[1], list, line), Flags(f[2], list, line)});
    return rows;
}

std::vector<CSubstitutionPairRow> ParsePairList(std::string_view text, char list) {
    std::vector<CSubstitutionPairRow> rows;
    for (const auto& [line, f] : Rows(text, list, 4))
        rows.push_back({Names(f[0]), Names(f[1]), Cost(f[2], list, line), Flags(f[3], list, line)});
    return rows;
}
