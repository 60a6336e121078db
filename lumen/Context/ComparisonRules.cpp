// The comparison rules of the fragment comparator: two readings of one word (kinds 3 and 4) or
// of one stretch where they differ (kind 5). Positive when the first reading is the better one.
#include <algorithm>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/FragmentComparator.h"
#include "lumen/Context/FragmentComparisonTables.h"
#include "lumen/Context/FragmentRules.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Context {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;
using namespace Rules;

namespace {

bool Valid(const SRuleContext* c) { return c != nullptr && (c->flags & SRuleContext::Valid) != 0; }

int SpellingLengthWeight(int length)
{
    static const int kTable[7] = {0, 3, 6, 13, 18, 25, 35};
    if (length <= 0) return 0;
    return length <= 6 ? kTable[length] : 35 + 10 * (length - 6);
}

// Rounds product / 100 half away from zero, as the models' estimates do.
int64_t RoundPercent(int64_t product) { return product > 0 ? (product + 50) / 100 : (product - 50) / 100; }

bool PlainClass(const CContextVariant& v)
{
    return IsOfKind(v, EModelKind::Unmodel) || IsOfKind(v, EModelKind::ParWord) || IsOfKind(v, EModelKind::Number);
}

bool HasLetterWith(const CContextVariant& v, char16_t c)
{
    for (int i = 0; i < v.Length; ++i)
        if (Has(v.Letters[i].Text, c)) return true;
    return false;
}

// X, spelled on later variants of the very arcs that Y reads unspelled.
bool SpelledOverLaterVariants(const CContextVariant& x, const CContextVariant& y)
{
    if (!Spelled(x) || !HasCore(x) || Spelled(y) || x.PathRank == 0 || x.Has(CContextVariant::CV_FirstVariants) ||
        x.Length != y.Length)
        return false;
    for (int i = 0; i < x.Length; ++i)
        if (x.Letters[i].Arc != y.Letters[i].Arc || x.Letters[i].VariantIndex <= y.Letters[i].VariantIndex) return false;
    return true;
}

// Whether a spelled reading in a language is compatible with the context's language.
int Compatibility(const CContextVariant& v, int16_t language)
{
    if (!Spelled(v) || !HasLanguage(v) || (LineFrag::ModelOf(v).LanguageFlags() & 0x01) == 0 ||
        ModelLanguage(v) == language)
        return 1;
    const int core = v.CoreEnd - v.CoreBegin;
    for (const Lumen::SLetterWord& word : *FragmentComparisonTables().oneLetterWords) {
        if (word.word.Length() != core) continue;
        bool spells = true;
        for (int i = 0; i < core && spells; ++i) spells = Has(v.Letters[v.CoreBegin + i].Text, word.word[i]);
        if (spells && word.languages.Has(ModelLanguage(v))) return 0;
    }
    return 1;
}

int32_t RightLanguage(const CFragmentComparator& c, const SRuleArgs& r)
{
    if (c.LanguageNeutral() || !Valid(r.contextA) || !Valid(r.contextB)) return 0;
    if (r.contextA->language <= 0 || r.contextB->language <= 0) return 0;
    return 3 * (Compatibility(*r.a, r.contextA->language) - Compatibility(*r.b, r.contextB->language));
}

int32_t SubstitutedExclamation(const CFragmentComparator& c, const CContextVariant& x, const CContextVariant& y)
{
    if (!Spelled(x)) return 0;
    if (Spelled(y) && !HasCore(y) && DictionaryShare(y) >= DictionaryShare(x)) return 0;
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    for (int i = x.CoreEnd; i < x.Length; ++i) {
        const CContextVariant::SLetter& l = x.Letters[i];
        const SArcFacts arc = c.ReadArcFacts(l.Arc);
        if (arc.firstGrapheme < 0 || !t.strokes->Has(arc.firstGrapheme) || l.Grapheme != t.exclamation ||
            (c.ReadLetterVariantFacts(l).flags & SLetterVariantFacts::SubstitutedMark) == 0)
            continue;
        for (int j = y.CoreBegin; j < y.CoreEnd; ++j)
            if (y.Letters[j].Arc == l.Arc && t.strokes->Has(y.Letters[j].Grapheme)) return -50;
    }
    return 0;
}

int32_t DigitWithHyphen(const CContextVariant& v)
{
    if (!IsOfKind(v, EModelKind::NumberPlusSuffix)) return 0;
    const Mrw::CUnicodeSet& digits = *FragmentComparisonTables().digits;
    for (int i = v.CoreBegin; i < v.CoreEnd; ++i)
        if (!HasIn(v.Letters[i].Text, digits)) return Has(v.Letters[i].Text, u'-') ? 2 : 0;
    return 0;
}

struct SApostrophes {
    bool leading, trailing;
};

SApostrophes Apostrophes(const CContextVariant& v)
{
    return {v.Has(CContextVariant::CV_LeadingPunctuator) && v.CoreBegin == 1 && v.Length > 0 && All(v.Letters[0].Text, u'\''),
            v.Has(CContextVariant::CV_TrailingPunctuator) && v.CoreEnd == v.Length - 1 && v.Length > 0 &&
                All(v.Letters[v.Length - 1].Text, u'\'')};
}

// The same-arc test of an apostrophe against the other reading's letter on that arc.
int32_t ApostropheOnArc(const SArcFacts& arc, bool other)
{
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    return arc.grapheme == t.apostrophe || (other && t.apostropheStrokes->Has(arc.grapheme)) ? 5 : 0;
}

int32_t StartApostrophe(const CFragmentComparator& c, const CContextVariant& x, const CContextVariant& y, bool other)
{
    if (IsOfKind(y, EModelKind::Unmodel) || x.Length == 0 || y.Length == 0) return 0;
    const SArcFacts arc = c.ReadArcFacts(x.Letters[0].Arc);
    if (x.Letters[0].Arc == y.Letters[0].Arc) return ApostropheOnArc(arc, other);
    return (arc.flags & 0x20) != 0 && FragmentComparisonTables().apostropheCapitals->Has(arc.grapheme) &&
                   (arc.garbageFlags & (SArcFacts::DustFiltered | SArcFacts::ConditionalGarbage)) == 0
               ? 5
               : 0;
}

int32_t EndApostrophe(const CFragmentComparator& c, const CContextVariant& x, const CContextVariant& y, bool other)
{
    if (IsOfKind(y, EModelKind::Unmodel) || x.Length == 0 || y.Length == 0) return 0;
    const CContextVariant::SLetter& lx = x.Letters[x.Length - 1];
    if (lx.Arc != y.Letters[y.Length - 1].Arc) return 0;
    return ApostropheOnArc(c.ReadArcFacts(lx.Arc), other);
}

int32_t TrigramPenalty(const CContextVariant& v)
{
    static const int kClassOne[6] = {0, 0, 0, -1, -3, -5};
    static const int kOther[6] = {0, 0, 0, -1, -4, -7};
    const int cls = v.ModelWords[1];
    if (cls == 0) return 0;
    const int i = std::clamp<int>(v.Length, 0, 5);
    return cls == 1 ? kClassOne[i] : kOther[i];
}

int32_t UnexpectedDigits(const CFragmentComparator& c, const CContextVariant* v)
{
    if (v == nullptr) MRW_INTERNAL_ERROR();
    if (!c.LanguageTest(*v)) return 0;
    const Mrw::CUnicodeSet& digits = *FragmentComparisonTables().digits;
    const SFragmentFacts& f = c.Fragment();
    int count = 0;
    for (int i = v->CoreBegin + 1; i < v->CoreEnd; ++i) {
        const char16_t* before = v->Letters[i - 1].Text;
        if (!AllIn(before, digits) || !AllIn(v->Letters[i].Text, UnicodeLangInfo::LowercaseLetters)) continue;
        if (i >= v->CoreBegin + 2 && HasIn(v->Letters[i - 2].Text, digits)) continue;
        if (Has(before, u'1')) {
            if (c.DigitContext() || ((f.modeFlags & 0x3000) != 0 && f.textDescriptionCount > 1)) continue;
            if (i == v->CoreBegin + 1) {
                ++count;
                continue;
            }
        }
        if (IsOfKind(*v, EModelKind::NumberPlusSuffix) && v->CoreEnd - v->CoreBegin > 3) continue;
        ++count;
    }
    return count;
}

int32_t AccentMismatches(const CFragmentComparator& c, const CContextVariant& v)
{
    if (!c.LanguageTest(v)) return 0;
    const CLetterAccentTable& accents = GetLetterAccentTable();
    const CTranslationTable& table = c.TranslationsTable();
    const uint16_t m = v.Has(CContextVariant::CV_CapitalSelector) ? 0x04 : 0x08;
    int32_t g = 0;
    for (int i = 0; i < v.Length; ++i) {
        const CContextVariant::SLetter& l = v.Letters[i];
        if (Length(l.Text) != 1) continue;
        const char16_t ch = l.Text[0];
        if (accents[ch].kind != 0) continue;
        const CTranslationTable::CEntry& entry = table.Get(l.Grapheme);
        auto accepted = [&](char16_t x) {
            for (int k = 0; k < entry.count; ++k) {
                const CTranslation& tr = *entry.translations[k];
                if ((tr.Flags() & m) != 0 && (tr.Flags() & 0x03) == 0 && Has(tr.Text(), x)) return true;
            }
            return false;
        };
        if (accepted(ch)) continue;
        for (char16_t r = accents[ch].next; r != 0 && r != ch; r = accents[r].next)
            if (accepted(r)) {
                g -= 1;
                break;
            }
    }
    return g;
}

int ConditionalGarbage(const CFragmentComparator& c, const CContextVariant& v)
{
    int n = 0;
    for (int i = 0; i < v.Length; ++i)
        if ((c.ReadArcFacts(v.Letters[i].Arc).garbageFlags & SArcFacts::ConditionalGarbage) != 0) ++n;
    return n;
}

bool AllLetters(const char16_t* t) { return AllIn(t, UnicodeLangInfo::Letters); }
bool AllDigits(const char16_t* t) { return AllIn(t, *FragmentComparisonTables().digits); }

// The digit-reading side D against the letter-reading side L of one one-letter core.
int32_t LetterAsDigit(const CFragmentComparator& c, const CContextVariant& d, const CContextVariant& l,
                      const CContextVariant* link)
{
    if (!c.LanguageTest(l)) return 0;
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    const CContextVariant::SLetter& core = l.Letters[l.CoreBegin];
    const char16_t* digitText = d.Letters[d.CoreBegin].Text;
    bool pair = false;
    for (const auto& [letter, digit] : t.lookAlikes)
        if (Has(digitText, digit) && Has(core.Text, letter)) {
            pair = true;
            break;
        }
    if (!pair) return 0;
    const SFragmentFacts& f = c.Fragment();
    const SArcFacts arc = c.ReadArcFacts(core.Arc);
    const bool isO = core.Grapheme == t.capitalO;
    const bool roundO = isO && 4 * arc.Width() > 3 * arc.Height();
    const bool signBit = (f.flagByte & 0x80) != 0;
    int32_t r = 0;
    if (!c.DigitContext() && isO && 8 * arc.Width() > 7 * arc.Height()) r = 3;
    if (Spelled(l)) {
        if (c.DigitContext())
            r -= 3;
        else if (l.CoreEnd < l.Length && HasIn(l.Letters[l.CoreEnd].Text, *t.closersAfterDigit) && !roundO)
            r -= 3;
    }
    if (Has(core.Text, t.cyrillicSmallBe)) {
        if (f.neighbourTest) r -= 2;
        if (l.CoreBegin != 0) r -= 2;
    }
    if (c.LanguageNeutral() && l.Length == 1 && HasIn(core.Text, *t.capitalOs) && !f.neighbourTest && !signBit) r -= 3;
    if (link != nullptr) {
        bool upper = false, lowerOrTitle = false;
        const Mrw::CUnicodeSet& set10 = Lumen::GetCaseClassSet(10);
        for (int i = 0; i < link->Length; ++i) {
            upper = upper || HasIn(link->Letters[i].Text, UnicodeLangInfo::UppercaseLetters);
            lowerOrTitle = lowerOrTitle || HasIn(link->Letters[i].Text, set10);
        }
        if (!(upper && !lowerOrTitle)) {
            bool quoted = false;
            for (int i = 0; i < l.CoreBegin && !quoted; ++i) quoted = HasIn(l.Letters[i].Text, *t.openingQuotes);
            if (!quoted && HasIn(core.Text, *t.cyrillicCapitals) && !f.neighbourTest && !signBit && !roundO) r -= 3;
        }
    }
    return r;
}

bool OneLetterPunctuation(const CContextVariant* v)
{
    return v != nullptr && v->Length == 1 && IsOfKind(*v, EModelKind::PunctString);
}

int32_t PunctuationSequence(const CFragmentComparator& c, const CContextVariant& x, const CContextVariant& y)
{
    if (!c.LanguageTest(x) || !c.LanguageTest(y)) return 0;
    const char16_t a = Single(x.Letters[0]), b = Single(y.Letters[0]);
    if (a == b) return 0;
    const auto& table = Lumen::ModuleConstants().Get<Lumen::CPunctuationNeighbours>("PunctuationNeighbours");
    return (table.HasRow(a) && table.Accepts(a, b)) || (table.HasRow(b) && table.Accepts(b, a)) ? -1 : 0;
}

int CountUnknown(const CContextVariant& v, int first, int last, char16_t unknown)
{
    int n = 0;
    for (int i = first; i <= last; ++i)
        if (Has(v.Letters[i].Text, unknown)) ++n;
    return n;
}

int32_t QuoteMark(const CFragmentComparator& c, const CContextVariant::SLetter& single, const CContextVariant::SLetter& p,
                  const CContextVariant::SLetter& q, int32_t h)
{
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    const SArcFacts arc = c.ReadArcFacts(single.Arc);
    if (arc.Width() > h || arc.Height() > h) return 0;
    if (single.Grapheme == t.openingQuote && t.openingMarks->Has(p.Grapheme) && t.openingMarks->Has(q.Grapheme)) return 5;
    if (single.Grapheme == t.closingQuote && t.closingMarks->Has(p.Grapheme) && t.closingMarks->Has(q.Grapheme)) return 5;
    return 0;
}

int32_t SlashGap(const CFragmentComparator& c, const CContextVariant& s, int first, int last,
                 const CContextVariant::SLetter& p, const CContextVariant::SLetter& q)
{
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    int found = -1;
    for (int i = first; i <= last && found < 0; ++i)
        if (s.Letters[i].Grapheme == t.slash || s.Letters[i].Grapheme == t.backslash) found = i;
    if (found < 0) return 0;
    const SArcFacts a = c.ReadArcFacts(s.Letters[found].Arc), pa = c.ReadArcFacts(p.Arc), qa = c.ReadArcFacts(q.Arc);
    for (const SArcFacts* x : {&a, &pa, &qa})
        if (x->Width() <= 0 || x->Height() <= 0) return 0;
    if (qa.left - pa.right < std::max(a.Width() / 4, 3)) return 0;
    const int32_t offset = s.Letters[found].Grapheme == t.slash ? pa.top - qa.bottom : qa.top - pa.bottom;
    return offset >= std::max(a.Height() / 3, 3) ? -5 : 0;
}

}  // namespace

