/*
 * Checks the readings of a word against a dictionary and turns the matches into changes of the
 * reading list. A check collects the eligible readings into a request, gathers the matches in
 * m_results and hands them to ProcessResults, which screens each one with PassesLetterTests. With
 * a model, an accepted match adds a spelled copy of its reading, a twin, at the front of the list.
 * Without one, the matched reading itself leaves the list for the caller's destination. A separate
 * function feeds a finally chosen word back into the context morphology, so that later checks can
 * draw on it.
 */
#include "lumen/Context/Models/Speller.h"

#include <algorithm>
#include <iterator>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/page/Line.h"
#include "lumen/public/MorphologyHolder.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// Looks through all the alternatives of one letter: its text is a zero-terminated list of
// candidate characters, so "oO" offers both cases.
bool Offers(const CContextVariant& v, int letter, char16_t c)
{
    for (const char16_t* p = v.Letters[letter].Text; *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

// Null when the letter has no arc or its index lies outside the arc's result, so callers must be
// ready for a letter without recognition evidence.
const CRecVariant* ChosenRecognitionVariant(const CContextVariant::SLetter& letter)
{
    if (letter.Arc == nullptr || letter.VariantIndex < 0 || letter.VariantIndex >= letter.Arc->GetResult().Count())
        return nullptr;
    return &letter.Arc->GetResult()[letter.VariantIndex];
}

// Whether the letter's recognition result makes a hyphen plausible: the hyphen among its two
// best variants, with a weight of at least 30. A letter without a result has none.
bool PassesHyphenTest(const CContextVariant::SLetter& letter)
{
    if (letter.Arc == nullptr) return false;
    // Looked up on the first call and kept, so the grapheme names must be resolvable by then.
    static const int hyphen = GetGraphemeByName("-");
    const CShortRecResult& result = letter.Arc->GetResult();
    for (int i = 0; i < std::min(result.Count(), 2); ++i)
        if (result[i].grapheme == hyphen && result[i].weight >= 30) return true;
    return false;
}

// The kind of a recognition variant: the low four bits of its flags.
constexpr uint32_t kVariantKindMask = 0xF;

// Whether the reading's line is set without spacing.
bool HasNoSpacingStyle(const CContextVariant& v)
{
    // The first letter with an arc answers for the whole reading; a reading without arcs counts as
    // normally spaced.
    for (int i = 0; i < v.Length; ++i)
        if (v.Letters[i].Arc != nullptr)
            return (v.Letters[i].Arc->GetFragment().GetLine().GetTextType() & LT_NO_SPACING) != 0;
    return false;
}

bool IsSeparatorGrapheme(int grapheme)
{
    static const int separators[4] = {GetGraphemeByName("\\"), GetGraphemeByName("/"), GetGraphemeByName("-"),
                                      GetGraphemeByName("--")};
    return std::find(std::begin(separators), std::end(separators), grapheme) != std::end(separators);
}

// True for a candidate space as well as a sure one; a missing cut is no space mark.
bool OnSpaceMark(const CImageSplitter* cut)
{
    return cut != nullptr && (cut->GetFlags() & (CImageSplitter::SF_SpaceCandidate | CImageSplitter::SF_SureSpace)) != 0;
}

}  // namespace

// Keeps the low 16 bits of the result's weight as a signed number, and a fifth of it, rounded
// toward zero, on a line set without spacing: 100 stays 100 or becomes 20, and 33 becomes 6.
int16_t DictionaryTwinWeight(int32_t resultWeight, bool noSpacing) noexcept
{
    const int16_t weight = int16_t(uint16_t(uint32_t(resultWeight) & 0xFFFF));
    return noSpacing ? int16_t(weight / 5) : weight;
}

// The memory manager current at construction is remembered for OnMatch. A model may be null, but
// one that is given must be working on this very word.
CSpeller::CSpeller(CModel* model, const CContextFragment* word, CVariantList& variants)
    : m_manager(Mrw::GetCurrentMemoryManager()), m_model(model), m_word(word), m_variants(variants)
{
    if (model != nullptr && model->CurrentWord() != word) MRW_INTERNAL_ERROR();
}

// Puts twins into the reading list. Readings flagged as outside the dictionary's reach are not
// asked about; when none is left the call ends before a processor is needed, otherwise a missing
// model or processor is an internal error.
void CSpeller::CheckByModel(bool secondCheck)
{
    for (const CContextVariant& v : m_variants)
        if (!v.Has(VF_DictionaryNotApplicable)) m_request.AddWord(v);
    if (m_request.GetSize() == 0) return;
    CDictionaryRequestProcessor* processor = m_model != nullptr ? m_model->DictionaryProcessor() : nullptr;
    if (processor == nullptr) MRW_INTERNAL_ERROR();
    processor->CheckRequest(&m_request, secondCheck, m_results);
    ProcessResults();
}

// The counterpart for a speller built without a model; having one here is an internal error,
// because ProcessResult picks between moving and twinning by that null. Matched readings are
// appended to destination in their list order, and the others stay where they are.
void CSpeller::CheckByContextLanguage(CVariantList& destination, Morphology::IContextLanguage* language)
{
    if (m_model != nullptr || language == nullptr) MRW_INTERNAL_ERROR();
    const char16_t unknown = UnknownCharacter();
    for (const CContextVariant& v : m_variants) {
        // A reading with the unknown character among the alternatives of any core letter is left
        // out of the request, and so stays in the list. Letters outside the core don't matter.
        bool hasUnknown = false;
        for (int i = v.CoreBegin; i < v.CoreEnd && !hasUnknown; ++i) hasUnknown = Offers(v, i, unknown);
        if (!hasUnknown) m_request.AddWord(v);
    }
    if (m_request.GetSize() == 0) return;
    Mrw::CArray<Morphology::CComplexLetterWord> words;
    m_request.GetComplexWords(words);
    Morphology::CQuery query;
    query.languages.Add(language);
    query.wordCount = words.GetSize();
    query.words = &words[0];
    query.flags = 0;
    query.context = nullptr;
    CMorphologyHolder::GetMorphology()->CheckContextPatternEx(query, *this);
    ProcessResults();
    for (CContextVariant& v : m_output) destination.push_back(std::move(v));
    m_output.clear();
}

// Receives the matches of the query in CheckByContextLanguage. The switcher makes the remembered
// manager current while the result is stored, whatever manager the caller runs under. The fixed
// weight of 100 is positive, which ProcessResult requires.
void CSpeller::OnMatch(const Morphology::CMatch& match)
{
    const Mrw::CMemoryManagerSwitcher switcher(m_manager);
    if (match.wordIndex < 0 || match.wordIndex >= m_request.GetSize()) MRW_INTERNAL_ERROR();
    m_results.emplace_back(m_request.GetVariant(match.wordIndex), match, 100);
}

// Finds the reading by address, not by content, so it works while the list still has the layout it
// had when the request was filled.
int CSpeller::IndexOf(const CContextVariant* variant) const
{
    for (size_t i = 0; i < m_variants.size(); ++i)
        if (&m_variants[i] == variant) return int(i);
    MRW_INTERNAL_ERROR();
    return -1;
}

// The list keeps its readings in place while the results point at them: twins and moves are
// gathered and applied once every result is seen.
void CSpeller::ProcessResults()
{
    // One mark per reading, by its position; set in ProcessResult when there is no model, so with
    // a model the two loops below leave the list as it is.
    m_moved.assign(m_variants.size(), false);
    m_twins.clear();
    for (const CDictionaryResult& r : m_results) ProcessResult(r);
    for (size_t i = 0; i < m_variants.size(); ++i)
        if (m_moved[i]) m_output.push_back(std::move(m_variants[i]));
    // Closes the holes left by the moved readings while keeping the order of the rest; the test
    // against i avoids moving a reading onto itself.
    size_t kept = 0;
    for (size_t i = 0; i < m_variants.size(); ++i)
        if (!m_moved[i]) {
            if (kept != i) m_variants[kept] = std::move(m_variants[i]);
            ++kept;
        }
    m_variants.erase(m_variants.begin() + std::ptrdiff_t(kept), m_variants.end());
    // Twins go in front in reverse order of their results: results A then B give twin B, twin A,
    // then the readings. Erasing and inserting shift the readings, so the variant pointers in
    // m_results must not be followed after this.
    m_variants.insert(m_variants.begin(), std::make_move_iterator(m_twins.rbegin()),
                      std::make_move_iterator(m_twins.rend()));
    m_twins.clear();
    m_moved.clear();
}

// Decides whether a match is believable for the letters as recognized. It changes nothing, so a
// refused match leaves its reading unflagged.
bool CSpeller::PassesLetterTests(const CContextVariant& v, const CDictionaryResult& r) const
{
    // The hyphen or full stop these kinds speak of stands just outside the core, so that neighbour
    // must exist and offer the mark. ApplySpelling relies on this when it fixes the mark there.
    switch (r.kind) {
    case Morphology::MK_HyphenBefore:
        if (v.CoreBegin <= 0 || !Offers(v, v.CoreBegin - 1, u'-')) return false;
        break;
    case Morphology::MK_HyphenAfter:
        if (v.CoreEnd >= v.Length || !Offers(v, v.CoreEnd, u'-')) return false;
        break;
    case Morphology::MK_FullStopAfter:
        if (v.CoreEnd >= v.Length || !Offers(v, v.CoreEnd, u'.')) return false;
        break;
    default:
        break;
    }
    if (r.text.IsEmpty()) MRW_INTERNAL_ERROR();
    // A word of one letter is easily matched by chance: a lone "l" is refused outright, and
    // another letter must be in the list for its language. A language without a list refuses
    // nothing more.
    if (r.text.Length() == 1 && r.kind == Morphology::MK_Word) {
        const char16_t c = r.text[0];
        if (c == u'l') return false;
        const auto& oneLetter = Lumen::ModuleConstants().Get<Lumen::COneLetterWords>("OneLetterWords");
        if (const Mrw::CUnicodeString* words = oneLetter.Lookup(v.Letters[v.CoreBegin].Language))
            if (words->View().find(c) == std::u16string_view::npos) return false;
    }
    // For a word matched in parts, a possible hyphen or slash inside the core needs support from
    // the recognition result. For a slash the weight of the letter's chosen variant counts: 50 is
    // needed when its kind is 4, otherwise 30, so a weight of 40 passes for kind 3 and fails for
    // kind 4.
    if (r.parts.GetSize() > 0)
        for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
            if (Offers(v, i, u'-') && !PassesHyphenTest(v.Letters[i])) return false;
            if (Offers(v, i, u'/')) {
                const CRecVariant* chosen = ChosenRecognitionVariant(v.Letters[i]);
                if (chosen == nullptr) return false;
                const int least = (chosen->flags & kVariantKindMask) == 4 ? 50 : 30;
                if (chosen->weight < least) return false;
            }
        }
    // The body character set belongs to the model, so a check by context language skips this test.
    if (m_model != nullptr) {
        const Mrw::CUnicodeSet& body = m_model->GetSet(PartBody, ScriptNormal);
        for (char16_t c : r.text.View())
            if (!body.Has(c)) return false;
    }
    return true;
}

