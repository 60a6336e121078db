/*
 * Narrows a list of candidate readings in place: the steps strip characters from letters, move the
 * bounds of the body, add twins, mark readings doubtful or drop them. RefineVariants runs the
 * steps in a fixed order, and the two splits come first because later steps read the CoreBegin and
 * CoreEnd they set. Steps that can drop a reading go through KeepWhere, which applies a
 * per-reading test and closes the gaps. The per-reading methods pick the permitted characters by
 * part and script through Set and ask the host for letter facts and marks. The refinement object
 * holds just two references, so results live in the readings themselves.
 */
#include "lumen/Context/Models/ModelRefinement.h"

#include <mutex>
#include <utility>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {
namespace {

using LineFrag::CContextVariant;

// Parts of a reading and scripts of a letter.
enum { RP_Leading = 0, RP_Body = 1, RP_Trailing = 2 };
// The values of both enums are used in arithmetic: Set builds its index from them and LetterScript
// returns raw flag bits as a script, so renumbering either enum would select the wrong sets.
enum { LS_Normal = 0, LS_Subscript = 1, LS_Superscript = 2 };

// The characters the rules name, resolved once from the character tables.
struct SRefinementCharacters {
    // A character left at 0 is never found in a letter, because Has stops at the terminating zero
    // before comparing.
    char16_t carry = 0, newLine = 0, middleDot = 0;
    // A negative id means there is no Catalan language to compare with, and IsCatalanModel then
    // answers false.
    int16_t catalan = -1;
};

const SRefinementCharacters& Characters()
{
    // Concurrent first callers wait until the fields are filled. If a lookup throws, the flag
    // stays unset and the next call tries again.
    static std::once_flag once;
    static SRefinementCharacters c;
    std::call_once(once, [] {
        c.carry = UnicodeLangInfo::GetCharacter("CARRY");
        c.newLine = UnicodeLangInfo::GetCharacter("NewLine");
        c.middleDot = UnicodeLangInfo::GetCharacter("blt1");
        c.catalan = LangInfo::GetLanguageId("Catalan");
    });
    return c;
}

// The grapheme reading tables of OCR text: which characters a grapheme keeps (OCR-A, OCR-B)
// and which it never reads as (OCR-A).
const Lumen::CGraphemeReadings& OcrAKeep()
{
    return Lumen::ModuleConstants().Get<Lumen::CGraphemeReadings>("GraphemeReadings1");
}
const Lumen::CGraphemeReadings& OcrARemove()
{
    return Lumen::ModuleConstants().Get<Lumen::CGraphemeReadings>("GraphemeReadings2");
}
const Lumen::CGraphemeReadings& OcrBKeep()
{
    return Lumen::ModuleConstants().Get<Lumen::CGraphemeReadings>("GraphemeReadings3");
}

// Stands in for the set of a letter whose script is outside 0 to 2. No character belongs to it, so
// such a letter with any text counts as neither leading, body nor trailing, and FilterBody drops a
// reading that has it in the body.
const Mrw::CUnicodeSet& EmptySet()
{
    static const Mrw::CUnicodeSet empty;
    return empty;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The text must end in a zero. An empty text answers false for any predicate, so negated uses such
// as AllIn hold for an empty letter.
template <class Predicate>
bool HasIf(const char16_t* s, Predicate p)
{
    for (; *s != 0; ++s)
        if (p(*s)) return true;
    return false;
}

bool Has(const char16_t* s, char16_t c)
{
    return HasIf(s, [c](char16_t x) { return x == c; });
}

// Removes in place the characters p holds for, keeping the order of the rest; answers how many
// remain.
template <class Predicate>
int RemoveIf(char16_t* s, Predicate p)
{
    // The write position cannot overtake the read position, so each character is read before its
    // place is overwritten. Removing digits from "a1b" leaves "ab" and answers 2.
    char16_t* out = s;
    for (const char16_t* in = s; *in != 0; ++in)
        if (!p(*in)) *out++ = *in;
    *out = 0;
    return int(out - s);
}

int Remove(char16_t* s, char16_t c)
{
    return RemoveIf(s, [c](char16_t x) { return x == c; });
}

int RemoveSet(char16_t* s, const Mrw::CUnicodeSet& set)
{
    return RemoveIf(s, [&set](char16_t x) { return set.Has(x); });
}

// Whether removing the characters p holds for empties a letter that had some.
template <class Predicate>
bool EmptiedBy(char16_t* s, Predicate p)
{
    // The first test must come before the removal: a letter that was empty from the start is not
    // reported. When the answer is false the text may still have been narrowed, and callers rely
    // on that.
    return s[0] != 0 && RemoveIf(s, p) == 0;
}

// The reading's parts must lie inside it.
void CheckBounds(const CContextVariant& v)
{
    // An empty body (CoreBegin equal to CoreEnd) passes, as does an empty reading without a letter
    // array.
    if (v.Length < 0 || v.CoreBegin < 0 || v.CoreBegin > v.CoreEnd || v.CoreEnd > v.Length ||
        (v.Length > 0 && v.Letters == nullptr))
        MRW_INTERNAL_ERROR();
}

// Erases the readings for which keep answers false; keep may change the reading it is given.
template <class Keep>
void KeepWhere(CVariantList& list, Keep keep)
{
    // The count of kept readings is also the next place to write. Survivors move down in their old
    // order, and the leftover tail is erased once at the end.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        CheckBounds(list[i]);
        if (!keep(list[i])) continue;
        // Skipping equal positions avoids moving a reading onto itself.
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
    }
    list.erase(list.begin() + std::ptrdiff_t(kept), list.end());
}

}  // namespace