// ---- kind 3 ----------------------------------------------------------------------------------

int32_t CFragmentComparator::SpellingCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CContextVariant& a = *r.a;
    const CContextVariant& b = *r.b;
    const int la = a.TailEnd, lb = b.TailEnd;
    int length;
    if (PlainClass(a) != PlainClass(b))
        length = std::min(la, lb);
    else if (HasLetterWith(a, FragmentComparisonTables().newLine) && HasLetterWith(b, FragmentComparisonTables().newLine) &&
             Spelled(a) != Spelled(b))
        length = std::max(la, lb);
    else
        length = (la + lb) / 2;
    (void)c;
    const int64_t t = SpellingLengthWeight(length);
    const int64_t sa = LineFrag::ModelOf(a).GetLengthScore(length), sb = LineFrag::ModelOf(b).GetLengthScore(length);
    int64_t qa = DictionaryShare(a), qb = DictionaryShare(b);
    if (Spelled(a) && !HasCore(a) && Spelled(b) && !HasCore(b) && HasLanguage(a) == HasLanguage(b)) qa = qb = (qa + qb) / 2;
    if (SpelledOverLaterVariants(a, b) || SpelledOverLaterVariants(b, a)) qa = qb = 0;
    return Saturate32((sa - sb) + RoundPercent((t - sa) * qa) - RoundPercent((t - sb) * qb));
}

