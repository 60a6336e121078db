/*
 * Settles where the spaces of a recognized line stand by measuring the gaps between its letters'
 * boxes and writing verdicts back into the words. The gaps are first collected and sorted into
 * kinds: settled, certain letter gaps, certain word gaps and doubtful ones. Rules for bullets,
 * dashes and symbol words follow, then thresholds learnt from the line's own certain gaps resolve
 * the doubtful ones. The rules share one gap list whose first and last entries are the line's
 * edges, with word or letter index -1 on the outer side. The average letter width must be known
 * before the gaps are built, and the kinds must be set before the thresholds are drawn from them.
 */
#include "lumen/Context/Models/SpacesPostCorrector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lumen/Context/Models/Model.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {
namespace {

using LineFrag::CContextVariant;

// ASCII digits only; digits of other scripts fail every digit rule below.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether every alternative of the text satisfies test (false for an empty text).
template <class Test>
bool Every(const char16_t* t, Test test)
{
    // Without this an empty text would pass each test vacuously, and a letter with no text would
    // be read through a null pointer.
    if (t == nullptr || *t == 0) return false;
    for (; *t != 0; ++t)
        if (!test(*t)) return false;
    return true;
}
// The counterpart of Every: one matching alternative is enough. For the text "71", Every with
// IsDigit holds and Offers with '1' holds too, so the letter is a digit that may still be a one.
bool Offers(const char16_t* t, char16_t c)
{
    for (; t != nullptr && *t != 0; ++t)
        if (*t == c) return true;
    return false;
}

// The dash (the long one), plus and equals signs of the edge and word-gap rules.
bool IsDashPlusEquals(char16_t c)
{
    // Looked up on the first call and kept, as the rules ask this for many letters.
    static const char16_t dash = UnicodeLangInfo::GetCharacter("--");
    return c == dash || c == u'+' || c == u'=';
}
bool IsClosingMark(char16_t c) { return std::u16string_view(u".,:;!?").find(c) != std::u16string_view::npos; }
// The zero test matters because Single returns 0 for a letter without one settled character.
bool IsLetter(char16_t c) { return c != 0 && UnicodeLangInfo::Letters.Has(c); }

// Letters too narrow, and marks too small, for their width to tell the line's letter width.
bool IsNarrow(char16_t c) { return std::u16string_view(u"iljfrtI1!|.,:;'\"()[]{}-`").find(c) != std::u16string_view::npos; }

bool IsNewLine(int grapheme)
{
    static const int newLine = GetGraphemeByName("NewLine");
    // When the name lookup gives 0 or less nothing is a line break; otherwise letters whose
    // grapheme is 0 could all match it.
    return newLine > 0 && grapheme == newLine;
}

// Neighbouring letters with the same arc and variant belong to one recognition result, so no gap
// is built between them and they count once as word length.
bool SameRecognition(const CContextVariant::SLetter& a, const CContextVariant::SLetter& b)
{
    return a.Arc == b.Arc && a.VariantIndex == b.VariantIndex;
}

bool IsSpelled(const CContextVariant& v) { return v.Has(CContextVariant::CV_Spelled); }

// The letter-spacing data of a grapheme: bearings as percentages of the letter's width and a
// class. The table has no content yet, so every correction is 0; the rule that combines two
// entries stays as it will be used once the table is filled.
struct SSpacingEntry {
    int leftPercent, rightPercent, spacingClass;
};
const SSpacingEntry* SpacingEntry(int grapheme, bool secondSet)
{
    (void)grapheme;
    (void)secondSet;
    return nullptr;
}

// Entries of one class with no negative bearing overlap their bearings, so the larger counts;
// otherwise the two add up. With a right bearing of 10% on width 30 and a left bearing of 5% on
// width 20, the products are 300 and 100: the correction is 3 within one class and 4 across
// classes. A null entry contributes nothing.
int32_t SpacingCorrection(const SSpacingEntry* l, const SSpacingEntry* r, int32_t leftWidth, int32_t rightWidth)
{
    int64_t value = 0;
    if (l != nullptr && r != nullptr) {
        if (l->spacingClass == r->spacingClass && l->leftPercent >= 0 && l->rightPercent >= 0 && r->leftPercent >= 0 &&
            r->rightPercent >= 0)
            value = std::max<int64_t>(int64_t(r->leftPercent) * rightWidth, int64_t(l->rightPercent) * leftWidth);
        else
            value = int64_t(r->leftPercent) * rightWidth + int64_t(l->rightPercent) * leftWidth;
    } else if (l != nullptr) {
        value = int64_t(l->rightPercent) * leftWidth;
    } else if (r != nullptr) {
        value = int64_t(r->leftPercent) * rightWidth;
    }
    // Rounds halves away from zero while still in 64 bits; a negative result then becomes 0, so a
    // correction is never below zero.
    const int64_t rounded = value >= 0 ? (value + 50) / 100 : -((-value + 50) / 100);
    return int32_t(std::max<int64_t>(rounded, 0));
}

}  // namespace