int IRefinementModel::LetterScript(const CContextVariant& variant, int letter) const
{
    const CContextVariant::SLetter& l = variant.Letters[letter];
    if (l.Arc == nullptr || l.VariantIndex < 0 || l.VariantIndex >= l.Arc->GetResult().Count()) return LS_Normal;
    // Flags of 0x8000 shifted by 14 give 2, superscript; 0xC000 gives 3, which the next line reads
    // as normal.
    const int script = int((l.Arc->GetResult()[l.VariantIndex].flags >> 14) & 3);
    return script == 3 ? LS_Normal : script;
}

int IRefinementModel::LetterWidth(const CContextVariant& variant, int letter) const
{
    const CImageRecognizer* arc = variant.Letters[letter].Arc;
    return arc != nullptr ? arc->GetInfo().right - arc->GetInfo().left : 0;
}

bool IRefinementModel::IsCapitalRequired(const CContextVariant&, int) const { return false; }

void IRefinementModel::MarkDoubtful(CContextVariant& variant) const { variant.Flags |= CContextVariant::CV_Doubtful; }

CModelRefinement::CModelRefinement(const SRefinementModel& model, const IRefinementModel& host)
    : m_model(model), m_host(host)
{
}

const Mrw::CUnicodeSet& CModelRefinement::Set(int part, const CContextVariant& v, int letter) const
{
    const int script = m_host.LetterScript(v, letter);
    // The host may override LetterScript and return any number, so this test is what keeps the
    // index below within the nine sets.
    if (script < LS_Normal || script > LS_Superscript) return EmptySet();
    // A superscript letter of the trailing part uses 3 * 2 + 2 = 8, the last set.
    const Mrw::CUnicodeSet* set = m_model.sets[3 * part + script];
    if (set == nullptr) MRW_INTERNAL_ERROR();
    return *set;
}

bool CModelRefinement::HasIn(int part, const CContextVariant& v, int letter) const
{
    const Mrw::CUnicodeSet& set = Set(part, v, letter);
    return HasIf(v.Letters[letter].Text, [&set](char16_t c) { return set.Has(c); });
}

bool CModelRefinement::AllIn(int part, const CContextVariant& v, int letter) const
{
    const Mrw::CUnicodeSet& set = Set(part, v, letter);
    return !HasIf(v.Letters[letter].Text, [&set](char16_t c) { return !set.Has(c); });
}

// The letter keeps only its characters of the part; the sets guarantee one remains.
void CModelRefinement::KeepPart(int part, CContextVariant& v, int letter) const
{
    const Mrw::CUnicodeSet& set = Set(part, v, letter);
    // Callers get here with letters that a split has already found to hold a character of the
    // part, so an empty result means broken bounds or sets, not a poor reading.
    if (RemoveIf(v.Letters[letter].Text, [&set](char16_t c) { return !set.Has(c); }) == 0) MRW_INTERNAL_ERROR();
}

