/*
 * Decides whether the gap between two neighbouring word readings should be closed, and rewrites
 * letters where closing it depends on reading them differently. BindAdjacentWords screens the
 * request, then a CBinding made for that one call measures the gap and tries its rules in a fixed
 * order until one accepts. A rule rewrites a letter only when it is about to accept, so a rule
 * that fails leaves both words unchanged for the next. The look-alike pairs are shared module
 * state: FillBindingPairs must run before the first decision, and ClearBindingPairs ends their
 * use.
 */
#include "lumen/Context/WordBinding.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Context {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;
using Letter = CContextVariant::SLetter;

namespace {

struct SLookAlike {
    char16_t letter, digit;
};
// Letter -> digit, in the order they are tried; filled at start-up.
std::array<SLookAlike, 7> g_lookAlikes{};
// Tells a filled table from a zeroed one; while it is false, BindAdjacentWords raises an internal
// error instead of deciding.
bool g_pairsFilled = false;

const Mrw::CUnicodeSet& Set(const char* name) { return Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>(name); }

// The constants one decision reads.
struct SSets {
    // These are references, looked up anew for each CBinding, so the start-up constants must exist
    // before a decision and outlive it.
    const Mrw::CUnicodeSet& punctuation = Set("FrbindCharacters1");
    const Mrw::CUnicodeSet& openers = Set("FrbindCharacters2");
    const Mrw::CUnicodeSet& closers = Set("FrbindCharacters3");
    const Mrw::CUnicodeSet& romanceOpeners = Set("FrbindCharacters4");
    const Mrw::CUnicodeSet& romanceClosers = Set("FrbindCharacters5");
    const Mrw::CUnicodeSet& punctuationOrDigits = Set("FrbindCharacters6");
    const Mrw::CUnicodeSet& stopMarks = Set("FrbindCharacters7");
    const Mrw::CUnicodeSet& enclitics = Set("FrbindCharacters8");
    const Mrw::CUnicodeSet& elisions = Set("FrbindCharacters9");
    const Mrw::CUnicodeSet& fillers = Set("FrbindCharacters10");
    const Mrw::CUnicodeSet& signs = Set("FrbindCharacters11");
    const Mrw::CUnicodeSet& digits = Set("DigitCharacters");
    const CGraphemeSet& sticks = Lumen::ModuleConstants().Get<CGraphemeSet>("FrbindGraphemes1");
    const int one = GetGraphemeByName("1");
    const char16_t longDash = UnicodeLangInfo::GetCharacter("--");
};

bool IsModel(const CContextVariant& v, EModelKind kind) { return LineFrag::ModelOf(v).Kind() == kind; }

class CBinding {
public:
    CBinding(const SBindingRequest& q, const SBindingLanguage& language, const IBindingArcs& arcs)
        : q(q), L(*q.left), R(*q.right), lang(language), arcs(arcs)
    {
    }
    int Decide();

private:
    static const char16_t* Text(const CContextVariant& w, int i) { return w.Letters[i].Text ? w.Letters[i].Text : u""; }
    static bool All(const CContextVariant& w, int i, const Mrw::CUnicodeSet& set)
    {
        const char16_t* t = Text(w, i);
        // An empty letter belongs to no set; without this test the loop would accept it for every
        // set.
        if (*t == 0) return false;
        for (; *t; ++t)
            if (!set.Has(*t)) return false;
        return true;
    }
    static bool Any(const CContextVariant& w, int i, const Mrw::CUnicodeSet& set)
    {
        for (const char16_t* t = Text(w, i); *t; ++t)
            if (set.Has(*t)) return true;
        return false;
    }
    // The second character is read only after the first has matched, so an empty text is not read
    // past its terminator.
    static bool Is(const CContextVariant& w, int i, char16_t c) { return Text(w, i)[0] == c && Text(w, i)[1] == 0; }
    static bool Spelled(const CContextVariant& w) { return w.Has(CContextVariant::CV_Spelled); }
    bool Stick(const CContextVariant& w, int i) const { return s.sticks.Has(w.Letters[i].Grapheme); }
    int Last(const CContextVariant& w) const { return w.Length - 1; }
    bool Wide(const Letter& letter) const;
    // Negative when the boxes overlap; Decide gives no decision then. Widened to 64 bits so that
    // the subtraction and the later multiplications cannot overflow.
    int64_t Gap() const { return int64_t(arcs.Box(R.Letters[0].Arc).left) - arcs.Box(L.Letters[Last(L)].Arc).right; }
    bool Vetoed(int64_t gap) const;
    bool DigitLike(CContextVariant& w, int i);
    bool NumberAt(CContextVariant& w, int i, int neighbour);
    bool SticksCanBeOne(const CContextVariant& w) const;
    void SetToOne(CContextVariant& w);
    bool FillerRun(const CContextVariant& w, int a, int b, char16_t& c, int& length) const;
    bool ApostropheSits() const;