int32_t CFragmentComparator::RomanNumbersCompare(CDiffComparator& c, const SRuleArgs& r)
{
    auto n = [&](const CContextVariant& v) {
        if (IsOfKind(v, EModelKind::NumberPlusSuffix) || IsOfKind(v, EModelKind::PrefixPlusNumber)) return 1;
        if (IsOfKind(v, EModelKind::Number)) return Self(c).DigitContext() ? -1 : 1;
        return 0;
    };
    if (IsOfKind(*r.a, EModelKind::RomanNumber)) return n(*r.b);
    if (IsOfKind(*r.b, EModelKind::RomanNumber)) return -n(*r.a);
    return 0;
}

int32_t CFragmentComparator::RightLangCompare(CDiffComparator& c, const SRuleArgs& r) { return RightLanguage(Self(c), r); }

int32_t CFragmentComparator::RightLangCompare1(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    if (self.LanguageNeutral()) return 0;
    if (const int32_t v = RightLanguage(self, r); v != 0) return v;
    const bool ha = HasLanguage(*r.a), hb = HasLanguage(*r.b);
    if (!ha || !hb) return int(ha) - int(hb);
    const int16_t la = ModelLanguage(*r.a), lb = ModelLanguage(*r.b);
    const SFragmentFacts& f = self.Fragment();
    if (f.mainLanguage >= 0)
        if (const int d = int(la == f.mainLanguage) - int(lb == f.mainLanguage); d != 0) return d;
    auto position = [&](int16_t language) {
        auto it = std::find(f.languages.begin(), f.languages.end(), language);
        return int(it - f.languages.begin());
    };
    return position(lb) - position(la);
}

