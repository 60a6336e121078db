/*
 * Corrects the punctuation of a recognised line once each word has its readings, and offers checks
 * of those readings against state machines and speller dictionaries. The line correction takes the
 * first reading of each word, evens out leader runs over the whole line, then walks the words from
 * left to right, comparing each with its right neighbour to settle thousands separators in dollar
 * amounts and swap a closing full stop and comma. Changes are written straight into the words'
 * readings. The pair rules need exactly one character a letter, so callers test for that first. A
 * startup step installs the line correction in the analyzer and puts the previous one back on
 * removal.
 */
#include "lumen/Context/Models/PunctuationCorrection.h"

#include <algorithm>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/page/Line.h"
#include "lumen/public/MorphologyHolder.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace Models {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;

namespace {

// The characters the corrections read, from their character names.
struct SCharacters {
    char16_t dagger = UnicodeLangInfo::GetCharacter("dg");
    char16_t dotlessI = UnicodeLangInfo::GetCharacter("_i:");
    char16_t dottedI = UnicodeLangInfo::GetCharacter("i.");
    char16_t smallCapitalI = UnicodeLangInfo::GetCharacter("_I");
    Mrw::CUnicodeSet separators = UnicodeLangInfo::MakeSetFromNames("/ - -- +");
    // Titlecase letters count as capitals too, so a word containing one is not a lower-case word.
    Mrw::CUnicodeSet capitals = UnicodeLangInfo::UppercaseLetters | UnicodeLangInfo::TitlecaseLetters;
};

// Built on the first call, so the character names are looked up only when a correction needs them.
const SCharacters& Characters()
{
    static const SCharacters c;
    return c;
}

const CLanguageIdSet& EnglishLanguages()
{
    static const CLanguageIdSet set = [] {
        CLanguageIdSet s;
        s.SetFromNames("@English");
        return s;
    }();
    return set;
}

const Lumen::CPunctuationNeighbours& FillerRows()
{
    static const Lumen::CPunctuationNeighbours& table =
        Lumen::ModuleConstants().Get<Lumen::CPunctuationNeighbours>("PunctuationNeighbours");
    return table;
}

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

// A letter with null or empty text offers nothing; the helpers below keep the same rule.
bool Offers(const CContextVariant& v, int i, char16_t c)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

template <class Test>
bool OffersAny(const CContextVariant& v, int i, Test test)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (test(*p)) return true;
    return false;
}

// Some characters, and every one of them c.
bool OffersOnly(const CContextVariant& v, int i, char16_t c)
{
    const char16_t* p = v.Letters[i].Text;
    if (p == nullptr || *p == 0) return false;
    for (; *p != 0; ++p)
        if (*p != c) return false;
    return true;
}

bool OffersDigit(const CContextVariant& v, int i) { return OffersAny(v, i, IsDigit); }

void SetLetter(CContextVariant& v, int i, char16_t c)
{
    const char16_t one[2] = {c, 0};
    v.SetLetterText(i, one);
}

// Every letter of [from, to) offers exactly one character.
void RequireSingle(const CContextVariant& v, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (v.TextLength(i) != 1) MRW_INTERNAL_ERROR();
}

// The text-type flags of the line the reading's first letter with an arc lies on.
uint32_t TextTypeOf(const CContextVariant& v)
{
    for (int i = 0; i < v.Length; ++i)
        if (v.Letters[i].Arc != nullptr) return v.Letters[i].Arc->GetLine().GetTextType();
    return 0;
}

// Tests the upper half of the flags: value 0x04 stands for bit 0x00040000 of Flags, and 0x80 for
// 0x00800000.
bool HasB2(const CContextVariant& v, uint32_t value) { return ((v.Flags >> 16) & value) != 0; }

