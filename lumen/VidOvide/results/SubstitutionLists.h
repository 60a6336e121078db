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
