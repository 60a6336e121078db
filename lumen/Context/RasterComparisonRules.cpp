// The comparison rules of the image-level comparator: whole comparisons of two readings and
// local comparisons of the one place where two readings of a stretch differ. Most local rules
// weigh a single letter against a pair of letters read from the same place; their value H
// favours the pair and is returned as +H when the first reading holds the pair. A rule that
// favours the single reading says so.
#include <algorithm>
#include <climits>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeSet.h"

namespace Context {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;

namespace {

using C = CRasterFragmentComparator;

const SRasterSets& Sets() { return RasterSets(); }
int32_t Named(const char* name) { return GetGraphemeByName(name); }
bool In(const CGraphemeSet* set, int32_t grapheme) { return set->Has(grapheme); }

constexpr char16_t kInvertedExclamation = u'\u00A1';

bool IsSpelled(const CContextVariant& v) { return v.Has(C::Spelled); }
bool IsOrdinaryWord(const CContextVariant& v) { return v.Has(C::OrdinaryWord); }
bool HasSmallCaps(const CContextVariant& v) { return v.Has(C::SmallCaps); }
bool Filled(const SRuleContext* c) { return c != nullptr && (c->flags & SRuleContext::Valid) != 0; }
bool InWord(const CContextVariant& v, int i) { return i >= v.CoreBegin && i < v.CoreEnd; }
bool HasCut(const SRasterArcFacts& f) { return f.Has1(SRasterArcFacts::LeftCut) || f.Has1(SRasterArcFacts::RightCut); }

bool TextHas(const char16_t* t, char16_t c)
{
    for (; t != nullptr && *t != 0; ++t)
        if (*t == c) return true;
    return false;
}
bool TextHasAny(const char16_t* t, const Mrw::CUnicodeSet& set)
{
    for (; t != nullptr && *t != 0; ++t)
        if (set.Has(*t)) return true;
    return false;
}
// Whether every character of t is c; an empty text counts.
bool TextOnly(const char16_t* t, char16_t c)
{
    for (; t != nullptr && *t != 0; ++t)
        if (*t != c) return false;
    return true;
}

// The two readings of a single-against-pair place.
struct SPlace {
    int side = 0;  // +1: a holds the pair; -1: b does
    const CContextVariant* pair = nullptr;
    int p = 0;
    const SRuleContext* pairContext = nullptr;
    const CContextVariant* single = nullptr;
    int s = 0;
    const SRuleContext* singleContext = nullptr;
    // The three accessors need a true result from PlaceOf, whose bounds test covers p + 1 and s.
    int32_t Single() const { return single->Letters[s].Grapheme; }
    int32_t First() const { return pair->Letters[p].Grapheme; }
    int32_t Second() const { return pair->Letters[p + 1].Grapheme; }
};

// Turns the side found by PairSide into pair and single, so a rule is written once for both orders
// and multiplies its value by side: 5 for the pair comes out as -5 when b holds it. The fields are
// filled even when the bounds test fails, so after a false result place must not be read; the
// rules answer 0 then.
bool PlaceOf(const SRuleArgs& r, SPlace& place)
{
    place.side = C::PairSide(r);
    if (place.side == 0) return false;
    const bool aPair = place.side > 0;
    place.pair = aPair ? r.a : r.b;
    place.p = aPair ? r.firstA : r.firstB;
    place.pairContext = aPair ? r.contextA : r.contextB;
    place.single = aPair ? r.b : r.a;
    place.s = aPair ? r.firstB : r.firstA;
    place.singleContext = aPair ? r.contextB : r.contextA;
    return place.p + 1 < place.pair->Length && place.s < place.single->Length;
}

bool BothSingle(const SRuleArgs& r) { return r.firstA == r.closingA && r.firstB == r.closingB; }

// The letter before i on another fragment, or -1.
int PreviousFragmentLetter(const CContextVariant& v, int i)
{
    // Steps back over letters of i's own fragment: with letters on fragments P, Q, Q, starting at
    // 2 skips 1 and gives 0.
    int k = i - 1;
    while (k >= 0 && v.Letters[k].Arc == v.Letters[i].Arc) --k;
    return k;
}

// Whether letter i is one letter of a fragment that also carries the next letter.
bool SharedWithNext(const CContextVariant& v, int i) { return i + 1 < v.Length && v.Letters[i + 1].Arc == v.Letters[i].Arc; }

// One of a and b in first, the other in second.
bool OneEach(int32_t a, int32_t b, const CGraphemeSet* first, const CGraphemeSet* second)
{
    return (In(first, a) && In(second, b)) || (In(first, b) && In(second, a));
}

}  // namespace

// ---- whole comparisons ---------------------------------------------------------------------

int32_t CRasterFragmentComparator::LetterHeightCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    const uint32_t textType = self.Fragment().textType;
    // A reading is charged when flag 0x02 is set and 0x01 is not. The charge is 5, or 1 where
    // textType has a bit of 0x300. Equal charges on both readings cancel.
    auto p = [&](const SRuleContext* context) {
        if (context == nullptr || (context->flags & 0x02) == 0 || (context->flags & 0x01) != 0) return 0;
        return (textType & 0x300) != 0 ? -1 : -5;
    };
    return p(r.contextA) - p(r.contextB);
}

// Has an opinion only if exactly one reading is in small capitals. One point goes to the reading
// that agrees with smallCapsFirst: with that fact false, a plain a against a small-capitals b
// gives 1.
int32_t CRasterFragmentComparator::SmallCapsCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    const bool a = HasSmallCaps(*r.a);
    if (a == HasSmallCaps(*r.b)) return 0;
    return a == self.Word().smallCapsFirst ? 1 : -1;
}