// A reading whose model is not of this namespace's CModel falls back on the current analyzer,
// which callers must check for null.
const Context::CContextAnalyzer* AnalyzerOf(const CContextVariant& v)
{
    if (const auto* model = dynamic_cast<const CModel*>(v.Model)) return &model->Analyzer();
    return Context::CContextAnalyzer::Current();
}

// Some letter offers a lower-case letter, none a capital, and the first body letter no digit.
bool IsLowerCaseWord(const CContextVariant& v)
{
    const Mrw::CUnicodeSet& capitals = Characters().capitals;
    bool lower = false;
    for (int i = 0; i < v.Length; ++i) {
        if (OffersAny(v, i, [&](char16_t c) { return capitals.Has(c); })) return false;
        lower = lower || OffersAny(v, i, [](char16_t c) { return UnicodeLangInfo::LowercaseLetters.Has(c); });
    }
    // Keeps out words such as "3rd", which have lower-case letters but begin with a digit.
    if (v.CoreBegin >= 0 && v.CoreBegin < v.Length && OffersDigit(v, v.CoreBegin)) return false;
    return lower;
}

// At least 2 letters, the first offering only capitals, no later body letter a capital.
bool IsCapitalisedWord(const CContextVariant& v)
{
    const Mrw::CUnicodeSet& capitals = Characters().capitals;
    // The test starts at letter 0, not at the body, so a word with an opening quote before its
    // capital fails, as does a one-letter word such as "A".
    if (v.Length < 2) return false;
    const char16_t* p = v.Letters[0].Text;
    if (p == nullptr || *p == 0) return false;
    for (; *p != 0; ++p)
        if (!capitals.Has(*p)) return false;
    for (int i = 1; i < v.CoreEnd; ++i)
        if (OffersAny(v, i, [&](char16_t c) { return capitals.Has(c); })) return false;
    return true;
}

char16_t BaseLetter(char16_t c)
{
    const char16_t base = GetLetterAccentTable()[c].base;
    return base != 0 ? base : c;
}

// A first letter that reads as some form of "I" tells nothing about the mark before it.
bool IsFormOfI(char16_t c)
{
    const SCharacters& k = Characters();
    if (c == k.dotlessI) return true;
    // Going by the base letter brings in accented forms, such as "I" with an acute. Callers let
    // plain "I" and "i" through before asking.
    const char16_t b = BaseLetter(c);
    return b == u'I' || b == k.dottedI || b == k.smallCapitalI;
}

const CRecVariant* ChosenRecord(const CContextVariant::SLetter& l)
{
    if (l.Arc == nullptr || l.VariantIndex < 0 || l.VariantIndex >= l.Arc->GetResult().Count()) return nullptr;
    return &l.Arc->GetResult()[l.VariantIndex];
}

// Null for a letter with no arc or an empty rectangle; the gap test is then skipped.
const Mrw::CRect* LetterBox(const CContextVariant::SLetter& l)
{
    if (l.Arc == nullptr) return nullptr;
    const Mrw::CRect& box = l.Arc->GetImage().GetRect();
    return box.IsRectEmpty() ? nullptr : &box;
}

// -- Dollar amounts -----------------------------------------------------------------------

bool IsSeparatorLetter(const CContextVariant& v, int i) { return OffersOnly(v, i, u',') || OffersOnly(v, i, u'.'); }

