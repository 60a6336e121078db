// The final checks a model runs over the readings of a word before it hands them back: one
// letter case per reading, the dictionary through the speller, the readings that needed it and
// did not get it dropped, "C" and "l" letters settled by letter trigrams, unusual punctuation
// before and after the body marked, digit twins, and the model weight of every survivor.
#include "lumen/Context/Models/Model.h"

#include <algorithm>
#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/PunctuationSet.h"
#include "lumen/Context/Models/LetterOffers.h"
#include "lumen/Context/Models/Speller.h"
#include "lumen/Context/Trigramms/TrigrammChecker.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/page/Line.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// The sets of the final checks, by character name.
struct SFinalSets {
    Mrw::CUnicodeSet split = UnicodeLangInfo::MakeSetFromNames("/ - -- +");
    Mrw::CUnicodeSet fillers = UnicodeLangInfo::MakeSetFromNames(". - -- _ * =");
    // Has to stay declared below fillers: members are initialised in declaration order, and the
    // constructor reads fillers to build this string.
    std::u16string fillerText;  // the fillers as a zero-ended string
    // 6 and 8 are left out, so a body whose only digits are those gets no twin from
    // MakeDigitTwins.
    Mrw::CUnicodeSet certainDigits = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"01234579"));
    // Latin "e" and its Cyrillic lookalike, U+0435; ChooseByTrigrams treats the two as one answer.
    Mrw::CUnicodeSet eLetters = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"e\u0435"));
    int unknown = GetGraphemeByName("UNKNOWN");
    int bar2 = GetGraphemeByName("||");
    int bar3 = GetGraphemeByName("|||");
    int capitalC = GetGraphemeByName("C");
    int smallI = GetGraphemeByName("i");
    SFinalSets() : fillerText(fillers.ToString().View()) {}
};

// Built on the first call, not during static initialisation, so the character and grapheme names
// are looked up only when a check first needs them.
const SFinalSets& Sets()
{
    static const SFinalSets sets;
    return sets;
}

// Both ends belong to the range. ExpandAmbiguousVariant leaves such letters out of its "l"
// positions.
bool IsUserGrapheme(int g) noexcept { return g >= 16384 && g <= 17407; }

// Grapheme 0 is ruled out before the comparison, so a letter without a grapheme is no bar whatever
// the name lookups returned.
bool IsBar(int g)
{
    return g != 0 && (g == Sets().bar2 || g == Sets().bar3);
}

// The letter's candidates that keep(c) accepts; an empty result is an internal error.
template <class Keep>
void Narrow(CContextVariant& v, int i, Keep keep)
{
    // Collected in a separate string because the letter's own text is still being read; it is
    // replaced only after the loop.
    std::u16string kept;
    for (const char16_t* p = v.Letters[i].Text; *p != 0; ++p)
        if (keep(*p)) kept.push_back(*p);
    // Callers must know beforehand that one candidate survives. A letter with no candidates would
    // break the later checks, which read the first characters of its text.
    if (kept.empty()) MRW_INTERNAL_ERROR();
    v.SetLetterText(i, kept.c_str());
}

// Unlike Narrow, this does not check that the letter offered c before; callers pass a character
// they have already found there.
void OfferAlone(CContextVariant& v, int i, char16_t c)
{
    const char16_t alone[2] = {c, 0};
    v.SetLetterText(i, alone);
}

bool Contains(const char16_t* text, int length, char16_t c)
{
    return std::find(text, text + length, c) != text + length;
}

// Whether some translation of grapheme whose kind has any bit of kind spells c.
bool IsFormOf(const CTranslationTable& table, int grapheme, uint16_t kind, char16_t c)
{
    // The kind test and the spelling test must hold for the same translation: a small-capital form
    // spelling c does not count when the ordinary kind is asked for.
    const CTranslationTable::CEntry& entry = table.Get(grapheme);
    for (int t = 0; t < entry.count; ++t) {
        const CTranslation& tr = *entry.translations[t];
        if ((tr.Flags() & kind) != 0 && Contains(tr.Text(), tr.Length(), c)) return true;
    }
    return false;
}

