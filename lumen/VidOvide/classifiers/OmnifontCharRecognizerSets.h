// The fixed grapheme sets and the punctuation pair table of the omnifont recognizer, built
// once from grapheme names on first use (thread-safe); names the grapheme catalog lacks are
// left out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace OmnifontSets {

// The grapheme of a name, -1 when the catalog lacks it.
int GraphemeOrNone(const char* name);

// Graphemes whose standard substitutions may restrict the omnifont comparison.
bool InSubstitutionSet(int grapheme);
bool IsGothic(int grapheme);
bool IsBullet(int grapheme);
// The bullet graphemes in list order.
const std::vector<int>& Bullets();
// "blt", the bullets' representative in the substitution tables; -1 when the catalog lacks it.
int BulletRepresentative();
// Whether the form (0x8000 raised, else lowered) never reads the grapheme.
bool IsFormExcluded(int grapheme, uint32_t form);

// A punctuation pair: first grapheme, second grapheme (-1 for none) and the weight delta
// between them. A grapheme the catalog lacks is -1.
struct CPunctuationPair {
    int first = -1;
    int second = -1;
    int delta = 0;
};
// . and , ; ' and " ; - alone; _ alone.
const std::array<CPunctuationPair, 6>& PunctuationPairs();
bool IsPunctuationPairFirst(int grapheme);

}  // namespace OmnifontSets