// Turns the thousands separators of a dollar amount into commas: "$1.234.567" becomes "$1,234,567"
// and "$1.234.56" becomes "$1,234.56". True only when a letter was rewritten.
bool CorrectDollarAmount(CContextVariant& v)
{
    const LineFrag::CModel& model = LineFrag::ModelOf(v);
    if ((TextTypeOf(v) & 4) != 0) return false;
    const Context::CContextAnalyzer* analyzer = AnalyzerOf(v);
    // The comma groups thousands in English, while other languages may use the full stop, so a
    // single non-English language in the text rules the correction out.
    if (analyzer == nullptr || !AllLanguagesEnglish(*analyzer)) return false;
    if (!model.IsCaseSensitive()) return false;
    if (!model.IsOfKind(EModelKind::Number) && !model.IsOfKind(EModelKind::PrefixPlusNumber)) return false;
    const int n = v.Length;
    int first = 0;
    while (first < n && !OffersDigit(v, first)) ++first;
    bool dollar = false;
    for (int k = 0; k < first && !dollar; ++k) dollar = OffersOnly(v, k, u'$');
    if (!dollar) return false;
    int separator = first;
    while (separator < n && OffersDigit(v, separator)) ++separator;
    // A leading group has at most 3 digits, so "$1234.567" is left alone. A letter offering both
    // "." and "," is no separator.
    if (separator == n || !IsSeparatorLetter(v, separator) || separator - first > 3) return false;
    int previous = separator, twoDigits = -1, k = separator + 1;
    for (; k < n; ++k) {
        if (OffersDigit(v, k)) continue;
        if (!IsSeparatorLetter(v, k)) break;
        if (twoDigits >= 0) return false;
        // Separators 4 letters apart enclose three digits, a thousands group; 3 apart enclose two
        // digits, as in the cents before a closing full stop, and nothing may be separated after
        // those.
        const int distance = k - previous;
        if (distance == 4)
            previous = k;
        else if (distance == 3)
            twoDigits = k;
        else
            return false;
    }
    bool changed = false;
    // Stops one group short of the last separator, which may be the decimal point. In "$1.234.56"
    // the separators are at 2 and 6, so only the one at 2 is rewritten.
    for (int s = separator; s <= previous - 4; s += 4)
        if (!OffersOnly(v, s, u',')) {
            SetLetter(v, s, u',');
            changed = true;
        }
    // The last separator becomes a comma only when exactly three digits follow it: in "$1.500" it
    // is at 2 and the digits end at 6, while in "$1.50" they end at 5 and the full stop stays.
    if (twoDigits < 0 && k == previous + 4 && !OffersOnly(v, previous, u',')) {
        SetLetter(v, previous, u',');
        changed = true;
    }
    return changed;
}

// -- Full stop and comma ------------------------------------------------------------------

// The word ends in a full stop that ends a sentence rather than an abbreviation.
bool EndsInSentenceFullStop(const SPairContext& pair)
{
    const CContextVariant& v = *pair.variant;
    const LineFrag::CModel& model = LineFrag::ModelOf(v);
    const int last = v.Length - 1;
    if (model.IsOfKind(EModelKind::PunctString) || last < 0 || !OffersOnly(v, last, u'.')) return false;
    // A reading spelled together with its full stop owns that full stop, so it does not end a
    // sentence.
    if (v.Has(CContextVariant::CV_Spelled) && v.Has(VF_FollowedByFullStop)) return false;
    if (v.CoreEnd == last && v.CoreEnd > v.CoreBegin &&
        OffersAny(v, v.CoreEnd - 1, [](char16_t c) { return UnicodeLangInfo::Letters.Has(c); })) {
        // The longest final run of letters still taken for an abbreviation; languages with
        // morphology support get the lower limit.
        int threshold = CMorphologyHolder::GetSupportedLanguages(true).Has(model.LanguageId()) ? 3 : 4;
        if ((TextTypeOf(v) & 4) != 0) threshold = -2;
        const CContextVariant* next = pair.nextVariant;
        // A short neighbour that also ends in a full stop suggests a chain of abbreviations. In
        // "Prof. Dr." with a limit of 3, the limit rises to 4 and the four letters of "Prof" no
        // longer pass.
        if (next != nullptr && next->Length > 0 && OffersOnly(*next, next->Length - 1, u'.') &&
            next->CoreEnd - next->CoreBegin < 5)
            ++threshold;
        // Brings the -2 set above, even after the increment, up to 2, so a run of one or two
        // letters fails in every case.
        threshold = std::max(threshold, 2);
        int run = 0;
        // Only the part after the last separator or part boundary counts: "and/or." has a run of
        // 2, not 6. The boundary letter itself is included.
        for (int k = v.CoreEnd - 1; k >= v.CoreBegin; --k) {
            if (OffersAny(v, k, [](char16_t c) { return Characters().separators.Has(c); })) break;
            ++run;
            if ((v.Letters[k].LetterFlags & LF_PartBoundary) != 0) break;
        }
        if (run <= threshold) return false;
    }
    // An unspelled word gives no ground for trusting its full stop; phone numbers are let through,
    // as they are not dictionary words.
    if (!v.Has(CContextVariant::CV_Spelled) || HasB2(v, 0x04))
        if (!model.IsOfKind(EModelKind::PhoneNumber)) return false;
    if (v.Length < 3) return true;
    // Three full stops at the end are an ellipsis and are kept; two still count as a sentence end.
    return !OffersOnly(v, last - 1, u'.') || !OffersOnly(v, last - 2, u'.');
}