// Bits of CTranslation::Flags(). A translation may carry both, and its characters then survive in
// either case reading.
constexpr uint16_t kOrdinaryForm = 0x08, kSmallCapitalForm = 0x04;

// The range is half open, and an empty one counts as normal script.
bool IsNormalScript(const CContextVariant& v, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (LetterScript(v.Letters[i]) != ScriptNormal) return false;
    return true;
}

}  // namespace

// The first letter with an arc speaks for the whole reading. Without one the result is 0, so the
// callers' text type tests all come out false.
uint32_t CModel::TextTypeOf(const CContextVariant& variant)
{
    for (int i = 0; i < variant.Length; ++i)
        if (variant.Letters[i].Arc != nullptr) return variant.Letters[i].Arc->GetLine().GetTextType();
    return 0;
}

// -- Letter case --------------------------------------------------------------------------

bool CModel::HasCaseReading(const CContextVariant& v, bool smallCapitals) const
{
    // One candidate in the wanted form is enough for a letter, but every letter needs one, apart
    // from those with the unknown grapheme. For example, "A", "b" has an ordinary reading but no
    // small-capitals one, because "b" has no small-capital form.
    const CTranslationTable* table = m_analyzer.Translations();
    if (table == nullptr) MRW_INTERNAL_ERROR();
    const char16_t unknown = UnknownCharacter();
    const uint16_t wanted = smallCapitals ? kSmallCapitalForm : kOrdinaryForm;
    const uint16_t other = smallCapitals ? kOrdinaryForm : kSmallCapitalForm;
    for (int i = 0; i < v.Length; ++i) {
        const CContextVariant::SLetter& l = v.Letters[i];
        if (l.Grapheme == Sets().unknown) continue;
        bool found = false;
        for (const char16_t* p = l.Text; p != nullptr && *p != 0 && !found; ++p) {
            // A candidate that fits neither form means the text and the grapheme disagree, which
            // is an internal error. The scan stops at the first match, so candidates after it are
            // not examined.
            if (*p == unknown || IsFormOf(*table, l.Grapheme, wanted, *p)) found = true;
            else if (!IsFormOf(*table, l.Grapheme, other, *p)) MRW_INTERNAL_ERROR();
        }
        if (!found) return false;
    }
    return true;
}

// Call it only after HasCaseReading has accepted the same smallCapitals value: a letter without a
// wanted form would leave Narrow nothing to keep and raise an error.
void CModel::ApplyCaseReading(CContextVariant& v, bool smallCapitals) const
{
    const CTranslationTable* table = m_analyzer.Translations();
    if (table == nullptr) MRW_INTERNAL_ERROR();
    const char16_t unknown = UnknownCharacter();
    const uint16_t wanted = smallCapitals ? kSmallCapitalForm : kOrdinaryForm;
    for (int i = 0; i < v.Length; ++i) {
        const int g = v.Letters[i].Grapheme;
        Narrow(v, i, [&](char16_t c) { return c == unknown || IsFormOf(*table, g, wanted, c); });
    }
    // The flag records which case reading was taken; MakeDigitTwins later skips readings that
    // carry it.
    if (smallCapitals) v.Flags |= CContextVariant::CV_CapitalSelector;
    else v.Flags &= ~uint32_t(CContextVariant::CV_CapitalSelector);
}

