// The letter O against the digit zero: the recognizer reads both as the grapheme "O", and the
// reading of a word then depends on the widths of its other digits, on zeros that end a digit
// group, on a lone letter among digits, and on the ratios of the zeros and letters O of the line.
#include "lumen/Context/RasterExperts.h"

#include <algorithm>
#include <optional>

#include "lumen/VidOvide/charclasses/ConstantGeneration.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace Context::Raster {

namespace {

using Mrw::rational;

struct SZeroTables {
    int32_t o;
    const CGraphemeSet& digits;      // "2" to "9": zero and one have readings of their own
    const CGraphemeSet& separators;  // what splits a number into groups
};

// Looked up by name at the first call and kept from then on.
int32_t GraphemeO()
{
    static const int32_t o = GetGraphemeByName("O");
    return o;
}

// Read for every pair of readings compared: looked up again only when the constants change.
struct SZeroSets {
    const CGraphemeSet& digits = Lumen::ModuleConstants().Get<CGraphemeSet>("RasterFragmentComparatorGraphemes14");
    const CGraphemeSet& separators = Lumen::ModuleConstants().Get<CGraphemeSet>("RasterFragmentComparatorGraphemes15");
};

SZeroTables Tables()
{
    const SZeroSets& k = Lumen::KeptFromConstants<SZeroSets>();
    return {GraphemeO(), k.digits, k.separators};
}

bool Contains(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

// False for an empty text as well, so a letter without text passes for a zero in the group count.
bool HasOtherThanZero(std::u16string_view text)
{
    for (char16_t c : text)
        if (c != u'0') return true;
    return false;
}

bool OnlyLowercaseLetters(std::u16string_view text)
{
    for (char16_t c : text)
        if (!UnicodeLangInfo::LowercaseLetters.Has(c)) return false;
    return true;
}

// Width over height as an exact fraction, so the strict bounds below do not hang on rounding. The
// height is the denominator: callers rule out an empty rectangle first.
rational Ratio(const SRasterLetter& l) { return rational(int64_t{l.Width()}, int64_t{l.Height()}); }

// Empty when a measured letter has an empty rectangle.
std::optional<int> WidthConsistency(SRasterLetters letters, const SZeroTables& t)
{
    int n = 0;
    rational sum;
    for (const SRasterLetter& l : letters) {
        if (!t.digits.Has(l.grapheme)) continue;
        if (l.EmptyRect()) return std::nullopt;
        sum += Ratio(l);
        ++n;
    }
    // Having no digit to measure against is a plain 0, which can still be compared; an empty
    // optional instead ends the whole comparison in CompareLetterOAndZero.
    if (n == 0) return 0;
    const rational m = sum / rational(n);
    int count = 0;
    for (const SRasterLetter& l : letters) {
        if (l.grapheme != t.o || l.text.empty() || OnlyLowercaseLetters(l.text)) continue;
        if (l.EmptyRect()) return std::nullopt;
        const rational r = Ratio(l);
        const bool zero = Contains(l.text, u'0');
        // A zero earns a point when its ratio lies strictly within a tenth of the mean, a letter
        // when it is over a fifth wider and at least two digits were averaged. With a mean of 0.5,
        // a zero at 0.52 counts and so does a letter at 0.65; at 0.57 neither reading gains.
        if (rational(9) * m < rational(10) * r && rational(10) * r < rational(11) * m) {
            if (zero) ++count;
        } else if (rational(10) * r > rational(12) * m && n >= 2) {
            if (!zero) ++count;
        }
    }
    // Every full three digits weigh the count once more: 7 digits and 2 points give 2 * 2 = 4,
    // while 1 to 5 digits leave the count as it is.
    return n / 3 >= 1 ? count * (n / 3) : count;
}

// Counts the zeros after the last separator, provided some letter stood before it and nothing but
// zeros came after it. With a point as separator, "1.00" gives 2; "1.05" gives 0, as the 5 resets
// the run; ".00" gives 0, as nothing precedes the point.
int TrailingZeroGroupLength(SRasterLetters letters, const SZeroTables& t)
{
    bool afterSeparator = false, seenOther = false;
    int run = 0;
    for (const SRasterLetter& l : letters) {
        if (t.separators.Has(l.grapheme)) {
            afterSeparator = true;
            run = 0;
        } else if (HasOtherThanZero(l.text)) {
            afterSeparator = false;
            seenOther = true;
            run = 0;
        } else if (l.indexPosition == 0 && afterSeparator && seenOther) {
            ++run;
        } else {
            // A zero that is not in a group, or whose index position is not 0, is ordinary
            // content: it clears the separator mark, so zeros after it start no run.
            afterSeparator = false;
            seenOther = true;
            run = 0;
        }
    }
    return run;
}

// Returns 0 or a negative number: the penalty for a capital O among digits alone, or for a zero
// among letters alone. Letters whose index position is not 0 are left out.
int MixedZeroPenalty(SRasterLetters letters, const SZeroTables& t)
{
    bool capitalO = false, zero = false;
    int otherLetters = 0, otherDigits = 0;
    for (const SRasterLetter& l : letters) {
        if (l.indexPosition != 0) continue;
        bool letter = false, digit = false, upper = true;
        for (char16_t c : l.text) {
            letter = letter || UnicodeLangInfo::Letters.Has(c);
            digit = digit || (c >= u'0' && c <= u'9');
            upper = upper && UnicodeLangInfo::UppercaseLetters.Has(c);
        }
        if (letter) {
            if (l.grapheme == t.o) {
                if (upper) capitalO = true;
            } else {
                ++otherLetters;
            }
        } else if (digit) {
            if (Contains(l.text, u'0'))
                zero = true;
            else
                ++otherDigits;
        }
    }
    if (!zero) {
        // One point for every four digits, and at least one: beside a capital O, 2 to 7 digits
        // give -1 and 8 give -2. A single digit, or another letter in the reading, gives 0.
        if (!capitalO || otherLetters != 0 || otherDigits < 2) return 0;
        return otherDigits / 4 != 0 ? -(otherDigits / 4) : -1;
    }
    // The mirror case, a zero with no capital O and no other digit: "A0B" gives -1, while "A0" has
    // only one letter and gives 0.
    if (capitalO || otherDigits != 0 || otherLetters < 2) return 0;
    return otherLetters / 4 != 0 ? -(otherLetters / 4) : -1;
}

}  // namespace

int ZeroWidthConsistency(SRasterLetters letters) { return WidthConsistency(letters, Tables()).value_or(0); }
int TrailingZeroGroupLength(SRasterLetters letters) { return TrailingZeroGroupLength(letters, Tables()); }
int MixedZeroPenalty(SRasterLetters letters) { return MixedZeroPenalty(letters, Tables()); }

// Rates how well a shape of w by h suits the letter O against the zero: above 0 speaks for the
// letter, below 0 for the zero, and 2 is stronger than 1. The last line turns the sign when the
// reading being rated holds the digit.
int RateOShape(const SOStatistics& s, int32_t w, int32_t h, const rational& reference, bool digit, bool earlierPenalty)
{
    if (h <= 0) return 0;
    const rational x(int64_t{w}, int64_t{h});
    const rational ten_x = rational(10) * x;
    // x against f times a bound: 10 x against (10 f) bound.
    auto below = [&](int tenths, const rational& bound) { return ten_x < rational(tenths) * bound; };
    auto above = [&](int tenths, const rational& bound) { return ten_x > rational(tenths) * bound; };
    int result = 0;
    if (s.zeroCount == 0 && s.letterCount == 0) return 0;
    if (s.letterCount == 0) {
        const rational& z = s.zeroRatio;
        result = !above(9, z) ? -1 : below(11, z) ? -2 : 1;
    } else {
        const rational t = s.letterFactor * reference;
        if (s.zeroCount == 0) {
            // Only letters are known here. A shape too narrow for them speaks for the zero, unless
            // a mixed reading was already penalized and x is above 0.7; then the result stays
            // neutral.
            if (!above(9, t))
                result = earlierPenalty && ten_x > rational(7) ? 0 : -1;
            else
                result = below(11, t) ? 2 : 1;
        } else {
            const rational& z = s.zeroRatio;
            // The expected ratios must lie far enough apart to tell anything. With z at 0.5 and t
            // at 0.55, 4.95 against 5 returns 0.
            if (rational(9) * t <= rational(10) * z) return 0;
            const rational m = (z + t) / rational(2);
            // At the midpoint neither reading has the better claim: the letter loses either way.
            if (x == m) return -1;
            // Once t is more than a quarter above z, nine tenths of t lies past the midpoint, so
            // both ratios get a band of their own. For z 0.5 and t 0.8 the midpoint is 0.65: x of
            // 0.5 gives -2, 0.6 gives -1, 0.7 gives 1, 0.8 gives 2 and 0.9 gives 1.
            if (rational(4) * t > rational(5) * z) {
                if (!above(9, z))
                    result = -1;
                else if (below(11, z))
                    result = -2;
                else if (x < m)
                    result = -1;
                else if (!above(9, t))
                    result = 1;
                else
                    result = below(11, t) ? 2 : 1;
            } else {
                // With the ratios closer together only the side of the midpoint counts: z 0.5 and
                // t 0.6 put it at 0.55, and x of 0.6 gives 1.
                result = x < m ? -1 : 1;
            }
        }
    }
    return digit ? -result : result;
}

// Each part looks at one reading alone, so a summary can be reused for every pair that reading
// enters.
SZeroSummary ZeroSummaryOf(SRasterLetters letters)
{
    const SZeroTables t = Tables();
    return {WidthConsistency(letters, t), TrailingZeroGroupLength(letters, t), MixedZeroPenalty(letters, t)};
}

int32_t CompareLetterOAndZero(SRasterLetters a, SRasterLetters b, uint32_t textType, const SOStatistics& statistics,
                             const rational& reference)
{
    return CompareLetterOAndZero(a, b, ZeroSummaryOf(a), ZeroSummaryOf(b), textType, statistics, reference);
}

// Above 0 favors a, below 0 favors b, and 0 leaves the pair open. Width consistency comes first
// and trailing zeros second, each settling the pair as soon as it differs; only then do the mixed
// penalties count, with the shape ratings added.
int32_t CompareLetterOAndZero(SRasterLetters a, SRasterLetters b, const SZeroSummary& za, const SZeroSummary& zb,
                             uint32_t textType, const SOStatistics& statistics, const rational& reference)
{
    if (a.size() != b.size()) return 0;
    for (SRasterLetters v : {a, b})
        for (const SRasterLetter& l : v)
            if (l.text.size() > 1) return 0;
    if (!(textType & (0x10 | 0x20))) {
        const std::optional<int>& ca = za.widthConsistency;
        const std::optional<int>& cb = zb.widthConsistency;
        if (!ca || !cb) return 0;
        if (*ca != *cb) return *ca - *cb;
    }
    const int trailing = za.trailingZeros - zb.trailingZeros;
    if (trailing != 0) return trailing;
    int s = za.mixedPenalty;
    // The penalty of b counts only when a has none, and with its sign turned, as it speaks for a:
    // -2 and -1 give -2, while 0 and -1 give 1.
    if (s == 0) s = -zb.mixedPenalty;
    const bool earlierPenalty = s != 0;
    if (textType & 0x200) return s;
    const int32_t o = GraphemeO();
    for (size_t i = 0; i < a.size(); ++i) {
        const SRasterLetter& la = a[i];
        const SRasterLetter& lb = b[i];
        if (la.grapheme != o || la.indexPosition != 0 || la.EmptyRect() || lb.EmptyRect()) continue;
        if (la.left != lb.left || la.top != lb.top || la.right != lb.right || la.bottom != lb.bottom) continue;
        if (la.text.size() != 1 || lb.text.size() != 1) continue;
        const UnicodeLangInfo::TCharacterCase ca = UnicodeLangInfo::GetCharacterCase(la.text[0]);
        const UnicodeLangInfo::TCharacterCase cb = UnicodeLangInfo::GetCharacterCase(lb.text[0]);
        // What passes is a pair that differs in case with no lowercase side, such as "O" against
        // "0"; equal characters and a lowercase "o" add nothing.
        if (ca == cb || ca == UnicodeLangInfo::CC_Lower || cb == UnicodeLangInfo::CC_Lower) continue;
        s += RateOShape(statistics, la.Width(), la.Height(), reference, la.text[0] == u'0', earlierPenalty);
    }
    return s;
}

}  // namespace Context::Raster

