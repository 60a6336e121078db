/*
 * Scores rival readings of a word by setting what their letters say against the height, width,
 * cuts and recognition variants of the fragments they were read from. Attach has to come first: it
 * loads the word's facts, which the rules then share, while facts about single fragments and
 * variants are fetched on demand through virtual readers that a test can replace. A bonus rule
 * looks at reading a alone, and a comparison weighs a against b, positive favouring a. The tables
 * near the end tie rule names to functions, and the map accessors chain them to the base class's
 * rules. RasterSets supplies the grapheme and character classes that the rules ask about.
 */
#include "lumen/Context/RasterFragmentComparator.h"

#include <algorithm>
#include <climits>
#include <string>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/CutHeuristics.h"
#include "lumen/Context/GeometryAnalyzer.h"
#include "lumen/Context/HeightHistogram.h"
#include "lumen/Context/StructSubstitutions.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Context {

using LineFrag::CContextVariant;

// The geometry cache is keyed by reading Id alone, so it must be emptied with each new word;
// otherwise a penalty worked out for the previous word could answer for a reading of this one that
// carries the same Id. A null fragment resets the word facts to their defaults.
void CRasterFragmentComparator::Attach(const CContextFragment* fragment, const CContextFragment* link)
{
    CFragmentComparator::Attach(fragment, link);
    m_word = fragment != nullptr ? ReadRasterWord(*fragment) : SRasterWordFacts{};
    m_globalGeometry.clear();
}

// The letter index i is not checked and must lie within the reading. The variant index may be out
// of range: ReadRecVariant then hands back default facts.
SRasterVariantFacts CRasterFragmentComparator::ChosenVariant(const CContextVariant& v, int i) const
{
    return ReadRecVariant(v.Letters[i].Arc, v.Letters[i].VariantIndex);
}

// A valid context record wins outright, even when its height is 0. After it comes the word's
// x-height, and the capital height is used only when that is 0 or less and the caller allows it:
// x-height 0 and capital height 30 give 30 with the fallback and 0 without.
int32_t CRasterFragmentComparator::LetterHeight(const SRuleContext* context, bool capitalFallback) const
{
    if (context != nullptr && (context->flags & SRuleContext::Valid) != 0) return context->height;
    if (m_word.xHeight > 0 || !capitalFallback) return m_word.xHeight;
    return m_word.capitalHeight;
}

// Consecutive letters with the same Arc come from one fragment, so stepping with this function
// visits each such run once. With arcs A A B, index 0 leads to 2, and 2 leads to 3, the length,
// which ends the caller's loop.
int CRasterFragmentComparator::NextFragmentLetter(const CContextVariant& v, int i) noexcept
{
    const CImageRecognizer* arc = v.Letters[i].Arc;
    int j = i + 1;
    while (j < v.Length && v.Letters[j].Arc == arc) ++j;
    return j;
}

// Tells which reading has one letter where the other has exactly two, the closing indices being
// inclusive. With a covering letter 4 to 4 and b covering 4 to 5 the answer is -1; with the roles
// exchanged it is 1. One against three, or two against two, gives 0.
int CRasterFragmentComparator::PairSide(const SRuleArgs& r) noexcept
{
    if (r.firstA == r.closingA && r.closingB == r.firstB + 1) return -1;
    if (r.firstB == r.closingB && r.closingA == r.firstA + 1) return 1;
    return 0;
}

namespace {

using C = CRasterFragmentComparator;

// The cast is unchecked. It holds because the rules are handed out by this class's own maps;
// putting one of them in the table of a comparator of another class would make every read through
// the result undefined.
C& Raster(CDiffComparator& c) { return static_cast<C&>(c); }

// The setup object may not have been constructed yet, and reading it then would touch raw storage,
// so the caller's fallback answers until it is built.
bool Setting(const CStaticObject<Mrw::CCacheSetup<bool>>& setup, bool fallback)
{
    return setup.IsBuilt() ? setup->Get() : fallback;
}

bool IsFilled(const SRuleContext* context) { return context != nullptr && (context->flags & SRuleContext::Valid) != 0; }

// Null and empty texts have no character in the set and give false, the opposite of OnlyCharacter
// and DigitsOnly, which accept them. Callers that negate the result therefore treat an empty text
// as a mismatch.
bool HasAnyOf(const char16_t* text, const Mrw::CUnicodeSet& set)
{
    for (const char16_t* t = text; t != nullptr && *t != 0; ++t)
        if (set.Has(*t)) return true;
    return false;
}

bool HasCharacter(const char16_t* text, char16_t c)
{
    for (const char16_t* t = text; t != nullptr && *t != 0; ++t)
        if (*t == c) return true;
    return false;
}

// Every character is c; an empty text counts.
bool OnlyCharacter(const char16_t* text, char16_t c)
{
    for (const char16_t* t = text; t != nullptr && *t != 0; ++t)
        if (*t != c) return false;
    return true;
}

bool IsEmptyText(const char16_t* text) { return text == nullptr || *text == 0; }

// Every character is a digit; an empty text counts.
bool DigitsOnly(const char16_t* text)
{
    for (const char16_t* t = text; t != nullptr && *t != 0; ++t)
        if (*t < u'0' || *t > u'9') return false;
    return true;
}

bool IsLatin(int16_t language) { return Lumen::GetGraphicsType(language) == Lumen::GT_Latin; }

int16_t DutchLanguage()
{
    static const int16_t id = int16_t(LangInfo::GetLanguageId("Dutch"));
    return id;
}

int32_t NamedGrapheme(const char* utf8) { return GetGraphemeByName(Lumen::ToNameList(utf8).Ptr()); }

}  // namespace