int ISpaceArcs::Descent(const CImageRecognizer* arc) const { return arc != nullptr ? arc->GetInfo().descent : 0; }
uint32_t ISpaceArcs::RecognizerFlags(const CImageRecognizer* arc) const
{
    return arc != nullptr ? arc->GetResultFlags() : 0;
}
// The flags of the variant the letter was read from. The index is checked against the result list
// before it is used as a subscript, and a letter without a usable variant has no flags.
uint32_t ISpaceArcs::VariantFlags(const CContextVariant::SLetter& letter) const
{
    const CImageRecognizer* arc = letter.Arc;
    if (arc == nullptr || letter.VariantIndex < 0 || letter.VariantIndex >= arc->GetResult().Count()) return 0;
    return arc->GetResult()[letter.VariantIndex].flags;
}
// A grapheme missing from the table counts 0 representations, which passes the "more than one"
// exclusion in ComputeAverageLetterWidth.
int ISpaceArcs::RepresentationCount(int grapheme) const
{
    const CTranslationTable& table = GetGlobalTranslationTable();
    return table.Has(grapheme) ? table.Get(grapheme).count : 0;
}
// Our graph keeps no cut records with the doubtful marks: no cut is doubtful.
bool ISpaceArcs::IsDoubtfulCutAfter(const CImageRecognizer*) const { return false; }
// An override that returns true makes ClassifyGapBetweenWords weigh joining two words at this cut;
// questionable must be set in either case, as the caller reads it after a true result.
bool ISpaceArcs::IsSoftCutBetween(const CImageRecognizer*, const CImageRecognizer*, bool& questionable) const
{
    questionable = false;
    return false;
}

const ISpaceArcs& PlainSpaceArcs()
{
    static const ISpaceArcs plain{};
    return plain;
}

// Every word needs a variant with at least one letter, because the later steps dereference the
// variant and take its first letter unchecked. The first word's reference size serves as the
// measure for the whole line.
CSpacesPostCorrector::CSpacesPostCorrector(std::vector<SSpaceWord>& words, const Context::SBindingLanguage& language,
                                           const ISpaceArcs& arcs, bool newLineMode)
    : m_words(words), m_language(language), m_arcs(arcs), m_newLineMode(newLineMode)
{
    for (const SSpaceWord& w : m_words)
        if (w.variant == nullptr || w.variant->Length < 1) MRW_INTERNAL_ERROR();
    if (!m_words.empty()) m_referenceSize = m_words.front().referenceSize;
}

// No range check: a gap at the line's edge carries -1 for its missing side, so callers test the
// indices before coming here.
const CContextVariant::SLetter& CSpacesPostCorrector::Letter(int word, int letter) const
{
    return m_words[size_t(word)].variant->Letters[letter];
}

Mrw::CRect CSpacesPostCorrector::Box(int word, int letter) const { return m_arcs.Box(Letter(word, letter).Arc); }

// The letter's character if it has exactly one alternative, else 0. "O" gives 'O', while "O0", an
// empty text and a null text give 0, which callers take as "not settled".
char16_t CSpacesPostCorrector::Single(int word, int letter) const
{
    const char16_t* t = Letter(word, letter).Text;
    return t != nullptr && t[0] != 0 && t[1] == 0 ? t[0] : 0;
}

void CSpacesPostCorrector::Correct(Context::IFixedPitchSpaceCheck* pitch, uint32_t lineFlags)
{
    if (m_words.empty()) return;
    ComputeAverageLetterWidth();
    BuildGaps();
    // Two of the gaps are the line's edges, so fewer than three means no pair of letters to judge.
    if (m_gaps.size() < 3) return;
    // Fixed-pitch lines keep their spaces.
    if (pitch != nullptr) {
        // The check receives the edges of each gap and whether it parts two different words; the
        // line's edges and gaps inside a word pass false.
        std::vector<Context::SLineGap> gaps;
        for (const SSpaceGap& g : m_gaps)
            gaps.push_back({g.left, g.right, g.leftWord >= 0 && g.rightWord >= 0 && g.leftWord != g.rightWord});
        if (pitch->KeepsSpaces(gaps, m_referenceSize)) return;
    }
    // These rules run before the thresholds because a gap they decide changes its kind, and
    // ApplyThresholds then passes over it.
    ApplyFirstGapRule();
    ApplyEdgeGapRules();
    ApplyNeighbourWidthRule();
    ApplyThresholds();
    // Both calls work on the list of words, so a line of one word has nothing for them.
    if (m_words.size() > 1) {
        GlueJoiningPunctuation(m_words);
        CorrectSpacesHeuristically(m_words, m_language, m_arcs);
    }
    // Repeated so that, beside symbol words, this rule has the last say over the thresholds and
    // the text rules that ran in between.
    ApplyNeighbourWidthRule();
    // The italic lines' own gap checks (line flag 0x200) belong to their fragment recognition,
    // which has none yet.
    (void)lineFlags;
}