bool EndsInLowerCaseComma(const CContextVariant& v)
{
    const int last = v.Length - 1;
    if (last < 0 || v.TextLength(last) != 1 || v.Letters[last].Text[0] != u',') return false;
    if ((v.Letters[last].LetterFlags & 0x10) != 0) return false;
    return IsLowerCaseWord(v);
}

// Zero when the first letter has no chosen record, which fails the minimum weight asked by
// CommaToFullStop.
int32_t FirstLetterWeight(const CContextVariant& v)
{
    const CRecVariant* r = v.Length > 0 ? ChosenRecord(v.Letters[0]) : nullptr;
    return r != nullptr ? int32_t(r->weight) : 0;
}

// A sentence does not normally go on in lower case, so a full stop before a lower-case word
// becomes a comma. The pair must have a next reading.
bool FullStopToComma(SPairContext& pair)
{
    if (!EndsInSentenceFullStop(pair)) return false;
    const CContextVariant& next = *pair.nextVariant;
    if (LineFrag::ModelOf(next).IsOfKind(EModelKind::Unmodel) || !IsLowerCaseWord(next)) return false;
    // A next word opening with two full stops is the start of an ellipsis and says nothing about
    // the mark before it.
    if (next.Length >= 2 && OffersOnly(next, 0, u'.') && OffersOnly(next, 1, u'.')) return false;
    if (next.CoreBegin < 0 || next.CoreBegin >= next.Length) return false;
    const char16_t c = next.Letters[next.CoreBegin].Text[0];
    if (c != u'I' && c != u'i' && IsFormOfI(c)) return false;
    CContextVariant& v = *pair.variant;
    const Mrw::CRect* left = LetterBox(v.Letters[v.Length - 1]);
    const Mrw::CRect* right = LetterBox(next.Letters[0]);
    // A gap of more than three reference widths looks like a break between separate pieces of
    // text, so the full stop stays: at width 20, a gap of 60 is still corrected and 61 is not. The
    // 64-bit arithmetic avoids overflow.
    if (left != nullptr && right != nullptr && int64_t(right->left) - left->right > 3 * int64_t(pair.referenceWidth))
        return false;
    static const int32_t graphemeI = GetGraphemeByName("I");
    // An "l" read from the shape of a capital "I" may really be the capital that opens a sentence.
    if (next.Letters[next.CoreBegin].Grapheme == graphemeI && OffersOnly(next, next.CoreBegin, u'l')) return false;
    SetLetter(v, v.Length - 1, u',');
    return true;
}