namespace Context {

using LineFrag::CContextVariant;

// The letters hold views of the variant's texts, so they must not outlive those texts. A negative
// length gives an empty vector.
std::vector<Raster::SRasterLetter> Raster::LettersOf(const CRasterFragmentComparator& c, const CContextVariant& v)
{
    std::vector<SRasterLetter> letters(size_t(std::max<int>(v.Length, 0)));
    for (int i = 0; i < v.Length; ++i) {
        const CContextVariant::SLetter& from = v.Letters[i];
        const SRasterArcFacts arc = c.ArcFacts(from.Arc);
        const SRasterVariantFacts chosen = c.ChosenVariant(v, i);
        SRasterLetter& l = letters[size_t(i)];
        l.grapheme = from.Grapheme;
        l.text = from.Text != nullptr ? std::u16string_view(from.Text) : std::u16string_view();
        l.language = from.Language;
        l.fragment = from.Arc;
        l.left = arc.left;
        l.top = arc.top;
        l.right = arc.right;
        l.bottom = arc.bottom;
        l.indexPosition = chosen.IndexPosition();
        l.variantIndex = from.VariantIndex;
        l.variantGrapheme = chosen.grapheme;
        l.bestGrapheme = arc.bestGrapheme;
        l.sansSerifOne = arc.Has2(SRasterArcFacts::SansSerifOne);
        l.checkedTwice = arc.Has1(SRasterArcFacts::CheckedTwice);
        l.firstBorderClass = arc.firstClass;
        l.secondBorderClass = arc.secondClass;
    }
    return letters;
}

int32_t CRasterFragmentComparator::OLetterDigitCompare(CDiffComparator& c, const SRuleArgs& r)
{
    // The cast is unchecked: this rule must be called only with a CRasterFragmentComparator.
    const auto& self = static_cast<const CRasterFragmentComparator&>(c);
    if (r.a == nullptr || r.b == nullptr) return 0;
    // Answered from the readings alone where the comparison cannot decide, before their letters
    // are gathered (which reads every fragment and traces its cuts): readings of unequal
    // length, a letter of more than one character, or no letter read as "O" and none whose
    // text is empty or holds a zero (then no width, zero group or mixed reading counts).
    if (std::max<int>(r.a->Length, 0) != std::max<int>(r.b->Length, 0)) return 0;
    const int32_t o = Raster::GraphemeO();
    bool undecided = true;
    for (const CContextVariant* v : {r.a, r.b})
        for (int i = 0; i < v->Length; ++i) {
            const CContextVariant::SLetter& l = v->Letters[i];
            const char16_t* text = l.Text;
            if (text != nullptr && text[0] != 0 && text[1] != 0) return 0;
            if (l.Grapheme == o || text == nullptr || text[0] == 0 || text[0] == u'0') undecided = false;
        }
    if (undecided) return 0;
    // Storage handed to the calls below. As za and zb are references, these locals have to live
    // until the comparison has returned.
    std::vector<Raster::SRasterLetter> lettersA, lettersB;
    Raster::SZeroSummary summaryA, summaryB;
    const Raster::SZeroSummary& za = Raster::RankingZeroSummary(self, *r.a, lettersA, summaryA);
    const Raster::SZeroSummary& zb = Raster::RankingZeroSummary(self, *r.b, lettersB, summaryB);
    return Raster::CompareLetterOAndZero(Raster::RankingLetters(self, *r.a, lettersA),
                                         Raster::RankingLetters(self, *r.b, lettersB), za, zb, self.Fragment().textType,
                                         self.Word().oStatistics, self.Word().referenceRatio);
}

// Like the two methods after it, this gathers the letters again on each call; the temporary vector
// lasts until the number has been computed.
int CRasterFragmentComparator::ZeroWidthConsistency(const CContextVariant& v) const
{
    return Raster::ZeroWidthConsistency(Raster::LettersOf(*this, v));
}

int CRasterFragmentComparator::TrailingZeroGroupLength(const CContextVariant& v) const
{
    return Raster::TrailingZeroGroupLength(Raster::LettersOf(*this, v));
}

int CRasterFragmentComparator::MixedZeroPenalty(const CContextVariant& v) const
{
    return Raster::MixedZeroPenalty(Raster::LettersOf(*this, v));
}

int CRasterFragmentComparator::RateOShape(const SOStatistics& statistics, int32_t w, int32_t h,
                                          const Mrw::rational& reference, bool firstReadsDigit, bool earlierPenalty)
{
    return Raster::RateOShape(statistics, w, h, reference, firstReadsDigit, earlierPenalty);
}

}  // namespace Context