// Decides between words of two languages that agree except for accents. The walk goes fragment by
// fragment and gives up with 0 at the first difference the recognition facts do not support, so
// one doubtful letter silences the rule. The accented reading gets 6 however many letters differ.
int32_t CRasterFragmentComparator::ForeignDiacriticsCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    const CContextVariant& A = *r.a;
    const CContextVariant& B = *r.b;
    const LineFrag::CModel& ma = LineFrag::ModelOf(A);
    const LineFrag::CModel& mb = LineFrag::ModelOf(B);
    const int16_t la = int16_t(ma.LanguageId()), lb = int16_t(mb.LanguageId());
    if (la == lb || la == 0 || lb == 0 || !ma.IsOfKind(EModelKind::Word) || !mb.IsOfKind(EModelKind::Word)) return 0;
    if (A.Length != B.Length || !IsOrdinaryWord(A) || !IsOrdinaryWord(B)) return 0;
    if (self.AlphabetGraphicsType(la) != self.AlphabetGraphicsType(lb)) return 0;
    // The comparison below looks at Text[0] alone, so a letter with several alternatives or none
    // has to be ruled out first.
    for (int i = 0; i < A.Length; ++i)
        if (A.TextLength(i) != 1 || B.TextLength(i) != 1) return 0;
    int inA = 0, inB = 0;
    for (int i = 0; i < A.Length; i = NextFragmentLetter(A, i)) {
        const char16_t ca = A.Letters[i].Text[0], cb = B.Letters[i].Text[0];
        if (ca == cb) continue;
        const bool forA = self.BaseCharacter(ca) == cb;
        const bool forB = self.BaseCharacter(cb) == ca;
        if (forA && forB) MRW_INTERNAL_ERROR();
        if (!forA && !forB) return 0;
        (forA ? inA : inB) += 1;
        if (inA > 0 && inB > 0) return 0;
        const CContextVariant& marked = forA ? A : B;
        const CContextVariant& plain = forA ? B : A;
        // Different fragments must span the same vertices. The plain one must be filtered, with a
        // lower best weight than the marked one, and its best grapheme must be the representative
        // of the marked one's.
        if (A.Letters[i].Arc != B.Letters[i].Arc) {
            const SRasterArcFacts fp = self.ReadRasterArc(plain.Letters[i].Arc);
            const SRasterArcFacts fm = self.ReadRasterArc(marked.Letters[i].Arc);
            if (fp.startVertex != fm.startVertex || fp.endVertex != fm.endVertex) return 0;
            if (!fp.Has2(SRasterArcFacts::Filtered) || fp.bestWeight >= fm.bestWeight) return 0;
            if (self.GraphemeRepresentative(fm.bestGrapheme) != fp.bestGrapheme) return 0;
        } else {
            // On a shared fragment the best grapheme has to stand for the marked character and not
            // for the plain one. Both tests use the case style of the marked reading.
            const int32_t g = self.ReadRasterArc(A.Letters[i].Arc).bestGrapheme;
            const bool capitals = HasSmallCaps(marked);
            if (!self.GraphemeRepresents(g, capitals, marked.Letters[i].Text[0])) return 0;
            if (self.GraphemeRepresents(g, capitals, plain.Letters[i].Text[0])) return 0;
        }
    }
    if (inA > 0) return 6;
    if (inB > 0) return -6;
    return 0;
}

int32_t CRasterFragmentComparator::IlCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    const CContextVariant& A = *r.a;
    const CContextVariant& B = *r.b;
    if (A.CoreBegin >= A.CoreEnd || B.CoreBegin >= B.CoreEnd) return 0;
    const int32_t bar = Sets().bar;
    // A spelled reading that starts with the bar is exempt when some later core letter has no
    // capital or caseless alternative. The rule stays silent only if both readings are exempt.
    auto exempt = [&](const CContextVariant& v) {
        if (!IsSpelled(v) || v.Letters[v.CoreBegin].Grapheme != bar) return false;
        const Mrw::CUnicodeSet& capitalOrCaseless = Lumen::GetCaseClassSet(1 | 4);
        for (int i = v.CoreBegin + 1; i < v.CoreEnd; ++i)
            if (!TextHasAny(v.Letters[i].Text, capitalOrCaseless)) return true;
        return false;
    };
    if (exempt(A) && exempt(B)) return 0;
    const int v = self.Word().capitalContext ? -1 : 1;
    const char16_t* ta = A.Letters[A.CoreBegin].Text;
    const char16_t* tb = B.Letters[B.CoreBegin].Text;
    if (TextOnly(ta, u'l') && TextOnly(tb, u'I')) return v;
    if (TextOnly(ta, u'I') && TextOnly(tb, u'l')) return -v;
    return 0;
}

int32_t CRasterFragmentComparator::SpanishExclCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    // A tenth of the capital height, but at least 2: a height of 35 gives 3, and 15 gives 1, which
    // is raised to 2.
    const int32_t capital = self.Word().capitalHeight / 10;
    const int32_t limit = capital >= 2 ? capital : 2;
    const int32_t inverted = Sets().invertedExclamation;
    const int32_t small = Named("i");
    // Charges x 2 points when it takes a fragment as the inverted exclamation mark before its
    // word, y starts its word with i on that same fragment, and the shape hardly descends. The
    // bounds come first because the letter before CoreBegin is read next.
    auto s = [&](const CContextVariant& x, const CContextVariant& y) {
        if (x.CoreBegin <= 0 || x.CoreBegin > x.Length || y.CoreBegin >= y.Length) return 0;
        const CContextVariant::SLetter& before = x.Letters[x.CoreBegin - 1];
        const CContextVariant::SLetter& first = y.Letters[y.CoreBegin];
        if (before.Arc != first.Arc || before.Grapheme != inverted || first.Grapheme != small) return 0;
        if (!TextHas(before.Text, kInvertedExclamation) || TextHas(before.Text, u'i')) return 0;
        if (!TextHas(first.Text, u'i') || TextHas(first.Text, kInvertedExclamation)) return 0;
        return self.ReadRasterArc(first.Arc).descent <= limit ? -2 : 0;
    };
    return s(*r.a, *r.b) - s(*r.b, *r.a);
}

// Weighs places where one reading puts a letter in an index position and the other puts it on the
// line. The helper t values the indexed reading, passed as x; its value is added when that is a
// and subtracted when it is b. Equal lengths are required because one letter number serves both
// readings.
int32_t CRasterFragmentComparator::PunctIndexCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    const CContextVariant& A = *r.a;
    const CContextVariant& B = *r.b;
    if (A.Length != B.Length) return 0;
    auto modelled = [](const CContextVariant& v) {
        const LineFrag::CModel& m = LineFrag::ModelOf(v);
        return m.IsOfKind(EModelKind::Emergency) || m.IsOfKind(EModelKind::Unmodel) || m.IsOfKind(EModelKind::Word);
    };
    if (!modelled(A) || !modelled(B)) return 0;
    auto index = [&](const CContextVariant& v, int i) { return self.ChosenVariant(v, i).IndexPosition(); };
    auto t = [&](int i, const CContextVariant& x, const CContextVariant& y) {
        const int at = index(x, i);
        auto outside = [&] {
            const bool before = i < x.CoreBegin && i < y.CoreBegin;
            const bool after = i >= x.CoreEnd && i >= y.CoreEnd;
            return before || after ? 3 : 0;
        };
        // A neighbour with this index position in both readings supports the index. That earns 3
        // where the letter is before both cores or after both, and 0 elsewhere; it also rules out
        // the charge below.
        for (const int k : {i - 1, i + 1})
            if (k >= 0 && k < x.Length && index(x, k) == index(y, k) && index(x, k) == at) return outside();
        if (!InWord(x, i) || !InWord(y, i)) return 0;
        const int32_t gx = x.Letters[i].Grapheme, gy = y.Letters[i].Grapheme;
        // Without such support the index costs 5 if y's grapheme is among the marks and x's among
        // the confusables of that position.
        if (at == 1) return In(Sets().lowerIndexMarks, gy) && In(Sets().lowerIndexConfusables, gx) ? -5 : 0;
        if (at == 2) return In(Sets().upperIndexMarks, gy) && In(Sets().upperIndexConfusables, gx) ? -5 : 0;
        MRW_INTERNAL_ERROR();
    };
    int32_t sum = 0;
    // The longer of the two steps is taken, so the walk moves past the current fragment in both
    // readings.
    for (int i = 0; i < A.Length && i < B.Length; i = std::max(NextFragmentLetter(A, i), NextFragmentLetter(B, i))) {
        const int ia = index(A, i), ib = index(B, i);
        if (ia != 0 && ib == 0) sum += t(i, A, B);
        else if (ia == 0 && ib != 0) sum -= t(i, B, A);
    }
    return sum;
}