    bool Numbers();
    bool Punctuation();
    bool EnglishEnclitic() const;
    bool RomanceElision();
    bool RaisedLetters() const;
    bool SingleStick();
    bool StickBesideDigit();
    bool TwoSticks();
    bool CapitalsAndSticks() const;

    const SBindingRequest& q;
    CContextVariant& L;
    CContextVariant& R;
    const SBindingLanguage& lang;
    const IBindingArcs& arcs;
    SSets s;
};

bool CBinding::Wide(const Letter& letter) const
{
    // A stick is not wide whatever its box says, which lets it sit further from its neighbour
    // before Vetoed objects.
    if (s.sticks.Has(letter.Grapheme)) return false;
    const Mrw::CRect box = arcs.Box(letter.Arc);
    // A letter without a usable box counts as wide, the stricter choice in Vetoed.
    if (box.Width() <= 0 || box.Height() <= 0) return true;
    // Wider than 6/10 of T, in integers: with T = 10 a box of 6 is not wide and one of 7 is.
    return int64_t(box.Width()) * 10 > int64_t(q.width) * 6;
}

// Limits the gap by the shapes on either side of it. A gap over 8/10 T fails outright and one of
// at most half of S passes. Between those, two narrow letters pass, two wide ones fail, and a
// mixed pair gets a limit of its own.
bool CBinding::Vetoed(int64_t gap) const
{
    const int64_t T = q.width, S = q.space;
    if (gap * 10 > T * 8) return true;
    if (gap * 2 <= S) return false;
    const bool wl = Wide(L.Letters[Last(L)]), wr = Wide(R.Letters[0]);
    if (!wl && !wr) return false;
    // The division truncates: T = 12 gives 36 / 5 = 7, so a gap of 8 is the first to pass that
    // part. The test applies only to lines of five words or more and spares a left word ending in
    // "1".
    if (!Is(L, Last(L), u'1') && gap > (3 * T) / 5 && q.lastWord + 1 >= 5 && double(gap) > 0.9 * double(S) - q.correction)
        return true;
    if (wl && wr) return true;
    // One wide letter: with T = 10 a gap of 7 passes beside a PunctString word and is vetoed
    // otherwise, where the limit is 6.
    if (IsModel(L, EModelKind::PunctString) || IsModel(R, EModelKind::PunctString)) return gap * 10 > T * 7;
    return gap * 10 > T * 6;
}

// True if the letter is digits already or could be turned into one. The second case rewrites the
// letter at once, so callers must test everything else first.
bool CBinding::DigitLike(CContextVariant& w, int i)
{
    if (All(w, i, s.digits)) return true;
    const char16_t* t = Text(w, i);
    for (const SLookAlike& row : g_lookAlikes) {
        // A digit the language does not write is passed over, so "O" stays "O" when the alphabet
        // lacks "0".
        if (!lang.alphabet.Has(row.digit) || *t == 0) continue;
        bool only = true;
        for (const char16_t* c = t; *c; ++c) only = only && *c == row.letter;
        if (!only) continue;
        const char16_t digit[2] = {row.digit, 0};
        w.SetLetterText(i, digit);
        return true;
    }
    return false;
}

// neighbour: the letter beside i on the inner side of the pair (before i in the left word,
// after it in the right word).
bool CBinding::NumberAt(CContextVariant& w, int i, int neighbour)
{
    // A spelled word with a core longer than one letter is not reread: its letter must be a digit
    // as it stands.
    if (Spelled(w) && w.CoreEnd - w.CoreBegin > 1) return All(w, i, s.digits);
    // A neighbour outside the word, such as -1 or Length, counts as absent and does not object.
    if (neighbour >= 0 && neighbour < w.Length && !All(w, neighbour, s.punctuationOrDigits)) return false;
    return DigitLike(w, i);
}

bool CBinding::SticksCanBeOne(const CContextVariant& w) const
{
    if (!Stick(w, 0)) return false;
    for (int i = 1; i < w.Length; ++i) {
        // Each later letter must hold some non-letter character; an empty one fails too.
        bool nonLetter = false;
        for (const char16_t* c = Text(w, i); *c; ++c) nonLetter = nonLetter || !UnicodeLangInfo::Letters.Has(*c);
        if (!nonLetter) return false;
    }
    // A spelled word that is just "|" is kept as that character and not taken for a "1".
    if (w.Length == 1 && Spelled(w))
        for (const char16_t* c = Text(w, 0); *c; ++c)
            if (*c == u'|') return false;
    return true;
}

void CBinding::SetToOne(CContextVariant& w)
{
    // Callers must have established that the first letter is a stick; anything else is a
    // programming error.
    if (!Stick(w, 0)) MRW_INTERNAL_ERROR();
    if (lang.alphabet.Has(u'1') && w.TextLength(0) > 0) w.SetLetterText(0, u"1");
}

bool CBinding::FillerRun(const CContextVariant& w, int a, int b, char16_t& c, int& length) const
{
    // The range is half open, and an empty one is no run. Only the first letter is checked against
    // the fillers, since the rest must equal it.
    if (b - a < 1 || a < 0 || b > w.Length || !All(w, a, s.fillers)) return false;
    // Set before the run is confirmed, so c has meaning only when the result is true.
    c = Text(w, a)[0];
    for (int i = a + 1; i < b; ++i)
        if (!Is(w, i, c)) return false;
    length = b - a;
    return true;
}

bool CBinding::ApostropheSits() const
{
    // The apostrophe lies just outside one core while the other core touches the gap. "don'" + "t"
    // fits the first form (CoreEnd 3, Length 4), "don" + "'t" the second.
    return (L.CoreEnd == L.Length - 1 && Is(L, Last(L), u'\'') && R.CoreBegin == 0) ||
           (L.CoreEnd == L.Length && R.CoreBegin == 1 && Is(R, 0, u'\''));
}

bool CBinding::Numbers()
{
    // A lone stop mark shows no digits on its far side, so the request's digitsBefore or
    // digitsAfter vouches for them.
    if (L.Length == 1 && Any(L, 0, s.stopMarks) && q.digitsBefore && NumberAt(R, 0, 1)) return true;
    if (R.Length == 1 && Any(R, 0, s.stopMarks) && q.digitsAfter && NumberAt(L, Last(L), Last(L) - 1)) return true;
    const bool leftStop = All(L, Last(L), s.stopMarks), rightStop = All(R, 0, s.stopMarks);
    // Plain digits on both sides are not enough: "22" + "53" stops here, while "21" + "35" goes on
    // because of the stick "1".
    if (!leftStop && !rightStop && !Stick(L, Last(L)) && !Stick(R, 0)) return false;
    int li = Last(L), ri = 0;
    // Looks past a stop mark to the letter behind it, on one side only; the left side goes first
    // if both have one.
    if (leftStop && L.Length > 1)
        --li;
    else if (rightStop && R.Length > 1)
        ++ri;
    // One side must be real digits before the other may be reread. For "21" + "O", ld holds and
    // NumberAt turns "O" into "0"; two look-alikes facing each other are left to later rules.
    const bool ld = All(L, li, s.digits), rd = All(R, ri, s.digits);
    if (ld && rd) return true;
    if (ld) return NumberAt(R, ri, ri + 1);
    if (rd) return NumberAt(L, li, li - 1);
    return false;
}

bool CBinding::Punctuation()
{
    if (lang.closersAfterUnmodelled) {
        // Ends the punctuation rules here, before the general closer test below could bind the
        // same pair.
        if (IsModel(L, EModelKind::Unmodel) && All(R, 0, s.closers)) return false;
        if (IsModel(R, EModelKind::Unmodel) && All(L, Last(L), s.closers)) return true;
    }
    const Mrw::CUnicodeSet& openers = lang.frenchOrItalian ? s.romanceOpeners : s.openers;
    const Mrw::CUnicodeSet& closers = lang.frenchOrItalian ? s.romanceClosers : s.closers;
    auto allPunctuation = [&](const CContextVariant& w) {
        for (int i = 0; i < w.Length; ++i)
            if (!Any(w, i, s.punctuation)) return false;
        return true;
    };
    if (allPunctuation(L) && All(L, Last(L), openers)) return true;
    if (allPunctuation(R) && All(R, 0, closers)) return true;
    char16_t lc = 0, rc = 0;
    int ln = 0, rn = 0;
    // For a PunctString word the whole reading may be the run; otherwise only what trails the left
    // core or precedes the right one.
    const int lFrom = IsModel(L, EModelKind::PunctString) ? 0 : L.CoreEnd;
    const int rTo = IsModel(R, EModelKind::PunctString) ? R.Length : R.CoreBegin;
    // Lengths 3 and 5 of the same character bind; 3 and 4 do not, as neither reaches five.
    return FillerRun(L, lFrom, L.Length, lc, ln) && FillerRun(R, 0, rTo, rc, rn) && lc == rc && std::max(ln, rn) >= 5;
}

bool CBinding::EnglishEnclitic() const
{
    if (!Spelled(L) || !IsModel(L, EModelKind::EnglishWord)) return false;
    if (R.CoreEnd - R.CoreBegin != 1 || R.CoreBegin >= R.Length || !All(R, R.CoreBegin, s.enclitics)) return false;
    return ApostropheSits();
}

bool CBinding::RomanceElision()
{
    if (!IsModel(R, EModelKind::RomanicWord) || L.CoreEnd - L.CoreBegin != 1 || L.CoreBegin >= L.Length) return false;
    // Tested before the stick is rewritten, so a word without the apostrophe keeps its text.
    if (!ApostropheSits()) return false;
    if (All(L, L.CoreBegin, s.elisions)) return true;
    if (Stick(L, L.CoreBegin) && lang.alphabet.Has(u'l') && L.TextLength(L.CoreBegin) > 0) {
        L.SetLetterText(L.CoreBegin, u"l");
        return true;
    }
    return false;
}

bool CBinding::RaisedLetters() const
{
    // The left word must end at normal height and the right core must start at the gap, with its
    // letters all raised.
    if (arcs.VariantClass(L.Letters[Last(L)]) != 0 || R.CoreBegin != 0) return false;
    for (int i = 0; i < R.CoreEnd && i < R.Length; ++i)
        if (arcs.VariantClass(R.Letters[i]) != 2) return false;
    return true;
}

bool CBinding::SingleStick()
{
    if (L.Length != 1 || !Stick(L, 0)) return false;
    // A spelled stick needs some character other than "|" to be read as "1".
    if (Spelled(L)) {
        bool other = false;
        for (const char16_t* c = Text(L, 0); *c; ++c) other = other || *c != u'|';
        if (!other) return false;
    }
    if (All(R, 0, s.digits)) {
        SetToOne(L);
        return true;
    }
    // With no real digit on the right, the left arc must itself have been recognized first as "1".
    // This comes before DigitLike, which may rewrite the right letter.
    if (arcs.RecognizedGrapheme(L.Letters[0].Arc) == s.one && DigitLike(R, 0)) {
        SetToOne(L);
        return true;
    }
    return false;
}

bool CBinding::StickBesideDigit()
{
    if (All(L, Last(L), s.digits) && SticksCanBeOne(R)) {
        SetToOne(R);
        return true;
    }
    if (Stick(R, 0) && arcs.RecognizedGrapheme(R.Letters[0].Arc) == s.one) {
        bool rest = true;
        for (int i = 1; i < R.Length && rest; ++i) {
            bool nonLetter = false;
            for (const char16_t* c = Text(R, i); *c; ++c) nonLetter = nonLetter || !UnicodeLangInfo::Letters.Has(*c);
            rest = nonLetter;
        }
        // DigitLike comes last because it rewrites the left letter: "O" before a stick recognized
        // as "1" becomes "0" and "1".
        if (rest && DigitLike(L, Last(L))) {
            SetToOne(R);
            return true;
        }
    }
    if (All(L, Last(L), s.signs) && SticksCanBeOne(R)) {
        // A long dash before a core of fewer than two letters is not taken as a sign before a
        // number.
        if (Is(L, Last(L), s.longDash) && R.CoreEnd - R.CoreBegin < 2) return false;
        SetToOne(R);
        return true;
    }
    return false;
}

bool CBinding::TwoSticks()
{
    if (!SticksCanBeOne(R) || !SticksCanBeOne(L)) return false;
    // The left word is a stick alone or a stick and a letter with a full stop, so "I." + "I" can
    // become "1." + "1".
    if (L.Length != 1 && !(L.Length == 2 && std::u16string_view(Text(L, 1)).find(u'.') != std::u16string_view::npos))
        return false;
    SetToOne(L);
    SetToOne(R);
    return true;
}

bool CBinding::CapitalsAndSticks() const
{
    if (!Stick(L, Last(L)) && !Stick(R, 0)) return false;
    if (L.CoreEnd != L.Length || R.CoreBegin != 0) return false;
    auto core = [&](const CContextVariant& w) {
        // A spelled word of several letters is left alone, even if it is all capitals.
        if (Spelled(w) && w.Length != 1) return false;
        bool strong = false;
        for (int i = w.CoreBegin; i < w.CoreEnd; ++i) {
            if (Text(w, i)[0] == 0) {
                // An empty letter counts like a digit or capital; signs alone do not make a core
                // strong.
                strong = true;
                continue;
            }
            const bool digits = All(w, i, s.digits), capitals = All(w, i, UnicodeLangInfo::UppercaseLetters);
            if (!digits && !capitals && !All(w, i, s.signs)) return false;
            strong = strong || digits || capitals;
        }
        return strong;
    };
    // Binds without rewriting: "21" + "O" in a language without "0" ends here and keeps its "O".
    return core(L) && core(R);
}

int CBinding::Decide()
{
    if (q.width < 1) return BD_Undecided;
    const int64_t gap = Gap();
    // Comes before the checks below, so a gap wider than T keeps the space even beside a marked
    // letter.
    if (gap > q.width) return BD_Keep;
    if (gap < 0 || q.space < 1 || L.Has(CContextVariant::CV_CapitalSelector) || R.Has(CContextVariant::CV_CapitalSelector) ||
        arcs.IsMarked(L.Letters[Last(L)].Arc))
        return BD_Undecided;
    if (Vetoed(gap)) return BD_Undecided;
    // The order matters, because the first rule to accept also settles how the letters are reread.
    if (Numbers() || Punctuation() || EnglishEnclitic() || RomanceElision() || RaisedLetters()) return BD_Bind;
    // Guards the capitals rule as well as the stick rules that write "1".
    if (!lang.alphabet.Has(u'1')) return BD_Undecided;
    if (SingleStick() || StickBesideDigit() || TwoSticks()) return BD_Bind;
    return CapitalsAndSticks() ? BD_Bind : BD_Undecided;
}

}  // namespace

