/*
 * Works out the second-pass readings of a word, in which letter cells that still offer several
 * characters are cut down to one. Each incoming reading is copied, possibly split into a zero and
 * an O reading, and joined by copies in fixed case patterns. The list then passes through
 * geometry, case verdicts, grapheme readings, trigrams, the heuristic filter and the punctuation
 * machines, in that order. Steps hand their results on by editing the candidates of the cells, so
 * a later step sees what an earlier one left. A start-up step installs the whole as the analyzer's
 * second-pass function, and each call first measures the small-letter height of the word's line.
 */
#include "lumen/Context/Models/SecondPass.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/GeometryAnalyzer.h"
#include "lumen/Context/GeometryDescription.h"
#include "lumen/Context/LineAgreement.h"
#include "lumen/Context/Models/HeuristicTranslationsFilter.h"
#include "lumen/Context/Models/Model.h"
#include "lumen/Context/Models/PunctuationCorrection.h"
#include "lumen/Context/Models/Speller.h"
#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/Context/Trigramms/TrigrammChecker.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/page/Line.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Rational.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// Graphemes and character sets that the pass looks up by name once and then shares. Characters
// without case belong to both lower and upper but not to title, so a digit fits inside a lower or
// upper segment yet cannot begin a capitalised one.
struct SSecondPassSets {
    int32_t O, O1, one;
    const CGraphemeSet* stick;
    Mrw::CUnicodeSet joining;
    Mrw::CUnicodeSet lower, upper, title;  // L, U and T of the case patterns
    int16_t userLanguage;
};

const SSecondPassSets& Sets()
{
    // Built on the first call and kept for the life of the process, so the user language is the
    // one found at that moment.
    static const SSecondPassSets sets = [] {
        SSecondPassSets s;
        s.O = GetGraphemeByName("O");
        s.O1 = GetGraphemeByName("O1");
        s.one = GetGraphemeByName("1");
        s.stick = Context::RasterSets().stick;
        s.joining = UnicodeLangInfo::MakeSetFromNames("/ - -- +");
        s.lower = UnicodeLangInfo::UndefinedCaseCharacters | UnicodeLangInfo::LowercaseLetters;
        s.upper = UnicodeLangInfo::UndefinedCaseCharacters | UnicodeLangInfo::UppercaseLetters;
        s.title = UnicodeLangInfo::UppercaseLetters | UnicodeLangInfo::TitlecaseLetters;
        s.userLanguage = LangInfo::GetLanguageId("User");
        return s;
    }();
    return sets;
}

// The view borrows the cell's own text, so it has to be fetched again after the cell is changed. A
// cell without text gives an empty view.
std::u16string_view Candidates(const CContextVariant& v, int i)
{
    const char16_t* t = v.Letters[i].Text;
    return t != nullptr ? std::u16string_view(t) : std::u16string_view();
}

bool IsAmbiguous(const CContextVariant& v)
{
    for (int i = 0; i < v.Length; ++i)
        if (Candidates(v, i).size() > 1) return true;
    return false;
}

// False for an empty text, whereas AllIn is true for one. GetCasePatterns therefore asks AllIn
// only about cells that have already passed AnyIn.
bool AnyIn(std::u16string_view text, const Mrw::CUnicodeSet& set)
{
    return std::any_of(text.begin(), text.end(), [&](char16_t c) { return set.Has(c); });
}
bool AllIn(std::u16string_view text, const Mrw::CUnicodeSet& set)
{
    return std::all_of(text.begin(), text.end(), [&](char16_t c) { return set.Has(c); });
}

// Keeps the candidates of cell i that keep holds, in their order. Answers whether any was
// kept; when none is, the cell is left as it was.
template <class Keep>
bool Narrow(CContextVariant& v, int i, Keep keep)
{
    std::u16string kept;
    for (char16_t c : Candidates(v, i))
        if (keep(c)) kept.push_back(c);
    if (kept.empty()) return false;
    // The text is written only when something was dropped. The keep function is called exactly
    // once for each candidate, from first to last, and NarrowByGeometry relies on that.
    if (kept.size() < Candidates(v, i).size()) v.SetLetterText(i, kept.c_str());
    return true;
}

// As Narrow; a cell that would be left empty is an internal error.
template <class Keep>
void NarrowOrFail(CContextVariant& v, int i, Keep keep)
{
    if (!Narrow(v, i, keep)) MRW_INTERNAL_ERROR();
}

// Replaces the candidates without asking whether c was among them; that is up to the caller.
void SetSingle(CContextVariant& v, int i, char16_t c)
{
    const char16_t alone[2] = {c, 0};
    v.SetLetterText(i, alone);
}

bool OffersLowerCase(const CContextVariant& v)
{
    for (int i = 0; i < v.Length; ++i)
        if (AnyIn(Candidates(v, i), UnicodeLangInfo::LowercaseLetters)) return true;
    return false;
}

}  // namespace