int32_t CRasterFragmentComparator::RomanIICompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    // The yardstick is the greatest of the word's x-height and the filled contexts' heights, so a
    // higher context makes it harder for the pair.
    int32_t h = self.Word().xHeight;
    if (Filled(r.contextA)) h = std::max(h, r.contextA->height);
    if (Filled(r.contextB)) h = std::max(h, r.contextB->height);
    const int32_t bars = Sets().twoBars, capitalI = Sets().I;
    auto roman = [&](const CContextVariant& s, const CContextVariant& p) {
        if (!LineFrag::ModelOf(p).IsOfKind(EModelKind::RomanNumber)) return 0;
        const int32_t g = self.ReadRasterArc(s.Letters[0].Arc).bestGrapheme;
        if (!In(Sets().twoStem, g) && g != bars) return 0;
        const SRasterArcFacts f1 = self.ReadRasterArc(p.Letters[0].Arc);
        const SRasterArcFacts f2 = self.ReadRasterArc(p.Letters[1].Arc);
        if (f1.bestGrapheme != capitalI || f2.bestGrapheme != capitalI) return 0;
        // The lower letter must exceed four thirds of h: with h = 30, a height of 41 passes (123 >
        // 120) and 40 does not.
        return 3 * int64_t(std::min(f1.Height(), f2.Height())) > 4 * int64_t(h) ? 4 : 0;
    };
    if (r.a->Length == 1 && r.b->Length == 2) return -roman(*r.a, *r.b);
    if (r.b->Length == 1 && r.a->Length == 2) return roman(*r.b, *r.a);
    return 0;
}

// Lets a number win over an abbreviation reading that is mostly digits. Only the abbreviation's
// core is examined: three digits and one letter give d = -4, which becomes 4 when a is the number
// and -4 when b is. Two digits and two letters give 0.
int32_t CRasterFragmentComparator::AbbreviationCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    if ((self.Fragment().textType & 0x200) == 0) return 0;
    const Mrw::CUnicodeSet& digits = *Sets().digitCharacters;
    const Mrw::CUnicodeSet& lettersOrDigits = Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("LetterOrDigitCharacters");
    auto d = [&](const CContextVariant& v) {
        int digitLetters = 0, letterLetters = 0, others = 0;
        for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
            const char16_t* t = v.Letters[i].Text;
            // A letter is counted as digit or letter when its alternatives agree; mixed ones and
            // other characters go to others, of which one is tolerated.
            bool allDigits = true, allLetters = t != nullptr && *t != 0;
            for (const char16_t* q = t; q != nullptr && *q != 0; ++q) {
                allDigits = allDigits && digits.Has(*q);
                allLetters = allLetters && lettersOrDigits.Has(*q) && !digits.Has(*q);
            }
            if (allDigits) ++digitLetters;
            else if (allLetters) ++letterLetters;
            else ++others;
        }
        return digitLetters > letterLetters && others <= 1 ? -4 * letterLetters : 0;
    };
    auto kind = [](const CContextVariant& v, EModelKind k) { return LineFrag::ModelOf(v).IsOfKind(k); };
    if (kind(*r.a, EModelKind::Number) && kind(*r.b, EModelKind::Abbreviations)) return -d(*r.b);
    if (kind(*r.b, EModelKind::Number) && kind(*r.a, EModelKind::Abbreviations)) return d(*r.a);
    return 0;
}

// Charges a reading 3 for each shared fragment where it departs from variant 0 while the other
// reading keeps it, provided the fragment carries Flag2Bit7. The result is b's charge less a's.
int32_t CRasterFragmentComparator::WeightsCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    const bool accents = (self.Fragment().textType & 0x04) != 0;
    auto w = [&](const CContextVariant& x, const CContextVariant& y) {
        int32_t sum = 0;
        for (int i = 0; i < x.Length; i = NextFragmentLetter(x, i)) {
            if (x.Letters[i].VariantIndex == 0) continue;
            int j = 0;
            while (j < y.Length && y.Letters[j].Arc != x.Letters[i].Arc) ++j;
            if (j == y.Length || y.Letters[j].VariantIndex != 0) continue;
            if (!self.ReadRasterArc(x.Letters[i].Arc).Has2(SRasterArcFacts::Flag2Bit7)) continue;
            // With bit 0x04 of textType, a change of accent alone or from one stick shape to
            // another is not charged.
            if (accents && self.IsAccentPair(x.Letters[i].Grapheme, y.Letters[j].Grapheme)) continue;
            sum += 3;
        }
        return sum;
    };
    return w(*r.b, *r.a) - w(*r.a, *r.b);
}

// ---- local comparisons ---------------------------------------------------------------------

int32_t CRasterFragmentComparator::CacheCompare(CDiffComparator& c, const SRuleArgs& r)
{
    // A segment is plain when the user's cache holds its graphemes and none is a ligature or on a
    // fragment with a confident reference. If just one side is plain, the other gains by its share
    // of fragments whose confident reference grapheme is in both distinctive sets.
    const auto& self = static_cast<const C&>(c);
    if (self.UserCacheGraphemes(0) == nullptr && self.UserCacheGraphemes(1) == nullptr) return 0;
    if (BothSingle(r)) return 0;
    const CGraphemeSet* cache = self.UserCacheGraphemes(int(self.Fragment().textType & 1));
    if (cache == nullptr) return 0;
    struct SLook {
        bool plain;
        int32_t share;
    };
    auto look = [&](const CContextVariant& v, int first, int last) {
        bool plain = true;
        int n = 0, m = 0;
        for (int i = first; i <= last && i < v.Length; i = NextFragmentLetter(v, i)) {
            const SRasterArcFacts f = self.ReadRasterArc(v.Letters[i].Arc);
            const int32_t g = v.Letters[i].Grapheme;
            ++n;
            const bool confident = f.Has1(SRasterArcFacts::ReferenceConfident);
            if (!cache->Has(g) || In(Sets().ligatures, g) || confident) plain = false;
            if (confident && In(Sets().distinctiveA, f.referenceGrapheme) && In(Sets().distinctiveB, f.referenceGrapheme)) ++m;
        }
        // Ten times m / n, rounded to nearest: one fragment out of three gives (20 + 3) / 6 = 3.
        // An empty range gives 0 instead of dividing by zero.
        return SLook{plain, n > 0 ? (20 * m + n) / (2 * n) : 0};
    };
    const SLook a = look(*r.a, r.firstA, r.closingA);
    const SLook b = look(*r.b, r.firstB, r.closingB);
    if (a.plain && !b.plain) return -b.share;
    if (b.plain && !a.plain) return a.share;
    return 0;
}