// Averages the boxes of ordinary letters and falls back on the words' own estimates when too few
// qualify. Words with style bit 1 give no letters to measure, yet their estimates still enter the
// fallback.
void CSpacesPostCorrector::ComputeAverageLetterWidth()
{
    if (m_words.empty()) return;
    int64_t estimates = 0, sum = 0, count = 0;
    for (const SSpaceWord& w : m_words) {
        estimates += w.widthEstimate;
        if ((w.style & 1) != 0) continue;
        const CContextVariant& v = *w.variant;
        for (int i = 0; i < v.Length; i = v.ArcGroupEnd(i)) {
            const CContextVariant::SLetter& l = v.Letters[i];
            const uint32_t f = m_arcs.VariantFlags(l);
            const Mrw::CRect box = m_arcs.Box(l.Arc);
            // Letters that would distort the mean are left out: flagged results, graphemes with
            // several representations, empty boxes, and narrow characters. The null test must come
            // before IsNarrow reads the first character.
            if ((m_arcs.RecognizerFlags(l.Arc) & 1) != 0 || ((f >> 14) & 3) != 0 || (f & 0x100) != 0 ||
                m_arcs.RepresentationCount(l.Grapheme) > 1 || box.IsRectEmpty() || l.Text == nullptr ||
                IsNarrow(l.Text[0]))
                continue;
            sum += box.Width();
            ++count;
        }
    }
    // Ten measured letters are needed for a mean, rounded to nearest: a sum of 86 over 10 letters
    // gives (86 + 5) / 10 = 9. With nine or fewer the result is the truncated mean of the word
    // estimates.
    if (count >= 10)
        m_averageWidth = int32_t(sum >= 1 ? (sum + count / 2) / count : (sum - count / 2) / count);
    else
        m_averageWidth = int32_t(estimates / int64_t(m_words.size()));
}

// Walks the letters in order and adds a gap before each new recognition result, framed by the two
// line edges. Words "ab" and "c" give four gaps: start to a, a to b, b to c, and c to end.
// Classification happens during the walk, so some verdicts are written into the words before the
// list is complete.
void CSpacesPostCorrector::BuildGaps()
{
    m_gaps.clear();
    int pw = -1, pl = -1;  // the letter before the next gap
    bool restart = true;   // the next letter opens the gap list
    auto lineStart = [&](int w, int l) {
        SSpaceGap g;
        g.left = kLineStartEdge;
        g.right = Box(w, l).left;
        g.rightWord = int16_t(w);
        g.rightLetter = int16_t(l);
        m_gaps.push_back(g);
    };
    auto lineEnd = [&]() {
        SSpaceGap g;
        g.left = pw >= 0 ? Box(pw, pl).right : kLineStartEdge;
        g.right = kLineEndEdge;
        g.leftWord = int16_t(pw);
        g.leftLetter = int16_t(pl);
        m_gaps.push_back(g);
    };
    for (int w = 0; w < int(m_words.size()); ++w) {
        const CContextVariant& v = *m_words[size_t(w)].variant;
        int first = 0;
        while (first < v.Length && IsNewLine(v.Letters[first].Grapheme)) ++first;
        // A word consisting of nothing but line breaks has no box from which a gap could be
        // measured.
        if (first == v.Length) MRW_INTERNAL_ERROR();
        if (restart) {
            lineStart(w, first);
        } else {
            AddLetterGap(pw, pl, w, first);
            // The reference holds only until the next gap is appended, since that may move the
            // vector's storage.
            const SSpaceGap& g = m_gaps.back();
            if (g.leftWord != pw || g.rightWord != w || g.leftLetter != pl || g.rightLetter != first)
                MRW_INTERNAL_ERROR();
            const SSpaceWord &a = m_words[size_t(pw)], &b = m_words[size_t(w)];
            auto shortOrUnspelled = [](const SSpaceWord& x) { return x.variant->Length < 5 || !IsSpelled(*x.variant); };
            // Marks the left word when the gap is at most two fifths of the average letter width,
            // such as 8 for an average of 20. An average of 0 means no measure, so nothing is
            // marked. A word of five or more letters that is spelled rules the mark out.
            if (m_averageWidth != 0 && (a.style & 1) == 0 && (b.style & 1) == 0 && shortOrUnspelled(a) &&
                shortOrUnspelled(b) && g.Corrected() <= (2 * m_averageWidth) / 5)
                m_words[size_t(pw)].flags[1] |= SW_NarrowSpace;
        }
        restart = false;
        pw = w;
        pl = first;
        for (int l = first + 1; l < v.Length; ++l) {
            // The previous letter stays the first one of its recognition result; both share an
            // arc, so the next gap is still measured from the same box.
            if (SameRecognition(v.Letters[l], v.Letters[l - 1])) continue;
            if (IsNewLine(v.Letters[l].Grapheme)) {
                // Outside new-line mode the list is closed at the break and the rest of the words
                // are not looked at. In new-line mode the gaps so far are dropped, so only those
                // after the last such break remain for the rules.
                if (!m_newLineMode) {
                    lineEnd();
                    return;
                }
                m_gaps.clear();
                restart = true;
                continue;
            }
            if (restart) {
                lineStart(w, l);
                restart = false;
            } else {
                AddLetterGap(pw, pl, w, l);
            }
            pl = l;
        }
    }
    lineEnd();
}