// -- The pass ---------------------------------------------------------------------------------

void CSecondPass::CompareSecondPass(const CVariantList& readings, CVariantList& result)
{
    BuildSecondPassVariants(readings, result);
    NarrowAmbiguousLetters(result);
    WeighByTrigramms(result);
    ApplyHeuristicFilter(result);
    WeighByTrigramms(result);
    RunPunctuationMachines(result);
    DropSmallCapitalsWithoutLowerCase(result);
}

void CSecondPass::DropSmallCapitalsWithoutLowerCase(CVariantList& result)
{
    // Walking from the back keeps the indices still to be visited valid after an erase. The size
    // test spares the last remaining reading: of two small-capital readings without lower case,
    // the second goes and the first stays.
    for (size_t k = result.size(); k-- > 0;) {
        const CContextVariant& v = result[k];
        if (result.size() > 1 && v.Has(CContextVariant::CV_CapitalSelector) && !OffersLowerCase(v))
            result.erase(result.begin() + std::ptrdiff_t(k));
    }
}

// Each reading contributes its one or two zero/O readings first and its case-pattern copies after
// them, so the order of the readings carries over to the result.
void CSecondPass::BuildSecondPassVariants(const CVariantList& readings, CVariantList& result)
{
    for (const CContextVariant& v : readings) {
        CVariantList work;
        work.push_back(CContextVariant(v));
        AdjustVariants(v, work);
        DecideZeroOrO(work);
        // The first reading of the work list is the copy the case patterns start from.
        const CContextVariant copy(work.front());
        // Moving empties the work list's readings, which is why the copy for the case patterns is
        // taken beforehand.
        for (CContextVariant& w : work) result.push_back(std::move(w));
        // Case patterns are tried only for a reading that is not in the user's language, not in
        // small capitals, has no dictionary twin and was not spelled.
        const bool caseReadings = !IsUserLanguage(v) && !v.Has(CContextVariant::CV_CapitalSelector) &&
                                  !v.Has(VF_HasDictionaryTwin) && !v.Has(CContextVariant::CV_Spelled);
        if (caseReadings) AddCasePatternVariants(copy, result);
    }
}

// Settles cells of grapheme O that offer both a zero and something else. A certain zero elsewhere
// in the word makes them letters; otherwise their proportions decide, and a second reading joins
// the list.
void CSecondPass::DecideZeroOrO(CVariantList& work)
{
    // The model's adjustment before this must have left exactly one reading.
    if (work.size() != 1) MRW_INTERNAL_ERROR();
    if ((TextTypeFlags(work.front()) & 0x200) != 0) return;
    const SSecondPassSets& s = Sets();
    CContextVariant& v = work.front();
    // An O1 cell that offers nothing but zeros is a certain zero. One with other candidates, or
    // with none, is doubtful and cancels that evidence for the whole word.
    bool sureZero = false, doubtfulO1 = false;
    std::vector<int> marked;
    // Both start at the opposite extreme, so the first marked cell sets the two of them.
    Mrw::rational smallest(INT32_MAX), largest(-INT32_MAX);
    for (int i = 0; i < v.Length; ++i) {
        const std::u16string_view c = Candidates(v, i);
        const int32_t g = v.Letters[i].Grapheme;
        if (g == s.O1) {
            if (!c.empty() && std::all_of(c.begin(), c.end(), [](char16_t x) { return x == u'0'; }))
                sureZero = true;
            else
                doubtfulO1 = true;
        } else if (g == s.O && c.find(u'0') != c.npos &&
                   std::any_of(c.begin(), c.end(), [](char16_t x) { return x != u'0'; })) {
            int32_t w = 0, h = 0;
            CellSize(v, i, w, h);
            // A fragment without height has no proportions to judge: it takes no part.
            if (h <= 0) continue;
            marked.push_back(i);
            const Mrw::rational r(int64_t{w}, int64_t{h});
            smallest = std::min(smallest, r);
            largest = std::max(largest, r);
        }
    }
    if (marked.empty()) return;
    auto withoutZero = [](char16_t x) { return x != u'0'; };
    if (sureZero && !doubtfulO1) {
        // The word shows what its zero looks like, so the O cells lose theirs. Marked cells have
        // another candidate, so none is emptied.
        for (int i : marked) NarrowOrFail(v, i, withoutZero);
        return;
    }
    const int64_t sn = smallest.numerator(), sd = smallest.denominator();
    const int64_t ln = largest.numerator(), ld = largest.denominator();
    // True when the smallest width-to-height ratio is at most nine tenths of the largest,
    // cross-multiplied to stay in whole numbers. Cells of 20 by 40 and 24 by 40 have ratios 1/2
    // and 3/5: 10*1*5 = 50 is not above 9*3*2 = 54, so they differ.
    if (10 * sn * ld <= 9 * ln * sd) {
        // The letters differ in width: the narrow ones read as zeros in the copy.
        CContextVariant w(v);
        // This is the sum of the extremes, twice their mean, hence the factor 2 on the width
        // below. With 1/2 and 3/5 the sum is 11/10: the 20 by 40 cell gives 400 < 440 and becomes
        // a zero, the 24 by 40 cell gives 480 and stays a letter.
        const Mrw::rational middle = smallest + largest;
        for (int i : marked) {
            int32_t width = 0, height = 0;
            CellSize(v, i, width, height);
            if (2 * int64_t{width} * middle.denominator() < int64_t{middle.numerator()} * height)
                SetSingle(w, i, u'0');
            else
                NarrowOrFail(w, i, withoutZero);
        }
        work.push_back(std::move(w));
    } else {
        // With cells of like width the word is read both ways: the copy keeps the open candidates
        // while the front reading, from which the case patterns start, gets the zeros.
        CContextVariant w(v);
        for (int i : marked) SetSingle(v, i, u'0');
        // v refers to an element of work, so the list may grow only after the last use of v.
        work.push_back(std::move(w));
    }
}