int32_t CRasterFragmentComparator::CutCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    // A side is clean if it holds no suspicious merge and is not one letter of a fragment that
    // carries the next letter too.
    auto clean = [&](const CContextVariant& v, int first, int last) {
        if (first == last && SharedWithNext(v, first)) return false;
        for (int i = first; i <= last && i < v.Length; i = NextFragmentLetter(v, i))
            if (self.ReadRasterArc(v.Letters[i].Arc).Has2(SRasterArcFacts::SuspiciousMerge)) return false;
        return true;
    };
    // The score of a segment counts the cuts whose left fragment starts before its last letter.
    int64_t result = 0;
    // One side's cuts are weighed only if the other side is clean; if neither is, the result is 0.
    if (clean(*r.a, r.firstA, r.closingA)) result += self.CutScore(*r.b, r.firstB, r.closingB);
    if (clean(*r.b, r.firstB, r.closingB)) result -= self.CutScore(*r.a, r.firstA, r.closingA);
    return Saturate32(result);
}

// Charges 3 for each boundary that looks like one shape cut in two: images on both sides, cuts
// facing each other, CheckedOnce on at least one side, a cut-prone best grapheme on the left and
// none of distinctiveB on the right. One spelled reading is enough to silence the rule.
int32_t CRasterFragmentComparator::NotSpelledCutCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    if (IsSpelled(*r.a) || IsSpelled(*r.b)) return 0;
    auto n = [&](const CContextVariant& v, int first, int last) {
        int32_t sum = 0;
        for (int i = first; i < last;) {
            const int j = NextFragmentLetter(v, i);
            if (j >= v.Length) MRW_INTERNAL_ERROR();
            const SRasterArcFacts f = self.ReadRasterArc(v.Letters[i].Arc);
            const SRasterArcFacts g = self.ReadRasterArc(v.Letters[j].Arc);
            if (f.Has1(SRasterArcFacts::HasImage) && g.Has1(SRasterArcFacts::HasImage) &&
                f.Has1(SRasterArcFacts::RightCut) && g.Has1(SRasterArcFacts::LeftCut) &&
                (f.Has1(SRasterArcFacts::CheckedOnce) || g.Has1(SRasterArcFacts::CheckedOnce)) &&
                In(Sets().cutProne, f.bestGrapheme) && !In(Sets().distinctiveB, g.bestGrapheme))
                sum -= 3;
            i = j;
        }
        return sum;
    };
    return n(*r.a, r.firstA, r.closingA) - n(*r.b, r.firstB, r.closingB);
}

// Charges 10 for each merged variant with weak support: a reference weight under 30 on a
// CheckedOnce fragment with a cut edge. Wide marks are spared.
int32_t CRasterFragmentComparator::MergeCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    // True also for a segment of one letter, which has no inner boundary to test, so two such
    // segments end the rule with 0.
    auto allCut = [&](const CContextVariant& v, int first, int last) {
        for (int i = first; i < last; i = NextFragmentLetter(v, i))
            if (!self.ReadRasterArc(v.Letters[i].Arc).Has1(SRasterArcFacts::RightCut)) return false;
        return true;
    };
    if (allCut(*r.a, r.firstA, r.closingA) && allCut(*r.b, r.firstB, r.closingB)) return 0;
    auto m = [&](const CContextVariant& v, int first, int last) {
        int32_t sum = 0;
        for (int i = first; i <= last && i < v.Length; i = NextFragmentLetter(v, i)) {
            const SRasterArcFacts f = self.ReadRasterArc(v.Letters[i].Arc);
            if ((self.ChosenVariant(v, i).flags & SRasterVariantFacts::Merged) != 0 && f.referenceWeight < 30 &&
                !In(Sets().wideMarks, v.Letters[i].Grapheme) && f.Has1(SRasterArcFacts::CheckedOnce) && HasCut(f))
                sum += 10;
        }
        return sum;
    };
    return m(*r.b, r.firstB, r.closingB) - m(*r.a, r.firstA, r.closingA);
}

// Adds up what speaks against the small marks of a segment and returns it negated, so 0 is the
// best value. A mark that overlaps a neighbour costs 7 a side, and a cut edge costs 3 to 15. A
// mark in both dotCommaBlank and dotLike that overlaps on both sides and is cut at the right comes
// to -(7 + 7 + 10) = -24.
int32_t CRasterFragmentComparator::DotsValue(const CContextVariant& v, int first, int last) const
{
    const int32_t newLine = Sets().newLine;
    auto neighbours = [&](int i, const SRasterArcFacts& f) {
        // The middle of the mark decides the overlap: edges 20 and 24 give 22, which still lies
        // within a previous fragment whose right edge is 23.
        const int32_t x = (f.left + f.right) / 2;
        const bool hanging = f.height <= f.descent;
        int32_t sum = 0;
        // The neighbours may lie outside first..last, in letters on which the two readings agree.
        if (const int k = PreviousFragmentLetter(v, i); k >= 0) {
            const SRasterArcFacts pf = ReadRasterArc(v.Letters[k].Arc);
            const bool under = pf.bestGrapheme == newLine || x <= pf.right;
            if (hanging ? under : In(Sets().geLike, pf.bestGrapheme) && x <= pf.right) sum += 7;
        }
        if (const int k = NextFragmentLetter(v, i); k < v.Length) {
            const SRasterArcFacts nf = ReadRasterArc(v.Letters[k].Arc);
            if ((hanging || In(Sets().sLike, nf.bestGrapheme)) && (nf.bestGrapheme == newLine || x >= nf.left)) sum += 7;
        }
        return sum;
    };
    int32_t sum = 0;
    for (int i = first; i <= last && i < v.Length; i = NextFragmentLetter(v, i)) {
        const SRasterArcFacts f = ReadRasterArc(v.Letters[i].Arc);
        const int32_t g = v.Letters[i].Grapheme;
        if (In(Sets().dotCommaBlank, g)) sum += neighbours(i, f);
        if (HasCut(f)) {
            // The first set that holds g decides, so a grapheme in several of them is charged
            // once.
            if (In(Sets().dashLike, g)) sum += 3;
            else if (In(Sets().dotLike, g)) sum += f.Has1(SRasterArcFacts::RightCut) ? 10 : 3;
            else if (In(Sets().doubleQuoteLow, g)) sum += 15;
        }
    }
    return -sum;
}

int32_t CRasterFragmentComparator::DotsCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    return self.DotsValue(*r.a, r.firstA, r.closingA) - self.DotsValue(*r.b, r.firstB, r.closingB);
}