// Measures the gap between two neighbouring letters, gives it a kind and appends it. The gap is
// classified before it joins the list, which works because verdicts are stored in the words and
// not in the list.
void CSpacesPostCorrector::AddLetterGap(int leftWord, int leftLetter, int rightWord, int rightLetter)
{
    SSpaceGap gap;
    gap.leftWord = int16_t(leftWord);
    gap.rightWord = int16_t(rightWord);
    gap.leftLetter = int16_t(leftLetter);
    gap.rightLetter = int16_t(rightLetter);
    const Mrw::CRect lb = Box(leftWord, leftLetter), rb = Box(rightWord, rightLetter);
    gap.left = lb.right;
    gap.right = rb.left;
    const bool second = (m_words[size_t(rightWord)].style & 1) != 0;
    auto entry = [&](int w, int l) {
        const int g = Letter(w, l).Grapheme;
        // Graphemes outside 0 to 16383 have no spacing entry and leave the correction to the other
        // letter.
        return g >= 0 && g < 16384 ? SpacingEntry(g, second) : nullptr;
    };
    gap.correction = SpacingCorrection(entry(leftWord, leftLetter), entry(rightWord, rightLetter), lb.Width(), rb.Width());

    const char16_t* a = Letter(leftWord, leftLetter).Text;
    const char16_t* b = Letter(rightWord, rightLetter).Text;
    auto isOne = [](char16_t c) { return c == u'1'; };
    // Tried first, as it accepts digits that still offer several alternatives, which the branches
    // below leave undecided.
    if (TryDigitGap(gap)) {
        // decided by the digit rule
    } else if (Every(a, isOne) || Every(b, isOne)) {
        // Setting the kind directly, without Decide, leaves the space or its absence as it stood
        // and keeps the gap out of the threshold samples.
        gap.kind = GK_Decided;
    } else if (Single(leftWord, leftLetter) == 0 || Single(rightWord, rightLetter) == 0) {
        // A letter still offering several characters is left as it is: the rules read one.
        gap.kind = GK_Decided;
    } else {
        gap.kind = leftWord == rightWord ? ClassifyGapInsideWord(gap) : ClassifyGapBetweenWords(gap);
    }
    m_gaps.push_back(gap);
}

// Judges a gap between two digits of one word against the left digit's height. It returns true
// when it has dealt with the gap, even if the space was left as it was, and false to hand the gap
// to the general rules. The left digit must not possibly be a one, and the right one must carry a
// marked start.
bool CSpacesPostCorrector::TryDigitGap(SSpaceGap& gap)
{
    if (gap.leftWord < 0 || gap.leftWord != gap.rightWord || m_digitStop) return false;
    const CContextVariant& v = *m_words[size_t(gap.leftWord)].variant;
    const CContextVariant::SLetter &l = v.Letters[gap.leftLetter], &r = v.Letters[gap.rightLetter];
    if (!Every(l.Text, IsDigit) || !Every(r.Text, IsDigit) || Offers(l.Text, u'1')) return false;
    if ((r.LetterFlags & LS_MarkedStart) == 0 || v.Has(VF_DigitTwin)) return false;
    if (((m_arcs.VariantFlags(l) >> 14) & 3) != 0 || ((m_arcs.VariantFlags(r) >> 14) & 3) != 0) return false;
    int64_t h = m_arcs.Box(l.Arc).Height(), g = gap.Raw();
    // A letter of no height says nothing about the gap.
    if (h == 0) return false;
    // Turning both signs keeps the ratio of gap to height, so the comparisons below hold for a box
    // with negative height.
    if (h < 0) {
        h = -h;
        g = -g;
    }
    // A one on the right needs more than half the height to open a space, and a smaller gap is
    // left as it stood. Other digits use a third and are decided both ways: for height 20, a gap
    // of 7 opens (21 > 20) and a gap of 6 closes.
    if (Every(r.Text, [](char16_t c) { return c == u'1'; })) {
        if (2 * g > h)
            Decide(gap, true);
        else
            gap.kind = GK_Decided;
    } else {
        Decide(gap, 3 * g > h);
    }
    return true;
}