int32_t CFragmentComparator::SubstitutedExclamationCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    return SubstitutedExclamation(self, *r.a, *r.b) - SubstitutedExclamation(self, *r.b, *r.a);
}

int32_t CFragmentComparator::LangWithDigitsCompare(CDiffComparator&, const SRuleArgs& r)
{
    if (IsOfKind(*r.a, EModelKind::LangDigitWord)) return -DigitWithHyphen(*r.a);
    if (IsOfKind(*r.b, EModelKind::LangDigitWord)) return DigitWithHyphen(*r.b);
    return 0;
}

int32_t CFragmentComparator::DualLangCompare(CDiffComparator& c, const SRuleArgs& r)
{
    if (IsOfKind(*r.a, EModelKind::Word) && IsOfKind(*r.b, EModelKind::DualLangWord)) {
        SRuleArgs one;
        one.a = r.a;
        one.contextA = r.contextA;
        const int32_t bonus = LanguageBonus(c, one);
        return bonus == 0 ? 0 : 2 - bonus;
    }
    if (IsOfKind(*r.b, EModelKind::Word) && IsOfKind(*r.a, EModelKind::DualLangWord)) {
        SRuleArgs one;
        one.a = r.b;
        one.contextA = r.contextB;
        const int32_t bonus = LanguageBonus(c, one);
        return bonus == 0 ? 0 : bonus - 2;
    }
    return 0;
}