// The sets are built once, on the first call, and shared from then on. The registry must therefore
// be filled before a rule first runs, and since the members are pointers into its constants, those
// constants must stay in place for as long as rules are used.
const SRasterSets& RasterSets()
{
    static const SRasterSets sets = [] {
        const Lumen::CConstantRegistry& k = Lumen::ModuleConstants();
        auto set = [&](const char* name) { return &k.Get<CGraphemeSet>(name); };
        auto own = [&](int n) { return &k.Get<CGraphemeSet>("RasterFragmentComparatorGraphemes" + std::to_string(n)); };
        auto grid = [&](int n) { return k.Get<int32_t>("RasterFragmentComparatorGrid" + std::to_string(n)); };
        auto chars = [&](int n) {
            return &k.Get<Mrw::CUnicodeSet>("RasterFragmentComparatorCharacters" + std::to_string(n));
        };
        SRasterSets s{};
        s.uLike = own(1);
        s.vLike = own(2);
        s.colonLike = own(3);
        s.apostropheOrBullet = own(4);
        s.dotComma = own(5);
        s.dotComma2 = own(6);
        s.signOrBullet = own(7);
        s.dotCommaBlank = own(8);
        s.sLike = own(9);
        s.geLike = own(10);
        s.openingRound = own(11);
        s.closingRound = own(12);
        s.roundDigits = own(13);
        s.digits29 = own(14);
        s.separators = own(15);
        s.nLike = own(16);
        s.rLike = own(17);
        s.lowerIndexConfusables = own(18);
        s.upperIndexConfusables = own(19);
        s.upperIndexMarks = own(20);
        s.lowerIndexMarks = own(21);
        s.stick = set("VerticalStrokeGraphemes");
        s.stickOrBracket = set("StrokeLikeGraphemes");
        s.lLike = set("StrokeFamilyGraphemes");
        s.iComma = set("ICommaGraphemes");
        s.twoStem = set("TwoStemGraphemes");
        s.threeStem = set("ThreeStemGraphemes");
        s.doubleBar = set("DoubleBarGraphemes");
        s.wideMarks = set("QuoteFractionGraphemes");
        s.narrowPunctuation = set("PunctuationAndSymbolGraphemes");
        s.dashLike = set("SymbolAndMarkGraphemes");
        s.dotLike = set("StopPunctuationGraphemes");
        s.doubleQuoteLow = set("QuoteOneGraphemes");
        s.cutProne = set("NarrowAndStemGraphemes");
        s.ligatures = set("LigatureGraphemes");
        s.distinctiveA = set("SplittersGraphemes1");
        s.distinctiveB = set("SplittersGraphemes8");
        s.bullets = set("SymbolGraphemes");
        s.a1 = grid(1);
        s.c = grid(2);
        s.gO = grid(3);
        s.l1 = grid(4);
        s.L = grid(5);
        s.El = grid(6);
        s.El1 = grid(7);
        s.J = grid(8);
        s.colon = grid(9);
        s.backslash = grid(10);
        s.T = grid(11);
        s.d = grid(13);
        s.m = grid(14);
        s.f = grid(15);
        s.invertedExclamation = grid(16);
        s.h = grid(17);
        s.apostrophe = grid(18);
        s.O = NamedGrapheme("O");
        s.one = NamedGrapheme("1");
        s.l = NamedGrapheme("l");
        s.I = NamedGrapheme("I");
        s.bar = NamedGrapheme("|");
        s.twoBars = NamedGrapheme("||");
        s.threeBars = NamedGrapheme("|||");
        s.newLine = NamedGrapheme("NewLine");
        s.unknown = NamedGrapheme("UNKNOWN");
        s.B = NamedGrapheme("B");
        s.dot = NamedGrapheme(".");
        s.nCharacters = chars(1);
        s.cyrillicI = chars(2);
        s.cyrillicDotlessI = chars(3);
        s.cyrillicYi = chars(4);
        s.digitCharacters = &k.Get<Mrw::CUnicodeSet>("DigitCharacters");
        // Opening and closing sets alternate in the numbering: i = 0 takes 5 and 6, i = 6 takes 17
        // and 18. Equal positions in the two arrays thus mean the same kind of bracket, which
        // MismatchedPunctBonus relies on when it compares the positions.
        for (int i = 0; i < 7; ++i) {
            s.openingBrackets[i] = chars(5 + 2 * i);
            s.closingBrackets[i] = chars(6 + 2 * i);
        }
        return s;
    }();
    return sets;
}

// ---- bonus rules -------------------------------------------------------------------------------

int32_t CRasterFragmentComparator::SmallCapsBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    // Only a reading marked as small capitals pays, and none does in a word with smallCapsSecond
    // set.
    if (!r.a->Has(SmallCaps) || c.Word().smallCapsSecond) return 0;
    // With a height to measure against, from a valid context record or the word's x-height, the
    // charge is 5; without one it is only 1.
    return IsFilled(r.contextA) || c.Word().xHeight > 0 ? -5 : -1;
}