// Sorts a gap between two letters of one word; both must have a single character. The order
// counts: a word with too many marks is left alone before the part-boundary and suffix tests can
// raise a doubt.
uint8_t CSpacesPostCorrector::ClassifyGapInsideWord(const SSpaceGap& gap)
{
    if (gap.leftWord < 0 || gap.leftWord != gap.rightWord) MRW_INTERNAL_ERROR();
    const SSpaceWord& w = m_words[size_t(gap.leftWord)];
    const CContextVariant& v = *w.variant;
    const char16_t a = Single(gap.leftWord, gap.leftLetter), b = Single(gap.rightWord, gap.rightLetter);
    if (a == 0 || b == 0) MRW_INTERNAL_ERROR();
    const uint16_t rightFlags = v.Letters[gap.rightLetter].LetterFlags;
    // Counting starts at the second letter, since a mark on the first has no gap of this word
    // before it.
    int marked = 0;
    for (int i = 1; i < v.Length; ++i)
        if ((v.Letters[i].LetterFlags & LS_MarkedStart) != 0) ++marked;
    if (marked > v.Length / 2 || m_arcs.IsDoubtfulCutAfter(v.Letters[gap.leftLetter].Arc)) {
        // Besides settling this gap, the flag makes TryDigitGap decline the gaps added after it,
        // in later words as well.
        m_digitStop = true;
        return GK_Decided;
    }
    if ((rightFlags & LS_PartBoundary) != 0) return GK_Doubtful;
    const bool markedStart = (rightFlags & LS_MarkedStart) != 0;
    // A digit followed by a letter in a number with a suffix stays open to both outcomes;
    // ApplyThresholds later opens it if the widths alone don't decide.
    if (LineFrag::ModelOf(v).IsOfKind(LineFrag::EModelKind::NumberPlusSuffix) && markedStart && IsDigit(a) &&
        IsLetter(b))
        return GK_Doubtful;
    const bool gothic = (w.style & 0x20000) != 0;
    if (!IsSpelled(v) && markedStart) {
        if (gothic && IsLetter(a)) return IsLetter(b) ? GK_Doubtful : IsClosingMark(b) ? GK_BeforePunctuation : GK_Decided;
        return GK_Decided;
    }
    if (gothic && IsLetter(a) && IsClosingMark(b)) return GK_BeforePunctuation;
    // Gaps of this kind are taken as certain non-spaces, and the widest of them sets the lower
    // side of the thresholds.
    return GK_Letter;
}

// Counts separate recognition results in each word's core and asks for at least 2 on one side and
// 4 on the other. Counts of 2 and 4 pass, while 3 and 3 fail.
bool CSpacesPostCorrector::HasLongWordsOnBothSides(const CContextVariant& left, const CContextVariant& right)
{
    auto bodyResults = [](const CContextVariant& v) {
        int n = 0;
        for (int i = std::max<int>(v.CoreBegin, 0); i < std::min<int>(v.CoreEnd, v.Length); ++i)
            if (i == v.CoreBegin || !SameRecognition(v.Letters[i], v.Letters[i - 1])) ++n;
        return n;
    };
    const int a = bodyResults(left), b = bodyResults(right);
    return std::min(a, b) >= 2 && std::max(a, b) >= 4;
}