void CModelRefinement::RefineVariants(CVariantList& list) const
{
    SplitLeadingPart(list);
    SplitTrailingPart(list);
    // The body is narrowed before the rules below run, so they judge candidates the model allows.
    // Separator runs are checked before the ends are trimmed because the run check leaves the last
    // body letter to the trimming.
    FilterBody(list);
    CheckSuperscriptCommas(list);
    CheckLineBreaks(list);
    CheckSeparatorRuns(list);
    TrimSeparatorsAtBodyEnds(list);
    CheckSpecialCharacters(list);
    CheckCapitalStart(list);
    if ((m_model.textTypeFlags & (TT_VerticalBarsA | TT_VerticalBarsB | TT_VerticalBarsC)) != 0 && m_model.caseSensitive)
        RemoveVerticalBars(list);
    // Both flags may be set; the OCR-B table then works on what the OCR-A tables have left.
    if ((m_model.textTypeFlags & TT_OcrA) != 0) ApplyOcrAGraphemeRules(list);
    if ((m_model.textTypeFlags & TT_OcrB) != 0) ApplyOcrBGraphemeRules(list);
}

void CModelRefinement::SplitLeadingPart(CVariantList& list) const { SplitPart(list, true); }

void CModelRefinement::SplitTrailingPart(CVariantList& list) const { SplitPart(list, false); }

void CModelRefinement::SplitPart(CVariantList& list, bool leading) const
{
    // One routine serves both ends. The split is measured afresh from the outer end of the
    // reading, so the earlier bound on that side is ignored, while the bound on the other side
    // limits how far it may go.
    const char16_t newLine = Characters().newLine;
    const int part = leading ? RP_Leading : RP_Trailing;
    for (size_t i = 0; i < list.size(); ++i) {
        CContextVariant& v = list[i];
        CheckBounds(v);
        // k: the new body start (one past the new body end); edge: the part's letter next to
        // the body, which a twin gives to the body.
        int k = 0, edge = 0;
        bool twin = false;
        if (leading) {
            while (k < v.CoreEnd - 1 && HasIn(part, v, k)) ++k;
            // With no leading letter this is -1, but twin is then false and the index goes unused.
            edge = k - 1;
            twin = k >= 1;
        } else {
            k = v.Length;
            while (k - 1 > v.CoreBegin && HasIn(part, v, k - 1)) --k;
            edge = k;
            twin = k < v.Length && !Has(v.Letters[k].Text, newLine);
        }
        // The twin test comes first because it guards the index. For "word." with a full stop
        // allowed in both parts, k and edge are 4: the twin gets CoreEnd 5, "|word.|", and the
        // source gets 4, "|word|.".
        if (twin && HasIn(RP_Body, v, edge) && (!AllIn(part, v, edge) || m_host.NeedsDictionaryCheck(v))) {
            // Copied before the source is narrowed, so the boundary letter still has its body
            // candidates in the twin.
            CContextVariant copy(v);
            if (leading)
                copy.CoreBegin = int16_t(edge);
            else
                copy.CoreEnd = int16_t(edge + 1);
            FilterPart(copy, leading);
            if (m_model.hasDictionary) m_host.MarkMustBeInDictionary(copy);
            list.insert(list.begin() + std::ptrdiff_t(i), std::move(copy));
            // The insertion pushed the source up by one place. Stepping here lands on it again,
            // and the loop's own step then passes it, so the twin is not split a second time.
            ++i;
        }
        // Fetched anew because the insertion may have moved the list's storage, which would leave
        // v dangling.
        CContextVariant& source = list[i];
        (leading ? source.CoreBegin : source.CoreEnd) = int16_t(k);
        FilterPart(source, leading);
    }
}

void CModelRefinement::FilterPart(CContextVariant& v, bool leading) const
{
    if (leading)
        FilterLeadingPart(v);
    else
        FilterTrailingPart(v);
}

void CModelRefinement::FilterLeadingPart(CContextVariant& v) const
{
    CheckBounds(v);
    // Letters that already fit are skipped, and so are empty ones, for which KeepPart would raise
    // an error.
    for (int p = 0; p < v.CoreBegin; ++p)
        if (!AllIn(RP_Leading, v, p)) KeepPart(RP_Leading, v, p);
}

void CModelRefinement::FilterTrailingPart(CContextVariant& v) const
{
    CheckBounds(v);
    for (int p = v.CoreEnd; p < v.Length; ++p)
        if (!AllIn(RP_Trailing, v, p)) KeepPart(RP_Trailing, v, p);
}