// Builds the charge against a number reading as a positive sum and negates it at the end. Outside
// Latin text it starts at 30; an Unmodel reading that is not an ordinary word adds 10 and 20, and
// a single digit letter in a core of three adds 10 more, which gives -70.
int32_t CRasterFragmentComparator::EnglishNumbersBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    if (!v.Has(Number)) return 0;
    const SRasterWordFacts& w = c.Word();
    int32_t p = 30;
    // The first language in view decides whether the number stands in Latin text.
    const std::vector<int16_t>& languages = c.Fragment().languages;
    // A non-zero first language settles the question even when it is not Latin; the line and the
    // context are asked only when it is absent or 0. If none of them names a language, latin stays
    // false and the full starting charge applies.
    bool latin = false;
    if (!languages.empty() && languages[0] != 0)
        latin = IsLatin(languages[0]);
    else if (w.lineLanguage != 0)
        latin = IsLatin(w.lineLanguage);
    else if (IsFilled(r.contextA))
        latin = IsLatin(r.contextA->language);
    if (latin) {
        p = 5;
        // The heights agree when the reference lies strictly between 3/4 and 4/3 of the x-height,
        // tested by cross-multiplying in 64 bits to avoid both rounding and overflow. For x = 24,
        // references 19 to 31 pass while 18 and 32 do not. An unknown height, 0 on either side,
        // counts as agreeing.
        const int64_t x = w.xHeight, ref = w.referenceHeight;
        if (x == 0 || ref == 0 || (4 * ref > 3 * x && 3 * ref < 4 * x)) {
            // The order matters: a positive lineCounter1 removes the base charge whatever
            // lineCounter2 says, and only without it does a lineCounter2 above 2 raise the charge
            // from 5 to 10.
            if (w.lineCounter1 > 0)
                p = 0;
            else if (w.lineCounter2 > 2)
                p = 10;
        }
    }
    if (!v.Has(OrdinaryWord)) p += 10;
    if (IsOfKind(v, LineFrag::EModelKind::Unmodel)) p += 20;
    // Letters are counted here, not digits, and over the whole reading, while the length compared
    // below is that of the core alone. A core of the single letter "7" is spared the extra 10, and
    // "a7" pays it.
    int withDigit = 0;
    for (int i = 0; i < v.Length; ++i)
        if (HasAnyOf(v.Letters[i].Text, *RasterSets().digitCharacters)) ++withDigit;
    if (withDigit == 1 && v.CoreEnd - v.CoreBegin != 1) p += 10;
    return -p;
}

// Charges 5 for each cut side of a narrow fragment, so one cut on both sides costs 10. It applies
// to text with type bit 0x40 set or to a reading of the Unmodel kind.
int32_t CRasterFragmentComparator::CuttedNarrowPunctBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    if ((c.Fragment().textType & 0x40) == 0 && !IsOfKind(v, LineFrag::EModelKind::Unmodel)) return 0;
    const int64_t capital = c.Word().capitalHeight;
    int32_t sum = 0;
    // Stepping by fragment keeps a fragment shared by several letters from being charged more than
    // once; the grapheme of its first letter stands for all of them.
    for (int i = 0; i < v.Length; i = NextFragmentLetter(v, i)) {
        const SRasterArcFacts f = c.ArcFacts(v.Letters[i].Arc);
        if (!f.Has1(SRasterArcFacts::HasImage) || !f.Has1(SRasterArcFacts::LeftCut | SRasterArcFacts::RightCut))
            continue;
        // Narrow means a grapheme of the punctuation set, or an image at most a third of the
        // capital height wide and at most half of it high. With a capital height of 30, an image
        // of 10 by 15 qualifies and one of 11 by 15 does not.
        const bool narrow = RasterSets().narrowPunctuation->Has(v.Letters[i].Grapheme) ||
                            (3 * int64_t(f.Width()) <= capital && 2 * int64_t(f.Height()) <= capital);
        if (!narrow) continue;
        if (f.Has1(SRasterArcFacts::LeftCut)) sum += 5;
        if (f.Has1(SRasterArcFacts::RightCut)) sum += 5;
    }
    return -sum;
}

// Charges 3 for each letter whose variant came from a cache with a case class that its text does
// not show. Letters read without a cache, and those in the stroke-like set, are left out.
int32_t CRasterFragmentComparator::BadCacheCaseBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    int32_t sum = 0;
    for (int i = 0; i < v.Length; ++i) {
        const SRasterVariantFacts rv = c.ChosenVariant(v, i);
        if ((rv.flags & (SRasterVariantFacts::FromCache | SRasterVariantFacts::FromCache2)) == 0) continue;
        // Case codes 1 to 3 name the lower, upper and title case classes; others say nothing.
        if (rv.caseCode < 1 || rv.caseCode > 3) continue;
        if (RasterSets().stickOrBracket->Has(v.Letters[i].Grapheme)) continue;
        // The codes 1, 2 and 3 become the masks 2, 4 and 8 that select the class. One character of
        // that class is enough to clear the letter, while an empty text has none and pays.
        if (!HasAnyOf(v.Letters[i].Text, Lumen::GetCaseClassSet(1 << rv.caseCode))) sum += 3;
    }
    return -sum;
}