// -- Case patterns ----------------------------------------------------------------------------

std::vector<SCaseSegment> CSecondPass::FindCaseSegments(const CContextVariant& v) const
{
    const SSecondPassSets& s = Sets();
    std::vector<SCaseSegment> segments;
    const int begin = std::max<int>(v.CoreBegin, 0), end = std::min<int>(v.CoreEnd, v.Length);
    int start = begin;
    // Runs one step past the last cell so that the closing segment is stored as well. Two joining
    // cells in a row leave nothing between them and make no segment.
    for (int i = begin; i <= end; ++i) {
        if (i < end && !AnyIn(Candidates(v, i), s.joining)) continue;
        if (i > start) segments.push_back(SCaseSegment{start, i, GetCasePatterns(v, start, i)});
        start = i + 1;
    }
    return segments;
}

// Answers the set of case patterns the cells from start to end could be read in. Cells cC and oO
// can be lower, upper, capitalised or mixed; cells c and o only lower. A pattern that covers every
// candidate ends the search without the mixed bit, since no other reading is left.
uint8_t CSecondPass::GetCasePatterns(const CContextVariant& v, int start, int end)
{
    const SSecondPassSets& s = Sets();
    const Mrw::CUnicodeSet& lowerLetters = UnicodeLangInfo::LowercaseLetters;
    const Mrw::CUnicodeSet& upperLetters = UnicodeLangInfo::UppercaseLetters;
    const Mrw::CUnicodeSet& titleLetters = UnicodeLangInfo::TitlecaseLetters;
    auto every = [&](int from, auto test) {
        for (int i = from; i < end; ++i)
            if (!test(Candidates(v, i))) return false;
        return true;
    };
    auto some = [&](int from, const Mrw::CUnicodeSet& set) {
        for (int i = from; i < end; ++i)
            if (AnyIn(Candidates(v, i), set)) return true;
        return false;
    };
    auto anyOf = [](const Mrw::CUnicodeSet& set) { return [&set](std::u16string_view t) { return AnyIn(t, set); }; };
    auto allOf = [](const Mrw::CUnicodeSet& set) { return [&set](std::u16string_view t) { return AllIn(t, set); }; };
    uint8_t mask = 0;
    // Each cell must offer a fitting character and at least one a true lower-case letter. Without
    // the second test a segment of digits would pass as lower; as it is, it comes out as mixed
    // only.
    if (every(start, anyOf(s.lower)) && some(start, lowerLetters)) {
        mask |= CM_Lower;
        if (every(start, allOf(s.lower))) return CM_Lower;
    }
    if (every(start, anyOf(s.upper)) && some(start, upperLetters)) {
        mask |= CM_Upper;
        if (every(start, allOf(s.upper))) return mask;
    }
    // A single cell counts as capitalised only through a titlecase letter. A plain capital
    // standing alone is already covered by the upper pattern.
    if (end - start == 1) {
        const std::u16string_view c = Candidates(v, start);
        if (AnyIn(c, titleLetters)) {
            mask |= CM_Capitalised;
            if (AllIn(c, titleLetters)) return mask;
        }
    } else if (end - start > 1 && AnyIn(Candidates(v, start), s.title)) {
        if (every(start + 1, anyOf(s.lower)) && some(start + 1, lowerLetters)) {
            mask |= CM_Capitalised;
            if (AllIn(Candidates(v, start), s.title) && every(start + 1, allOf(s.lower))) return mask;
        }
    }
    return mask | CM_Mixed;
}