void CModelRefinement::FilterBody(CVariantList& list) const
{
    KeepWhere(list, [this](CContextVariant& v) {
        for (int p = v.CoreBegin; p < v.CoreEnd; ++p) {
            if (AllIn(RP_Body, v, p)) continue;
            const Mrw::CUnicodeSet& set = Set(RP_Body, v, p);
            // Unlike in KeepPart, running out of characters is an ordinary outcome here: the
            // reading cannot be a word of the model and is dropped.
            if (RemoveIf(v.Letters[p].Text, [&set](char16_t c) { return !set.Has(c); }) == 0) return false;
        }
        return true;
    });
}

bool CModelRefinement::CheckSuperscriptCommas(CContextVariant& v) const
{
    const int first = v.CoreEnd, last = v.Length - 1;
    if (first > last) return true;
    const auto superscript = [&](int p) { return m_host.LetterScript(v, p) == LS_Superscript; };
    const auto superscriptComma = [&](int p) { return superscript(p) && Has(v.Letters[p].Text, u','); };
    const auto superscriptDigit = [&](int p) { return superscript(p) && HasIf(v.Letters[p].Text, IsDigit); };
    const auto keepDigits = [&](int p) { RemoveIf(v.Letters[p].Text, [](char16_t c) { return !IsDigit(c); }); };

    // This also settles a trailing part of one letter, so last - 1 below still lies inside the
    // part.
    if (superscriptComma(first)) return false;
    if (superscriptComma(last)) {
        // A comma that ends the reading closes a footnote mark: a raised digit before it, at
        // least twice as wide.
        if (!superscriptDigit(last - 1)) return false;
        keepDigits(last - 1);
        // A comma of width 2 needs a digit of width 4; a digit of width 3 drops the reading.
        if (m_host.LetterWidth(v, last - 1) < 2 * m_host.LetterWidth(v, last)) return false;
    }
    // Both end letters are excluded, so the two neighbours exist within the trailing part. With a
    // comma of width 2, digits of widths 5 and 3 pass (8 against 8), while 4 and 3 fail.
    for (int p = first + 1; p < last; ++p) {
        if (!superscriptComma(p)) continue;
        // A comma inside a list of footnote marks stands between two raised digits that are
        // together at least four times as wide.
        if (!superscriptDigit(p - 1) || !superscriptDigit(p + 1)) return false;
        keepDigits(p - 1);
        keepDigits(p + 1);
        if (m_host.LetterWidth(v, p - 1) + m_host.LetterWidth(v, p + 1) < 4 * m_host.LetterWidth(v, p)) return false;
    }
    for (int p = first; p <= last; ++p)
        if (superscript(p) && Has(v.Letters[p].Text, u'_')) return false;
    return true;
}

void CModelRefinement::CheckSuperscriptCommas(CVariantList& list) const
{
    KeepWhere(list, [this](CContextVariant& v) { return CheckSuperscriptCommas(v); });
}

bool CModelRefinement::CheckLineBreak(CContextVariant& v) const
{
    CheckBounds(v);
    const SRefinementCharacters& c = Characters();
    // For the second kind, one break directly followed by a CARRY accepts the whole reading, and
    // nothing is stripped from it.
    if (m_model.secondKind)
        for (int p = v.Length - 2; p >= 0; --p)
            if (Has(v.Letters[p].Text, c.newLine) && Has(v.Letters[p + 1].Text, c.carry)) return true;

    const Mrw::CUnicodeSet& separators = *m_model.separators;
    // Walking backwards meets a break before its hyphen, so the hyphen can be stepped over before
    // the CARRY branch would strip it.
    for (int p = v.Length - 1; p >= 0; --p) {
        char16_t* text = v.Letters[p].Text;
        if (Has(text, c.newLine)) {
            if (p == v.Length - 1 && p >= v.CoreEnd) continue;
            // A break inside the body: a hyphen before it, a body letter before the hyphen and
            // one after the break.
            if (!(v.CoreBegin + 1 < p && p < v.CoreEnd - 1)) return false;
            // The range test above keeps p - 2 and p + 1 inside the body. In "ab~$cd" (CARRY as ~,
            // break as $) p is 3 in a body from 0 to 6, with two letters on each side; in "a~$cd"
            // p is 2, which passes for Greek alone.
            const char16_t* hyphen = v.Letters[p - 1].Text;
            if (!Has(hyphen, c.carry) && !Has(hyphen, u'-')) return false;
            // One letter on either side of the break is a word only in Greek.
            if ((p <= v.CoreBegin + 2 || p >= v.CoreEnd - 2) && !m_model.greekLetters) return false;
            if (RemoveSet(v.Letters[p + 1].Text, separators) == 0) return false;
            if (RemoveSet(v.Letters[p - 2].Text, separators) == 0) return false;
            // Together with the loop's own step this makes p - 2 the next letter looked at.
            --p;  // the hyphen keeps its CARRY
        } else if (Has(text, c.carry)) {
            // A letter that can be a hyphen or a CARRY stays as the hyphen; one that can be
            // nothing but a CARRY ends the reading.
            if (Remove(text, c.carry) == 0) return false;
        }
    }
    return true;
}