int32_t CRasterFragmentComparator::MismatchedPunctBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    if (!c.LanguageTest(v)) return 0;
    const SRasterSets& s = RasterSets();
    // Gives the number of the bracket pair the text belongs to, or -1. The pairs are tried in
    // order, so a text holding brackets of two kinds counts as the lower-numbered one.
    auto pairOf = [&](const char16_t* text, const Mrw::CUnicodeSet* const* sets) {
        for (int k = 0; k < 7; ++k)
            if (HasAnyOf(text, *sets[k])) return k;
        return -1;
    };
    // Both searches run outwards from the core and stop at the first bracket, so only the nearest
    // on each side is compared. The min and max keep the start within the letters when a core
    // bound lies outside the reading.
    int opening = -1, closing = -1;
    for (int i = std::min<int>(v.CoreBegin, v.Length) - 1; i >= 0 && opening < 0; --i)
        opening = pairOf(v.Letters[i].Text, s.openingBrackets);
    for (int i = std::max<int>(v.CoreEnd, 0); i < v.Length && closing < 0; ++i)
        closing = pairOf(v.Letters[i].Text, s.closingBrackets);
    // A bracket on one side only costs nothing, since its partner may stand in another word; only
    // two brackets of different kinds cost 5.
    return opening >= 0 && closing >= 0 && opening != closing ? -5 : 0;
}

int32_t CRasterFragmentComparator::UnmodelSuperscriptBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    if (!IsOfKind(v, LineFrag::EModelKind::Unmodel)) return 0;
    int32_t sum = 0;
    // Position 0 is the base line, so a core whose first letter is already an index pays for that
    // letter as well.
    int position = 0;
    for (int i = std::max<int>(v.CoreBegin, 0); i < std::min<int>(v.CoreEnd, v.Length); ++i) {
        const int p = c.ChosenVariant(v, i).IndexPosition();
        // Only a step into an index position costs, not the return to the line. Positions 0 2 2 0
        // 1 pay at the second and the last letter, 10 in all; going straight from 2 to 1 also
        // pays.
        if (p != position && p != 0) sum += 5;
        position = p;
    }
    return -sum;
}

int32_t CRasterFragmentComparator::SansSerifOneBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    const SRasterSets& s = RasterSets();
    // One "1" whose fragment was read as the sans-serif digit clears the whole reading, so this
    // search has to finish before any stick is charged.
    for (int i = 0; i < v.Length; ++i)
        if (v.Letters[i].Grapheme == s.one && c.ArcFacts(v.Letters[i].Arc).Has2(SRasterArcFacts::SansSerifOne)) return 0;
    const int64_t n = c.Word().sansSerifOneNum, d = c.Word().sansSerifOneDen;
    if (n <= 0) return 0;
    int32_t sum = 0;
    for (int i = 0; i < v.Length; ++i) {
        const int32_t g = v.Letters[i].Grapheme;
        // What remains are sticks with another grapheme than "1" that are nevertheless written out
        // as "1".
        if (!s.stick->Has(g) || g == s.one || !OnlyCharacter(v.Letters[i].Text, u'1')) continue;
        const SRasterArcFacts f = c.ArcFacts(v.Letters[i].Arc);
        // A stick narrower than the line's sans-serif "1" proportion reads as that digit. The
        // products of three 32-bit terms need more than 64 bits.
        const __int128 lhs = __int128(5) * f.Width() * d;
        const __int128 rhs = __int128(3) * n * std::max<int64_t>(1, f.Height());
        // Cross-multiplied, this asks whether width over height is below three fifths of n/d. For
        // n/d = 1/2 and a height of 40 the test is 10 * width < 120, so a width of 11 pays 5 and
        // 12 pays nothing. Taking the height as at least 1 keeps the right side positive for a
        // flat image.
        if (lhs < rhs) sum += 5;
    }
    return -sum;
}

// Costs 2 once when an apostrophe or full stop separates a run of digits from a letter that is not
// a digit, tried from the front of the core and then from its back. Dutch words are exempt.
int32_t CRasterFragmentComparator::NumberApostropheWordBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    if (!IsOfKind(v, LineFrag::EModelKind::LangDigitWord) && !IsOfKind(v, LineFrag::EModelKind::Unmodel)) return 0;
    if (c.Word().analyzerLanguage == DutchLanguage()) return 0;
    const int begin = std::max<int>(v.CoreBegin, 0), end = std::min<int>(v.CoreEnd, v.Length);
    if (begin >= end) return 0;
    auto mark = [&](int k) { return HasCharacter(v.Letters[k].Text, u'\'') || HasCharacter(v.Letters[k].Text, u'.'); };
    int k = begin;
    while (k < end && DigitsOnly(v.Letters[k].Text)) ++k;
    // In "80's" the run stops at the mark and "s" follows, so the reading pays; in "1.5" a digit
    // follows and it does not. The bound end - 1 guarantees that there is a letter after the mark.
    // The run of digits may be empty, so a core that begins with the mark is judged too.
    if (k < end - 1 && mark(k) && !DigitsOnly(v.Letters[k + 1].Text)) return -2;
    k = end - 1;
    while (k >= begin && DigitsOnly(v.Letters[k].Text)) --k;
    // The mirror image of the test above: k > begin guarantees a letter before the mark, as in
    // "d'80", where the walk back stops at the apostrophe and finds "d".
    if (k > begin && mark(k) && !DigitsOnly(v.Letters[k - 1].Text)) return -2;
    return 0;
}

int32_t CRasterFragmentComparator::BadAbbreviationBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const CContextVariant& v = *r.a;
    // Any known abbreviation in the reading clears it. While AbbreviationCount answers 0, every
    // reading of the Abbreviations kind goes on to the letter check.
    if (!IsOfKind(v, LineFrag::EModelKind::Abbreviations) || c.AbbreviationCount(v) != 0) return 0;
    int32_t sum = 0;
    // Each core letter with the grapheme l that is written out as "1" costs 2. The test for an
    // empty text is needed because OnlyCharacter accepts one.
    for (int i = std::max<int>(v.CoreBegin, 0); i < std::min<int>(v.CoreEnd, v.Length); ++i)
        if (v.Letters[i].Grapheme == RasterSets().l && !IsEmptyText(v.Letters[i].Text) &&
            OnlyCharacter(v.Letters[i].Text, u'1'))
            sum += 2;
    return -sum;
}