// Replaces each reading by its small-capitals form, its ordinary form, both or neither. "Aa", "Ii"
// becomes "Aa", "Ii" with CV_CapitalSelector, followed by "A", "I" without it.
void CModel::ResolveCaseReadings()
{
    const uint32_t options = m_analyzer.ModeFlags();
    for (size_t i = 0; i < m_variants.size();) {
        CContextVariant& v = m_variants[i];
        const uint32_t textType = TextTypeOf(v);
        const bool ordinaryOnly = (options & 0x104) != 0 || (textType & 0x800) != 0 || (textType & 0x103E460) != 0 ||
                                  v.Length == 0;
        if (!ordinaryOnly) {
            bool lower = false;
            // A small-capitals reading is considered only if some letter offers a lower-case
            // candidate.
            for (int k = 0; k < v.Length && !lower; ++k) lower = HasCandidateIn(v, k, UnicodeLangInfo::LowercaseLetters);
            if (lower && HasCaseReading(v, true)) {
                if (!HasCaseReading(v, false)) {
                    ApplyCaseReading(v, true);
                    ++i;
                    continue;
                }
                // The copy must be taken before v is narrowed, since ApplyCaseReading throws away
                // the candidates that the other form needs.
                CContextVariant copy(v);
                ApplyCaseReading(v, false);
                ApplyCaseReading(copy, true);
                // The insertion can move the list's storage, so v must not be used after it. The
                // small-capitals copy stands first, and the step of two passes both results.
                m_variants.insert(m_variants.begin() + std::ptrdiff_t(i), std::move(copy));
                i += 2;
                continue;
            }
        }
        // Reached when small capitals are ruled out or impossible. A reading without an ordinary
        // form either is dropped, and i stays put because the next reading has moved into its
        // place.
        if (!HasCaseReading(v, false)) {
            m_variants.erase(m_variants.begin() + std::ptrdiff_t(i));
            continue;
        }
        ApplyCaseReading(v, false);
        ++i;
    }
}

// -- Dictionary ---------------------------------------------------------------------------

bool CModel::PassesPieceTests(const CContextVariant& v, int k) const
{
    // Fewer than one letter in k may be uncertain: with k = 5 one uncertain letter needs a body of
    // at least six, with k = 3 at least four. An empty body fails too, as 0 >= 0.
    if (v.UnknownCount * k >= v.CoreEnd - v.CoreBegin) return false;
    const char16_t carry = CarryCharacter(), newLine = NewLineCharacter();
    int t = 0, u = 0, b = 0;
    // The same limit on uncertain letters applies to each piece, and bars may make up at most half
    // of it. A piece with no counted letters passes.
    auto piecePasses = [&]() { return t < 1 || (u * k < t && 2 * b <= t); };
    for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
        const bool carries = LetterOffers(v, i, carry);
        // A split character ends a piece unless it may also be a line-end hyphen. A bar followed
        // by "/abc" fails, since the first piece is one bar in one letter; if the "/" may be a
        // line end, the piece goes on to four counted letters with one bar and passes.
        if (LetterOffersAny(v, i, Sets().split) && !carries) {
            if (!piecePasses()) return false;
            t = u = b = 0;
            continue;
        }
        if (!carries && !LetterOffers(v, i, newLine) && !LetterOffersAny(v, i, m_neutral)) ++t;
        if (v.Letters[i].Grapheme == Sets().unknown) ++u;
        if (IsBar(v.Letters[i].Grapheme)) ++b;
    }
    // The last piece has no split character after it and is tested here.
    return piecePasses();
}

