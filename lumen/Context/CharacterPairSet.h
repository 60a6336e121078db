// Sets of ordered character pairs, asked whether the alternatives recognized at two
// neighbouring positions of a word form listed pairs, and the two module-wide sets built from
// the start-up constants PenalizedCharacterPairs and NumberPunctuationPairs.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "lumen/VidOvide/charclasses/WordTables.h"

namespace Lumen {

class CCharacterPairSet {
public:
    // A null table is an internal error; an empty one gives the empty set.
    explicit CCharacterPairSet(const CCharacterPairs* table);

    bool Has(char16_t first, char16_t second) const { return m_keys.count(Key(first, second)) != 0; }
    // Whether some left alternative a and some right alternative b form a listed pair (a, b).
    // Both lists are zero-terminated and not null; an empty list gives false.
    bool HasAnyPair(const char16_t* left, const char16_t* right) const;
    // Whether every combination (a, b) is listed; true when either list is empty.
    bool HasAllPairs(const char16_t* left, const char16_t* right) const;
    int GetCount() const { return static_cast<int>(m_keys.size()); }

    // The pair key: the first character in the low half, the second in the high half.
    static uint32_t Key(char16_t first, char16_t second) {
        return static_cast<uint32_t>(first) | static_cast<uint32_t>(second) << 16;
    }

private:
    std::unordered_set<uint32_t> m_keys;
};

// The module's pair sets: null before CreateCharacterPairSets and after
// DestroyCharacterPairSets. In between each is built from its constant by its first reader
// (under a lock, from the module's default memory manager), so that a session that never asks
// for them does not build the start-up constants; read-only once built.
const CCharacterPairSet* PenalizedCharacterPairs();
const CCharacterPairSet* NumberPunctuationPairs();

// Lets the first reader of each set build it (the start-up constants must be buildable).
void CreateCharacterPairSets();
void DestroyCharacterPairSets();

}  // namespace Lumen