int32_t CRasterFragmentComparator::TranslationGeometryBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    const uint32_t textType = c.Fragment().textType;
    // Bit 17 of the text type makes the rule conditional: the word must ask for translation
    // geometry, and a valid context record must carry RecordHeightBit4. Bit 18 switches the rule
    // off whatever bit 17 says.
    if ((textType & (1u << 17)) != 0) {
        if (!c.Word().translationGeometry) return 0;
        if (IsFilled(r.contextA) && (r.contextA->flags & RecordHeightBit4) == 0) return 0;
    }
    if ((textType & (1u << 18)) != 0) return 0;
    const int32_t h = IsFilled(r.contextA) ? r.contextA->height : c.Word().xHeight;
    // Subtracting in 64 bits keeps extreme heights from overflowing, and the range check below
    // makes the narrowing to 32 bits exact. A height of 30 over a base of 10 passes on 20; an
    // unknown height or one not above the base gives no opinion.
    const int64_t excess = int64_t(h) - c.Word().baseHeight;
    if (h == 0 || excess <= 0 || excess > INT32_MAX) return 0;
    return -c.GlobalGeometryEstimate(*r.a, int32_t(excess), textType);
}

int32_t CRasterFragmentComparator::LocalGeometryBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    // Measures from the capital height whatever the context record says, unlike
    // TranslationGeometryBonus, which prefers the record's height and falls back to the x-height.
    const int64_t excess = int64_t(c.Word().capitalHeight) - c.Word().baseHeight;
    if (c.Word().capitalHeight == 0 || excess <= 0 || excess > INT32_MAX) return 0;
    return -c.LocalGeometryEstimate(*r.a, int32_t(excess), c.Fragment().textType);
}

int32_t CRasterFragmentComparator::StructApprovedSubstitutionBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    // The session option and the configuration setting can each silence this rule on their own.
    if (c.StructuralRulesOff() || !c.UseStructApprovedSubstitutionBonus()) return 0;
    return c.StructSubstitutionBonus(*r.a);
}

// ---- variant bonus rules -------------------------------------------------------------------------

int32_t CRasterFragmentComparator::IntegralCutBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    // Cut rules that favour a pair (negative values) may outweigh the rest; a bonus never
    // rewards, so such a reading pays nothing.
    return int32_t(std::min<int64_t>(0, -int64_t(Raster(comparator).CutScore(*r.a, 0, r.a->Length))));
}

int32_t CRasterFragmentComparator::IntegralDotsBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    // DotsValue is given the index of the last letter, whereas CutScore in the rule above takes an
    // end one past it. The length check keeps an empty reading from passing -1.
    return r.a->Length > 0 ? Raster(comparator).DotsValue(*r.a, 0, r.a->Length - 1) : 0;
}

int32_t CRasterFragmentComparator::SuperscriptBonus(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    int32_t sum = 0;
    // Every letter in an index position pays 2, lower or upper alike. UnmodelSuperscriptBonus
    // differs in charging for a change of position, not for each letter.
    for (int i = 0; i < r.a->Length; ++i)
        if (c.ChosenVariant(*r.a, i).IndexPosition() != 0) sum += 2;
    return -sum;
}

// ---- tie-break rules ---------------------------------------------------------------------------

int32_t CRasterFragmentComparator::GlobalGeometryPenalty(const CContextVariant& v) const
{
    // A reading meets several rivals during a ranking, so its penalty is worked out once and kept,
    // zero included, until Attach clears the map.
    const auto it = m_globalGeometry.find(v.Id);
    if (it != m_globalGeometry.end()) return it->second;
    int32_t penalty = 0;
    // Only a line whose x-height is unknown asks the line's own geometry.
    if (m_word.xHeight == 0 && m_word.geometryHeight != 0) {
        const int64_t excess = int64_t(m_word.geometryHeight) - m_word.baseHeight;
        if (excess > 0 && excess <= INT32_MAX)
            penalty = -GlobalGeometryEstimate(v, int32_t(excess), Fragment().textType);
    }
    m_globalGeometry.emplace(v.Id, penalty);
    return penalty;
}

int32_t CRasterFragmentComparator::GlobalGeometryCompare(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    // Penalties are negative, so the reading nearer to 0 wins: -3 against -10 gives 7 in favour of
    // a. The difference is formed in 64 bits and saturated because two 32-bit values can differ by
    // more than 32 bits hold.
    return Saturate32(int64_t(c.GlobalGeometryPenalty(*r.a)) - c.GlobalGeometryPenalty(*r.b));
}

int32_t CRasterFragmentComparator::CapitalizationCompare(CDiffComparator& comparator, const SRuleArgs& r)
{
    const C& c = Raster(comparator);
    // All lower case first, then title case, all capitals, anything else.
    auto rank = [&](const CContextVariant& v) {
        // The style codes are not in order of preference: 1, 3, 2 and 0 map to ranks 0, 1, 2 and
        // 3. Any other code is an internal error.
        switch (c.GetCaseStyle(v)) {
        case 1: return 0;
        case 3: return 1;
        case 2: return 2;
        case 0: return 3;
        default: MRW_INTERNAL_ERROR();
        }
    };
    auto kept = [&](const CContextVariant& v) { return c.KeptFact(v, SReadingFacts::CaseRank, [&] { return rank(v); }); };
    // A lower rank is better, hence b minus a: all lower case in a against all capitals in b gives
    // 2 - 0 = 2, which favours a.
    return kept(*r.b) - kept(*r.a);
}