// Moves the readings fit for the dictionary out of m_variants into two groups, has the speller
// check each group, and puts the survivors back at the end. The order of m_variants therefore
// changes: unselected readings come first, then the first group, then the second.
void CModel::CheckDictionary()
{
    if (!HasDictionary()) return;
    const bool strict = m_dictionaryOnly && (m_analyzer.ModeFlags() & 0x20) == 0;
    const int k = strict ? 3 : 5;
    // In strict mode a body of two or more letters with exactly one uncertain letter skips the
    // piece tests. "ab" with one uncertain letter would otherwise fail, as 1 * 3 >= 2.
    auto strictException = [strict](const CContextVariant& v) {
        return strict && v.UnknownCount == 1 && v.CoreEnd - v.CoreBegin > 1;
    };
    CDictionaryRequestProcessor& processor = *m_dictionary;
    CVariantList first, second;
    for (size_t i = 0; i < m_variants.size();) {
        CContextVariant& v = m_variants[i];
        bool selected = !v.Has(VF_DictionaryNotApplicable) && IsNormalScript(v, v.CoreBegin, v.CoreEnd);
        if (selected && !strictException(v)) selected = PassesPieceTests(v, k);
        if (!selected) {
            ++i;
            continue;
        }
        const bool simple = v.UnknownCount == 0 && v.PathRank == 0;
        // The second check needs the processor's support. Even then, simple readings go to the
        // first check if the processor asks for that.
        const bool toSecond =
            processor.SupportsSecondCheck() && (!processor.UseFirstCheckForSimpleVariants() || !simple);
        (toSecond ? second : first).push_back(std::move(v));
        // Only the moved-from shell is erased here; i is not advanced because the next reading now
        // stands at it.
        m_variants.erase(m_variants.begin() + std::ptrdiff_t(i));
    }
    auto judge = [&](CVariantList& group) {
        // Spelled readings must meet the selection rules again as they stand after the speller.
        // Readings it did not spell are kept; DropUnconfirmedVariants later removes those that
        // needed the dictionary.
        std::erase_if(group, [&](const CContextVariant& v) {
            if (!v.Has(CContextVariant::CV_Spelled)) return false;
            if (v.Has(VF_DictionaryNotApplicable) || !IsNormalScript(v, v.CoreBegin, v.CoreEnd)) return true;
            if (strictException(v)) return false;
            return !PassesPieceTests(v, k);
        });
        for (CContextVariant& v : group) m_variants.push_back(std::move(v));
    };
    if (!first.empty()) {
        // Only this group has its ambiguous letters split up; the second goes to the speller as it
        // is.
        PrepareForDictionary(first);
        CSpeller(this, m_word, first).CheckByModel(false);
        judge(first);
    }
    if (!second.empty()) {
        CSpeller(this, m_word, second).CheckByModel(true);
        judge(second);
    }
}

// Tells whether a body letter still has a real choice. Two candidates equal up to case, such as
// "Ss", are none, while "lI" is one; three or more always count. A letter that may be a line-end
// hyphen is passed over.
bool CModel::HasAmbiguousBodyPosition(const CContextVariant& v, bool barsOnly) const
{
    const char16_t carry = CarryCharacter();
    for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
        if (barsOnly && !IsBar(v.Letters[i].Grapheme)) continue;
        const int n = v.TextLength(i);
        if (n < 2 || LetterOffers(v, i, carry)) continue;
        // Bit 1 marks the first letter of the body and bit 2 the last, so a one-letter body gives
        // 3.
        const int position = (i == v.CoreBegin ? 1 : 0) | (i == v.CoreEnd - 1 ? 2 : 0);
        if (n >= 3 ||
            !UnicodeLangInfo::AreCaseInsensitiveEqual(v.Letters[i].Text[0], v.Letters[i].Text[1], v.Letters[i].Language,
                                                      position))
            return true;
    }
    return false;
}

void CModel::PrepareForDictionary(CVariantList& list)
{
    // New readings go in before the one being resolved, so adding their number brings i back to
    // it. Without that step the loop would take up the inserted readings again.
    for (size_t i = 0; i < list.size(); ++i) i += size_t(ResolveAmbiguousPositions(list, i));
    // What is still ambiguous now is kept but barred from the dictionary. "lI", "n" yields "I",
    // "n" and "l", "n" for the speller, while the doubtful original gets this flag.
    for (CContextVariant& v : list)
        if (HasAmbiguousBodyPosition(v, false)) v.Flags |= VF_DictionaryNotApplicable;
}