// Sorts a gap between two words. It may decide the gap itself at a soft cut, and then returns
// GK_Decided so that the caller's assignment keeps that kind.
uint8_t CSpacesPostCorrector::ClassifyGapBetweenWords(SSpaceGap& gap)
{
    if (gap.leftWord < 0 || gap.rightWord < 0 || gap.leftWord == gap.rightWord) MRW_INTERNAL_ERROR();
    const SSpaceWord &lw = m_words[size_t(gap.leftWord)], &rw = m_words[size_t(gap.rightWord)];
    const char16_t a = Single(gap.leftWord, gap.leftLetter), b = Single(gap.rightWord, gap.rightLetter);
    if (a == 0 || b == 0) MRW_INTERNAL_ERROR();
    bool questionable = false;
    if (m_arcs.IsSoftCutBetween(Letter(gap.leftWord, gap.leftLetter).Arc, Letter(gap.rightWord, gap.rightLetter).Arc,
                                questionable) &&
        IsLetter(a) && IsLetter(b)) {
        // Two spelled words, or a questionable cut, leave the choice to the thresholds. Otherwise
        // the space survives only if both words are long enough to stand alone.
        if (questionable || (IsSpelled(*lw.variant) && IsSpelled(*rw.variant))) return GK_Doubtful;
        Decide(gap, HasLongWordsOnBothSides(*lw.variant, *rw.variant));
        return GK_Decided;
    }
    const int32_t raw = gap.Raw();
    // Very wide gaps keep their space, and gaps beside a dash, plus or equals sign are left for
    // ApplyEdgeGapRules, which looks at both sides of the sign.
    if (raw >= 2 * m_referenceSize || IsDashPlusEquals(a) || IsDashPlusEquals(b)) return GK_Decided;
    if (BulletCharacters().Has(a)) return GK_Decided;
    if ((lw.style & 0x20000) != 0 && IsLetter(a) && IsClosingMark(b)) return GK_BeforePunctuation;
    if (IsSpaceInDoubt(lw)) return GK_Doubtful;
    // For a reference size of 20, a gap above 12 is taken as a sure word gap and becomes a sample
    // for the thresholds. A narrower one needs both letters inside the cores of spelled words to
    // count as sure.
    if (raw > (3 * m_referenceSize) / 5) return GK_Word;
    auto inBody = [](const CContextVariant& v, int i) { return i >= v.CoreBegin && i < v.CoreEnd; };
    if (inBody(*lw.variant, gap.leftLetter) && inBody(*rw.variant, gap.rightLetter) && IsSpelled(*lw.variant) &&
        IsSpelled(*rw.variant))
        return GK_Word;
    return GK_Doubtful;
}

// Stores a verdict where its reader expects it: inside a word as a flag on the right letter,
// between words on the left word. Deciding again replaces the earlier verdict, so the later rule
// wins. At a line edge only the kind changes, as there is no space to set.
void CSpacesPostCorrector::Decide(SSpaceGap& gap, bool open)
{
    gap.kind = GK_Decided;
    if (gap.leftWord < 0 || gap.rightWord < 0) return;
    if (gap.leftWord == gap.rightWord) {
        uint16_t& f = m_words[size_t(gap.rightWord)].variant->Letters[gap.rightLetter].LetterFlags;
        f = open ? uint16_t(f | LS_SpaceBefore) : uint16_t(f & ~LS_SpaceBefore);
    } else if (open) {
        ConfirmSpaceAfter(m_words[size_t(gap.leftWord)]);
    } else {
        RemoveSpaceAfter(m_words[size_t(gap.leftWord)]);
    }
}

// Gap 1 follows the line's first letter, so this keeps the space after a leading bullet. It never
// removes one: the gap must reach a third of the reference size, 6 for a size of 20, and the
// descent must not fall below minus that third.
void CSpacesPostCorrector::ApplyFirstGapRule()
{
    if (m_gaps.size() < 3) return;
    SSpaceGap& g = m_gaps[1];
    if (g.leftWord < 0 || g.rightWord < 0) return;
    const int32_t third = m_referenceSize / 3;
    if (Every(Letter(g.leftWord, g.leftLetter).Text, [](char16_t c) { return BulletCharacters().Has(c); }) &&
        g.Raw() >= third && m_arcs.Descent(Letter(g.leftWord, g.leftLetter).Arc) >= -third)
        Decide(g, true);
}

// Looks at the gaps on both sides of a dash, plus or equals sign together, so that the sign is
// spaced evenly. It overrides kinds already decided, and a gap between two such signs is judged
// twice, with the second result standing.
void CSpacesPostCorrector::ApplyEdgeGapRules()
{
    const int32_t t = m_referenceSize / 3;
    auto isCommaOrStop = [&](const SSpaceGap& g) {
        if (g.leftWord < 0) return false;
        const char16_t c = Single(g.leftWord, g.leftLetter);
        return c == u',' || c == u'.';
    };
    for (size_t k = 1; k < m_gaps.size(); ++k) {
        SSpaceGap &before = m_gaps[k - 1], &after = m_gaps[k];
        // Both gaps must touch the same letter, or the comparison would mix two different signs.
        if (after.leftWord < 0 || after.leftWord != before.rightWord || after.leftLetter != before.rightLetter) continue;
        if (!Every(Letter(after.leftWord, after.leftLetter).Text, IsDashPlusEquals)) continue;
        const int32_t a = before.Raw(), b = after.Raw();
        const bool first = before.leftWord < 0, last = after.rightWord < 0;
        if (first) {
            // A sign that opens the line has only its right gap to judge; one alone on the line
            // has none.
            if (!last) Decide(after, b > t);
        } else if (last) {
            // A closing sign after a comma or full stop keeps its space as it stood.
            if (!isCommaOrStop(before)) Decide(before, a > t);
        } else if (std::abs(int64_t(a) - b) <= std::max<int64_t>(m_referenceSize / 7, std::min(a, b) / 10)) {
            // Nearly equal gaps share one verdict, taken from the narrower. With a reference size
            // of 21 the limit is 7 and the tolerance 3: gaps of 8 and 10 both open, while 6 and 8
            // both close.
            const bool open = std::min(a, b) > t;
            Decide(before, open);
            Decide(after, open);
        } else if (a < b && isCommaOrStop(before)) {
            // With clearly unequal gaps only the wider one after the sign is judged, and only
            // behind a comma or stop; other uneven pairs stay untouched.
            Decide(after, b > t);
        }
    }
}

