#include "lumen/Context/StructSubstitutions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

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

CArcSet g_noPenaltyArcs;

std::u16string_view Trim(std::u16string_view s) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal number of 32 bits, sign allowed; false for anything else.
bool Number(std::u16string_view s, int32_t& value) {
    s = Trim(s);
    if (s.empty() || s.size() > 12) return false;
    std::string narrow;
    for (char16_t c : s) {
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    const auto r = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, 10);
    return r.ec == std::errc() && r.ptr == narrow.data() + narrow.size();
}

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
    for (const SDiacriticRecord& r : GetDiacriticsTable().Find(chosen)) {
        if (r.base == better) return true;
        if (isStick(r.base) && isStick(better)) return true;
    }
    return false;
}

}  // namespace

void CArcSet::Add(int32_t first, int32_t last) {
    MRW_ASSERT(first <= last);
    // The intervals that overlap or touch [first, last] merge with it.
    auto begin = std::lower_bound(m_intervals.begin(), m_intervals.end(), first,
                                  [](const auto& iv, int32_t x) { return int64_t(iv.second) + 1 < x; });
    auto end = begin;
    int32_t low = first, high = last;
    while (end != m_intervals.end() && int64_t(end->first) <= int64_t(last) + 1) {
        low = std::min(low, end->first);
        high = std::max(high, end->second);
        ++end;
    }
    begin = m_intervals.erase(begin, end);
    m_intervals.insert(begin, {low, high});
}

bool CArcSet::Has(int32_t arc) const noexcept {
    auto it = std::lower_bound(m_intervals.begin(), m_intervals.end(), arc,
                               [](const auto& iv, int32_t x) { return iv.second < x; });
    return it != m_intervals.end() && it->first <= arc;
}

bool ParseArcListItem(std::u16string_view item, CArcSet& set) {
    item = Trim(item);
    if (item.empty()) return true;
    const std::size_t dash = item.find(u'-');
    int32_t first = 0, last = 0;
    if (dash != std::u16string_view::npos) {
        if (!Number(item.substr(0, dash), first) || !Number(item.substr(dash + 1), last)) return false;
        if (first < 0 || first > last) return false;
    } else {
        if (!Number(item, first) || first < 0) return false;
        last = first;
    }
    set.Add(first, last);
    return true;
}

bool ParseArcList(std::u16string_view text, CArcSet& set) {
    for (;;) {
        const std::size_t comma = text.find(u',');
        if (!ParseArcListItem(text.substr(0, comma), set)) return false;
        if (comma == std::u16string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

void LoadNoPenaltyArcs() {
    const Mrw::CUnicodeString text = ReadNoStructSubstitutionPenaltyArcs();
    CArcSet fresh;
    if (ParseArcList(std::u16string_view(text.Ptr(), static_cast<std::size_t>(text.Length())), fresh)) {
        g_noPenaltyArcs = std::move(fresh);
        return;
    }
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
    const uint32_t situation = (atWordStart ? SSP_WordStart : 0u) |
                               ((borders & CFragmentInfo::FA_SourceThroughInk) ? 0u : SSP_LeftNotCut) |
                               ((borders & CFragmentInfo::FA_TargetThroughInk) ? 0u : SSP_RightNotCut) |
                               ((textType & 1) ? 0u : SSP_TextTypeBit0Clear) |
                               ((textType & 0x40) ? 0u : SSP_TextTypeBit6Clear);
    int32_t penalty = kDefaultPenalty;
    for (const CSubstitution& s : StructSubstitutionTable().Range(gj))
        if (s.target == gk && (s.flags & situation) == 0 && s.cost >= penalty) penalty = s.cost;
    if (penalty == 0) return 0;

    if (fragment.GetVariantDecision(better) != kConfirmed) return 0;
    if (fragment.GetVariantDecision(chosen) == kConfirmed) return 0;
    const uint32_t classes = fragment.GetResult()[better].StructuralSelector();
    const int32_t mapped = GetMappingWeight(ProbableGraphemesMapping(), gj, gk, classes);
    const int32_t result = std::max(mapped, penalty);
    if (result > 0) MRW_INTERNAL_ERROR();
    return result;
}

int32_t GetLetterStructSubstitutionPenalty(const LineFrag::CContextVariant& variant, int letter) {
    MRW_ASSERT(letter >= 0 && letter < variant.Length);
    const LineFrag::CContextVariant::SLetter& l = variant.Letters[letter];
    if (l.Arc == nullptr || l.VariantIndex < 1) return 0;
    int32_t worst = 0;
    for (int j = 0; j < l.VariantIndex; ++j)
        worst = std::min(worst, GetStructSubstitutionPenalty(*l.Arc, j, l.VariantIndex, letter == variant.CoreBegin));
    return worst;
}

int32_t StructApprovedSubstitutionBonus(const LineFrag::CContextVariant& variant, bool structuralRulesOff) {
    if (structuralRulesOff) return 0;
    if (setupUseStructApprovedSubstitutionBonus.IsBuilt() && !setupUseStructApprovedSubstitutionBonus->Get())
        return 0;
    int32_t sum = 0;
    for (int i = 0; i < variant.Length;) {
        sum += GetLetterStructSubstitutionPenalty(variant, i);
        const CImageRecognizer* arc = variant.Letters[i].Arc;
        ++i;
        while (arc != nullptr && i < variant.Length && variant.Letters[i].Arc == arc) ++i;
    }
    return sum;
}

}  // namespace Lumen
