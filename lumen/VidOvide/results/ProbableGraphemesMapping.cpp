#include "lumen/VidOvide/results/ProbableGraphemesMapping.h"

#include <memory>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/SubstitutionTable.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace Lumen {

uint32_t GetMappingFlags(const CSubstitutionTable& table, int key, const CGraphemeSet& set) {
    uint32_t flags = 0;
    int found = 0;
    for (const CSubstitution& s : table.Range(key)) {
        if (s.flags & flags) MRW_INTERNAL_ERROR();  // two rows of one kind
        if (!set.Has(s.target)) continue;
        flags |= s.flags;
        ++found;
    }
    if (flags & UnmappedProbableGraphemes) MRW_INTERNAL_ERROR();
    int members = 0;
    for (int g = set.GetFirst(); g >= 0 && members <= found; g = set.GetNext(g)) ++members;
    if (found < members) flags |= UnmappedProbableGraphemes;
    return flags;
}

void GetMappedGraphemes(const CSubstitutionTable& table, int key, uint32_t mask, CGraphemeSet& result) {
    CGraphemeSet mapped;
    mapped.Clear();
    for (const CSubstitution& s : table.Range(key)) {
        if (mapped.Has(s.target)) MRW_INTERNAL_ERROR();  // the key maps twice to one grapheme
        if (s.flags & mask) mapped.Add(s.target);
    }
    result.Assign(mapped);
}

bool HasMapping(const CSubstitutionTable& table, int key, int grapheme, uint32_t mask) {
    for (const CSubstitution& s : table.Range(key))
        if (s.target == grapheme && (s.flags & mask)) return true;
    return false;
}

int32_t GetMappingWeight(const CSubstitutionTable& table, int key, int grapheme, uint32_t mask) {
    for (const CSubstitution& s : table.Range(key))
        if (s.target == grapheme && (s.flags & mask)) return s.cost;
    return NoMappingWeight;
}

const CSubstitutionTable* NewSubstitutionTableOfConstant(std::string_view name) {
    Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
    auto made = std::make_unique<CSubstitutionTable>();
    for (const SGraphemeSubstitution& r : ModuleConstants().Get<CGraphemeSubstitutions>(name))
        made->Add(r.from, r.to, r.weight, r.flags);
    made->Finalize();
    return made.release();
}

const CSubstitutionTable& ProbableGraphemesMapping() {
    static const CSubstitutionTable* const table = NewSubstitutionTableOfConstant("ProbableGraphemesMapping");
    return *table;
}

uint32_t GetProbableGraphemesMappingFlags(int grapheme, const CGraphemeSet& set) {
    return GetMappingFlags(ProbableGraphemesMapping(), grapheme, set);
}

}  // namespace Lumen