Mrw::CRect IBindingArcs::Box(const CImageRecognizer* arc) const
{
    return arc != nullptr ? arc->GetImage().GetRect() : Mrw::CRect();
}
bool IBindingArcs::IsMarked(const CImageRecognizer* arc) const
{
    return arc != nullptr && (arc->GetContextFlags() & CImageRecognizer::CF_Marked) != 0;
}
int IBindingArcs::RecognizedGrapheme(const CImageRecognizer* arc) const
{
    return arc != nullptr && arc->GetResult().Count() > 0 ? arc->GetResult()[0].grapheme : 0;
}
int IBindingArcs::VariantClass(const Letter& letter) const
{
    const CImageRecognizer* arc = letter.Arc;
    if (arc == nullptr || letter.VariantIndex < 0 || letter.VariantIndex >= arc->GetResult().Count()) return 0;
    // The class sits in bits 14 and 15: flags of 0x8000 give 2, raised. The unused value 3 is read
    // as normal.
    const int c = int((arc->GetResult()[letter.VariantIndex].flags >> 14) & 3);
    return c == 3 ? 0 : c;
}

const IBindingArcs& PlainBindingArcs()
{
    // Built on first use and kept until the program ends, so the reference stays valid as a
    // default argument.
    static const IBindingArcs plain{};
    return plain;
}