// Returns how many readings were inserted before list[at]; the original then stands at that many
// places further on.
int CModel::ResolveAmbiguousPositions(CVariantList& list, size_t at)
{
    // An ambiguous bar keeps the whole reading from being split, and without an ambiguous letter
    // there is nothing to do.
    if (HasAmbiguousBodyPosition(list[at], true) || !HasAmbiguousBodyPosition(list[at], false)) return 0;
    int inserted = 0;
    CContextVariant twin;
    if (SplitAmbiguousVariant(list[at], twin)) {
        if (ChooseByTrigrams(twin, true)) {
            list.insert(list.begin() + std::ptrdiff_t(at), std::move(twin));
            ++inserted;
            // Expands the twin just inserted at this index, not the original, which has moved one
            // place on.
            const int more = ExpandAmbiguousVariant(list, at);
            inserted += more;
        }
    }
    // The original is found again by index, because each insertion shifts it and can invalidate
    // references into the list.
    size_t self = at + size_t(inserted);
    if (HasAmbiguousBodyPosition(list[self], false)) {
        int more = ExpandAmbiguousVariant(list, self);
        inserted += more;
        self += size_t(more);
        if (m_trigramChecker != nullptr) {
            // A second expansion only where the weighing narrowed the letters: otherwise it
            // would repeat the readings just made.
            std::u16string before;
            for (int i = 0; i < list[self].Length; ++i) before += std::u16string(list[self].Letters[i].Text) + u'\n';
            WeighByTrigrams(list[self], true);
            std::u16string after;
            for (int i = 0; i < list[self].Length; ++i) after += std::u16string(list[self].Letters[i].Text) + u'\n';
            if (after != before) inserted += ExpandAmbiguousVariant(list, self);
        }
    }
    return inserted;
}

// Inserts readings with the doubtful "l" letters settled one way or the other before list[at], and
// returns their number. The reading itself is left unchanged and still doubtful.
int CModel::ExpandAmbiguousVariant(CVariantList& list, size_t at)
{
    // Valid only until the insertion into list at the end; nothing reads it after that.
    const CContextVariant& original = list[at];
    bool any = false;
    for (int i = original.CoreBegin; i < original.CoreEnd && !any; ++i)
        any = original.TextLength(i) >= 2 && LetterOffers(original, i, u'l');
    if (!any) return 0;
    CVariantList readings;
    readings.push_back(original);
    // Copies made from this one inherit the flag, so these guesses last only if the dictionary
    // spells them: DropUnconfirmedVariants removes the rest.
    readings.back().Flags |= VF_MustBeInDictionary;
    AdjustVariants(readings);
    const bool caseSensitive = IsCaseSensitive();
    for (size_t r = 0; r < readings.size(); ++r) {
        std::vector<int> positions;
        positions.reserve(40);
        std::vector<int> weights;
        weights.reserve(40);
        {
            // The reference is confined to this block because insertCopy below inserts into
            // readings and would leave it dangling.
            const CContextVariant& v = readings[r];
            for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
                if (v.TextLength(i) < 2 || !LetterOffers(v, i, u'l') || IsUserGrapheme(v.Letters[i].Grapheme)) continue;
                positions.push_back(i);
                // Weight of the recognizer's "i" answer for this letter. It stays 0 without an arc
                // or such an answer, which is below the threshold of 30 used later.
                int weight = 0;
                if (const CImageRecognizer* arc = v.Letters[i].Arc) {
                    const CShortRecResult& result = arc->GetResult();
                    for (int k = 0; k < result.Count(); ++k)
                        if (result[k].grapheme == Sets().smallI) {
                            weight = int(int16_t(result[k].weight));
                            break;
                        }
                }
                weights.push_back(weight);
            }
        }
        if (positions.empty()) continue;
        const int n = int(positions.size());
        std::vector<bool> picked(size_t(n), false);
        // A copy of readings[r] where the l-positions with drop[k] lose "l" and the others
        // offer "l" alone; inserted before it.
        auto insertCopy = [&](const std::vector<bool>& drop) {
            CContextVariant copy(readings[r]);
            for (int k = 0; k < n; ++k) {
                if (drop[size_t(k)]) Narrow(copy, positions[size_t(k)], [](char16_t c) { return c != u'l'; });
                else OfferAlone(copy, positions[size_t(k)], u'l');
            }
            readings.insert(readings.begin() + std::ptrdiff_t(r), std::move(copy));
            // The insertion pushed the source reading one place on; r follows it, so the next copy
            // is again made from the source and the outer loop does not expand the copies.
            ++r;
        };
        const bool firstAtStart = positions[0] == readings[r].CoreBegin;
        if (caseSensitive) {
            // With letter case in play, a body longer than one letter gets a copy with "l" removed
            // at every position.
            if (readings[r].CoreEnd - readings[r].CoreBegin > 1) insertCopy(std::vector<bool>(size_t(n), true));
            // With one l-letter this copy is the one just made.
            if (firstAtStart && (n > 1 || readings[r].CoreEnd - readings[r].CoreBegin <= 1)) {
                // This copy removes "l" from the first letter of the body alone; the other
                // positions become a plain "l".
                std::vector<bool> drop(size_t(n), false);
                drop[0] = true;
                insertCopy(drop);
            }
        }
        // Up to two more copies drop "l" where "i" weighed most, and the choices add up. With
        // weights 40, 70 and 10 and no "l" position at the start, the first copy drops it at the
        // second position and the next at the first and second. The limit n - 1 leaves at least
        // one position as "l".
        for (int pass = 0; pass < std::min(n - 1, 2); ++pass) {
            int best = -1;
            for (int k = 0; k < n; ++k)
                if (!picked[size_t(k)] && weights[size_t(k)] >= 30 && (best < 0 || weights[size_t(k)] > weights[size_t(best)]))
                    best = k;
            if (best < 0) break;
            picked[size_t(best)] = true;
            if (!(pass == 0 && best == 0 && firstAtStart)) insertCopy(picked);
        }
        // The source reading comes last and takes "l" at every position. This must follow the
        // copies, which need the other candidates it discards here.
        for (int k = 0; k < n; ++k) OfferAlone(readings[r], positions[size_t(k)], u'l');
    }
    const int count = int(readings.size());
    list.insert(list.begin() + std::ptrdiff_t(at), std::make_move_iterator(readings.begin()),
                std::make_move_iterator(readings.end()));
    return count;
}

