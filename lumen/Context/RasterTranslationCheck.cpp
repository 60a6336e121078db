// The translation check: whether the text a reading gives each letter is a natural way of
// writing the letter's grapheme, whether the word's language would rather read the character as
// another grapheme, and whether zeros read for the letter O have the widths of one digit.
#include "lumen/Context/RasterExperts.h"

#include <algorithm>
#include <climits>

#include "lumen/Context/DiffComparator.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/GraphemeClasses.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace Context::Raster {

namespace {

using Mrw::rational;

// Representation flags read here.
constexpr uint16_t kExcluded = 0x01 | 0x02;
constexpr uint16_t kRank2 = 0x20, kRank1 = 0x40, kRank0 = 0x80;

struct SNames {
    int32_t one, o, a1, c, go, unknown, b, capitalI, doubleBar, tripleBar;
    char16_t shortI, iDot, ve;
};

const SNames& Names()
{
    // Names are resolved once, at the first call; the ids and characters then stay fixed for the
    // run.
    static const SNames names = [] {
        auto g = [](const char* utf8) { return GetGraphemeByName(Lumen::ToNameList(utf8).Ptr()); };
        auto ch = [](const char* utf8) { return UnicodeLangInfo::GetCharacter(Lumen::ToNameList(utf8).Ptr()); };
        return SNames{g("1"), g("O"), g("a1"), g("c"), g("g_o"), g("UNKNOWN"), g("B"), g("I"), g("||"), g("|||"),
                      ch("_й"), ch("I."), ch("_в")};
    }();
    return names;
}

const CGraphemeSet& Set(const char* name) { return Lumen::ModuleConstants().Get<CGraphemeSet>(name); }

bool Contains(const char16_t* text, char16_t c)
{
    for (; *text != 0; ++text)
        if (*text == c) return true;
    return false;
}

uint16_t KindMask(const STranslationCheck& k) { return k.smallCaps ? 0x04 : 0x08; }

const CTranslationTable& Global(const STranslationCheck& k)
{
    return k.globalTable != nullptr ? *k.globalTable : GetGlobalTranslationTable();
}

int32_t Representative(const STranslationCheck& k, int32_t g)
{
    return k.representatives != nullptr ? k.representatives->GetClass(g) : g;
}

// Some representation of g of the kind, not excluded, holds c.
bool ExactMatch(const CTranslationTable* table, int32_t g, char16_t c, uint16_t kind)
{
    if (table == nullptr) return false;
    const CTranslationTable::CEntry& e = table->Get(g);
    for (int i = 0; i < e.count; ++i) {
        const CTranslation& t = *e.translations[i];
        // Either excluded bit is enough: flags 0x09 fail for kind 0x08 because 0x01 is set. The
        // character may stand anywhere in a longer text.
        if ((t.Flags() & kind) && !(t.Flags() & kExcluded) && Contains(t.Text(), c)) return true;
    }
    return false;
}

// The rank cost of c among g's representations of the kind: 0 to 3.
int RankCost(const STranslationCheck& k, const SRasterLetter& l, char16_t c, uint16_t kind)
{
    if (k.analyzerTable == nullptr) return 3;
    const CTranslationTable::CEntry& e = k.analyzerTable->Get(l.grapheme);
    int best = 3;
    for (int i = 0; i < e.count; ++i) {
        const CTranslation& t = *e.translations[i];
        // Excluded representations count here, unlike in ExactMatch. As the penalty calls this
        // after ExactMatch has failed on the same table, grapheme and kind, a representation that
        // passes this filter is an excluded one; with none, the cost stays 3.
        if (!(t.Flags() & kind) || !Contains(t.Text(), c)) continue;
        if (t.Flags() & kRank0) return 0;
        if (t.Flags() & kRank1) {
            best = std::min(best, 1);
        } else if (t.Flags() & kRank2) {
            best = std::min(best, 2);
        } else {
            // A representation without a rank bit normally leaves the cost at 3, but is free when
            // the letter's variant is a double bar.
            if (Set("DoubleBarGraphemes").Has(l.variantGrapheme)) return 0;
            best = std::min(best, 3);
        }
    }
    return best;
}

// Graphemes with matching stems are no evidence against each other. The mixed cases hold in both
// orders: double bar with a two-stem grapheme, triple bar with a three-stem one.
bool Compatible(int32_t h, int32_t k)
{
    const SNames& n = Names();
    const CGraphemeSet& bars = Set("DoubleBarGraphemes");
    if (bars.Has(h) && bars.Has(k) && h == k) return true;
    auto either = [&](int32_t one, const CGraphemeSet& others) {
        return (h == one && others.Has(k)) || (k == one && others.Has(h));
    };
    return either(n.doubleBar, Set("TwoStemGraphemes")) || either(n.tripleBar, Set("ThreeStemGraphemes"));
}

// c without its accent; c itself when it has none.
char16_t BaseCharacter(char16_t c)
{
    const char16_t base = GetLetterAccentTable()[c].base;
    return base != 0 ? base : c;
}

// The smallest cost over the letter's characters; 0 for an empty text.
template <class F>
int SmallestCost(std::u16string_view text, F cost)
{
    // One well-written character clears the letter: costs 3 and 0 give 0. Returning early for
    // empty text keeps INT_MAX out of the caller's sums.
    if (text.empty()) return 0;
    int best = INT_MAX;
    for (char16_t c : text) best = std::min(best, cost(c));
    return best;
}

}  // namespace

