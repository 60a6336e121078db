// Queries of the vertical placements (translation geometries) a grapheme may have when it is
// read as certain characters, gathered from a translation table into a list without
// repetitions. They add nothing to the table. The list holds pooled geometries, compared by
// reference.
#pragma once

#include <vector>

#include "lumen/VidOvide/graphemes/TranslationTable.h"

using CGeometryList = std::vector<const CTranslationGeometry*>;

// Keeps the first occurrence of each geometry, the first occurrences in their order.
void RemoveRepeatedGeometries(CGeometryList& list);

// CollectGeometries for each character of the zero-terminated list, then the repetitions go.
// A character that the grapheme is never read as is an internal error, as there.
void CollectGeometriesOfCharacters(CGeometryList& list, const CTranslationTable& table, int grapheme,
                                   const char16_t* characters, bool digitsSpecial, bool capital);
// The geometries of the grapheme's translations whose characters are all in the set and whose
// flags have TF_Capital (capital) or TF_Small (not capital), in entry order.
void CollectGeometriesInCharacterSet(CGeometryList& list, const CTranslationTable& table, bool capital,
                                     int grapheme, const Mrw::CUnicodeSet& characters);
// For each member of the set, ascending, whose translations are one character long: the
// geometries of its translations that are the character, with TF_Capital or TF_Small.
void CollectGeometriesOfCharacter(CGeometryList& list, const CTranslationTable& table,
                                  const CGraphemeSet& graphemes, char16_t character, bool capital);