// -- Trigrams -----------------------------------------------------------------------------

bool CModel::ChooseByTrigrams(CContextVariant& v, bool anyPosition) const
{
    // Settles each "C" letter that offers both an "e" and something else by weighing the
    // combinations with trigrams. True means that a combination with at least one "e" won; v takes
    // the winner's letters and misses in either case.
    if (m_trigramChecker == nullptr || m_language == nullptr || v.Has(CContextVariant::CV_Spelled)) return false;
    const Mrw::CUnicodeSet& e = Sets().eLetters;
    std::vector<int> collected;
    for (int i = 0; i < v.Length; ++i) {
        if (v.Letters[i].Grapheme != Sets().capitalC) continue;
        bool hasE = false, hasOther = false;
        for (const char16_t* p = v.Letters[i].Text; *p != 0; ++p) (e.Has(*p) ? hasE : hasOther) = true;
        // The twins hold at most three such letters; more are left as they are rather than
        // weighing an exponential number of readings.
        if (hasE && hasOther && collected.size() < 8) collected.push_back(i);
    }
    const Mrw::CUnicodeSet passover = m_language->GetCharacterSet(3);
    const int n = int(collected.size());
    std::vector<CContextVariant> readings;
    readings.reserve(size_t(1) << n);
    // Bit j of r decides the j-th collected letter: set keeps the "e" candidates, clear keeps the
    // others. With two letters, r = 2 gives "e" only at the second, and r = 0 has no "e" at all.
    for (int r = 0; r < (1 << n); ++r) {
        CContextVariant reading(v);
        for (int j = 0; j < n; ++j) {
            const bool keepE = ((r >> j) & 1) != 0;
            Narrow(reading, collected[size_t(j)], [&](char16_t c) { return e.Has(c) == keepE; });
        }
        readings.push_back(std::move(reading));
    }
    // The reading without any "e" is the default. It wins ties, and it also stands when the
    // checker marked no reading as checked.
    int winner = 0;
    int32_t best = INT32_MAX;
    for (int r = 0; r < int(readings.size()); ++r) {
        CContextVariant& reading = readings[size_t(r)];
        m_trigramChecker->CheckVariant(reading, &passover, true, anyPosition);
        if (!reading.Has(CContextVariant::CV_TrigramChecked)) continue;
        if (reading.TrigramMisses < best) {
            winner = r;
            best = reading.TrigramMisses;
        } else if (winner != 0 && reading.TrigramMisses == best) {
            // Two readings with "e" that tie are weighed again with the third argument false. Both
            // are redone so that their counts compare, while best keeps the count of the first
            // weighing for the readings still to come.
            CContextVariant& held = readings[size_t(winner)];
            m_trigramChecker->CheckVariant(held, &passover, false, anyPosition);
            m_trigramChecker->CheckVariant(reading, &passover, false, anyPosition);
            if (reading.TrigramMisses < held.TrigramMisses) winner = r;
        }
    }
    const CContextVariant& chosen = readings[size_t(winner)];
    for (int i = 0; i < v.Length; ++i) v.SetLetterText(i, chosen.Letters[i].Text);
    // Only the checked mark is taken from the winner; the other flags of v stay.
    v.Flags = (v.Flags & ~uint32_t(CContextVariant::CV_TrigramChecked)) |
              (chosen.Flags & CContextVariant::CV_TrigramChecked);
    v.TrigramMisses = chosen.TrigramMisses;
    return winner != 0;
}