// Adds a copy of v with patterns[k] applied to segments[k], but only if every segment allows its
// pattern. One that does not rejects the whole combination, so no half-applied copy reaches the
// result.
void CSecondPass::AddCasePatternVariant(const CContextVariant& v, const std::vector<SCaseSegment>& segments,
                                        const std::vector<int>& patterns, CVariantList& result)
{
    if (patterns.size() != segments.size()) MRW_INTERNAL_ERROR();
    bool certain = true;
    for (size_t k = 0; k < segments.size(); ++k) {
        // The mask bits are the pattern numbers as shifts, so the CP_ and CM_ constants have to be
        // changed together.
        const int bit = 1 << patterns[k];
        if ((segments[k].mask & bit) == 0) return;
        if (segments[k].mask != bit) certain = false;
    }
    // Every segment already reads only this way: the copy would say nothing new.
    if (certain) return;
    CContextVariant copy(v);
    for (size_t k = 0; k < segments.size(); ++k) ApplyCasePattern(copy, segments[k], patterns[k]);
    result.push_back(std::move(copy));
}

// The segment's mask must hold the pattern: it guarantees a fitting candidate in each cell, and
// without one NarrowOrFail raises an internal error. Cells cC and oO under the capitalised pattern
// become C and o.
void CSecondPass::ApplyCasePattern(CContextVariant& v, const SCaseSegment& segment, int pattern)
{
    const SSecondPassSets& s = Sets();
    auto keepIn = [&](int i, const Mrw::CUnicodeSet& set) { NarrowOrFail(v, i, [&](char16_t c) { return set.Has(c); }); };
    switch (pattern) {
    case CP_Lower:
        for (int i = segment.start; i < segment.end; ++i) keepIn(i, s.lower);
        break;
    case CP_Upper:
        for (int i = segment.start; i < segment.end; ++i) keepIn(i, s.upper);
        break;
    case CP_Capitalised:
        if (segment.end - segment.start == 1) {
            keepIn(segment.start, UnicodeLangInfo::TitlecaseLetters);
        } else {
            keepIn(segment.start, s.title);
            for (int i = segment.start + 1; i < segment.end; ++i) keepIn(i, s.lower);
        }
        break;
    default:
        MRW_INTERNAL_ERROR();
    }
}

void CSecondPass::AddCasePatternVariants(const CContextVariant& v, CVariantList& result)
{
    const std::vector<SCaseSegment> segments = FindCaseSegments(v);
    if (segments.empty()) return;
    const size_t n = segments.size();
    // The same pattern for all segments; a pattern that some segment lacks adds nothing.
    for (int p : {CP_Lower, CP_Upper, CP_Capitalised}) AddCasePatternVariant(v, segments, std::vector<int>(n, p), result);
    if (n < 2) return;
    std::vector<int> patterns(n, CP_Lower);
    // With several segments, a capitalised first one followed by lower ones is tried too, as in
    // Saint-pierre.
    patterns[0] = CP_Capitalised;
    AddCasePatternVariant(v, segments, patterns, result);
    bool differ = false;
    for (size_t k = 0; k < n; ++k) {
        // Lastly each segment picks for itself, capitalised where it can be and upper otherwise,
        // as in Jean-USA. If all pick alike, the result equals one of the uniform patterns above
        // and is not added again.
        patterns[k] = (segments[k].mask & CM_Capitalised) != 0 ? CP_Capitalised : CP_Upper;
        if (k > 0 && patterns[k] != patterns[k - 1]) differ = true;
    }
    if (differ) AddCasePatternVariant(v, segments, patterns, result);
}

// -- Narrowing --------------------------------------------------------------------------------

void CSecondPass::NarrowAmbiguousLetters(CVariantList& result)
{
    for (CContextVariant& v : result) {
        if (!IsAmbiguous(v)) continue;
        if (NarrowByGeometry(v)) continue;
        if (NarrowByCaseVerdict(v)) continue;
        NarrowByReadings(v);
    }
}

// Takes part only when the agreement value is nonzero and greater than the number of letters the
// line's height statistics have counted.
bool CSecondPass::NarrowByGeometry(CContextVariant& v)
{
    if (m_agreement == 0 || m_agreement <= WordCount()) return false;
    bool settled = true;
    for (int i = 0; i < v.Length; ++i) {
        const std::u16string_view c = Candidates(v, i);
        if (c.size() < 2) continue;
        std::vector<int> sums;
        for (char16_t x : c) sums.push_back(GeometryPenalty(v, i, x));
        const int best = *std::min_element(sums.begin(), sums.end());
        size_t k = 0;
        // k moves along with the candidates as the lambda is called, pairing each with its
        // penalty. Ties survive: penalties 3, 1 and 1 keep the last two, and equal penalties
        // throughout keep every candidate. The minimum is one of the sums, so the cell cannot end
        // up empty.
        NarrowOrFail(v, i, [&](char16_t) { return sums[k++] == best; });
        if (Candidates(v, i).size() != 1) settled = false;
    }
    return settled;
}

