/*
 * Turns the text of a substitution list into typed rows and weeds out names that the grapheme
 * catalog does not know. Rows() splits the text into lines and fields, and the two parsers convert
 * names, costs and flags, stopping at the first bad row with its line number. Unknown names pass
 * the parsers; UnresolvedNames reports them, and DropUnresolved removes them before a table is
 * constructed from the rows.
 */
#include "lumen/VidOvide/results/SubstitutionLists.h"

#include <charconv>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace {

// Never returns, so the callers go on to use a field without a further check.
[[noreturn]] void BadRow(char list, int line, const char* what) {
    std::string text = std::string("substitution list ") + list + ", line " + std::to_string(line);
    Mrw::GenerateInternalError(0, Mrw::CUnicodeString::FromUtf8(text),
                               Mrw::CUnicodeString::FromUtf8(what), __FILE__, __LINE__);
}

// The fields of every row of the list, with the line numbers.
std::vector<std::pair<int, std::vector<std::string_view>>> Rows(std::string_view text, char list,
                                                                 size_t fields) {
    // The fields are views into text, which must outlive the result; the parsers copy them into
    // their rows before returning.
    std::vector<std::pair<int, std::vector<std::string_view>>> rows;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves an empty rest, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before comments and blank lines are skipped, so a reported number is the line's
        // place in the whole text, from 1.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string_view> parts;
        // Each tab ends one field, so n tabs give n + 1 fields. Two tabs in a row or a tab at the
        // end give an empty field, which is rejected below.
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
    // Both tests are needed: "12x" parses as 12 without an error but stops short of the end, while
    // a number too large for 32 bits sets the error.
    if (error != std::errc() || end != field.data() + field.size()) BadRow(list, line, "bad cost");
    return value;
}

uint32_t Flags(std::string_view field, char list, int line) {
    int base = 10;
    // "0x10" becomes "10" in base 16, that is 16, while "010" stays decimal 10. A bare "0x" is too
    // short for the prefix and fails below, as decimal parsing stops at the x.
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

// The blank-separated names of a group row.
std::vector<std::string> GroupNames(const std::string& names) {
    std::vector<std::string> result;
    size_t i = 0;
    while (i < names.size()) {
        size_t end = names.find(' ', i);
        if (end == std::string::npos) end = names.size();
        // Skips the empty pieces between blanks: "a  b" gives a and b.
        if (end > i) result.push_back(names.substr(i, end - i));
        i = end + 1;
    }
    return result;
}

bool Resolves(const std::string& name) {
    int id = 0;
    return FindGraphemeByName(name.c_str(), id);
}

void TraceDropped(char list, const std::string& name) {
    Mrw::Trace("Substitution list %c: \"%s\" is no grapheme; its substitutions are left out.\n", list,
               name.c_str());
}

}  // namespace

std::vector<CSubstitutionGroupRow> ParseGroupList(std::string_view text, char list) {
    std::vector<CSubstitutionGroupRow> rows;
    // Braces evaluate left to right, so a row with both numbers bad is reported for its cost.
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

std::vector<std::string> UnresolvedNames(const std::vector<CSubstitutionGroupRow>& rows) {
    std::vector<std::string> names;
    for (const CSubstitutionGroupRow& row : rows)
        for (std::string& name : GroupNames(row.names))
            if (!Resolves(name)) names.push_back(std::move(name));
    return names;
}

std::vector<std::string> UnresolvedNames(const std::vector<CSubstitutionPairRow>& rows) {
    std::vector<std::string> names;
    for (const CSubstitutionPairRow& row : rows)
        for (const std::string* name : {&row.source, &row.target})
            if (!Resolves(*name)) names.push_back(*name);
    return names;
}

int DropUnresolved(std::vector<CSubstitutionGroupRow>& rows, char list) {
    int dropped = 0;
    std::vector<CSubstitutionGroupRow> kept;
    for (CSubstitutionGroupRow& row : rows) {
        // The group is rebuilt from the names that resolve: "a nosuch b" becomes "a b", and "C
        // nosuch" is left with one name and goes, as a single name forms no pair.
        std::string names;
        int count = 0;
        for (const std::string& name : GroupNames(row.names)) {
            if (!Resolves(name)) {
                TraceDropped(list, name);
                ++dropped;
                continue;
            }
            // The blank goes before every name but the first.
            names += (count++ ? " " : "") + name;
        }
        if (count >= 2) kept.push_back({std::move(names), row.cost, row.flags});
    }
    rows = std::move(kept);
    return dropped;
}

int DropUnresolved(std::vector<CSubstitutionPairRow>& rows, char list) {
    int dropped = 0;
    // The predicate runs exactly once for each row, so the traces and the count are not doubled.
    std::erase_if(rows, [&](const CSubstitutionPairRow& row) {
        bool bad = false;
        // Both names are looked at even when the first is unknown. The count is of names, not
        // rows: a pair with two unknown names adds 2.
        for (const std::string* name : {&row.source, &row.target})
            if (!Resolves(*name)) {
                TraceDropped(list, *name);
                ++dropped;
                bad = true;
            }
        return bad;
    });
    return dropped;
}