void CSpeller::ProcessResult(const CDictionaryResult& r)
{
    if (r.weight <= 0 || r.variant == nullptr) return;
    const int index = IndexOf(r.variant);
    CContextVariant& v = m_variants[size_t(index)];
    if (!PassesLetterTests(v, r)) return;
    // Without a model the reading is moved as it stands, with no spelling applied. Every letter,
    // also outside the core, must therefore be down to a single character; otherwise the reading
    // is flagged and stays. A further match of a moved reading changes nothing.
    if (m_model == nullptr) {
        if (m_moved[size_t(index)]) return;
        for (int i = 0; i < v.Length; ++i)
            if (v.TextLength(i) > 1) {
                v.Flags |= VF_SeveralAlternatives;
                return;
            }
        m_moved[size_t(index)] = true;
        return;
    }
    // Set before the copy is taken, so the twin carries the flag too. The original keeps its
    // letters, which later results for the same reading still need.
    v.Flags |= VF_HasDictionaryTwin;
    CContextVariant copy(v);
    copy.Flags |= CContextVariant::CV_Spelled | CContextVariant::CV_TrigramChecked;
    // The three match flags are cleared as well as set, since the copy may bring them along from
    // the original.
    copy.Flags = r.flagB != 0 ? copy.Flags | VF_MatchFlagB : copy.Flags & ~uint32_t(VF_MatchFlagB);
    copy.Flags = r.kind == Morphology::MK_FullStopAfter ? copy.Flags | VF_FollowedByFullStop
                                                        : copy.Flags & ~uint32_t(VF_FollowedByFullStop);
    copy.Flags = r.flagA != 0 ? copy.Flags | VF_MatchFlagA : copy.Flags & ~uint32_t(VF_MatchFlagA);
    copy.DictionaryWeight = DictionaryTwinWeight(r.weight, HasNoSpacingStyle(v));
    std::vector<int> letterMap;
    ApplySpelling(copy, r, letterMap);
    if (r.parts.GetSize() > 0) {
        copy.Flags |= VF_SpelledByParts;
        ApplyParts(copy, r, letterMap);
    }
    m_twins.push_back(std::move(copy));
}