// Uses the case the recognizer assigned to the cell's own variant: 1 for lower, 2 for upper, 3 for
// titlecase. Stick graphemes are left out, whatever their verdict.
bool CSecondPass::NarrowByCaseVerdict(CContextVariant& v)
{
    const SSecondPassSets& s = Sets();
    bool settled = true;
    for (int i = 0; i < v.Length; ++i) {
        const SSecondPassRecord r = CellRecord(v, i);
        if ((r.flags & 0x81) != 0 && r.caseVerdict >= 1 && r.caseVerdict <= 3 && !s.stick->Has(r.grapheme)) {
            const Mrw::CUnicodeSet& set = r.caseVerdict == 1   ? UnicodeLangInfo::LowercaseLetters
                                          : r.caseVerdict == 2 ? UnicodeLangInfo::UppercaseLetters
                                                               : UnicodeLangInfo::TitlecaseLetters;
            // A verdict that fits no candidate leaves the cell as it was, because Narrow refuses
            // to empty it.
            Narrow(v, i, [&](char16_t c) { return set.Has(c); });
        }
        if (Candidates(v, i).size() != 1) settled = false;
    }
    return settled;
}

// Works through the open cells from left to right, asking the grapheme's translations, then the
// shape of a digit one, then character conflicts, then the grapheme's own readings. The candidates
// are counted anew before each question, since the one before may have settled the cell.
bool CSecondPass::NarrowByReadings(CContextVariant& v)
{
    const SSecondPassSets& s = Sets();
    const CTranslationTable* table = Translations(v);
    int64_t n = 0, d = 1;
    DigitOneRatio(n, d);
    auto withoutOne = [](char16_t c) { return c != u'1'; };
    bool settled = true;
    for (int i = 0; i < v.Length; ++i) {
        if (Candidates(v, i).size() < 2) continue;
        if (table != nullptr) v.RestrictToGraphemeTranslations(i, true, false, *table);
        const int32_t g = v.Letters[i].Grapheme;
        if (Candidates(v, i).size() > 1 && s.stick->Has(g)) {
            // A stick read as the digit grapheme becomes 1 outright if its fragment is flagged as
            // a sans-serif one and 1 is still offered.
            if (g == s.one) {
                if (IsSansSerifOne(v, i) && Candidates(v, i).find(u'1') != std::u16string_view::npos)
                    SetSingle(v, i, u'1');
            } else {
                // For any other stick, a sans-serif one elsewhere in the word shows how this font
                // draws the digit, so this cell cannot be it.
                bool sansSerifOne = false;
                for (int k = 0; k < v.Length && !sansSerifOne; ++k)
                    sansSerifOne = v.Letters[k].Grapheme == s.one && IsSansSerifOne(v, k) &&
                                   Candidates(v, k).find(u'1') != std::u16string_view::npos;
                if (sansSerifOne) {
                    NarrowOrFail(v, i, withoutOne);
                } else if (n > 0) {
                    // Without such a neighbour the cell is measured against the line's digit one
                    // and loses its 1 when its ratio is below three fifths of that proportion. For
                    // a proportion of 1/2, a stroke 8 by 40 gives 5*8*2 = 80 < 3*1*40 = 120 and
                    // loses it; at width 12 both sides are 120 and it stays.
                    int32_t w = 0, h = 0;
                    CellSize(v, i, w, h);
                    // A stroke too narrow for the line's one. Three 32-bit terms need more than
                    // 64 bits.
                    if (__int128(5) * w * d < __int128(3) * n * std::max<int32_t>(1, h)) NarrowOrFail(v, i, withoutOne);
                }
            }
        }
        // Conflicting candidates are dropped unless all of them conflict, in which case the cell
        // keeps them all.
        if (Candidates(v, i).size() > 1) Narrow(v, i, [&](char16_t c) { return !HasCharacterConflict(v, i, c); });
        KeepGraphemeReadings(v, i);
        if (Candidates(v, i).size() > 1) settled = false;
    }
    return settled;
}

// Keeps the candidates that occur in a translation of the cell's grapheme carrying the flag of the
// reading's form, one flag for small-capital readings and another for the rest. Cells already
// settled, graphemes from 16384 to 17407 and words without a translation table are passed over.
void CSecondPass::KeepGraphemeReadings(CContextVariant& v, int cell)
{
    const std::u16string_view c = Candidates(v, cell);
    const int32_t g = v.Letters[cell].Grapheme;
    if (c.size() < 2 || (g >= 16384 && g <= 17407)) return;
    const CTranslationTable* table = Translations(v);
    if (table == nullptr) return;
    const CTranslationTable::CEntry& entry = table->Get(g);
    const uint16_t form = v.Has(CContextVariant::CV_CapitalSelector) ? 0x04 : 0x08;
    auto kept = [&](char16_t x) {
        for (int t = 0; t < entry.count; ++t) {
            const CTranslation& tr = *entry.translations[t];
            if ((tr.Flags() & 0xE0) == 0 || (tr.Flags() & form) == 0) continue;
            if (std::u16string_view(tr.Text()).find(x) != std::u16string_view::npos) return true;
        }
        return false;
    };
    // Narrow leaves the cell alone when nothing is kept, and so does keeping everything.
    Narrow(v, cell, kept);
}