int32_t CRasterFragmentComparator::CutScore(const CContextVariant& v, int first, int last) const
{
    if (v.Length == 0) return 0;
    // first must be clamped before last, because it then serves as the lower bound for last and so
    // can never exceed the upper one. For a length of 5, the range 7 to 3 becomes 5 to 5, an empty
    // stretch, and not a reversed one.
    first = std::clamp(first, 0, int(v.Length));
    last = std::clamp(last, first, int(v.Length));
    return CutHeuristicsScore(v, first, last);
}

// ---- accessors -------------------------------------------------------------------------------

SRasterWordFacts CRasterFragmentComparator::ReadRasterWord(const CContextFragment& fragment) const
{
    SRasterWordFacts facts;
    // The word's own height is the small-letter height the left context's histogram had
    // settled when the word was made (0 while it had none); its analysis height falls back to
    // the line's letter height.
    facts.xHeight = fragment.AnalysisHeight() > 0 ? fragment.AnalysisHeight() : fragment.Height();
    // When the word has no analysis height of its own, the x-height equals this reference, and the
    // height test in EnglishNumbersBonus is then certain to pass.
    facts.referenceHeight = fragment.Height();
    // The owner may be null or not an analyzer; the dynamic cast yields null in both cases and
    // analyzerLanguage keeps its default.
    if (const auto* analyzer = dynamic_cast<const CContextAnalyzer*>(Owner()))
        facts.analyzerLanguage = analyzer->MainLanguage();
    // A word outside a word graph has no left context to read.
    if (fragment.Source == nullptr || fragment.Source->Graph() == nullptr) return facts;
    const CLeftContext& context = fragment.Hypothesis().inputContext;
    const LineFrag::SHeightStatistics statistics = LineFrag::GetWordContext().HeightStatistics(context);
    facts.lineCounter1 = statistics.count;
    facts.lineLanguage = context.language;
    const Mrw::rational one = context.digitOneProportion;
    // The proportion is taken over only when both parts are positive. SansSerifOneBonus multiplies
    // by them without dividing and gives no opinion on a numerator of 0 or less.
    if (one.numerator() > 0 && one.denominator() > 0)
        facts.sansSerifOneNum = one.numerator(), facts.sansSerifOneDen = one.denominator();
    facts.referenceRatio = context.letterProportion;
    // The geometry estimates stay silent (lineGeometry false): weighed on the histogram's
    // small-letter height they still take more right readings on pages than they mend.
    if (fragment.Height() > 0) {
        // Capitals stand a fixed ratio above the small letters of the line's kind and script.
        const SHistogramLine& line = context.HistogramLine();
        int numerator = 0, denominator = 1;
        CapitalRatio(line.graphicsType, line.flags, numerator, denominator);
        // Adding half the denominator rounds to the nearest whole height: a height of 21 at a
        // ratio of 7 to 5 gives (147 + 2) / 5 = 29. The product is formed in 64 bits and capped on
        // the next line before it is narrowed.
        const int64_t capital = (int64_t(fragment.Height()) * numerator + denominator / 2) / denominator;
        facts.capitalHeight = int32_t(std::min<int64_t>(capital, INT32_MAX));
    }
    return facts;
}

// A null arc gives default facts, so rules can ask about a letter without a fragment and need no
// check of their own.
SRasterArcFacts CRasterFragmentComparator::ReadRasterArc(const CImageRecognizer* arc) const
{
    SRasterArcFacts f;
    if (arc == nullptr) return f;
    const CFragmentInfo& info = arc->GetInfo();
    // The height field holds the fragment's ascent, not the distance from top to bottom; the
    // rectangle is copied separately below.
    f.height = info.ascent;
    f.descent = info.descent;
    f.left = info.left;
    f.top = info.top;
    f.right = info.right;
    f.bottom = info.bottom;
    f.bestGrapheme = info.bestGrapheme;
    f.bestWeight = info.bestWeight;
    f.referenceGrapheme = info.reserveGrapheme;
    f.referenceWeight = info.reserveWeight;
    f.flags1 = info.flagsA;
    f.flags2 = info.flagsB;
    f.arcNumber = arc->GetSerialNumber();
    f.variantCount = arc->GetResult().Count();
    // An arc not yet joined to the graph at both ends has no vertices to ask for, so the two
    // fields keep their defaults.
    if (arc->Source != nullptr && arc->Target != nullptr) {
        f.startVertex = ArcStart(arc);
        f.endVertex = ArcEnd(arc);
    }
    // The cut kinds mean something only while this flag is set. Note the order: firstClass takes
    // the right cut kind and secondClass the left one.
    if ((arc->GetContextFlags() & CImageRecognizer::CF_CutCodesValid) != 0) {
        f.firstClass = arc->GetRightCutKind();
        f.secondClass = arc->GetLeftCutKind();
    }
    return f;
}