// The reverse case: a lower-case word ending in a comma before a capitalised dictionary word gets
// a full stop. The tests on the next word are strict because names are capitalised in mid-sentence
// too.
bool CommaToFullStop(SPairContext& pair)
{
    CContextVariant& v = *pair.variant;
    const CContextVariant& next = *pair.nextVariant;
    if (!EndsInLowerCaseComma(v)) return false;
    if (!LineFrag::ModelOf(next).IsOfKind(EModelKind::Word) && !LineFrag::ModelOf(next).IsOfKind(EModelKind::EnglishWord) &&
        !LineFrag::ModelOf(next).IsOfKind(EModelKind::RomanicWord))
        return false;
    // A dictionary word, but not one whose match marks it as a word of its own kind.
    if (!next.Has(CContextVariant::CV_Spelled) || HasB2(next, 0x04) || HasB2(next, 0x80)) return false;
    // The capital is the whole evidence here, so its recognition weight must be at least 40.
    if (!IsCapitalisedWord(next) || FirstLetterWeight(next) < 40) return false;
    // A single capital with a full stop, such as "J.", is likely an initial, and no sign of a new
    // sentence.
    if (next.Length == 2 && next.CoreBegin == 0 && next.CoreEnd == 1 && OffersOnly(next, 1, u'.')) return false;
    if (next.CoreBegin < 0 || next.CoreBegin >= next.Length) return false;
    const char16_t c = next.Letters[next.CoreBegin].Text[0];
    if (c != u'I' && c != u'i' && IsFormOfI(c)) return false;
    SetLetter(v, v.Length - 1, u'.');
    return true;
}

// The mark of a line's last word.
void MarkLineEnd(const SPairContext& pair)
{
    if (pair.nextVariant != nullptr || pair.nextWord != nullptr) MRW_INTERNAL_ERROR();
    CContextVariant& v = *pair.variant;
    // Only flags are set here, as without a next word there is nothing to decide the mark by. The
    // two tests ask for different last characters, so both holding would be an internal error.
    const bool fullStop = EndsInSentenceFullStop(pair);
    const bool comma = EndsInLowerCaseComma(v);
    if (fullStop && comma) MRW_INTERNAL_ERROR();
    if (fullStop) v.Flags |= VF_LineEndFullStop;
    if (comma) v.Flags |= VF_LineEndComma;
}

bool IsSingle(const CContextVariant& v, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (v.TextLength(i) != 1) return false;
    return true;
}

// A word whose end is a sure word break and that is not to be joined keeps its punctuation.
bool IsExemptFromPairs(const CContextFragment& word)
{
    return (word.wordFlags & CContextFragment::WF_Joinable) == 0 && (word.wordFlags & CContextFragment::WF_SureEnd) != 0;
}

}  // namespace

// -- The checks of a word's readings ------------------------------------------------------

bool MachineAcceptsVariant(const CContextVariant& variant, IMachine& machine)
{
    // Runs the machine over the body with all the characters of a letter taken at once, so the
    // reading is accepted if any choice of its alternatives is. An empty body is accepted only if
    // the start state is.
    Mrw::CPtr<INondeterministicMachineState> current =
        Mrw::DoCreateObject<INondeterministicMachineState>(u"NondeterministicMachineState");
    if (!current) MRW_INTERNAL_ERROR();
    const Mrw::CPtr<IMachineState> start = machine.CreateState(nullptr);
    current->Init(start.Get());
    const char16_t newLine = NewLineCharacter(), carry = CarryCharacter();
    for (int i = variant.CoreBegin; i < variant.CoreEnd; ++i) {
        const char16_t* text = variant.Letters[i].Text;
        if (text == nullptr || *text == 0 || OffersOnly(variant, i, newLine)) continue;
        Mrw::CPtr<INondeterministicMachineState> next = current->Step(text, LetterScript(variant.Letters[i]));
        // A letter that may be a carry can stand for no character at all, so the states from
        // before it stay alive beside those after it, or alone when no step was possible.
        if (Offers(variant, i, carry)) {
            if (next)
                next->Merge(*current);
            else
                next = current;
        }
        // No state is left, so no later letter can lead to acceptance.
        if (!next) return false;
        current = next;
    }
    return current->IsAccepting();
}