void CSecondPass::WeighByTrigramms(CVariantList& result)
{
    for (CContextVariant& v : result)
        if (!v.Has(CContextVariant::CV_Spelled)) CheckTrigrams(v);
}

// After this step no cell has more than one candidate. Where the filter leaves a choice the first
// candidate wins, so a cell Il becomes I, and the reading is flagged as forced. The order of
// candidates, which Narrow preserves, thus decides here.
void CSecondPass::ApplyHeuristicFilter(CVariantList& result)
{
    for (CContextVariant& v : result) {
        if (!IsAmbiguous(v)) continue;
        FilterTranslations(v);
        if (!IsAmbiguous(v)) continue;
        v.Flags |= VF_CandidatesForced;
        for (int i = 0; i < v.Length; ++i)
            if (Candidates(v, i).size() > 1) SetSingle(v, i, Candidates(v, i)[0]);
    }
}

void CSecondPass::RunPunctuationMachines(CVariantList& result)
{
    // RunMachines takes its analyzer from the first reading, so there has to be one.
    if (result.empty()) MRW_INTERNAL_ERROR();
    CVariantList rejected;
    RunMachines(result, rejected);
    // If the machines refuse every reading, the first refused one is put back, so that the word
    // does not lose its reading altogether.
    if (result.empty() && !rejected.empty()) result.push_back(std::move(rejected.front()));
}

// -- What the word and its fragments say ------------------------------------------------------

Context::CContextAnalyzer* CSecondPass::AnalyzerOf(const CContextVariant& v)
{
    if (const auto* m = dynamic_cast<const CModel*>(v.Model)) return &m->Analyzer();
    return Context::CContextAnalyzer::Current();
}

// The text type comes from the line of the first letter that has a fragment; 0 when no letter has
// one.
uint32_t CSecondPass::TextTypeFlags(const CContextVariant& v) const
{
    for (int i = 0; i < v.Length; ++i)
        if (v.Letters[i].Arc != nullptr) return v.Letters[i].Arc->GetLine().GetTextType();
    return 0;
}

// Leaves 0/1 when the word has no graph or the line no positive proportion. NarrowByReadings takes
// n = 0 as no measure and skips the comparison.
void CSecondPass::DigitOneRatio(int64_t& n, int64_t& d) const
{
    n = 0, d = 1;
    if (m_word == nullptr || m_word->Source == nullptr || m_word->Source->Graph() == nullptr) return;
    const Mrw::rational one = m_word->Hypothesis().inputContext.digitOneProportion;
    if (one.numerator() > 0) n = one.numerator(), d = one.denominator();
}

int32_t CSecondPass::WordCount() const
{
    // The letters the line's height statistics have counted so far.
    if (m_word == nullptr || m_word->Source == nullptr || m_word->Source->Graph() == nullptr) return 0;
    return LineFrag::GetWordContext().HeightStatistics(m_word->Hypothesis().inputContext).count;
}

// Gives 0 by 0 for a letter without a fragment; DecideZeroOrO leaves such a cell out because of
// its zero height.
void CSecondPass::CellSize(const CContextVariant& v, int i, int32_t& width, int32_t& height) const
{
    width = height = 0;
    const CImageRecognizer* arc = v.Letters[i].Arc;
    if (arc == nullptr) return;
    const CFragmentInfo& f = arc->GetInfo();
    width = int32_t(f.right) - f.left;
    height = int32_t(f.bottom) - f.top;
}

bool CSecondPass::IsSansSerifOne(const CContextVariant& v, int i) const
{
    const CImageRecognizer* arc = v.Letters[i].Arc;
    return arc != nullptr && (arc->GetInfo().flagsB & Context::SRasterArcFacts::SansSerifOne) != 0;
}

// Returns a record with its default values when the letter has no fragment or its variant index
// lies outside the recognizer's result.
SSecondPassRecord CSecondPass::CellRecord(const CContextVariant& v, int i) const
{
    SSecondPassRecord r;
    const CImageRecognizer* arc = v.Letters[i].Arc;
    const int index = v.Letters[i].VariantIndex;
    if (arc == nullptr || index < 0 || index >= arc->GetResult().Count()) return r;
    const CRecVariant& rec = arc->GetResult()[index];
    r.flags = uint8_t(rec.flags & 0xFF);
    const int code = int(rec.packed & 7u);
    // The three low bits are a signed number: 1 to 3 stand for themselves, while 4 to 7 become -4
    // to -1. The negative ones are no verdict to NarrowByCaseVerdict.
    r.caseVerdict = code >= 4 ? code - 8 : code;
    r.grapheme = rec.grapheme;
    return r;
}