void CModelRefinement::CheckLineBreaks(CVariantList& list) const
{
    KeepWhere(list, [this](CContextVariant& v) { return CheckLineBreak(v); });
}

// Whether no two separator-only letters of the body follow each other, neutral letters between
// them not counting; the last body letter is not looked at.
bool CModelRefinement::CheckSeparatorRun(const CContextVariant& v) const
{
    const Mrw::CUnicodeSet& neutral = *m_model.neutral;
    const Mrw::CUnicodeSet& separators = *m_model.separators;
    bool afterSeparator = false;
    for (int p = v.CoreBegin; p < v.CoreEnd - 1; ++p) {
        const char16_t* text = v.Letters[p].Text;
        if (HasIf(text, [&neutral](char16_t x) { return neutral.Has(x); })) {
            // A purely neutral letter leaves the state alone, so "a/'/b" still counts as two
            // separators in a row. A letter that could also be something else ends the run.
            if (HasIf(text, [&neutral](char16_t x) { return !neutral.Has(x); })) afterSeparator = false;
        } else if (!HasIf(text, [&separators](char16_t x) { return !separators.Has(x); })) {
            if (afterSeparator) return false;
            afterSeparator = true;
        } else {
            afterSeparator = false;
        }
    }
    return true;
}

void CModelRefinement::CheckSeparatorRuns(CVariantList& list) const
{
    if (m_model.adjacentSeparators) return;
    KeepWhere(list, [this](CContextVariant& v) { return CheckSeparatorRun(v); });
}

bool CModelRefinement::TrimSeparators(CContextVariant& v) const
{
    // An empty body has no end letters to index, so it passes untouched.
    if (v.CoreBegin >= v.CoreEnd) return true;
    const Mrw::CUnicodeSet& separators = *m_model.separators;
    // In a body of one letter both removals hit the same letter; the second finds nothing more to
    // remove and just reports what remains.
    if (RemoveSet(v.Letters[v.CoreBegin].Text, separators) == 0) return false;
    return RemoveSet(v.Letters[v.CoreEnd - 1].Text, separators) != 0;
}

void CModelRefinement::TrimSeparatorsAtBodyEnds(CVariantList& list) const
{
    if (m_model.separatorsAtEnds) return;
    KeepWhere(list, [this](CContextVariant& v) { return TrimSeparators(v); });
}

bool CModelRefinement::IsCatalanModel() const
{
    const int16_t catalan = Characters().catalan;
    return !m_model.nonWord && catalan >= 0 && LangInfo::GetPrimaryLanguage(m_model.languageId) == catalan;
}

// A middle dot stands only between two l letters (l·l, L·L, L·l) inside the body.
void CModelRefinement::CheckMiddleDots(CContextVariant& v) const
{
    const char16_t dot = Characters().middleDot;
    for (int p = v.CoreBegin; p < v.CoreEnd; ++p) {
        char16_t* text = v.Letters[p].Text;
        if (!Has(text, dot)) continue;
        // The first and last body letters lack a neighbour inside the body, so a dot there cannot
        // be accepted.
        if (p > v.CoreBegin && p < v.CoreEnd - 1) {
            const char16_t* before = v.Letters[p - 1].Text;
            const char16_t* after = v.Letters[p + 1].Text;
            // The neighbours are judged by their candidates. A lower-case l before an upper-case L
            // is the one pairing of the two cases that does not count.
            const bool upperBefore = Has(before, u'L');
            if ((Has(after, u'l') && (upperBefore || Has(before, u'l'))) || (upperBefore && Has(after, u'L'))) continue;
        }
        // A letter that is just the dot would be emptied by removal, so the reading is kept and
        // marked instead. With other candidates the dot goes: a dot or an apostrophe between a and
        // l becomes the apostrophe.
        if (text[0] == dot && text[1] == 0)
            m_host.MarkDoubtful(v);
        else if (Remove(text, dot) == 0)
            MRW_INTERNAL_ERROR();
    }
}