// The union of one character set over the host text language's recognition languages, built on
// first use. The ready mark is set before the lookups, so a missing analyzer or language leaves an
// empty set for good, and ApplySpelling then takes its first branch for each letter.
const Mrw::CUnicodeSet& CSpeller::PassoverSet()
{
    if (m_passoverReady) return m_passover;
    m_passoverReady = true;
    const Context::CContextAnalyzer* analyzer =
        m_model != nullptr ? &m_model->Analyzer() : Context::CContextAnalyzer::Current();
    const ITextLanguage* text = analyzer != nullptr ? analyzer->HostTextLanguage() : nullptr;
    if (text == nullptr) return m_passover;
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> languages = text->GetRecognitionLanguages();
    for (int i = 0; languages && i < languages->GetCount(); ++i)
        if (const Mrw::CPtr<IRecognitionLanguage> l = languages->GetItem(i)) m_passover |= l->GetCharacterSet(3);
    return m_passover;
}

// Narrows the core letters of the twin to the matched text, which must have exactly one character
// per core letter. letterMap receives the letter index for each text position plus the core's end:
// a core from 1 to 4 gives 1, 2, 3, 4. ApplyParts needs that last entry for a part starting after
// the last letter.
void CSpeller::ApplySpelling(CContextVariant& copy, const CDictionaryResult& r, std::vector<int>& letterMap)
{
    if (r.text.Length() != copy.CoreEnd - copy.CoreBegin) MRW_INTERNAL_ERROR();
    const Mrw::CUnicodeSet& passover = PassoverSet();
    const char16_t carry = CarryCharacter();
    letterMap.clear();
    for (int i = copy.CoreBegin; i < copy.CoreEnd; ++i) {
        const char16_t c = r.text[i - copy.CoreBegin];
        letterMap.push_back(i);
        const char16_t alone[2] = {c, 0};
        if (!passover.Has(c)) {
            // The dictionary settles the letter; where it reads the word in either case of this
            // letter (another of its matches differs only there, as "On" and "on", "TO" and
            // "To"), the letter keeps both, in its own order, and is written in the case its
            // height shows.
            const char16_t other = OtherCaseMatched(r, i - copy.CoreBegin);
            std::u16string both;
            if (other != 0 && Offers(copy, i, other))
                for (const char16_t* p = copy.Letters[i].Text; *p != 0; ++p)
                    if (*p == c || *p == other) both.push_back(*p);
            copy.SetLetterText(i, both.empty() ? alone : both.c_str());
        } else if (Offers(copy, i, carry)) {
            const char16_t carryAlone[2] = {carry, 0};
            copy.SetLetterText(i, carryAlone);
        } else {
            // Otherwise the letter keeps those of its alternatives that are passover characters,
            // in their order, and takes the dictionary's character if it has none.
            std::u16string kept;
            for (const char16_t* p = copy.Letters[i].Text; *p != 0; ++p)
                if (passover.Has(*p)) kept.push_back(*p);
            copy.SetLetterText(i, kept.empty() ? alone : kept.c_str());
        }
        // Asked after the text is narrowed, so a letter that lost its carry alternative above is
        // not flagged here.
        if (Offers(copy, i, carry)) copy.Letters[i].LetterFlags |= LF_OffersCarry;
    }
    letterMap.push_back(copy.CoreEnd);
    // Reduces the mark beside the core to that one character. PassesLetterTests has already found
    // it there, so a failure means the two no longer agree.
    auto fix = [&copy](int letter, char16_t c) {
        if (letter < 0 || letter >= copy.Length || !Offers(copy, letter, c)) MRW_INTERNAL_ERROR();
        const char16_t alone[2] = {c, 0};
        copy.SetLetterText(letter, alone);
    };
    if (r.kind == Morphology::MK_HyphenBefore) fix(copy.CoreBegin - 1, u'-');
    if (r.kind == Morphology::MK_HyphenAfter) fix(copy.CoreEnd, u'-');
    if (r.kind == Morphology::MK_FullStopAfter) fix(copy.CoreEnd, u'.');
}