void CSecondPass::AdjustVariants(const CContextVariant& v, CVariantList& work)
{
    // A model's adjustment edits the readings it is given, never the model itself.
    if (const auto* m = dynamic_cast<const CModel*>(v.Model)) const_cast<CModel*>(m)->AdjustVariants(work);
}

// A reading without a model or language counts as not being in the user's language, which leaves
// it open to case patterns.
bool CSecondPass::IsUserLanguage(const CContextVariant& v) const
{
    const auto* m = dynamic_cast<const CModel*>(v.Model);
    return m != nullptr && m->Language() != nullptr && int16_t(m->LanguageId()) == Sets().userLanguage;
}

bool CSecondPass::LineGeometryMeasured() const { return m_smallLetterHeight > 0; }

int CSecondPass::GeometryPenalty(const CContextVariant& v, int i, char16_t c) const
{
    // The analyzer weighs a letter's extent in units of the line's small-letter height. The
    // height a reading context assumes is the left context's estimate from the lines before;
    // the scale is the height measured on this line's own small letters, and without it the
    // penalties give no opinion and every candidate stays.
    if (m_agreement <= 0 || !LineGeometryMeasured()) return 0;
    const Context::CGeometryAnalyzer geometry(v, m_smallLetterHeight, TextTypeFlags(v));
    // Adds the letter's own penalty to the one against its neighbours; NarrowByGeometry keeps the
    // candidates with the lowest total.
    return geometry.LetterPenalty(c, i) + geometry.LetterNeighbourPenalty(c, i);
}

const CTranslationTable* CSecondPass::Translations(const CContextVariant& v) const
{
    const Context::CContextAnalyzer* analyzer = AnalyzerOf(v);
    return analyzer != nullptr ? analyzer->Translations() : nullptr;
}

// Only a raster comparator can report a conflict. With another comparator, or without an analyzer,
// the answer is false and no candidate is dropped on this ground.
bool CSecondPass::HasCharacterConflict(const CContextVariant& v, int i, char16_t c) const
{
    Context::CContextAnalyzer* analyzer = AnalyzerOf(v);
    if (analyzer == nullptr) return false;
    const auto* raster = dynamic_cast<const Context::CRasterFragmentComparator*>(&analyzer->Comparator());
    return raster != nullptr && raster->HasCharacterConflict(v, i, c);
}

void CSecondPass::CheckTrigrams(CContextVariant& v)
{
    const auto* m = dynamic_cast<const CModel*>(v.Model);
    if (m == nullptr || m->TrigramChecker() == nullptr || m->Language() == nullptr) return;
    const Mrw::CUnicodeSet passover = m->Language()->GetCharacterSet(3);
    // The set is a local whose address is lent for this call only, so the checker must not hold on
    // to it.
    m->TrigramChecker()->CheckVariant(v, &passover, true, false);
}

void CSecondPass::FilterTranslations(CContextVariant& v) { FilterHeuristicTranslations(v); }

void CSecondPass::RunMachines(CVariantList& result, CVariantList& rejected)
{
    // One analyzer serves the whole list, that of the first reading. Unlike the narrowing steps,
    // which do without an analyzer, this one cannot go on if it or its punctuation correction is
    // missing.
    const Context::CContextAnalyzer* analyzer = AnalyzerOf(result.front());
    if (analyzer == nullptr || analyzer->PunctuationCorrection() == nullptr) MRW_INTERNAL_ERROR();
    const Context::CPunctuationCorrectionHolder& holder = *analyzer->PunctuationCorrection();
    // The prohibiting machine goes first, so the speller machine works on the list it leaves. Both
    // are handed the same list of rejected readings.
    FilterByProhibitingMachine(holder, result, rejected);
    RunSpellerMachine(holder, m_word, result, rejected);
}

// -- The line's small-letter height -----------------------------------------------------------

namespace {

// Whether every reading of grapheme g as c stands on the base line and reaches the small-letter
// line; false when the table has no small-letter reading of g as c.
bool StandsAtSmallLetterHeight(const CTranslationTable& table, int32_t g, char16_t c)
{
    const CGlyphLevel& smallTop = Context::GeometryElement(1);
    const CGlyphLevel& onBase = Context::GeometryElement(9);
    const CTranslationTable::CEntry& entry = table.Get(g);
    bool found = false;
    for (int t = 0; t < entry.count; ++t) {
        const CTranslation& tr = *entry.translations[t];
        const std::u16string_view text(tr.Text(), size_t(tr.Length()));
        if ((tr.Flags() & TF_Small) == 0 || text.find(c) == std::u16string_view::npos) continue;
        const CTranslationGeometry& d = tr.Geometry();
        // One small reading of c with a missing or different level refutes the grapheme, even if
        // an earlier one fitted.
        if (d.levels[0] == nullptr || d.levels[2] == nullptr) return false;
        if (!(*d.levels[0] == smallTop) || !(*d.levels[2] == onBase)) return false;
        found = true;
    }
    return found;
}

}  // namespace

