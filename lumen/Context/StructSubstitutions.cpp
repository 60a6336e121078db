/*
 * Puts a price on a word variant that reads an arc with a lower-ranked recognition variant
 * although the structural check confirmed a better-ranked one. StructApprovedSubstitutionBonus
 * sums over the arcs of the word, GetLetterStructSubstitutionPenalty finds the worst pair of one
 * arc, and GetStructSubstitutionPenalty rates a single pair. A pair passes the cheap exemptions
 * and the substitution table before a structural decision is asked. The exempt arcs are shared
 * state, to be loaded before rating starts; the table and the alphabet are built on first use.
 */
#include "lumen/Context/StructSubstitutions.h"

#include <algorithm>
#include <array>

#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/DiacriticsTable.h"
#include "lumen/LineFrag/GraphFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/ProbableGraphemesMapping.h"
#include "lumen/VidOvide/results/SubstitutionTable.h"
#include "lumen/engine/ConfigValues.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace Lumen {

namespace {

constexpr int32_t kDefaultPenalty = -50;
constexpr int kLeastBetterWeight = 45;
// The structural decision that confirms a reading.
constexpr int kConfirmed = 2;

// Replaced as a whole by the load and clear functions and read without a lock, so neither may run
// while penalties are being computed.
CArcSet g_noPenaltyArcs;

// Whether the two readings differ only by a part the diacritics table knows, or are both
// sticks.
bool IsDiacriticPair(int chosen, int better) {
    static const std::array<int, 5> sticks = [] {
        std::array<int, 5> ids{};
        const char* names[] = {"|", "I", "l", "1", "l1"};
        for (int i = 0; i < 5; ++i) ids[i] = GetGraphemeByName(names[i]);
        return ids;
    }();
    const auto isStick = [](int g) { return std::find(sticks.begin(), sticks.end(), g) != sticks.end(); };
    // The search runs one way, from the chosen grapheme to its bases: "!" chosen over "|" matches
    // through its base, and "j" over "l" because its base is a stick too.
    for (const SDiacriticRecord& r : GetDiacriticsTable().Find(chosen)) {
        if (r.base == better) return true;
        if (isStick(r.base) && isStick(better)) return true;
    }
    return false;
}

}  // namespace

void LoadNoPenaltyArcs() {
    const Mrw::CUnicodeString text = ReadNoStructSubstitutionPenaltyArcs();
    CArcSet fresh;
    if (ParseArcList(std::u16string_view(text.Ptr(), static_cast<std::size_t>(text.Length())), fresh)) {
        g_noPenaltyArcs = std::move(fresh);
        return;
    }
    // The arcs of an earlier load go too, so a bad list never leaves old exemptions in force.
    g_noPenaltyArcs = CArcSet();
    Mrw::CUnicodeString warning(u"NoStructSubstitutionPenaltyArcs is not a list of arc numbers and ranges, "
                                u"no arc is exempt: \"");
    warning += text;
    warning += u"\"";
    Mrw::Warning(warning);
}

void ClearNoPenaltyArcs() noexcept { g_noPenaltyArcs = CArcSet(); }

const CArcSet& NoPenaltyArcs() noexcept { return g_noPenaltyArcs; }

const CSubstitutionTable& StructSubstitutionTable() {
    static const CSubstitutionTable* const table = NewSubstitutionTableOfConstant("StructSubstitutionsTable");
    return *table;
}

bool IsInStructSubstitutionAlphabet(int grapheme) {
    static const std::vector<bool>* const members = [] {
        // The vector outlives this call and is never freed, so it must not come from whichever
        // memory manager the caller has active.
        Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
        auto* made = new std::vector<bool>(CSubstitutionTable::IndexSize, false);
        const CGraphemeSet& set = ModuleConstants().Get<CGraphemeSet>("StructSubstitutionsGraphemes1");
        for (int g = set.GetFirst(); g >= 0; g = set.GetNext(g))
            if (g < CSubstitutionTable::IndexSize) (*made)[g] = true;
        return made;
    }();
    return grapheme >= 0 && grapheme < CSubstitutionTable::IndexSize && (*members)[grapheme];
}