// An index outside the result, such as -1 for no chosen variant, gives default facts. The case
// code is read as a signed three-bit number: stored values 0 to 3 stay as they are and 4 to 7
// become -4 to -1, so 5 reads as -3, which BadCacheCaseBonus ignores.
SRasterVariantFacts CRasterFragmentComparator::ReadRecVariant(const CImageRecognizer* arc, int index) const
{
    SRasterVariantFacts f;
    if (arc == nullptr || index < 0 || index >= arc->GetResult().Count()) return f;
    const CRecVariant& v = arc->GetResult()[index];
    f.flags = v.flags;
    f.grapheme = v.grapheme;
    f.weight = v.weight;
    f.omnifont = v.o[0];
    f.contour = v.C[0];
    // Bits 0..2 of the packed word, signed.
    f.caseCode = int(v.packed & 7u) >= 4 ? int(v.packed & 7u) - 8 : int(v.packed & 7u);
    return f;
}

const CGraphemeSet* CRasterFragmentComparator::UserCacheGraphemes(int) const
{
    // The session keeps no user pattern cache with a grapheme set yet.
    return nullptr;
}

// Without a current session, or one without parameters, the structural rules stay on.
bool CRasterFragmentComparator::StructuralRulesOff() const
{
    CRecognizerSession* session = CRecognizerSession::Current();
    const IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    return params != nullptr && params->HasOption(64);
}

bool CRasterFragmentComparator::DontUseSuspiciousMergeCompare() const
{
    return Setting(setupDontUseSuspiciousMergeCompare, true);
}
bool CRasterFragmentComparator::UseStructLindivDiffPatterns() const
{
    return Setting(setupUseStructLindivDiffPatterns, true);
}
bool CRasterFragmentComparator::UseStructApprovedSubstitutionBonus() const
{
    return Setting(setupUseStructApprovedSubstitutionBonus, true);
}
// Off until configured, while the three settings above are on until configured.
bool CRasterFragmentComparator::UseEquivalentSticks() const { return Setting(setupUseEquivalentSticks, false); }

int32_t CRasterFragmentComparator::StructSubstitutionBonus(const CContextVariant& v) const
{
    return Lumen::StructApprovedSubstitutionBonus(v, StructuralRulesOff());
}

// While lineGeometry is false this returns 0, and TranslationGeometryBonus and
// GlobalGeometryPenalty with it. A reader of word facts that sets the flag must also supply a base
// height, since callers subtract it to get the excess.
int32_t CRasterFragmentComparator::GlobalGeometryEstimate(const CContextVariant& v, int32_t excess,
                                                          uint32_t textType) const
{
    // The excess is over the line's base height; a word that does not know it would weigh its
    // letters against the whole height and condemn every small letter.
    if (!m_word.lineGeometry) return 0;
    return CGeometryAnalyzer(v, excess, textType).VariantPenalty();
}

int32_t CRasterFragmentComparator::LocalGeometryEstimate(const CContextVariant& v, int32_t excess,
                                                         uint32_t textType) const
{
    // Held back by the same flag as the global estimate, so the two geometry rules come into force
    // together.
    if (!m_word.lineGeometry) return 0;
    return CGeometryAnalyzer(v, excess, textType).VariantPairPenalty();
}

int32_t CRasterFragmentComparator::CutHeuristicsScore(const CContextVariant& v, int start, int end) const
{
    return GetWordCutPenalty(v, GetCutRuleTable(), start, end);
}

int CRasterFragmentComparator::AbbreviationCount(const CContextVariant&) const
{
    // The models hand out no abbreviation collection yet: none is known to be there.
    return 0;
}

// ---- maps ----------------------------------------------------------------------------------