// No structural program can run, so every structural decision is the same.
int32_t CFragmentComparator::StructDecisionCompare(CDiffComparator&, const SRuleArgs&) { return 0; }

int32_t CFragmentComparator::SpellWordAttributesCompare(CDiffComparator&, const SRuleArgs& r)
{
    if (!Spelled(*r.a) || !Spelled(*r.b)) return 0;
    return int(r.a->Has(CContextVariant::CV_Model40)) - int(r.b->Has(CContextVariant::CV_Model40));
}

int32_t CFragmentComparator::ApostropheCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& a = *r.a;
    const CContextVariant& b = *r.b;
    const SApostrophes pa = Apostrophes(a), pb = Apostrophes(b);
    int32_t result = 0;
    if (pb.leading && !pa.leading)
        result = -StartApostrophe(self, a, b, pb.trailing);
    else if (pa.leading && !pb.leading)
        result = StartApostrophe(self, b, a, pa.trailing);
    if (pb.trailing && !pa.trailing)
        result -= EndApostrophe(self, a, b, pb.leading);
    else if (pa.trailing && !pb.trailing)
        result += EndApostrophe(self, b, a, pa.leading);
    return result;
}

int32_t CFragmentComparator::TrigrammsCompare(CDiffComparator&, const SRuleArgs& r)
{
    if (!r.a->Has(CContextVariant::CV_TrigramChecked) || !r.b->Has(CContextVariant::CV_TrigramChecked)) return 0;
    return TrigramPenalty(*r.a) - TrigramPenalty(*r.b);
}