// Gives the other case of character k if another match of the same reading has it and equals this
// one everywhere else, or 0. "On" and "on" give "o" for k = 0; "TO" and "to" differ in two places
// and give 0. The result r must be the element of m_results itself, as it is told apart by
// address.
char16_t CSpeller::OtherCaseMatched(const CDictionaryResult& r, int k) const
{
    const char16_t c = r.text[k];
    const int16_t language = r.variant->Letters[r.variant->CoreBegin + k].Language;
    const char16_t lower = UnicodeLangInfo::MakeLower(c, language, 0);
    const char16_t other = lower != c ? lower : UnicodeLangInfo::MakeUpper(c, language, 0);
    if (other == c) return 0;
    for (const CDictionaryResult& o : m_results) {
        // The lengths are compared before o.text[k] is read, so k stays within the other text.
        if (&o == &r || o.variant != r.variant || o.kind != r.kind || o.text.Length() != r.text.Length() ||
            o.weight <= 0 || o.text[k] != other)
            continue;
        bool same = true;
        for (int j = 0; j < r.text.Length() && same; ++j) same = j == k || o.text[j] == r.text[j];
        if (same) return other;
    }
    return 0;
}

// Marks part boundaries on the twin, lowers its ShortestPiece and notes whether a boundary falls
// on a cut that may be a space.
void CSpeller::ApplyParts(CContextVariant& copy, const CDictionaryResult& r, const std::vector<int>& letterMap) const
{
    const int mapSize = int(letterMap.size());
    int end = 0;
    for (int k = 0; k < r.parts.GetSize(); ++k) {
        const Morphology::CMatchPart& part = r.parts[k];
        // The engine's parts lie inside its word; one outside is the engine's fault.
        if (part.start < 0 || part.start >= mapSize || part.length < 0 || part.start + part.length >= mapSize + 1)
            MRW_INTERNAL_ERROR();
        const int j = letterMap[size_t(part.start)];
        // The letters between the end of the previous part and the start of this one form a piece.
        // Parts at 3 of length 0 and at 5 of length 1 leave pieces of 3 and 2, so ShortestPiece
        // becomes at most 2.
        copy.ShortestPiece = int16_t(std::min<int>(copy.ShortestPiece, part.start - end));
        end = part.start + part.length;
        if (j >= copy.Length) continue;  // a part of no letters after the body's end
        CContextVariant::SLetter& letter = copy.Letters[j];
        // A part of no length is a bare boundary, marked on the letter that follows it: with a
        // core starting at letter 1, a part at 3 marks letter 4.
        if (part.length == 0) letter.LetterFlags |= LF_PartBoundary;
        const bool tested = (part.type == Morphology::kPartCompound && part.length == 1 && IsSeparatorGrapheme(letter.Grapheme)) ||
                            (part.type != Morphology::kPartCompound && part.length == 0);
        if (!tested || letter.Arc == nullptr) continue;
        const bool single = GetGlobalTranslationTable().Get(letter.Grapheme).count <= 1;
        // The cut before the letter is always looked at. The cut after it counts for a one-letter
        // separator whose grapheme has no more than one representation.
        if (OnSpaceMark(letter.Arc->GetSource()) || (part.length == 1 && single && OnSpaceMark(letter.Arc->GetTarget()))) {
            copy.Flags |= VF_PartBoundaryOnCut;
            break;
        }
    }
    copy.ShortestPiece = int16_t(std::min<int>(copy.ShortestPiece, mapSize - end));
}