SBindingLanguage BindingLanguageOf(const CContextAnalyzer& analyzer)
{
    SBindingLanguage l;
    l.alphabet = analyzer.Alphabet();
    l.frenchOrItalian = analyzer.InLanguageSet(UnicodeLangInfo::GetLanguageId("French")) ||
                        analyzer.InLanguageSet(UnicodeLangInfo::GetLanguageId("Italian"));
    l.closersAfterUnmodelled = (analyzer.GetLanguageFlags() & 0x08) != 0;
    l.modeFlags = analyzer.ModeFlags();
    return l;
}

int BindAdjacentWords(const SBindingRequest& request, const SBindingLanguage& language, const IBindingArcs& arcs)
{
    // Checked ahead of the quiet exits, so an unfilled table is reported even for a request that
    // would get no decision.
    if (request.left == nullptr || request.right == nullptr || !g_pairsFilled) MRW_INTERNAL_ERROR();
    const CContextVariant& L = *request.left;
    const CContextVariant& R = *request.right;
    // A reading whose letters still hold alternatives, or an analyzer that reads no letters
    // (mode flag 0x100), is not one the rules can judge: no decision, and nothing rewritten.
    if ((language.modeFlags & 0x100) != 0 || L.Length < 1 || R.Length < 1) return BD_Undecided;
    // Both words are screened before any rule runs, which is what keeps a refused request
    // unchanged. Empty letters pass, so the rules must cope with them.
    for (const CContextVariant* w : {&L, &R})
        for (int i = 0; i < w->Length; ++i)
            if (w->TextLength(i) > 1) return BD_Undecided;
    return CBinding(request, language, arcs).Decide();
}

void FillBindingPairs()
{
    // Row order is the order DigitLike tries them.
    static const char* const names[7][2] = {{"O", "0"},       {"_\xCE", "0"}, {"Omicron", "0"}, {"_\xC7", "3"},
                                            {"I", "1"},       {"_I", "1"},    {"Iota", "1"}};
    for (int i = 0; i < 7; ++i)
        g_lookAlikes[size_t(i)] = {UnicodeLangInfo::GetCharacter(names[i][0]), UnicodeLangInfo::GetCharacter(names[i][1])};
    // Set last, so a lookup that throws during the first fill does not leave a partial table
    // marked as ready.
    g_pairsFilled = true;
}

void ClearBindingPairs()
{
    g_lookAlikes = {};
    g_pairsFilled = false;
}

}  // namespace Context