// Collects the heights of fragments that are surely single small letters on the base line and
// answers their median, or 0 when there are too few. Anything doubtful is skipped, as a wrong
// height would skew the penalties of the whole word.
int32_t MeasureSmallLetterHeight(const std::vector<const CContextVariant*>& readings)
{
    const CTranslationTable& table = GetGlobalTranslationTable();
    std::vector<int32_t> heights;
    for (const CContextVariant* v : readings) {
        // Small capitals reach the small-letter line too, and say nothing of the small letters.
        if (v == nullptr || v->Has(CContextVariant::CV_CapitalSelector)) continue;
        for (int i = 0; i < v->Length; ++i) {
            const CContextVariant::SLetter& l = v->Letters[i];
            const CImageRecognizer* arc = l.Arc;
            if (arc == nullptr || (arc->GetContextFlags() & CImageRecognizer::CF_Marked) != 0) continue;
            // A fragment that carries several letters is a ligature or a merge: not one letter.
            if ((i > 0 && v->Letters[i - 1].Arc == arc) || (i + 1 < v->Length && v->Letters[i + 1].Arc == arc))
                continue;
            const CFragmentInfo& info = arc->GetInfo();
            if ((info.flagsA & CFragmentInfo::FA_HasPicture) == 0) continue;
            int32_t g = l.Grapheme;
            if (l.VariantIndex >= 0 && l.VariantIndex < arc->GetResult().Count()) {
                const CRecVariant& rec = arc->GetResult()[l.VariantIndex];
                if (((rec.flags >> 14) & 3u) != 0) continue;  // a subscript or superscript
                // The recognizer's record takes precedence over the grapheme stored with the
                // letter; the latter serves only when the variant index is out of range.
                g = rec.grapheme;
            }
            const std::u16string_view c = Candidates(*v, i);
            if (c.empty() || g == UnknownGrapheme) continue;
            // Every remaining candidate must stand at small-letter height, so an ambiguous cell
            // still counts if all its characters agree on that.
            if (!std::all_of(c.begin(), c.end(), [&](char16_t x) { return StandsAtSmallLetterHeight(table, g, x); }))
                continue;
            // On the base line the fragment's whole height is the small letters' height, as the
            // analyzer measures a top from a bottom that sits on the base line.
            const int32_t h = int32_t(info.ascent) + info.descent;
            if (h > 0) heights.push_back(h);
        }
    }
    // Fewer than three letters are no measure. The 0 makes LineGeometryMeasured false, and the
    // geometry penalties are then 0 for every candidate.
    if (heights.size() < 3) return 0;
    // For an even count this is the upper of the two middle values: heights 20, 21, 22 and 40 give
    // 22, and the outlier 40 has no pull.
    const auto middle = heights.begin() + std::ptrdiff_t(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

// -- The installed reading --------------------------------------------------------------------

void CompareSecondPass(CVariantList& result, const CContextFragment& word, int32_t agreementValue,
                       const std::vector<const CContextFragment*>& line)
{
    std::vector<const CContextVariant*> readings;
    for (const CContextFragment* w : line)
        if (w != nullptr && w->BestVariant() != nullptr) readings.push_back(w->BestVariant());
    CSecondPass pass(&word, agreementValue, MeasureSmallLetterHeight(readings));
    pass.CompareSecondPass(word.Variants(), result);
}

namespace {

// The function that was set before, kept so that RemoveSecondPass can put it back.
Context::ReadWordSecondPassFunction g_previousReading = nullptr;
bool g_installed = false;

}  // namespace

void InstallSecondPass()
{
    // A second installation would store CompareSecondPass as its own predecessor, and removal
    // could then no longer bring back the earlier function.
    if (g_installed) return;
    g_previousReading = Context::SetReadWordSecondPassFunction(&CompareSecondPass);
    g_installed = true;
}

void RemoveSecondPass()
{
    // Without a matching installation there is no stored function to put back, and the one now set
    // is left alone.
    if (!g_installed) return;
    Context::SetReadWordSecondPassFunction(g_previousReading);
    g_installed = false;
}

namespace {

// Ties installing and removing to the program's start-up table, so no other code here has to call
// either function.
LUMEN_STARTUP_STEP(kSecondPassStep, EStartupRank::CreatableClasses, 7, "second pass", InstallSecondPass,
                   RemoveSecondPass);

}  // namespace

}  // namespace Models