namespace {

// The empty entry ends the table, so a new rule has to go before it. The kind in the first column
// must suit the function: an RK_Bonus rule reads only reading a.
const SRuleEntry kBonusEntries[] = {
    {RK_Bonus, u"SmallCapsBonus", &C::SmallCapsBonus},
    {RK_Bonus, u"EnglishNumbersBonus", &C::EnglishNumbersBonus},
    {RK_Bonus, u"CuttedNarrowPunctBonus", &C::CuttedNarrowPunctBonus},
    {RK_Bonus, u"BadCacheCaseBonus", &C::BadCacheCaseBonus},
    {RK_Bonus, u"MismatchedPunctBonus", &C::MismatchedPunctBonus},
    {RK_Bonus, u"UnmodelSuperscriptBonus", &C::UnmodelSuperscriptBonus},
    {RK_Bonus, u"SansSerifOneBonus", &C::SansSerifOneBonus},
    {RK_Bonus, u"NumberApostropheWordBonus", &C::NumberApostropheWordBonus},
    {RK_Bonus, u"BadAbbreviationBonus", &C::BadAbbreviationBonus},
    {RK_Bonus, u"BadTranslationBonus", &C::BadTranslationBonus},
    {RK_Bonus, u"TranslationGeometryBonus", &C::TranslationGeometryBonus},
    {RK_Bonus, u"LocalGeometryBonus", &C::LocalGeometryBonus},
    {RK_Bonus, u"StructApprovedSubstitutionBonus", &C::StructApprovedSubstitutionBonus},
    {},
};

const SRuleEntry kComparisonEntries[] = {
    {RK_Pair, u"LetterHeightCompare", &C::LetterHeightCompare},
    {RK_Pair, u"SmallCapsCompare", &C::SmallCapsCompare},
    {RK_Pair, u"ForeignDiacriticsCompare", &C::ForeignDiacriticsCompare},
    {RK_Pair, u"IlCompare", &C::IlCompare},
    {RK_Pair, u"SpanishExclCompare", &C::SpanishExclCompare},
    {RK_Pair, u"PunctIndexCompare", &C::PunctIndexCompare},
    {RK_Pair, u"RomanIICompare", &C::RomanIICompare},
    {RK_Pair, u"AbbreviationCompare", &C::AbbreviationCompare},
    {RK_Pair, u"WeightsCompare", &C::WeightsCompare},
    {RK_Pair, u"OLetterDigitCompare", &C::OLetterDigitCompare},
    {RK_Stretch, u"CacheCompare", &C::CacheCompare},
    {RK_Stretch, u"CutCompare", &C::CutCompare},
    {RK_Stretch, u"NotSpelledCutCompare", &C::NotSpelledCutCompare},
    {RK_Stretch, u"MergeCompare", &C::MergeCompare},
    {RK_Stretch, u"DotsCompare", &C::DotsCompare},
    {RK_Stretch, u"ICompare", &C::ICompare},
    {RK_Stretch, u"TwoStemCompare", &C::TwoStemCompare},
    {RK_Stretch, u"LiUCompare", &C::LiUCompare},
    {RK_Stretch, u"CuttedLRusCompare", &C::CuttedLRusCompare},
    {RK_Stretch, u"CuttedSlashCompare", &C::CuttedSlashCompare},
    {RK_Stretch, u"CldCompare", &C::CldCompare},
    {RK_Stretch, u"RnmCompare", &C::RnmCompare},
    {RK_Stretch, u"DiaeresisCompare", &C::DiaeresisCompare},
    {RK_Stretch, u"SuspiciousMergeCompare", &C::SuspiciousMergeCompare},
    {RK_Stretch, u"StructLinearDivisionCompare", &C::StructLinearDivisionCompare},
    {RK_Stretch, u"CuttedColonCompare", &C::CuttedColonCompare},
    {RK_Stretch, u"FilteredPunctCompare", &C::FilteredPunctCompare},
    {RK_Stretch, u"FilterCompare", &C::FilterCompare},
    {RK_Stretch, u"UkrainainFlexCompare", &C::UkrainainFlexCompare},
    {RK_Stretch, u"CuttedLigatureCompare", &C::CuttedLigatureCompare},
    {RK_Stretch, u"BadOpenBoundCompare", &C::BadOpenBoundCompare},
    {RK_Stretch, u"ParenthesisCompare", &C::ParenthesisCompare},
    {RK_Stretch, u"PseudoLigatureCompare", &C::PseudoLigatureCompare},
    {RK_Stretch, u"LigatureWithGapCompare", &C::LigatureWithGapCompare},
    {RK_Stretch, u"HliCompare", &C::HliCompare},
    {RK_Stretch, u"TwoStem1Compare", &C::TwoStem1Compare},
    {RK_Stretch, u"RomanIISansSerifCompare", &C::RomanIISansSerifCompare},
    {RK_Stretch, u"CuttedSmallFCompare", &C::CuttedSmallFCompare},
    {RK_Stretch, u"CapitalLCompare", &C::CapitalLCompare},
    {},
};

const SRuleEntry kVariantBonusEntries[] = {
    {RK_Bonus, u"IntegralCutBonus", &C::IntegralCutBonus},
    {RK_Bonus, u"IntegralDotsBonus", &C::IntegralDotsBonus},
    {RK_Bonus, u"SuperscriptBonus", &C::SuperscriptBonus},
    {},
};

// Asked in order when the rules leave two readings tied; the first non-zero answer decides.
const SRuleEntry kTieBreakEntries[] = {
    {RK_Pair, u"TrigrammsCompare", &C::TrigrammsCompare},
    {RK_Pair, u"GlobalGeometryCompare", &C::GlobalGeometryCompare},
    {RK_Pair, u"FirstPathCompare", &C::FirstPathCompare},
    {RK_Pair, u"EqualSpellCompare", &C::EqualSpellCompare},
    {RK_Pair, u"RomanNumbersCompare", &C::RomanNumbersCompare},
    {RK_Pair, u"UnexpectedDigitsCompare", &C::UnexpectedDigitsCompare},
    {RK_Pair, u"ListingLetterDigitCompare", &C::ListingLetterDigitCompare},
    {RK_Pair, u"CapitalizationCompare", &C::CapitalizationCompare},
    {RK_Pair, u"RightLangCompare1", &C::RightLangCompare1},
    {RK_Pair, u"DiacriticsCompare", &C::DiacriticsCompare},
    {RK_Pair, u"ConditionalGarbageCompare", &C::ConditionalGarbageCompare},
    {},
};

}  // namespace

const SRuleMap& CRasterFragmentComparator::BonusMap() const
{
    // The map is built on the first call and shared by all comparators. Naming the base class
    // explicitly bypasses virtual dispatch; a plain call would come back here while the static is
    // still being initialised. The map keeps the address of the base map, which must therefore
    // outlive it.
    static const SRuleMap map{&CFragmentComparator::BonusMap(), kBonusEntries};
    return map;
}

const SRuleMap& CRasterFragmentComparator::ComparisonMap() const
{
    static const SRuleMap map{&CFragmentComparator::ComparisonMap(), kComparisonEntries};
    return map;
}

const SRuleMap& CRasterFragmentComparator::VariantBonusMap() const
{
    static const SRuleMap map{&CFragmentComparator::VariantBonusMap(), kVariantBonusEntries};
    return map;
}

// This table is returned on its own, with no link to a base table, so a base tie-break rule takes
// part only if it is listed here. The caller gets a bare pointer without a length and depends on
// the empty last entry to stop.
const SRuleEntry* CRasterFragmentComparator::TieBreakTable() const { return kTieBreakEntries; }

}  // namespace Context