// Looks for letters of the iComma and lLike sets whose top value is smaller than the other
// reading's. If one reading has a single letter, q adds up such letters of the other; if both have
// several, only iComma tops are held against the other side's smallest top.
int32_t CRasterFragmentComparator::ICompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    const bool singleA = r.firstA == r.closingA, singleB = r.firstB == r.closingB;
    if (singleA && singleB) return 0;
    auto q = [&](const CContextVariant& s, int at, const CContextVariant& v, int first, int last) {
        const SRasterArcFacts sf = self.ReadRasterArc(s.Letters[at].Arc);
        if (In(Sets().wideMarks, s.Letters[at].Grapheme) || sf.IsEmpty()) return 0;
        int32_t sum = 0;
        for (int i = first; i <= last && i < v.Length; ++i) {
            const SRasterArcFacts f = self.ReadRasterArc(v.Letters[i].Arc);
            if (f.IsEmpty() || f.top >= sf.top || f.Has2(SRasterArcFacts::Flag2Bit6)) continue;
            const int32_t g = v.Letters[i].Grapheme;
            if (In(Sets().iComma, g)) sum += 15;
            else if (In(Sets().lLike, g)) sum += 7;
        }
        return -sum;
    };
    // q is at most 0 and speaks for the side with several letters, so it is turned round when b is
    // the single one.
    if (singleA) return q(*r.a, r.firstA, *r.b, r.firstB, r.closingB);
    if (singleB) return -q(*r.b, r.firstB, *r.a, r.firstA, r.closingA);
    struct STops {
        // INT32_MAX stands for no letter found, so a side without an iComma letter cannot pass the
        // less-than tests below.
        int32_t all = INT32_MAX, iComma = INT32_MAX;
    };
    auto tops = [&](const CContextVariant& v, int first, int last) {
        STops t;
        for (int i = first; i <= last && i < v.Length; ++i) {
            const SRasterArcFacts f = self.ReadRasterArc(v.Letters[i].Arc);
            if (f.IsEmpty()) continue;
            t.all = std::min(t.all, f.top);
            if (In(Sets().iComma, v.Letters[i].Grapheme)) t.iComma = std::min(t.iComma, f.top);
        }
        return t;
    };
    const STops a = tops(*r.a, r.firstA, r.closingA), b = tops(*r.b, r.firstB, r.closingB);
    if (a.iComma < b.all && !(b.iComma < a.all)) return 15;
    if (b.iComma < a.all && !(a.iComma < b.all)) return -15;
    return 0;
}

// Weighs a two-stem letter against two stick-like letters, in favour of the pair. A CheckedOnce
// u-like fragment gives the first points, and a single shape that rises above the letter before it
// adds more.
int32_t CRasterFragmentComparator::TwoStemCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const CContextVariant& S = *place.single;
    const int s = place.s;
    const int32_t gs = place.Single(), g1 = place.First(), g2 = place.Second();
    if (IsSpelled(S) || (gs != Sets().twoBars && !In(Sets().twoStem, gs))) return 0;
    if ((!In(Sets().lLike, g1) && !In(Sets().iComma, g1)) || (!In(Sets().lLike, g2) && !In(Sets().iComma, g2))) return 0;
    const SRasterArcFacts sf = self.ReadRasterArc(S.Letters[s].Arc);
    int32_t h = 0;
    // The pair gets 3, but one that starts with l1 gets 1, and that only with bit 0 of textType.
    if (In(Sets().uLike, gs) && sf.Has1(SRasterArcFacts::CheckedOnce)) {
        if (g1 != Sets().l1) h = 3;
        else if ((self.Fragment().textType & 1) != 0) h = 1;
    }
    if (s > S.CoreBegin && s < S.CoreEnd) {
        const SRasterArcFacts pf = self.ReadRasterArc(S.Letters[s - 1].Arc);
        const int32_t height = sf.Height();
        // The previous letter serves as a yardstick only if the gap is at most half the upper
        // letter height. Empty boxes are ruled out before edges are compared and the height is
        // used as a divisor.
        if (!sf.IsEmpty() && !pf.IsEmpty() &&
            2 * int64_t(sf.left - pf.right) <= self.LetterHeight(place.singleContext, true)) {
            const int32_t d = pf.top - sf.top;
            // A rise of 6 at a height of 30 adds 6 * 35 / 30 = 7; a rise of 1 is ignored.
            if (d > 1 && self.FullHeightLevels(S, s - 1, true)) h += int32_t(int64_t(d) * 35 / height);
            if (pf.xHeight != SRasterArcFacts::NoXHeight && self.FullHeightLevels(S, s - 1, false)) {
                const int32_t x = self.LetterHeight(place.singleContext, false);
                if (x == 0 || std::abs(pf.xHeight - x) <= x / 5) {
                    // The rise measured from the previous letter's x-height line, at half the
                    // rate. With d = 2, a previous height of 30 and x-height of 26, e is 6; a
                    // single shape 30 high then adds 210 / 30 / 2 = 3.
                    const int32_t e = d - pf.xHeight + pf.height;
                    if (e > 1) h += int32_t(int64_t(e) * 35 / height / 2);
                }
            }
        }
    }
    return place.side * h;
}

// Weighs a u-like letter on a CheckedOnce fragment against L and a stick. The iComma set is asked
// first, so a second letter in both sets gives 7, not 5; one in neither gives 0.
int32_t CRasterFragmentComparator::LiUCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place) || IsSpelled(*place.single)) return 0;
    const int32_t g2 = place.Second();
    if (!In(Sets().uLike, place.Single()) || place.First() != Sets().L ||
        !In(Sets().stickOrBracket, g2))
        return 0;
    if (!self.ReadRasterArc(place.single->Letters[place.s].Arc).Has1(SRasterArcFacts::CheckedOnce)) return 0;
    const int32_t h = In(Sets().iComma, g2) ? 7 : In(Sets().lLike, g2) ? 5 : 0;
    return place.side * h;
}

// Weighs El, J or El1 against a pair made of a low mark, or for El1 also a colon, and a second
// stroke. The CheckedOnce flag turns the value: with it the pair gets 5, without it the single
// letter does.
int32_t CRasterFragmentComparator::CuttedLRusCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place) || IsSpelled(*place.single)) return 0;
    const SRasterVariantFacts chosen = self.ChosenVariant(*place.single, place.s);
    // A variant with an omnifont value under 300 or a contour value under 500 gets no opinion; a
    // value whose flag is not set is not looked at.
    if ((chosen.flags & SRasterVariantFacts::Omnifont) != 0 && chosen.omnifont < 300) return 0;
    if ((chosen.flags & SRasterVariantFacts::Contour) != 0 && chosen.contour < 500) return 0;
    const int32_t v =
        self.ReadRasterArc(place.single->Letters[place.s].Arc).Has1(SRasterArcFacts::CheckedOnce) ? 5 : -5;
    const int32_t gs = place.Single(), g1 = place.First(), g2 = place.Second();
    int32_t h = 0;
    if (gs == Sets().El || gs == Sets().J) {
        if (In(Sets().lowerIndexMarks, g1) && (In(Sets().stickOrBracket, g2) || g2 == Sets().T)) h = v;
    } else if (gs == Sets().El1) {
        if ((In(Sets().lowerIndexMarks, g1) || g1 == Sets().colon) &&
            g2 == Sets().backslash)
            h = v;
    }
    return place.side * h;
}

// Favours the single letter by 5: in a file path, a v-like shape is preferred to a pair with a
// backslash in either place.
int32_t CRasterFragmentComparator::CuttedSlashCompare(CDiffComparator&, const SRuleArgs& r)
{
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const int32_t backslash = Sets().backslash;
    if (!LineFrag::ModelOf(*place.pair).IsOfKind(EModelKind::FilePath) || !In(Sets().vLike, place.Single())) return 0;
    if (place.First() != backslash && place.Second() != backslash) return 0;
    return -place.side * 5;
}