// A conflict needs the language to map c to a grapheme that differs from the letter's class and is
// not a compatible shape, while c is still an ordinary writing of the letter in the global table.
// The index i is used unchecked, so callers must keep it within letters.
bool HasCharacterConflict(const STranslationCheck& k, int i, char16_t c)
{
    if (k.language == nullptr) return false;
    const SNames& n = Names();
    const SRasterLetter& l = k.letters[size_t(i)];
    const int32_t r = k.language->Representative(l.grapheme);
    // The class lookup covers ids below ClassedIdsCount; larger ids stand for themselves, which
    // keeps GetClass within that range.
    const int32_t cls =
        r < Lumen::CGraphemeClasses::ClassedIdsCount ? Lumen::ModuleConstants().Get<Lumen::CGraphemeClasses>("UClasses").GetClass(r) : r;
    if (k.smallCaps) {
        // wordEnd is exclusive. The value 1 marks the word's first letter and 2 its last, so a
        // one-letter word gets 3. Capitals are made before normalising, so the language lookup
        // sees the final character.
        const int mode = (i == k.wordStart ? 1 : 0) | (i == k.wordEnd - 1 ? 2 : 0);
        c = UnicodeLangInfo::MakeUpper(c, l.language, mode);
    }
    if (const char16_t normal = k.language->Normalised(c); normal != 0) c = normal;
    const int32_t h = k.language->GraphemeOf(c);
    if (h == 0 || h == cls || r == n.unknown) return false;
    if (Set("VerticalStrokeGraphemes").Has(r)) return false;
    const CTranslationTable& global = Global(k);
    if (!ExactMatch(&global, r, c, KindMask(k))) return false;
    if (global.Get(r).length > 1) return false;
    if (Compatible(h, cls)) return false;
    return !(c == n.ve && r == n.b);
}