// Teaches the context morphology a chosen word. Each core letter must be down to one character by
// now, so this has to run after the choice is complete; an undecided letter is an internal error.
void AddChosenWordToContext(const CContextVariant& variant)
{
    const auto* model = dynamic_cast<const CModel*>(variant.Model);
    Context::CContextAnalyzer* analyzer = model != nullptr ? &model->Analyzer() : Context::CContextAnalyzer::Current();
    if (analyzer == nullptr) return;
    const int16_t language = int16_t(LineFrag::ModelOf(variant).LanguageId());
    const char16_t newLine = NewLineCharacter();
    std::u16string word;
    for (int i = variant.CoreBegin; i < variant.CoreEnd; ++i) {
        if (variant.TextLength(i) != 1) MRW_INTERNAL_ERROR();
        const char16_t c = variant.Letters[i].Text[0];
        // Line breaks drop out, so a word split over two lines is added in one piece; neutral
        // characters drop out too when the model is known.
        if (c == newLine || (model != nullptr && model->NeutralSet().Has(c))) continue;
        word.push_back(c);
    }
    // Tested after the dropping, so a word left with one character or none is not added.
    if (word.size() <= 1) return;
    const UnicodeLangInfo::TCharacterCase first = UnicodeLangInfo::GetCharacterCase(word[0]);
    if (first == UnicodeLangInfo::CC_Upper || first == UnicodeLangInfo::CC_Title) {
        // A capital on the first letter alone may come from the word's place in the sentence, so
        // "Paris" is added as "paris". One more capital further on, as in "NATO" or "McCoy", keeps
        // the word as written; characters without case don't count against it.
        bool restLower = true;
        for (size_t i = 1; i < word.size() && restLower; ++i) {
            const UnicodeLangInfo::TCharacterCase c = UnicodeLangInfo::GetCharacterCase(word[i]);
            restLower = c == UnicodeLangInfo::CC_Lower || c == UnicodeLangInfo::CC_Undefined;
        }
        if (restLower) word[0] = UnicodeLangInfo::MakeLower(word[0], language, 1);
    }
    analyzer->GetContextMorphology().AddWord(word.c_str(), 15, language);
}

}  // namespace Models
