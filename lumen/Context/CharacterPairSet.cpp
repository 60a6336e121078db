// Character pair sets and the module's two sets.
#include "lumen/Context/CharacterPairSet.h"

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

const CCharacterPairSet* PenalizedCharacterPairs = nullptr;
const CCharacterPairSet* NumberPunctuationPairs = nullptr;

CCharacterPairSet::CCharacterPairSet(const CCharacterPairs* table) {
    MRW_ASSERT(table != nullptr);
    for (const auto& [first, second] : *table) m_keys.insert(Key(first, second));
}

bool CCharacterPairSet::HasAnyPair(const char16_t* left, const char16_t* right) const {
    MRW_ASSERT(left != nullptr && right != nullptr);
    for (const char16_t* a = left; *a; ++a)
        for (const char16_t* b = right; *b; ++b)
            if (Has(*a, *b)) return true;
    return false;
}

bool CCharacterPairSet::HasAllPairs(const char16_t* left, const char16_t* right) const {
    MRW_ASSERT(left != nullptr && right != nullptr);
    for (const char16_t* a = left; *a; ++a)
        for (const char16_t* b = right; *b; ++b)
            if (!Has(*a, *b)) return false;
    return true;
}

void CreateCharacterPairSets() {
    CConstantRegistry& constants = ModuleConstants();
    if (!PenalizedCharacterPairs)
        PenalizedCharacterPairs =
            new CCharacterPairSet(&constants.Get<CCharacterPairs>("PenalizedCharacterPairs"));
    if (!NumberPunctuationPairs)
        NumberPunctuationPairs =
            new CCharacterPairSet(&constants.Get<CCharacterPairs>("NumberPunctuationPairs"));
}

void DestroyCharacterPairSets() {
    delete PenalizedCharacterPairs;
    PenalizedCharacterPairs = nullptr;
    delete NumberPunctuationPairs;
    NumberPunctuationPairs = nullptr;
}

}  // namespace Lumen