// Being accepted by this machine counts against a reading. The readings kept stay in their order;
// without a machine the lists are left untouched.
void FilterByProhibitingMachine(const Context::CPunctuationCorrectionHolder& holder, CVariantList& variants,
                                CVariantList& rejected)
{
    if (!holder.prohibitingMachine) return;
    CVariantList kept;
    for (CContextVariant& v : variants) {
        if (!MachineAcceptsVariant(v, *holder.prohibitingMachine)) {
            kept.push_back(std::move(v));
            continue;
        }
        // Some choice of the alternatives may still be allowed, so such a reading is only marked;
        // one with a single character at each letter can be nothing but the prohibited form and is
        // rejected. Letters outside the body count as well.
        bool choice = false;
        for (int i = 0; i < v.Length && !choice; ++i) choice = v.TextLength(i) > 1;
        if (choice) {
            v.Flags |= VF_ProhibitedForm;
            kept.push_back(std::move(v));
        } else {
            rejected.push_back(std::move(v));
        }
    }
    variants = std::move(kept);
}

void RunSpellerMachine(const Context::CPunctuationCorrectionHolder& holder, const CContextFragment* word,
                       CVariantList& variants, CVariantList& rejected)
{
    for (const Mrw::CPtr<CMorphologyDictionaryDescription>& dictionary : holder.spellerDictionaries) {
        if (!dictionary || variants.empty()) continue;
        // A new speller is built for each dictionary, so each works on the readings as the ones
        // before it left them.
        CSpeller speller(nullptr, word, variants);
        speller.CheckByContextLanguage(rejected, dictionary.Get());
    }
}

// -- Leader runs ------------------------------------------------------------------------

bool CorrectFillerRun(CContextVariant& variant, int from, int to)
{
    if (from < 0 || to > variant.Length || from > to) MRW_INTERNAL_ERROR();
    // The line break is not part of the run and would fit no row.
    if (to > from && Offers(variant, to - 1, NewLineCharacter())) --to;
    const int n = to - from;
    if (n < 5) return false;
    RequireSingle(variant, from, to);
    const Lumen::CPunctuationNeighbours& table = FillerRows();
    // The first row in table order that fits wins, so the order of the table matters.
    for (const Lumen::CPunctuationNeighbours::SRow& row : table.Rows()) {
        const char16_t f = row.character;
        int count = 0;
        bool fits = true;
        for (int i = from; i < to && fits; ++i) {
            const char16_t c = variant.Letters[i].Text[0];
            if (c == f)
                ++count;
            else
                fits = table.Accepts(f, c);
        }
        // More than 80 percent must already be the filler, with the limit rounded down: a run of 5
        // needs all 5, a run of 6 needs 5 and a run of 10 needs 9.
        if (!fits || count <= (8 * n) / 10) continue;
        for (int i = from; i < to; ++i)
            if (variant.Letters[i].Text[0] != f) SetLetter(variant, i, f);
        // Also true when nothing had to be rewritten: the answer means that the run is a leader,
        // which lets the caller mark a punctuation word as spelled.
        return true;
    }
    return false;
}

bool CorrectFillerRuns(CContextVariant& variant)
{
    const LineFrag::CModel& model = LineFrag::ModelOf(variant);
    if (!model.IsCaseSensitive()) return false;
    if (model.IsOfKind(EModelKind::PunctString)) {
        if (!CorrectFillerRun(variant, 0, variant.Length)) return false;
        variant.Flags |= CContextVariant::CV_Spelled;
        return true;
    }
    // Both ends are worked out before they are combined, so a leader in front does not keep the
    // one behind from being corrected. The body is left alone.
    const bool leading = CorrectFillerRun(variant, 0, variant.CoreBegin);
    const bool trailing = CorrectFillerRun(variant, variant.CoreEnd, variant.Length);
    return leading || trailing;
}

// -- Pairs ------------------------------------------------------------------------------