// Charges each letter by the first branch that fits and returns the sum negated, so 0 is the best
// result. Zeros written for the letter O add nothing in the loop; their width ratios are gathered
// and judged together at the end.
int32_t TranslationCheckPenalty(const STranslationCheck& k)
{
    const SNames& n = Names();
    const uint16_t kind = KindMask(k);
    // When upperCaseCheck is 0 the evidence is taken as given. Otherwise the texts must all be one
    // character long, with at least one capital among them.
    bool upperEvidence = k.upperCaseCheck == 0;
    if (!upperEvidence) {
        bool single = true, upper = false;
        for (const SRasterLetter& l : k.letters) {
            single = single && l.text.size() == 1;
            upper = upper || (l.text.size() == 1 && UnicodeLangInfo::UppercaseLetters.Has(l.text[0]));
        }
        upperEvidence = single && upper;
    }
    const CGraphemeSet& doubleBar = Set("DoubleBarGraphemes");
    const CGraphemeSet& nLike = Set("RasterFragmentComparatorGraphemes16");
    const Mrw::CUnicodeSet& nCharacters = Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("RasterFragmentComparatorCharacters1");
    int64_t total = 0;
    // Start values that fail both width tests when no zero is seen: 4 * -1000 is not above 5 *
    // 1000, and 100 * -1000 is not above 95.
    rational smallest(1000), largest(-1000);
    for (int i = 0; i < int(k.letters.size()); ++i) {
        const SRasterLetter& l = k.letters[size_t(i)];
        const int32_t g = l.grapheme;
        auto conflict = [&](char16_t c) { return HasCharacterConflict(k, i, c); };
        auto exact = [&](char16_t c) { return ExactMatch(k.analyzerTable, g, c, kind); };
        int cost = 0;
        if (g == n.one && l.sansSerifOne && l.text.find(u'1') == std::u16string_view::npos) cost = 10;
        if (doubleBar.Has(g)) {
            cost += 3;
        } else if (nLike.Has(g) &&
                   std::any_of(l.text.begin(), l.text.end(), [&](char16_t c) { return nCharacters.Has(c); })) {
            cost += SmallestCost(l.text, [&](char16_t c) { return (exact(c) ? 0 : 2) + (conflict(c) ? 2 : 0); });
        } else if (l.variantIndex != 0 && Representative(k, g) == n.a1 && Representative(k, l.bestGrapheme) == n.o) {
            // A conflict costs 1000 here, where the other branches charge at most 11 for a letter,
            // so it drowns out the rest of an ordinary word.
            cost += SmallestCost(l.text, [&](char16_t c) { return (exact(c) ? 0 : 3) + (conflict(c) ? 1000 : 0); });
        } else if (!k.number && g == n.o && !l.text.empty() &&
                   l.text.find_first_not_of(u'0') == std::u16string_view::npos) {
            // A zero whose fragment has no extent tells nothing of its width.
            if (!l.EmptyRect()) {
                // Exact fractions keep rounding out of the limits below. Ratios 1/2 and 2/3 differ
                // too much, as 8/3 is above 5/2, while 1/2 and 3/5 pass, as 12/5 is not.
                const rational ratio(int64_t{l.Width()}, int64_t{l.Height()});
                smallest = std::min(smallest, ratio);
                largest = std::max(largest, ratio);
            }
        } else if (!k.spelled && g == n.c && !upperEvidence) {
            // "c" and "C" share one shape: without a capital elsewhere its case is no error.
        } else if (k.number && g == n.go) {
            // A number gives "g_o" texts of its own, which are not weighed here.
        } else {
            cost += SmallestCost(l.text, [&](char16_t c) {
                // The order of these tests matters: the accent test comes before the checkedTwice
                // exemption and the rank, so its 6 is charged even where those would give less.
                // With a conflict a character costs up to 11.
                int v;
                if (exact(c))
                    v = 0;
                else if (c != u'i' && c != n.shortI && c != n.iDot &&
                         ExactMatch(&Global(k), Representative(k, g), BaseCharacter(c), kind))
                    v = 6;  // the language lacks a form its own letter has elsewhere
                else if (l.checkedTwice && g == n.capitalI && c == u'1')
                    v = 0;
                else
                    v = RankCost(k, l, c, kind);
                return v + (conflict(c) ? 5 : 0);
            });
        }
        total -= cost;
    }
    // Zeros of clearly different widths, or one as wide as a round letter, were letters O.
    if (rational(4) * largest > rational(5) * smallest) return Saturate32(total - 5);
    // Reached when the zeros' widths agree within a quarter. A zero 24 wide and 25 high has ratio
    // 0.96 and loses 10 more; 19 by 20 is exactly 0.95 and passes. Bit 0x200 of textType switches
    // the test off, and bit 0x10000 waives the 10.
    if (!(k.textType & 0x200) && rational(100) * largest > rational(95))
        return k.textType & 0x10000 ? Saturate32(total) : Saturate32(total - 10);
    return Saturate32(total);
}

}  // namespace Context::Raster

namespace Context {

using LineFrag::CContextVariant;

namespace {

// Borrows the language and the comparator's translation table, so the result must not outlive
// them. The globalTable and representatives members keep their defaults.
Raster::STranslationCheck CheckOf(const CRasterFragmentComparator& c, const CContextVariant& v,
                                  const Raster::SRasterLetters letters, const Raster::ILanguageContext* language)
{
    Raster::STranslationCheck k;
    k.letters = letters;
    k.wordStart = v.CoreBegin;
    k.wordEnd = v.CoreEnd;
    k.smallCaps = v.Has(CContextVariant::CV_CapitalSelector);
    k.number = v.Has(CContextVariant::CV_Ordering);
    k.spelled = v.Has(CContextVariant::CV_Spelled);
    k.textType = c.Fragment().textType;
    k.upperCaseCheck = c.Word().upperCaseCheck;
    k.analyzerTable = &c.TranslationsTable();
    k.language = language;
    return k;
}

}  // namespace

// Scores reading A alone; the result is zero or negative.
int32_t CRasterFragmentComparator::BadTranslationBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const CRasterFragmentComparator&>(c);
    if (r.a == nullptr) return 0;
    // Must live as long as letters, which refers to it when no ranking is under way.
    std::vector<Raster::SRasterLetter> scratch;
    const std::vector<Raster::SRasterLetter>& letters = Raster::RankingLetters(self, *r.a, scratch);
    return Raster::TranslationCheckPenalty(CheckOf(self, *r.a, letters, self.LanguageContextOf(*r.a)));
}

bool CRasterFragmentComparator::HasCharacterConflict(const CContextVariant& v, int letter, char16_t c) const
{
    // The raster function indexes without a check, so out-of-range letters are answered here.
    if (letter < 0 || letter >= v.Length) return false;
    const std::vector<Raster::SRasterLetter> letters = Raster::LettersOf(*this, v);
    return Raster::HasCharacterConflict(CheckOf(*this, v, letters, LanguageContextOf(v)), letter, c);
}

// No language context is built for the analyzer's languages yet: no character conflicts.
const CRasterFragmentComparator::ILanguageContext* CRasterFragmentComparator::LanguageContextOf(
    const CContextVariant&) const
{
    return nullptr;
}

}  // namespace Context