// Weighs d against a pair ending in an l-like letter by the pair's proportions. The pair gains
// only when that letter is less than 1.15 times as high as the one before it, and gains more the
// closer the two are.
int32_t CRasterFragmentComparator::CldCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const int32_t g1 = place.First();
    if ((g1 != Sets().c && g1 != Sets().c) ||
        !In(Sets().lLike, place.Second()) || place.Single() != Sets().d)
        return 0;
    const SRasterArcFacts fc = self.ReadRasterArc(place.pair->Letters[place.p].Arc);
    const SRasterArcFacts fl = self.ReadRasterArc(place.pair->Letters[place.p + 1].Arc);
    // 100 (hc - 100 hl / 115) / (hc + dc), exactly: 64 bits hold every term of 32-bit inputs.
    int64_t numerator = 100 * (115 * int64_t(fc.height) - 100 * int64_t(fl.height));
    int64_t denominator = 115 * (int64_t(fc.height) + fc.descent);
    // A c of no height gives no opinion.
    if (denominator == 0) return 0;
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    if (numerator <= 0) return 0;
    // Rounds up, so a small gain is worth at least 1: two letters 30 high without descent give
    // 45000 / 3450, which becomes 14.
    const int64_t h = (numerator + denominator - 1) / denominator;
    return place.side * Saturate32(h);
}

// Weighs m or three bars against an r-like and an n-like letter. A cut at the right edge of the
// first fragment gives 5 to the single letter, and no cut gives 5 to the pair. A suspicious merge
// gets no opinion here; SuspiciousMergeCompare deals with that flag.
int32_t CRasterFragmentComparator::RnmCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const int32_t gs = place.Single();
    if (!In(Sets().rLike, place.First()) || !In(Sets().nLike, place.Second())) return 0;
    if (gs != Sets().m && gs != Sets().threeBars) return 0;
    if (self.ReadRasterArc(place.single->Letters[place.s].Arc).Has2(SRasterArcFacts::SuspiciousMerge)) return 0;
    const bool cut = self.ReadRasterArc(place.pair->Letters[place.p].Arc).Has1(SRasterArcFacts::RightCut);
    return place.side * (cut ? -5 : 5);
}

// Favours an accented letter over its base letter with an apostrophe beside it when the apostrophe
// lies over the letter. It goes by the fragments' best graphemes, not by those the readings chose,
// and accepts the apostrophe on either side.
int32_t CRasterFragmentComparator::DiaeresisCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const int32_t g = self.ReadRasterArc(place.single->Letters[place.s].Arc).bestGrapheme;
    if (g == 0) return 0;
    const int kind = self.GraphemeAccentKind(g);
    if (kind != 8 && kind != 10) return 0;
    const int32_t base = self.GraphemeRepresentative(g);
    const SRasterArcFacts f1 = self.ReadRasterArc(place.pair->Letters[place.p].Arc);
    const SRasterArcFacts f2 = self.ReadRasterArc(place.pair->Letters[place.p + 1].Arc);
    const int32_t apostrophe = Sets().apostrophe;
    int32_t h = 0;
    if (f1.bestGrapheme != apostrophe) {
        if (f2.bestGrapheme != apostrophe) return 0;
        const bool stick = In(Sets().stick, base) && In(Sets().stick, f1.bestGrapheme);
        if (!stick && self.GraphemeRepresentative(f1.bestGrapheme) != base) return 0;
        // An apostrophe that ends left of the letter's right edge stands over it, which gives 5 to
        // the single letter. Otherwise a stick pair in a Romanic word gets 5, if its first letter
        // is l-like and the apostrophe's bottom value is greater than that letter's top.
        if (f2.right < f1.right) h = 5;
        else if (stick && f2.bottom > f1.top && In(Sets().lLike, f1.bestGrapheme) &&
                 LineFrag::ModelOf(*place.pair).IsOfKind(EModelKind::RomanicWord))
            h = -5;
    } else {
        if (f2.bestGrapheme == 0 || self.GraphemeRepresentative(f2.bestGrapheme) != base) return 0;
        h = f1.left > f2.left ? 5 : 0;
    }
    return -place.side * h;
}

int32_t CRasterFragmentComparator::SuspiciousMergeCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    // The parameter silences the rule before the place is looked at. When it is on, a single
    // letter on a suspiciously merged fragment gives the pair 6.
    if (self.DontUseSuspiciousMergeCompare()) return 0;
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const bool merged = self.ReadRasterArc(place.single->Letters[place.s].Arc).Has2(SRasterArcFacts::SuspiciousMerge);
    return merged ? place.side * 6 : 0;
}

int32_t CRasterFragmentComparator::CuttedColonCompare(CDiffComparator&, const SRuleArgs& r)
{
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    // The upper and the lower mark of a divided colon may come in either order; 10 points go to
    // the single letter.
    if (!In(Sets().colonLike, place.Single()) || !OneEach(place.First(), place.Second(), Sets().apostropheOrBullet, Sets().dotComma))
        return 0;
    return -place.side * 10;
}

int32_t CRasterFragmentComparator::FilteredPunctCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    // The single sign must sit on a filtered fragment. The pair then gets 10 if one of its letters
    // is in signOrBullet and the other in dotComma2, in either order.
    if (!In(Sets().signOrBullet, place.Single()) ||
        !self.ReadRasterArc(place.single->Letters[place.s].Arc).Has2(SRasterArcFacts::Filtered))
        return 0;
    return OneEach(place.First(), place.Second(), Sets().signOrBullet, Sets().dotComma2) ? place.side * 10 : 0;
}

// Charges 2 for each letter on a filtered fragment. The walk goes by letters, not fragments, so
// two letters on one such fragment cost 4.
int32_t CRasterFragmentComparator::FilterCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    if (BothSingle(r)) return 0;
    auto filtered = [&](const CContextVariant& v, int first, int last) {
        int32_t n = 0;
        for (int i = first; i <= last && i < v.Length; ++i)
            if (self.ReadRasterArc(v.Letters[i].Arc).Has2(SRasterArcFacts::Filtered)) ++n;
        return n;
    };
    return 2 * filtered(*r.b, r.firstB, r.closingB) - 2 * filtered(*r.a, r.firstA, r.closingA);
}