bool AllLanguagesEnglish(const Context::CContextAnalyzer& analyzer)
{
    // An empty language list gives true.
    for (const Context::SRecognitionLanguage& l : analyzer.TextLanguage().languages)
        if (!EnglishLanguages().Has(l.id)) return false;
    return true;
}

bool CorrectPair(SPairContext& pair)
{
    if (pair.variant == nullptr) MRW_INTERNAL_ERROR();
    CContextVariant& v = *pair.variant;
    // Comes before the check for single characters because it copes with letters that offer
    // several.
    bool changed = CorrectDollarAmount(v);
    // With no letters after the body there is no closing mark to correct.
    if (!LineFrag::ModelOf(v).IsCaseSensitive() || v.CoreEnd == v.Length) return changed;
    RequireSingle(v, 0, v.Length);
    if (pair.nextVariant == nullptr) {
        MarkLineEnd(pair);
        return changed;
    }
    RequireSingle(*pair.nextVariant, 0, pair.nextVariant->Length);
    // At most one of the two can succeed, even though the second sees the first one's change: the
    // first needs a next word without capitals, the second one that begins with a capital.
    const bool comma = FullStopToComma(pair);
    const bool fullStop = CommaToFullStop(pair);
    if (comma && fullStop) MRW_INTERNAL_ERROR();
    return changed || comma || fullStop;
}

void CorrectLinePunctuation(const std::vector<CContextFragment*>& words, uint32_t modeFlags)
{
    if ((modeFlags & 0x100) != 0 || words.empty()) return;
    std::vector<CContextVariant*> chosen;
    // A word without readings keeps a null entry, so that chosen stays in step with words.
    for (CContextFragment* w : words)
        chosen.push_back(w != nullptr && !w->EditVariants().empty() ? &w->EditVariants().front() : nullptr);
    // A chosen reading may still offer several characters at a letter here (the second pass
    // settles them later): such a word keeps its punctuation, where the corrections would
    // find their rule of one character a letter broken.
    for (CContextVariant* v : chosen)
        if (v != nullptr && IsSingle(*v, 0, v->CoreBegin) && IsSingle(*v, v->CoreEnd, v->Length) &&
            (!LineFrag::ModelOf(*v).IsOfKind(EModelKind::PunctString) || IsSingle(*v, 0, v->Length)))
            CorrectFillerRuns(*v);
    for (size_t i = 0; i < words.size(); ++i) {
        if (chosen[i] == nullptr || IsExemptFromPairs(*words[i])) continue;
        SPairContext pair;
        pair.word = words[i];
        pair.variant = chosen[i];
        // The word's height serves as the unit for the gap test.
        pair.referenceWidth = words[i]->Height();
        // When the next word has no reading both fields stay null, and this word is handled like
        // the last of the line.
        if (i + 1 < words.size() && chosen[i + 1] != nullptr) {
            pair.nextWord = words[i + 1];
            pair.nextVariant = chosen[i + 1];
        }
        // The pair rules would raise an internal error on a letter with several characters, so
        // only the dollar correction is run.
        if (!IsSingle(*pair.variant, 0, pair.variant->Length) ||
            (pair.nextVariant != nullptr && !IsSingle(*pair.nextVariant, 0, pair.nextVariant->Length)))
            CorrectDollarAmount(*pair.variant);
        else
            CorrectPair(pair);
    }
}

namespace {

// Kept from installation so that removal can put back the function that was there before.
Context::CorrectLinePunctuationFunction g_previousCorrection = nullptr;

void InstallLineCorrection() { g_previousCorrection = Context::SetCorrectLinePunctuationFunction(&CorrectLinePunctuation); }
void RemoveLineCorrection() { Context::SetCorrectLinePunctuationFunction(g_previousCorrection); }

LUMEN_STARTUP_STEP(kLinePunctuationStep, EStartupRank::CreatableClasses, 8, "line punctuation correction",
                   InstallLineCorrection, RemoveLineCorrection);

}  // namespace
}  // namespace Models
