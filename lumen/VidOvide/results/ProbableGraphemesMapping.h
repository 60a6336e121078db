// The probable-graphemes mapping: for a grapheme the structural patterns recognized, the
// graphemes that are probable in its place, each with a signed weight and one kind bit (1, 2
// or 4). The rows are the start-up constant ProbableGraphemesMapping.
#pragma once

#include <cstdint>
#include <string_view>

class CGraphemeSet;
class CSubstitutionTable;

namespace Lumen {

// Added by GetMappingFlags when the set holds graphemes the key does not map to; never stored.
inline constexpr uint32_t UnmappedProbableGraphemes = 8;
// GetMappingWeight's answer when no row matches.
inline constexpr int32_t NoMappingWeight = INT32_MIN;

// Queries of a mapping table: a finalized substitution table whose rows of one key have
// disjoint kinds and distinct targets, without bit 8 (a row that breaks this is an internal
// error of the query that meets it). A key without rows, or outside the grapheme codes, maps
// to nothing.
//
// The kinds of the key's rows whose target is in the set, plus bit 8 when the set holds
// graphemes the key does not map to.
uint32_t GetMappingFlags(const CSubstitutionTable& table, int key, const CGraphemeSet& set);
// Fills result (emptied first) with the targets of the key's rows whose kind is in mask.
void GetMappedGraphemes(const CSubstitutionTable& table, int key, uint32_t mask, CGraphemeSet& result);
bool HasMapping(const CSubstitutionTable& table, int key, int grapheme, uint32_t mask);
// The weight of the key's row to grapheme whose kind is in mask, else NoMappingWeight.
int32_t GetMappingWeight(const CSubstitutionTable& table, int key, int grapheme, uint32_t mask);

// A new finalized table of the rows of a start-up constant of substitution rows, made under
// the default memory manager (so that it may outlive a session); the caller owns it.
const CSubstitutionTable* NewSubstitutionTableOfConstant(std::string_view name);

// The module's mapping, built by its first reader from the start-up constants (under the
// default memory manager; a failed build reaches that reader and the next one tries again).
// Read-only once built, so any thread may read it.
const CSubstitutionTable& ProbableGraphemesMapping();

// GetMappingFlags of the module's mapping: what the structural patterns pack into a variant.
uint32_t GetProbableGraphemesMappingFlags(int grapheme, const CGraphemeSet& set);

}  // namespace Lumen