// Weighs v in place without trying combinations. The checker may narrow the letters of v, which
// ResolveAmbiguousPositions looks for by comparing the texts before and after.
void CModel::WeighByTrigrams(CContextVariant& v, bool anyPosition) const
{
    if (m_trigramChecker == nullptr || m_language == nullptr || v.Has(CContextVariant::CV_Spelled)) return;
    const Mrw::CUnicodeSet passover = m_language->GetCharacterSet(3);
    m_trigramChecker->CheckVariant(v, &passover, false, anyPosition);
}

// Runs after the dictionary has answered, as CV_Spelled exempts a reading from both tests: the
// need for the dictionary and the removal of line-end hyphens.
void CModel::DropUnconfirmedVariants()
{
    const char16_t carry = CarryCharacter();
    std::erase_if(m_variants, [carry](CContextVariant& v) {
        if (v.Has(CContextVariant::CV_Spelled)) return false;
        if (v.Has(VF_MustBeInDictionary)) return true;
        for (int i = 0; i < v.Length; ++i) {
            if (!LetterOffers(v, i, carry)) continue;
            // A letter that can only be a line-end hyphen takes its reading with it. Otherwise
            // just that candidate goes: "-" with the carry character becomes "-".
            if (v.TextLength(i) == 1) return true;
            Narrow(v, i, [carry](char16_t c) { return c != carry; });
        }
        return false;
    });
}

void CModel::CheckTrigramTwins()
{
    if (m_trigramChecker == nullptr) return;
    for (size_t i = 0; i < m_variants.size(); ++i) {
        CContextVariant twin;
        // The twin is kept only if the trigrams chose an "e" in it; otherwise it is discarded.
        if (SplitAmbiguousVariant(m_variants[i], twin) && ChooseByTrigrams(twin, false)) {
            m_variants.insert(m_variants.begin() + std::ptrdiff_t(i), std::move(twin));
            ++i;
        }
        // Read again by index, since the insertion above shifts the original and may move the
        // storage. The original is weighed whether or not it got a twin.
        WeighByTrigrams(m_variants[i], false);
    }
}

// -- Punctuation, digits, weights -----------------------------------------------------------