// Favours one Ukrainian letter over two sticks at the end of a word by 5. The place must close the
// core in both readings, and both models must have the same non-zero language, so two models
// without a language do not count as agreeing.
int32_t CRasterFragmentComparator::UkrainainFlexCompare(CDiffComparator&, const SRuleArgs& r)
{
    if (r.closingA != r.a->CoreEnd - 1 || r.closingB != r.b->CoreEnd - 1) return 0;
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const LineFrag::CModel& ms = LineFrag::ModelOf(*place.single);
    const LineFrag::CModel& mp = LineFrag::ModelOf(*place.pair);
    const uint16_t language = ms.LanguageId();
    if (language == 0 || language != mp.LanguageId() || (ms.LanguageFlags() & 0x01) == 0) return 0;
    if (int(language) != LangInfo::GetLanguageId("Ukrainian")) return 0;
    if (!TextHasAny(place.single->Letters[place.s].Text, *Sets().cyrillicI) ||
        !TextHasAny(place.pair->Letters[place.p].Text, *Sets().cyrillicDotlessI) ||
        !TextHasAny(place.pair->Letters[place.p + 1].Text, *Sets().cyrillicYi))
        return 0;
    if (!In(Sets().stick, place.First()) || !In(Sets().stick, place.Second())) return 0;
    return -place.side * 5;
}

// Favours a grapheme of two or more letters over two fragments cut from each other, the right one
// filtered. It gets 10 if its top value is no greater than the first part's and smaller than the
// second's.
int32_t CRasterFragmentComparator::CuttedLigatureCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    if (self.GraphemeLetterCount(place.Single()) < 2) return 0;
    const SRasterArcFacts sf = self.ReadRasterArc(place.single->Letters[place.s].Arc);
    const SRasterArcFacts f1 = self.ReadRasterArc(place.pair->Letters[place.p].Arc);
    const SRasterArcFacts f2 = self.ReadRasterArc(place.pair->Letters[place.p + 1].Arc);
    if (!f1.Has1(SRasterArcFacts::RightCut) || !f2.Has1(SRasterArcFacts::LeftCut) ||
        !f2.Has2(SRasterArcFacts::Filtered))
        return 0;
    return sf.top <= f1.top && sf.top < f2.top ? -place.side * 10 : 0;
}

// Charges 10 for each fragment with a bad open bound, so equal numbers of them in both readings
// cancel.
int32_t CRasterFragmentComparator::BadOpenBoundCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    auto bad = [&](const CContextVariant& v, int first, int last) {
        int32_t sum = 0;
        for (int i = first; i <= last && i < v.Length; i = NextFragmentLetter(v, i))
            if (self.ReadRasterArc(v.Letters[i].Arc).Has2(SRasterArcFacts::BadOpenBound)) sum -= 10;
        return sum;
    };
    return bad(*r.a, r.firstA, r.closingA) - bad(*r.b, r.firstB, r.closingB);
}

// Favours a round digit over an opening and a closing round shape inside a number by 5. At least
// one of the two shapes has to be a real parenthesis rather than a look-alike.
int32_t CRasterFragmentComparator::ParenthesisCompare(CDiffComparator&, const SRuleArgs& r)
{
    if (!LineFrag::ModelOf(*r.a).IsOfKind(EModelKind::Number) || !LineFrag::ModelOf(*r.b).IsOfKind(EModelKind::Number))
        return 0;
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const CContextVariant& S = *place.single;
    const CContextVariant& P = *place.pair;
    // Both places must lie strictly inside the core: in a core of letters 0 to 3 the pair can only
    // start at 1, with letters 0 and 3 around it.
    if (place.s <= S.CoreBegin || place.s >= S.CoreEnd - 1) return 0;
    if (place.p <= P.CoreBegin || place.p >= P.CoreEnd - 2) return 0;
    const int32_t g1 = place.First(), g2 = place.Second();
    if (!In(Sets().roundDigits, place.Single()) || !In(Sets().openingRound, g1) || !In(Sets().closingRound, g2)) return 0;
    if (g1 != Named("(") && g2 != Named(")")) return 0;
    return -place.side * 5;
}

// Gives 3 to a ligature when the outer classes of the pair, firstClass of its first fragment and
// secondClass of its second, are both 6.
int32_t CRasterFragmentComparator::PseudoLigatureCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place) || !In(Sets().ligatures, place.Single())) return 0;
    const SRasterArcFacts f1 = self.ReadRasterArc(place.pair->Letters[place.p].Arc);
    const SRasterArcFacts f2 = self.ReadRasterArc(place.pair->Letters[place.p + 1].Arc);
    return f1.firstClass == 6 && f2.secondClass == 6 ? -place.side * 3 : 0;
}

// Favours two or three separately read letters over one fragment that carries several, if there
// are clear gaps between them. The value is 10 when that fragment is CheckedTwice and 5 otherwise.
int32_t CRasterFragmentComparator::LigatureWithGapCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    auto g = [&](const CContextVariant& lig, int at, const CContextVariant& v, int first, int last) {
        int i = first;
        SRasterArcFacts left = self.ReadRasterArc(v.Letters[i].Arc);
        // At each boundary left must end before right begins: edges 40 and 41 pass, 40 and 40 do
        // not. One boundary with a cut, an empty box or contact makes the result 0.
        for (int j = NextFragmentLetter(v, i); j <= last && j < v.Length; j = NextFragmentLetter(v, j)) {
            const SRasterArcFacts right = self.ReadRasterArc(v.Letters[j].Arc);
            if (left.Has1(SRasterArcFacts::RightCut) || right.Has1(SRasterArcFacts::LeftCut) || left.IsEmpty() ||
                right.IsEmpty() || left.right >= right.left)
                return 0;
            left = right;
        }
        return self.ReadRasterArc(lig.Letters[at].Arc).Has1(SRasterArcFacts::CheckedTwice) ? 10 : 5;
    };
    auto ligature = [](const CContextVariant& v, int first, int last) { return first == last && SharedWithNext(v, first); };
    auto separated = [](int first, int last) { return last - first + 1 == 2 || last - first + 1 == 3; };
    if (ligature(*r.a, r.firstA, r.closingA) && separated(r.firstB, r.closingB))
        return -g(*r.a, r.firstA, *r.b, r.firstB, r.closingB);
    if (ligature(*r.b, r.firstB, r.closingB) && separated(r.firstA, r.closingA))
        return g(*r.b, r.firstB, *r.a, r.firstA, r.closingA);
    return 0;
}

// Compares h with an l-like letter followed by a stick or an iComma letter. The helper k speaks
// for the reading with h: 6 if the second letter is short, -6 if it is taller and in iComma
// without Flag2Bit6.
int32_t CRasterFragmentComparator::HliCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    if (r.firstA != r.firstB) return 0;
    const int i = r.firstA;
    const int32_t h = Sets().h;
    const int32_t capital = self.Word().capitalHeight;
    auto k = [&](const CContextVariant& v) {
        if (i + 1 >= v.Length) return 0;
        const SRasterArcFacts f1 = self.ReadRasterArc(v.Letters[i].Arc);
        const SRasterArcFacts f2 = self.ReadRasterArc(v.Letters[i + 1].Arc);
        if (!In(Sets().lLike, f1.bestGrapheme) || (!In(Sets().iComma, f2.bestGrapheme) && !In(Sets().stick, f2.bestGrapheme))) return 0;
        // Short means at most four fifths of the capital height: with 40, a height of 32 qualifies
        // (160 <= 160) and 33 does not.
        if (5 * int64_t(f2.height) <= 4 * int64_t(capital)) return 6;
        return In(Sets().iComma, f2.bestGrapheme) && !f2.Has2(SRasterArcFacts::Flag2Bit6) ? -6 : 0;
    };
    const int lengthA = r.closingA - r.firstA + 1, lengthB = r.closingB - r.firstB + 1;
    auto oneOrTwo = [](int n) { return n == 1 || n == 2; };
    auto twoOrThree = [](int n) { return n == 2 || n == 3; };
    if (self.ReadRasterArc(r.a->Letters[i].Arc).bestGrapheme == h) {
        if (oneOrTwo(lengthA) && twoOrThree(lengthB)) return k(*r.b);
    } else if (self.ReadRasterArc(r.b->Letters[i].Arc).bestGrapheme == h) {
        if (oneOrTwo(lengthB) && twoOrThree(lengthA)) return -k(*r.a);
    }
    return 0;
}