int32_t GetStructSubstitutionPenalty(CImageRecognizer& fragment, int better, int chosen, bool atWordStart) {
    const CShortRecResult& variants = fragment.GetResult();
    if (better < 0 || better >= chosen || chosen >= variants.Count()) MRW_INTERNAL_ERROR();
    const int gj = variants[better].grapheme, gk = variants[chosen].grapheme;
    if (gj == gk || variants[better].weight < kLeastBetterWeight || !IsInStructSubstitutionAlphabet(gj) ||
        !IsInStructSubstitutionAlphabet(gk))
        return 0;
    const uint32_t textType = fragment.GetFragment().GetSettings().textType;
    // The lines keep no diacritic switch of their own: the text type alone asks for the test.
    if ((textType & 4) && IsDiacriticPair(gk, gj)) return 0;
    if (g_noPenaltyArcs.Has(fragment.GetSerialNumber())) return 0;

    const uint8_t borders = fragment.GetInfo().flagsA;
    // A set bit is a situation that holds here, and a row drops out when its flags name one of
    // them. In the tests "D" read as "O" costs -5 with both borders cut through ink, but -50 when
    // the left one is not.
    const uint32_t situation = (atWordStart ? SSP_WordStart : 0u) |
                               ((borders & CFragmentInfo::FA_SourceThroughInk) ? 0u : SSP_LeftNotCut) |
                               ((borders & CFragmentInfo::FA_TargetThroughInk) ? 0u : SSP_RightNotCut) |
                               ((textType & 1) ? 0u : SSP_TextTypeBit0Clear) |
                               ((textType & 0x40) ? 0u : SSP_TextTypeBit6Clear);
    int32_t penalty = kDefaultPenalty;
    // The mildest matching row wins, and a row costing less than -50 is passed over, so the
    // default is also the floor.
    for (const CSubstitution& s : StructSubstitutionTable().Range(gj))
        if (s.target == gk && (s.flags & situation) == 0 && s.cost >= penalty) penalty = s.cost;
    if (penalty == 0) return 0;

    if (fragment.GetVariantDecision(better) != kConfirmed) return 0;
    if (fragment.GetVariantDecision(chosen) == kConfirmed) return 0;
    // Read after the decisions, since a structural run can record the classes in the variant it
    // judges.
    const uint32_t classes = fragment.GetResult()[better].StructuralSelector();
    const int32_t mapped = GetMappingWeight(ProbableGraphemesMapping(), gj, gk, classes);
    // The milder of the two counts: a mapped weight of -3 against a penalty of -50 gives -3.
    const int32_t result = std::max(mapped, penalty);
    if (result > 0) MRW_INTERNAL_ERROR();
    return result;
}

int32_t GetLetterStructSubstitutionPenalty(const LineFrag::CContextVariant& variant, int letter) {
    MRW_ASSERT(letter >= 0 && letter < variant.Length);
    const LineFrag::CContextVariant::SLetter& l = variant.Letters[letter];
    if (l.Arc == nullptr || l.VariantIndex < 1) return 0;
    int32_t worst = 0;
    // Only the worst pair counts: penalties of -30, -50 and 0 give -50, not their sum.
    for (int j = 0; j < l.VariantIndex; ++j)
        worst = std::min(worst, GetStructSubstitutionPenalty(*l.Arc, j, l.VariantIndex, letter == variant.CoreBegin));
    return worst;
}

int32_t StructApprovedSubstitutionBonus(const LineFrag::CContextVariant& variant, bool structuralRulesOff) {
    if (structuralRulesOff) return 0;
    // A switch that is not built yet counts as on.
    if (setupUseStructApprovedSubstitutionBonus.IsBuilt() && !setupUseStructApprovedSubstitutionBonus->Get())
        return 0;
    int32_t sum = 0;
    for (int i = 0; i < variant.Length;) {
        sum += GetLetterStructSubstitutionPenalty(variant, i);
        const CImageRecognizer* arc = variant.Letters[i].Arc;
        // Neighboring letters on one arc share one choice, so only the first of them is rated and
        // the rest are skipped. Letters without an arc add 0 and are passed one at a time.
        ++i;
        while (arc != nullptr && i < variant.Length && variant.Letters[i].Arc == arc) ++i;
    }
    return sum;
}

}  // namespace Lumen