void CModel::CheckPunctuationStrings()
{
    if ((m_analyzer.ModeFlags() & 0x100) != 0) return;
    const char16_t newLine = NewLineCharacter();
    const char16_t* fillers = Sets().fillerText.c_str();
    for (CContextVariant& v : m_variants) {
        const bool slash = (TextTypeOf(v) & 0x40) != 0;
        // With nothing before the body, or no leading strings, the flag keeps its earlier value.
        if (v.CoreBegin >= 1 && m_leadingStrings != nullptr) {
            // Usual means a match among the leading strings or a run of at least five letters
            // sharing one filler, so "....." before the body passes even if no string spells it.
            const bool usual = m_leadingStrings->FindMatch(&v, 0, v.CoreBegin, slash) != nullptr ||
                               (v.CoreBegin >= 5 && v.FindCommonCharacter(0, v.CoreBegin, fillers) != 0);
            const bool unusual = !usual || !IsNormalScript(v, 0, v.CoreBegin);
            v.Flags = unusual ? v.Flags | CContextVariant::CV_LeadingPunctuator
                              : v.Flags & ~uint32_t(CContextVariant::CV_LeadingPunctuator);
        }
        if (m_trailingStrings == nullptr) continue;
        int end = v.Length;
        // A last letter that may be a line break is not part of the trailing punctuation.
        if (end > 0 && LetterOffers(v, end - 1, newLine)) --end;
        int start = v.CoreEnd;
        // The full stop belongs to the spelled word, so the punctuation is judged from the letter
        // after it. A missing stop contradicts the flag and is an internal error.
        if (v.Has(CContextVariant::CV_Spelled) && v.Has(VF_FollowedByFullStop)) {
            if (start >= v.Length || !LetterOffers(v, start, u'.')) MRW_INTERNAL_ERROR();
            ++start;
        }
        if (start >= end) continue;
        // A trailing run of one filler needs six letters, one more than a leading run: five stops
        // that no string spells are marked unusual.
        const bool usual = m_trailingStrings->FindMatch(&v, start, end, slash) != nullptr ||
                           (end - start >= 6 && v.FindCommonCharacter(start, end, fillers) != 0);
        const bool unusual = !usual || !IsNormalScript(v, start, end);
        v.Flags = unusual ? v.Flags | CContextVariant::CV_TrailingPunctuator
                          : v.Flags & ~uint32_t(CContextVariant::CV_TrailingPunctuator);
    }
}

// Adds a copy marked VF_DigitTwin before each reading whose body offers a certain digit. Outside a
// digit model only first-choice readings qualify, and small-capitals readings never do.
void CModel::MakeDigitTwins()
{
    if (HasKindTag(UnmodelWordModelTag())) return;
    const bool digitModel = IsDigitModel();
    for (size_t i = 0; i < m_variants.size(); ++i) {
        const CContextVariant& v = m_variants[i];
        if (v.Has(CContextVariant::CV_CapitalSelector)) continue;
        if (!digitModel && !v.Has(CContextVariant::CV_FirstVariants)) continue;
        bool digit = false;
        for (int k = v.CoreBegin; k < v.CoreEnd && !digit; ++k) digit = LetterOffersAny(v, k, Sets().certainDigits);
        if (!digit) continue;
        CContextVariant twin(v);
        twin.Flags |= VF_DigitTwin;
        m_variants.insert(m_variants.begin() + std::ptrdiff_t(i), std::move(twin));
        // Steps from the twin to the original, so the loop goes on with the next reading and does
        // not make a twin of a twin.
        ++i;
    }
}

void CModel::SetModelWeights(CVariantList& list) const
{
    for (CContextVariant& v : list) {
        if (v.CoreEnd <= v.CoreBegin) MRW_INTERNAL_ERROR();
        int shortest = INT32_MAX;
        int start = v.CoreBegin;
        // The end of the body closes a piece just as a separator does, hence <=. "ab-cde" has
        // pieces of 2 and 3, so 2 is kept; "-ab" starts with an empty piece and gives 0.
        for (int i = v.CoreBegin; i <= v.CoreEnd; ++i) {
            if (i < v.CoreEnd && !LetterOffersAny(v, i, m_separators)) continue;
            shortest = std::min(shortest, i - start);
            start = i + 1;
            // A separator in last place opens no further piece: "abc-" gives 3, not 0.
            if (start >= v.CoreEnd) break;
        }
        // Can only lower the stored value; a smaller one set earlier stays.
        v.ShortestPiece = int16_t(std::min<int>(v.ShortestPiece, shortest));
        const int length = v.CoreEnd - v.CoreBegin;
        const int share = std::clamp<int>(v.DictionaryWeight, 0, 100);
        // The share moves the weight from the model's own at 0 to the dictionary's at 100. The
        // clamp keeps a DictionaryWeight outside that range from going past either end.
        v.Weight2 = EstimateWeight(GetModelWeight(length), DictionaryWeight(length), share);
    }
}

}  // namespace Models
