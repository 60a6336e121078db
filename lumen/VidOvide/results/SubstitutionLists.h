// The compiled-in substitution lists (data/substitutions/pairs-<letter>.txt) and their rows.
//
// File format: UTF-8 text, one row a line; blank lines and lines starting with '#' are
// comments. Fields are separated by one tab:
//   group list   names (grapheme names separated by blanks)  cost  flags
//   pair list    source name  target name  cost  flags
// cost is a signed decimal number, flags a number in decimal or with "0x" in hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text of list A, B, C, D, F or G; any other letter is an internal error.
std::string_view SubstitutionListText(char list);

// Names are kept as 8-bit Windows-1251 text, the form the grapheme lookups take.
struct CSubstitutionGroupRow {
    std::string names;
    int32_t cost = 0;
    uint32_t flags = 0;
};

struct CSubstitutionPairRow {
    std::string source, target;
    int32_t cost = 0;
    uint32_t flags = 0;
};

// A row of the wrong shape, a bad number or a name that Windows-1251 lacks is an internal
// error naming the list and the line.
std::vector<CSubstitutionGroupRow> ParseGroupList(std::string_view text, char list);
std::vector<CSubstitutionPairRow> ParsePairList(std::string_view text, char list);

// The names of the rows that are no graphemes of the catalog, in row order. The tests of our
// data hold every list to none.
std::vector<std::string> UnresolvedNames(const std::vector<CSubstitutionGroupRow>& rows);
std::vector<std::string> UnresolvedNames(const std::vector<CSubstitutionPairRow>& rows);
// Takes out what does not resolve, so that a faulty list costs its faulty substitutions, never
// the module's start-up: each unknown name from its group (a group left with fewer than two
// names goes), each pair row with an unknown name. Traces every name taken out and answers
// their count.
int DropUnresolved(std::vector<CSubstitutionGroupRow>& rows, char list);
int DropUnresolved(std::vector<CSubstitutionPairRow>& rows, char list);