// Removes spaces beside symbol words that are too narrow for their pitch, and never adds one. With
// a larger pitch of 30 and a reference size of 20 the threshold is 40, so a gap of 35 closes. If
// both pitches are -1, the reference size alone is the threshold.
void CSpacesPostCorrector::ApplyNeighbourWidthRule()
{
    for (size_t k = 1; k + 1 < m_gaps.size(); ++k) {
        SSpaceGap& g = m_gaps[k];
        if (g.leftWord < 0 || g.rightWord < 0 || g.leftWord == g.rightWord) continue;
        const SSpaceWord &l = m_words[size_t(g.leftWord)], &r = m_words[size_t(g.rightWord)];
        if (((l.flags[1] | r.flags[1]) & SW_SymbolWord) == 0) continue;
        const int32_t p = std::max(l.cellPitch, r.cellPitch);
        const int32_t threshold =
            l.cellPitch == -1 && r.cellPitch == -1 ? m_referenceSize : std::max(4 * p / 3, m_referenceSize);
        if (g.Raw() < threshold) Decide(g, false);
    }
}

// Learns from the line itself: the widest certain letter gap and the narrowest certain word gap
// give two limits, with a band between them where a doubtful gap keeps its state.
void CSpacesPostCorrector::ApplyThresholds()
{
    bool anyLetter = false, anyWord = false;
    int32_t letterRaw = 0, letterCorrected = 0, wordRaw = 0;
    for (const SSpaceGap& g : m_gaps) {
        if (g.kind == GK_Letter) {
            letterRaw = anyLetter ? std::max(letterRaw, g.Raw()) : g.Raw();
            letterCorrected = anyLetter ? std::max(letterCorrected, g.Corrected()) : g.Corrected();
            anyLetter = true;
        } else if (g.kind == GK_Word) {
            wordRaw = anyWord ? std::min(wordRaw, g.Raw()) : g.Raw();
            anyWord = true;
        }
    }
    // Used when either kind of sample is absent or the two overlap: only extreme gaps are then
    // decided, above 40 or below 1 for a reference size of 20.
    double t1 = 1.0, t2 = 2.0 * m_referenceSize;
    if (anyLetter && anyWord && letterCorrected < wordRaw) {
        auto root = [](double x) { return std::sqrt(std::max(x, 0.0)); };
        // Geometric means of the two samples, with negative products cut to 0 before the root.
        // Without corrections, a letter gap of 4 and a word gap of 16 give t2 = 8 and t1 = min(8,
        // 6) = 6, so a doubtful 9 opens, 5 closes and 7 stays in the band.
        t2 = root(double(wordRaw) * letterCorrected);
        t1 = std::min(root(double(wordRaw) * letterRaw), 1.5 * letterRaw);
    }
    // The samples were gathered beforehand, so verdicts given in this loop don't shift the limits.
    for (SSpaceGap& g : m_gaps) {
        if (g.kind == GK_Doubtful) {
            if (g.Corrected() > t2) {
                Decide(g, true);
            } else if (g.Raw() < t1) {
                Decide(g, false);
            } else if (g.leftWord >= 0 && g.leftWord == g.rightWord) {
                const CContextVariant& v = *m_words[size_t(g.leftWord)].variant;
                if (LineFrag::ModelOf(v).IsOfKind(LineFrag::EModelKind::NumberPlusSuffix) &&
                    Every(v.Letters[g.leftLetter].Text, IsDigit) && Every(v.Letters[g.rightLetter].Text, IsLetter))
                    Decide(g, true);
            }
        } else if (g.kind == GK_BeforePunctuation) {
            // Without a word sample t2 still has its starting value, so the limit is twice the
            // reference size. A gap at or above the limit keeps its state.
            const int32_t limit = anyWord ? wordRaw : int32_t(t2);
            if (g.Raw() < limit) Decide(g, false);
        }
    }
}

// Accepts a gap when every alternative on both sides is a letter or a digit other than one, so
// that punctuation and the slim '1' don't skew the widths.
bool CSpacesPostCorrector::IsCharacterGapCandidate(const SSpaceGap& gap) const
{
    if (gap.leftWord < 0 || gap.rightWord < 0) return false;
    auto fits = [&](int w, int l) {
        const CContextVariant::SLetter& letter = Letter(w, l);
        if (((m_arcs.VariantFlags(letter) >> 14) & 3) != 0) return false;
        return Every(letter.Text, [](char16_t c) { return c != u'1' && (IsDigit(c) || IsLetter(c)); });
    };
    return fits(gap.leftWord, gap.leftLetter) && fits(gap.rightWord, gap.rightLetter);
}