// Favours 1 and a stick over a two-stem shape that is higher than the word's x-height.
// SansSerifOne on the first fragment raises the value from 4 to 12.
int32_t CRasterFragmentComparator::TwoStem1Compare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place)) return 0;
    const SRasterArcFacts sf = self.ReadRasterArc(place.single->Letters[place.s].Arc);
    if (!In(Sets().twoStem, sf.bestGrapheme) && sf.bestGrapheme != Sets().twoBars) return 0;
    if (sf.height <= self.Word().xHeight) return 0;
    const SRasterArcFacts f1 = self.ReadRasterArc(place.pair->Letters[place.p].Arc);
    const SRasterArcFacts f2 = self.ReadRasterArc(place.pair->Letters[place.p + 1].Arc);
    if (f1.bestGrapheme != Sets().one || !In(Sets().stick, f2.bestGrapheme)) return 0;
    return place.side * (f1.Has2(SRasterArcFacts::SansSerifOne) ? 12 : 4);
}

int32_t CRasterFragmentComparator::RomanIISansSerifCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place) || !LineFrag::ModelOf(*place.pair).IsOfKind(EModelKind::RomanNumber)) return 0;
    if (self.ReadRasterArc(place.single->Letters[place.s].Arc).bestGrapheme != Sets().twoBars) return 0;
    const int32_t g1 = self.ReadRasterArc(place.pair->Letters[place.p].Arc).bestGrapheme;
    const int32_t g2 = self.ReadRasterArc(place.pair->Letters[place.p + 1].Arc).bestGrapheme;
    if (g1 != g2 || (g1 != Sets().bar && g1 != Sets().I)) return 0;
    return place.side * 4;
}

// Both readings start the place with f and differ in where it ends; 4 points go to the one whose f
// reaches the later vertex.
int32_t CRasterFragmentComparator::CuttedSmallFCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    if (r.closingA != r.firstA + 1 || r.closingB != r.firstB + 1) return 0;
    const int32_t f = Sets().f;
    if (r.a->Letters[r.firstA].Grapheme != f || r.b->Letters[r.firstB].Grapheme != f) return 0;
    const int32_t ea = self.ReadRasterArc(r.a->Letters[r.firstA].Arc).endVertex;
    const int32_t eb = self.ReadRasterArc(r.b->Letters[r.firstB].Arc).endVertex;
    if (ea == eb) return 0;
    return ea > eb ? 4 : -4;
}

// Gives 2 to an l-like letter with a dot over a capital L, if the L is on a CheckedOnce fragment
// in a reading that is not spelled.
int32_t CRasterFragmentComparator::CapitalLCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const auto& self = static_cast<const C&>(c);
    SPlace place;
    if (!PlaceOf(r, place) || IsSpelled(*place.single)) return 0;
    if (place.Single() != Sets().L ||
        !self.ReadRasterArc(place.single->Letters[place.s].Arc).Has1(SRasterArcFacts::CheckedOnce))
        return 0;
    if (!In(Sets().lLike, place.First()) || place.Second() != Sets().dot) return 0;
    return place.side * 2;
}

// ---- accessors of the comparison rules ------------------------------------------------------

int CRasterFragmentComparator::AlphabetGraphicsType(int16_t language) const
{
    return int(Lumen::GetLanguageGraphicsType(language));
}

char16_t CRasterFragmentComparator::BaseCharacter(char16_t c) const
{
    const CLetterAccentTable::CEntry& e = GetLetterAccentTable()[c];
    // A character without an accent entry is its own base. ForeignDiacriticsCompare asks about two
    // different characters, so an unaccented one cannot pass there as the marked side.
    return e.kind != 0 && e.base != 0 ? e.base : c;
}

int32_t CRasterFragmentComparator::GraphemeRepresentative(int32_t grapheme) const
{
    return GetAccentTable()[grapheme].base;
}

int CRasterFragmentComparator::GraphemeAccentKind(int32_t grapheme) const { return GetAccentTable()[grapheme].kind; }

// Tells whether c occurs in the text of a translation of the grapheme. Small capitals are looked
// up among the capital translations, and those with a bit of 0x03 are passed over.
bool CRasterFragmentComparator::GraphemeRepresents(int32_t grapheme, bool smallCaps, char16_t c) const
{
    const CTranslationTable::CEntry& e = Translations().Get(grapheme);
    const uint16_t kind = smallCaps ? TF_Capital : TF_Small;
    for (int i = 0; i < e.count; ++i) {
        const CTranslation& t = *e.translations[i];
        if ((t.Flags() & kind) == 0 || (t.Flags() & 0x03) != 0) continue;
        if (std::find(t.Text(), t.Text() + t.Length(), c) != t.Text() + t.Length()) return true;
    }
    return false;
}

int CRasterFragmentComparator::GraphemeLetterCount(int32_t grapheme) const
{
    return GetGlobalTranslationTable().Get(grapheme).length;
}

// Compares levels[0] for the upper or levels[2] for the lower side with the full level, over the
// one-character translations that match the letter's text. One missing or different level fails at
// once, and so does a letter with no matching translation.
bool CRasterFragmentComparator::FullHeightLevels(const CContextVariant& v, int letter, bool upper) const
{
    static const CGlyphLevel full{{100, 100, 100, 100, 0, 0}};
    const CContextVariant::SLetter& l = v.Letters[letter];
    const CTranslationTable::CEntry& e = Translations().Get(l.Grapheme);
    const uint16_t kind = HasSmallCaps(v) ? TF_Capital : TF_Small;
    bool any = false;
    for (int i = 0; i < e.count; ++i) {
        const CTranslation& t = *e.translations[i];
        if ((t.Flags() & kind) == 0 || t.Length() != 1 || !TextHas(l.Text, t.Text()[0])) continue;
        const CGlyphLevel* level = t.Geometry().levels[upper ? 0 : 2];
        if (level == nullptr || !(*level == full)) return false;
        any = true;
    }
    return any;
}

bool CRasterFragmentComparator::IsAccentPair(int32_t x, int32_t y) const
{
    // Two sticks count as a pair even when they are the same grapheme; otherwise a grapheme does
    // not pair with itself.
    if (In(Sets().stick, x) && In(Sets().stick, y)) return true;
    return x != y && GetAccentTable()[x].base == GetAccentTable()[y].base;
}

}  // namespace Context