void CModelRefinement::CheckLeadingBullets(CContextVariant& v) const
{
    const Mrw::CUnicodeSet& bullets = *m_model.bullets;
    for (int p = 0; p < v.CoreBegin; ++p) {
        char16_t* text = v.Letters[p].Text;
        if (!HasIf(text, [&bullets](char16_t x) { return bullets.Has(x); })) continue;
        // A letter of nothing but bullets keeps them and makes the reading doubtful; a bullet or a
        // quotation mark becomes the quotation mark.
        if (!HasIf(text, [&bullets](char16_t x) { return !bullets.Has(x); }))
            m_host.MarkDoubtful(v);
        else if (RemoveSet(text, bullets) == 0)
            MRW_INTERNAL_ERROR();
    }
}

void CModelRefinement::CheckSpecialCharacters(CVariantList& list) const
{
    if (!m_model.caseSensitive) return;
    const bool catalan = IsCatalanModel();
    const bool bullets = (m_model.wordFlags & WordBulletsAllowed) == 0;
    // Neither rule drops a reading, so a plain loop is enough, and the bounds that KeepWhere would
    // check are checked here.
    for (CContextVariant& v : list) {
        CheckBounds(v);
        if (catalan) CheckMiddleDots(v);
        if (bullets) CheckLeadingBullets(v);
    }
}

bool CModelRefinement::CheckCapitalStart(CContextVariant& v) const
{
    if (v.Length == 0) return true;
    const Mrw::CUnicodeSet& lower = UnicodeLangInfo::LowercaseLetters;
    char16_t* first = v.Letters[0].Text;
    // Lower case is stripped just when something else remains: "cC" becomes "C", while a lone "c"
    // stays as it is. The letter concerned is the first of the reading, which may be leading
    // punctuation rather than body.
    if (m_host.IsCapitalRequired(v, 0) && m_model.caseSensitive &&
        HasIf(first, [&lower](char16_t c) { return !lower.Has(c); })) {
        if (RemoveSet(first, lower) == 0) MRW_INTERNAL_ERROR();
    }
    // A required capital after the first letter drops the reading whether or not the model is
    // case-sensitive.
    for (int p = 1; p < v.Length; ++p)
        if (m_host.IsCapitalRequired(v, p)) return false;
    return true;
}

void CModelRefinement::CheckCapitalStart(CVariantList& list) const
{
    KeepWhere(list, [this](CContextVariant& v) { return CheckCapitalStart(v); });
}

void CModelRefinement::RemoveVerticalBars(CVariantList& list) const
{
    KeepWhere(list, [](CContextVariant& v) {
        // Letters of all three parts are covered. A letter read as l or a bar becomes l, and one
        // read solely as a bar drops the reading.
        for (int p = 0; p < v.Length; ++p)
            if (EmptiedBy(v.Letters[p].Text, [](char16_t c) { return c == u'|'; })) return false;
        return true;
    });
}

bool CModelRefinement::ApplyGraphemeRules(CContextVariant& v, bool ocrA) const
{
    const Lumen::CGraphemeReadings& keep = ocrA ? OcrAKeep() : OcrBKeep();
    for (int p = 0; p < v.Length; ++p) {
        char16_t* text = v.Letters[p].Text;
        const int32_t grapheme = v.Letters[p].Grapheme;
        // Rows for other graphemes are passed over, so a grapheme without a row keeps its
        // candidates. Several rows for the same grapheme apply in turn, leaving the characters
        // common to their sets.
        for (const Lumen::SGraphemeReading& row : keep) {
            if (row.grapheme != grapheme) continue;
            const Mrw::CUnicodeSet& set = row.characters;
            if (EmptiedBy(text, [&set](char16_t c) { return !set.Has(c); })) return false;
        }
        if (!ocrA) continue;
        // The removal table works on what the keep table has left, so a letter can still be
        // emptied here and end the reading.
        for (const Lumen::SGraphemeReading& row : OcrARemove()) {
            const Mrw::CUnicodeSet& set = row.characters;
            if (row.grapheme == grapheme && EmptiedBy(text, [&set](char16_t c) { return set.Has(c); })) return false;
        }
    }
    return true;
}

void CModelRefinement::ApplyOcrAGraphemeRules(CVariantList& list) const
{
    KeepWhere(list, [this](CContextVariant& v) { return ApplyGraphemeRules(v, true); });
}

void CModelRefinement::ApplyOcrBGraphemeRules(CVariantList& list) const
{
    KeepWhere(list, [this](CContextVariant& v) { return ApplyGraphemeRules(v, false); });
}

}  // namespace Models