// Closes gaps no wider than the line's usual letter gap. The usual width comes from a histogram of
// certain letter gaps inside words, yet the limit found is then applied to gaps between words too.
void CSpacesPostCorrector::CorrectNarrowGaps(int32_t limit)
{
    if (limit < 0 || m_gaps.size() < 3) return;
    std::vector<int32_t> bins(size_t(limit) + 1, 0);
    int32_t n = 0;
    for (size_t k = 1; k + 1 < m_gaps.size(); ++k) {
        const SSpaceGap& g = m_gaps[k];
        if (g.kind != GK_Letter || g.leftWord != g.rightWord || g.Raw() < 0 || g.Raw() > limit) continue;
        ++bins[size_t(g.Raw())];
        ++n;
    }
    if (n == 0) return;
    const int32_t wanted = 3 * n / 4;
    // Here below counts the samples narrower than t, and t shrinks while they make up three
    // quarters. For limit 5 and widths 1, 1, 2, 3, wanted is 3 and t stops at 2; the peak at 1
    // then lifts it to 3.
    int32_t t = limit, below = n - bins[size_t(limit)];
    while (t > 0 && below >= wanted) {
        --t;
        below -= bins[size_t(t)];
    }
    const int32_t peak = int32_t(std::max_element(bins.begin(), bins.end()) - bins.begin());
    t = std::max(t, peak + 2);
    // Both sides must be of one kind, so a digit next to a letter is left alone. Two characters
    // that are neither count as alike.
    auto kindOf = [](char16_t c) { return IsDigit(c) ? 1 : IsLetter(c) ? 2 : 0; };
    for (size_t k = 1; k + 1 < m_gaps.size(); ++k) {
        SSpaceGap& g = m_gaps[k];
        if (g.leftWord < 0 || g.rightWord < 0 || g.Raw() > t) continue;
        const CContextVariant::SLetter &a = Letter(g.leftWord, g.leftLetter), &b = Letter(g.rightWord, g.rightLetter);
        const char16_t ca = Single(g.leftWord, g.leftLetter), cb = Single(g.rightWord, g.rightLetter);
        if (ca == 0 || cb == 0 || kindOf(ca) != kindOf(cb)) continue;
        if (((m_arcs.VariantFlags(a) ^ m_arcs.VariantFlags(b)) & 0xC000) != 0) continue;
        // A boundary fixed on either side must survive, however narrow the gap.
        if (g.leftWord != g.rightWord && ((m_words[size_t(g.leftWord)].rightLink & WL_FixedBoundary) != 0 ||
                                          (m_words[size_t(g.rightWord)].leftLink & WL_FixedBoundary) != 0))
            continue;
        Decide(g, false);
    }
}

// Finds the cluster of ordinary letter gaps around the commonest width and decides the candidates
// by it: wider ones open, the rest close.
void CSpacesPostCorrector::CorrectWideGaps(int32_t limit)
{
    if (limit < 0 || m_gaps.size() < 3) return;
    const int32_t top = 3 * limit / 2;
    std::vector<int32_t> bins(size_t(top) + 1, 0);
    int32_t n = 0;
    for (size_t k = 1; k + 1 < m_gaps.size(); ++k) {
        const SSpaceGap& g = m_gaps[k];
        if (!IsCharacterGapCandidate(g)) continue;
        // Negative widths are counted in the first bin and oversized ones in the last, so the
        // subscript stays in range.
        ++bins[size_t(std::clamp(g.Raw(), 0, top))];
        ++n;
    }
    // Fewer than five candidates are too few to show a cluster.
    if (n < 5) return;
    // The cluster grows from its peak and may step over one empty width. With limit 20 and widths
    // 2, 3, 3, 5, 14 it runs from 3 to 5, so 14 opens and the others close.
    int32_t end = int32_t(std::max_element(bins.begin(), bins.end()) - bins.begin());
    while (end < top && (bins[size_t(end + 1)] > 0 || (end + 2 <= top && bins[size_t(end + 2)] > 0))) ++end;
    // The run ends on an occupied width.
    while (bins[size_t(end)] == 0) --end;
    // A cluster reaching past half the limit doesn't separate letter gaps from spaces, so the line
    // is left unchanged.
    if (end >= top || end > limit / 2) return;
    for (size_t k = 1; k + 1 < m_gaps.size(); ++k)
        if (IsCharacterGapCandidate(m_gaps[k])) Decide(m_gaps[k], m_gaps[k].Raw() > end);
}

}  // namespace Models