int32_t CFragmentComparator::FirstPathCompare(CDiffComparator&, const SRuleArgs& r)
{
    return int(r.a->Has(CContextVariant::CV_FirstVariants)) - int(r.b->Has(CContextVariant::CV_FirstVariants));
}

int32_t CFragmentComparator::EqualSpellCompare(CDiffComparator&, const SRuleArgs& r)
{
    const CContextVariant& a = *r.a;
    const CContextVariant& b = *r.b;
    if (const int d = int(IsOfKind(a, EModelKind::RegExp)) - int(IsOfKind(b, EModelKind::RegExp)); d != 0) return d;
    if (Spelled(a) && Spelled(b)) {
        const char16_t carry = FragmentComparisonTables().carry;
        if (const int d = int(HasLetterWith(a, carry)) - int(HasLetterWith(b, carry)); d != 0) return d;
        return DictionaryShare(a) - DictionaryShare(b);
    }
    return int(Spelled(a)) - int(Spelled(b));
}

int32_t CFragmentComparator::UnexpectedDigitsCompare(CDiffComparator& c, const SRuleArgs& r)
{
    if (!Valid(r.contextA) || !Valid(r.contextB)) return 0;
    const CFragmentComparator& self = Self(c);
    if (r.a == nullptr || r.b == nullptr) MRW_INTERNAL_ERROR();
    auto digits = [&](const CContextVariant* v) {
        return self.KeptFact(*v, CFragmentComparator::SReadingFacts::UnexpectedDigits,
                             [&] { return UnexpectedDigits(self, v); });
    };
    return digits(r.b) - digits(r.a);
}

int32_t CFragmentComparator::ListingLetterDigitCompare(CDiffComparator& c, const SRuleArgs& r)
{
    if (!Self(c).LanguageNeutral()) return 0;
    const CContextVariant& a = *r.a;
    const CContextVariant& b = *r.b;
    if (a.Length != b.Length) return 0;
    for (const CContextVariant* v : {&a, &b})
        for (int i = 0; i < v->Length; ++i)
            if (Length(v->Letters[i].Text) != 1) return 0;
    // A reading without a core has no share of digits to weigh: it gives no opinion.
    for (const CContextVariant* v : {&a, &b}) {
        const int core = v->CoreEnd - v->CoreBegin;
        if (core <= 0) return 0;
        int digits = 0;
        for (int i = v->CoreBegin; i < v->CoreEnd; ++i) digits += AllDigits(v->Letters[i].Text) ? 1 : 0;
        if (2 * digits > core) return 0;
    }
    const Mrw::CUnicodeSet& lettersOrDigits = *FragmentComparisonTables().lettersOrDigits;
    int32_t s = 0;
    int first = -1, stop = -1;
    for (int i = a.Length - 1; i >= 0; --i) {
        const char16_t* ta = a.Letters[i].Text;
        const char16_t* tb = b.Letters[i].Text;
        if (!AllIn(ta, lettersOrDigits) || !AllIn(tb, lettersOrDigits)) continue;
        if (first < 0) first = i;
        int v;
        if (AllLetters(ta) && AllDigits(tb))
            v = -1;
        else if (AllLetters(tb) && AllDigits(ta))
            v = 1;
        else {
            stop = i;
            break;
        }
        if (first - i >= 5) {
            stop = i;
            break;
        }
        s += v;
    }
    for (int k = 0; k < stop; ++k) {
        const char16_t* ta = a.Letters[k].Text;
        const char16_t* tb = b.Letters[k].Text;
        if (AllLetters(ta) && AllDigits(tb))
            s += 1;
        else if (AllLetters(tb) && AllDigits(ta))
            s -= 1;
    }
    return s;
}

int32_t CFragmentComparator::DiacriticsCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    auto mismatches = [&](const CContextVariant& v) {
        return self.KeptFact(v, CFragmentComparator::SReadingFacts::AccentMismatches,
                             [&] { return AccentMismatches(self, v); });
    };
    return mismatches(*r.a) - mismatches(*r.b);
}

int32_t CFragmentComparator::ConditionalGarbageCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    auto garbage = [&](const CContextVariant& v) {
        return self.KeptFact(v, CFragmentComparator::SReadingFacts::ConditionalGarbage,
                             [&] { return int32_t(ConditionalGarbage(self, v)); });
    };
    return garbage(*r.b) - garbage(*r.a);
}

// ---- kind 4 ----------------------------------------------------------------------------------

int32_t CFragmentComparator::OneLetterDigitCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& a = *r.a;
    const CContextVariant& b = *r.b;
    if (a.CoreEnd - a.CoreBegin != 1 || b.CoreEnd - b.CoreBegin != 1 || a.CoreBegin != b.CoreBegin) return 0;
    if (IsOfKind(b, EModelKind::Number) && Length(b.Letters[b.CoreBegin].Text) == 1) return LetterAsDigit(self, b, a, r.linkA);
    if (IsOfKind(a, EModelKind::Number) && Length(a.Letters[a.CoreBegin].Text) == 1) return -LetterAsDigit(self, a, b, r.linkB);
    return 0;
}

int32_t CFragmentComparator::PunctSequenceCompare(CDiffComparator& c, const SRuleArgs& r)
{
    if (!Valid(r.linkContextA) || !Valid(r.linkContextB) || r.linkA == nullptr) return 0;
    if (!OneLetterPunctuation(r.a) || !OneLetterPunctuation(r.linkA) || !OneLetterPunctuation(r.b) ||
        !OneLetterPunctuation(r.linkB))
        return 0;
    const CFragmentComparator& self = Self(c);
    return PunctuationSequence(self, *r.a, *r.linkA) - PunctuationSequence(self, *r.b, *r.linkB);
}

// ---- kind 5 ----------------------------------------------------------------------------------

int32_t CFragmentComparator::UnknownsCompare(CDiffComparator&, const SRuleArgs& r)
{
    const CContextVariant& a = *r.a;
    const CContextVariant& b = *r.b;
    auto overlapsCore = [](const CContextVariant& v, int first, int last) {
        return Spelled(v) && first < v.CoreEnd && last >= v.CoreBegin;
    };
    if (overlapsCore(a, r.firstA, r.closingA) || overlapsCore(b, r.firstB, r.closingB)) return 0;
    const char16_t unknown = UnicodeLangInfo::GetCharacter("UNKNOWN");
    const int ua = CountUnknown(a, r.firstA, r.closingA, unknown), ub = CountUnknown(b, r.firstB, r.closingB, unknown);
    if (ua != ub) return (ub - ua) * 50;
    if (ua == 0) return 0;
    const int na = r.closingA - r.firstA, nb = r.closingB - r.firstB;
    return na > nb ? 25 : na < nb ? -25 : 0;
}

int32_t CFragmentComparator::QuoteCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    int32_t h = self.Fragment().secondHeight;
    for (const SRuleContext* context : {r.contextA, r.contextB})
        if (Valid(context) && context->height > 0 && context->height <= h) h = context->height;
    const int na = r.closingA - r.firstA + 1, nb = r.closingB - r.firstB + 1;
    if (na == 1 && nb == 2)
        return QuoteMark(self, r.a->Letters[r.firstA], r.b->Letters[r.firstB], r.b->Letters[r.firstB + 1], h);
    if (na == 2 && nb == 1)
        return -QuoteMark(self, r.b->Letters[r.firstB], r.a->Letters[r.firstA], r.a->Letters[r.firstA + 1], h);
    return 0;
}

int32_t CFragmentComparator::SlashWithGapCompare(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    if (r.closingB - r.firstB + 1 == 2)
        return SlashGap(self, *r.a, r.firstA, r.closingA, r.b->Letters[r.firstB], r.b->Letters[r.firstB + 1]);
    if (r.closingA - r.firstA + 1 == 2)
        return -SlashGap(self, *r.b, r.firstB, r.closingB, r.a->Letters[r.firstA], r.a->Letters[r.firstA + 1]);
    return 0;
}

}  // namespace Context
