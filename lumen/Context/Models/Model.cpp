/*
 * Provides what the word models share: character sets for the leading, body and trailing part of a
 * word in three scripts, weight tables, dictionary attachment and the path of a reading. A
 * concrete model tags itself, fills its sets and passes CheckAndPrepare before it reads words. For
 * a word, StartWord opens the state, CanAccept tests a reading, and AddVariant stamps it and
 * refines it into m_variants. FlushVariants then checks, filters and weighs what was gathered and
 * moves it out, and FinishWord closes the word.
 */
#include "lumen/Context/Models/Model.h"

#include <algorithm>
#include <typeinfo>

#include "lumen/Context/BilingualRequestProcessor.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/Context/Models/ModelRefinement.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"


namespace Models {

using LineFrag::CContextVariant;

namespace {

// Turns a list of character names, parted by spaces, into a set. A name that GetCharacter answers
// with 0 is left out without an error, so a misspelt name only makes the set smaller.
Mrw::CUnicodeSet SetOfNames(const char* names)
{
    Mrw::CUnicodeSet set;
    std::string all(names);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(' ', at);
        if (end == std::string::npos) end = all.size();
        // Two spaces in a row give an empty name, which is passed over.
        if (end > at) {
            const char16_t c = UnicodeLangInfo::GetCharacter(all.substr(at, end - at).c_str());
            if (c != 0) set.Add(c);
        }
        at = end + 1;
    }
    return set;
}

// Lengths outside the table take its first or last entry. The count is given by hand and must be
// the number of entries, or the last index would be wrong.
int TableValue(const int* table, int count, int length) noexcept
{
    return table[std::clamp(length, 0, count - 1)];
}

// Some language of the text has all of flags.
bool AnyTextLanguageHas(const Context::CContextAnalyzer& analyzer, uint32_t flags)
{
    return std::any_of(analyzer.TextLanguage().languages.begin(), analyzer.TextLanguage().languages.end(),
                       [flags](const Context::SRecognitionLanguage& l) { return (l.flags & flags) == flags; });
}

}  // namespace

const Mrw::CUnicodeSet& BulletCharacters()
{
    static const Mrw::CUnicodeSet set = SetOfNames(
        "blt black_star check_mark white_bullet bullseye white_star black_square white_square "
        "black_up-pointing_triangle white_up-pointing_triangle black_right-pointing_triangle "
        "white_right-pointing_triangle black_down-pointing_triangle white_down-pointing_triangle "
        "black_left-pointing_triangle white_left-pointing_triangle diamonds black_diamond_minus_white_x lozenge");
    return set;
}

char16_t UnknownCharacter()
{
    static const char16_t c = UnicodeLangInfo::GetCharacter("UNKNOWN");
    return c;
}
char16_t CarryCharacter()
{
    static const char16_t c = UnicodeLangInfo::GetCharacter("CARRY");
    return c;
}
char16_t NewLineCharacter()
{
    static const char16_t c = UnicodeLangInfo::GetCharacter("NewLine");
    return c;
}

// Grows without a limit, unlike the other tables: length 8 gives 35 + 10 * 2 = 55. A negative
// length counts as 0.
int DictionaryWeight(int length) noexcept
{
    static constexpr int table[] = {0, 3, 6, 13, 18, 25, 35};
    if (length <= 6) return table[std::max(length, 0)];
    return 35 + 10 * (length - 6);
}

// Words of up to two letters weigh nothing; length 5 gives 11, and from length 7 on the weight
// stays 17.
int WordWeight(int length) noexcept
{
    static constexpr int table[] = {0, 0, 0, 3, 6, 11, 14, 17};
    return TableValue(table, 8, length);
}

// A single digit already has weight 2, where WordWeight gives nothing below length 3.
int NumberWeight(int length) noexcept
{
    static constexpr int table[] = {0, 2, 5, 7, 9, 13, 16, 19};
    return TableValue(table, 8, length);
}

// Nothing up to length 4, then 6 at length 5, rising to 17 from length 9 on.
int DigitWordWeight(int length) noexcept
{
    static constexpr int table[] = {0, 0, 0, 0, 0, 6, 9, 12, 15, 17};
    return TableValue(table, 10, length);
}

// Moves from m towards d by p percent, rounding halves away from zero in both directions. For m
// 10, d 15, p 50 the product is 250, (250 + 50) / 100 = 3, result 13; with m 15 and d 10 it is
// -250, giving -3 and 12. Percent 0 yields m and 100 yields d.
int EstimateWeight(int m, int d, int p) noexcept
{
    // The product is formed in int, so the difference times the percentage must stay within its
    // range.
    const int product = (d - m) * p;
    return m + (product > 0 ? product + 50 : product - 50) / 100;
}

int LetterScript(const CContextVariant::SLetter& letter) noexcept
{
    // A letter without an arc, or with an index outside the arc's results, counts as normal
    // script.
    if (letter.Arc == nullptr || letter.VariantIndex < 0 || letter.VariantIndex >= letter.Arc->GetResult().Count())
        return ScriptNormal;
    // The script is held in bits 14 and 15 of the result's flags. The value 3 has no set of its
    // own, so it is read as normal and the answer can go straight to GetSet.
    const int script = int((letter.Arc->GetResult()[letter.VariantIndex].flags >> 14) & 3);
    return script == 3 ? ScriptNormal : script;
}

CModel::CModel(LineFrag::EModelKind kind, Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
               int secondKindMode, const Trigramms::CTrigrammChecker* trigramChecker)
    : LineFrag::CModel(kind), m_analyzer(analyzer), m_language(language), m_trigramChecker(trigramChecker)
{
    MRW_ASSERT(secondKindMode >= 0 && secondKindMode <= 2);
    // Mode 2 takes the kind from the language, or false without one; modes 0 and 1 state it
    // outright.
    if (secondKindMode == 2) m_secondKind = language != nullptr && (language->GetFlags() & LF_SecondKind) != 0;
    else m_secondKind = secondKindMode == 1;
    if (language != nullptr) {
        // A stated kind must agree with the language's flag. With mode 2 the two agree by
        // construction.
        if (((language->GetFlags() & LF_SecondKind) != 0) != m_secondKind) MRW_INTERNAL_ERROR();
        m_languageId = language->GetLanguageId();
    }
}

CModel::~CModel() = default;

uint32_t CModel::LanguageFlags() const { return m_language != nullptr ? m_language->GetFlags() : 0; }

// A model holds at most two tags, the base class's first and the derived class's second, as the
// constructors run. A null, a repeated or a third tag is an internal error.
void CModel::AddKindTag(const SModelKindTag* tag)
{
    if (tag == nullptr || HasKindTag(tag) || m_tags[1] != nullptr) MRW_INTERNAL_ERROR();
    m_tags[m_tags[0] == nullptr ? 0 : 1] = tag;
}

// The last tag must name the object's own dynamic class, which catches a derived class that forgot
// to add one. With two tags the first must name a different class. Preparation starts only after
// that.
bool CModel::CheckAndPrepare()
{
    const int last = m_tags[1] != nullptr ? 1 : 0;
    if (m_tags[last] == nullptr || *m_tags[last]->type != typeid(*this)) MRW_INTERNAL_ERROR();
    if (last == 1 && *m_tags[0]->type == typeid(*this)) MRW_INTERNAL_ERROR();
    return Prepare();
}

Mrw::CUnicodeSet& CModel::GetSet(int part, int script)
{
    if (part < 0 || part > 2 || script < 0 || script > 2) MRW_INTERNAL_ERROR();
    // Part and script make one index: part 2 with script 1 is set 7 of the nine.
    return m_sets[3 * part + script];
}

const Mrw::CUnicodeSet& CModel::GetSet(int part, int script) const
{
    // The cast only shares the range check and the index; the result goes out as const and nothing
    // is changed.
    return const_cast<CModel*>(this)->GetSet(part, script);
}

// Fills the leading and trailing sets from the host text and its languages. It may run once a
// model, and before the punctuation string pointers are set; another call is an internal error.
void CModel::CollectPunctuationSets()
{
    if (m_punctuationCollected || m_leadingStrings != nullptr || m_trailingStrings != nullptr) MRW_INTERNAL_ERROR();
    m_punctuationCollected = true;
    Mrw::CUnicodeSet& leading = GetSet(PartLeading, ScriptNormal);
    Mrw::CUnicodeSet& trailing = GetSet(PartTrailing, ScriptNormal);
    const ITextLanguage* text = m_analyzer.HostTextLanguage();
    if (text != nullptr) {
        // The text numbers these two sets 2 and 3, while a language, below, numbers them 1 and 2.
        leading |= text->GetCharacterSet(2);
        trailing |= text->GetCharacterSet(3);
        const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> list = text->GetRecognitionLanguages();
        const bool ownCase = (LanguageFlags() & LF_LetterCase) != 0;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const Mrw::CPtr<IRecognitionLanguage> l = list->GetItem(i);
            // The model's own language is taken whatever its flags. Another language must have
            // letter case, and then counts only for a model without a language or with a cased
            // one.
            const bool take = l.Get() == m_language ||
                              ((l->GetFlags() & LF_LetterCase) != 0 && (m_language == nullptr || ownCase));
            if (!take) continue;
            leading |= l->GetCharacterSet(1);
            trailing |= l->GetCharacterSet(2);
        }
    }
    // Our rule: where neither the text nor its languages name opening or closing punctuation
    // (the host's languages name none), a model whose dictionary has words (it gives a machine)
    // takes the characters of the analyzer's punctuation strings for the parts, so that a
    // dictionary word followed by a comma still reaches its dictionary. Other models leave such
    // words to the emergency model, which reads them as printed.
    if ((leading.IsEmpty() || trailing.IsEmpty()) && HasDictionary() && DictionaryProcessor()->CreateMachine()) {
        // Only a set that is still empty is filled, so punctuation named by the host is kept as it
        // is.
        if (leading.IsEmpty()) leading |= m_analyzer.LeadingPunctuation().GetCharacters();
        if (trailing.IsEmpty()) trailing |= m_analyzer.TrailingPunctuation().GetCharacters();
    }
    if ((LanguageFlags() & LF_LetterCase) != 0) {
        // In cased languages a slash goes along with the bracket: it is let in only where the
        // bracket itself is.
        if (leading.Has(u'(')) leading.Add(u'/');
        if (trailing.Has(u')')) trailing.Add(u'/');
    }
    // These point into the analyzer, so it must outlive the model. A null pointer means there are
    // no strings to check.
    if (m_analyzer.LeadingPunctuation().GetCount() > 0) m_leadingStrings = &m_analyzer.LeadingPunctuation();
    if (m_analyzer.TrailingPunctuation().GetCount() > 0) m_trailingStrings = &m_analyzer.TrailingPunctuation();
    if (AnyTextLanguageHas(m_analyzer, LF_LetterCase)) {
        // Footnote marks.
        GetSet(PartLeading, ScriptSuperscript).Add(u'*');
        // Raised digits with hyphen and comma let a mark such as 1,3-5 stand behind a word.
        GetSet(PartTrailing, ScriptSuperscript).Add(Mrw::CUnicodeString(u"0123456789-,"));
    }
    if (AnyTextLanguageHas(m_analyzer, LF_SecondKind))
        for (int s = 0; s < 3; ++s) {
            // The union is built as a set of its own before either side is overwritten, so both
            // sides get the same characters.
            const Mrw::CUnicodeSet both = GetSet(PartLeading, s) | GetSet(PartTrailing, s);
            GetSet(PartLeading, s) = both;
            GetSet(PartTrailing, s) = both;
        }
}

// Completes the sets in a fixed order: neutral characters go in, the host's excluded characters
// come out, and only then do the separators and the line-break characters find their place. False
// means the model cannot be used for this text: it needs a dictionary and has none, or its body
// holds nothing but special characters.
bool CModel::Prepare()
{
    // A model without a language (mixed words, the emergency model) has no id to check.
    if (m_language != nullptr && !LangInfo::IsValidLanguageId(m_languageId)) MRW_INTERNAL_ERROR();
    // An expression model reads its own words, whatever the language asks of dictionaries.
    bool expression = false;
    for (const SModelKindTag* tag : m_tags)
        if (tag != nullptr && tag == RegExpModelTag()) expression = true;
    m_dictionaryOnly = m_language != nullptr && (LanguageFlags() & LF_DictionaryOnly) != 0 && !expression;
    // Tested before any set is changed.
    if (m_dictionaryOnly && !HasDictionary()) return false;
    // An empty set stays empty, so a script the model does not use is not opened by the neutral
    // characters alone.
    for (int s = 0; s < 3; ++s)
        if (!GetSet(PartBody, s).IsEmpty()) GetSet(PartBody, s) |= m_neutral;
    const char16_t unknown = UnknownCharacter(), carry = CarryCharacter(), newLine = NewLineCharacter();
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    // Where the body reads unrecognized characters, the outer parts do as well, but only if they
    // hold something already.
    if (body.Has(unknown)) {
        if (!GetSet(PartLeading, ScriptNormal).IsEmpty()) GetSet(PartLeading, ScriptNormal).Add(unknown);
        if (!GetSet(PartTrailing, ScriptNormal).IsEmpty()) GetSet(PartTrailing, ScriptNormal).Add(unknown);
    }
    const ITextLanguage* text = m_analyzer.HostTextLanguage();
    const Mrw::CUnicodeSet removed = text != nullptr ? text->GetCharacterSet(1) : Mrw::CUnicodeSet();
    // Runs after the neutral characters were added, so that the exclusion reaches them too. The
    // separators need the same treatment, or joining them to the body below would bring excluded
    // ones back.
    for (Mrw::CUnicodeSet& set : m_sets) set -= removed;
    m_separators -= removed;
    // A host that excludes the hyphen gets no CARRY in the body either.
    if (removed.Has(u'-')) body.Remove(carry);
    // Added after the exclusion, which therefore cannot take it away; the trailing set is never
    // empty from here on.
    GetSet(PartTrailing, ScriptNormal).Add(newLine);
    for (int s = 0; s < 3; ++s)
        if (!GetSet(PartBody, s).IsEmpty()) GetSet(PartBody, s) |= m_separators;
    // A word may run over a line end only if a dictionary can confirm the joined word and the body
    // can write the break, as CARRY or as a hyphen. Otherwise both line-break characters leave the
    // body, and CanAccept then refuses a NewLine before the last letter.
    if (HasDictionary() && (body.Has(carry) || body.Has(u'-'))) {
        body.Add(newLine);
    } else {
        body.Remove(carry);
        body.Remove(newLine);
    }
    // Marks taken out of the raised body set here, and out of the lowered one below, unless the
    // language names them in its own sets 5 and 4.
    static const Mrw::CUnicodeSet high = SetOfNames("\" ' ` ~ * dg TM");
    static const Mrw::CUnicodeSet low = SetOfNames(", . _ \"");
    const Mrw::CUnicodeSet keepHigh = m_language != nullptr ? m_language->GetCharacterSet(5) : Mrw::CUnicodeSet();
    const Mrw::CUnicodeSet keepLow = m_language != nullptr ? m_language->GetCharacterSet(4) : Mrw::CUnicodeSet();
    Mrw::CUnicodeSet& superscript = GetSet(PartBody, ScriptSuperscript);
    Mrw::CUnicodeSet& subscript = GetSet(PartBody, ScriptSubscript);
    superscript -= high - keepHigh;
    subscript -= low - keepLow;
    // The special characters are kept to normal script.
    for (Mrw::CUnicodeSet* set : {&superscript, &subscript}) {
        set->Remove(unknown);
        set->Remove(carry);
        set->Remove(newLine);
    }
    // What the body or the trailing part can read is no bullet for this model; the leading sets
    // are not taken out.
    m_bullets = BulletCharacters();
    for (int s = 0; s < 3; ++s) {
        m_bullets -= GetSet(PartBody, s);
        m_bullets -= GetSet(PartTrailing, s);
    }
    static const Mrw::CUnicodeSet special = SetOfNames("UNKNOWN CARRY SPACE NewLine");
    bool useful = false;
    // Contains also holds for an empty set, so a model whose three body sets are empty is refused
    // as well.
    for (int s = 0; s < 3; ++s) useful = useful || !special.Contains(GetSet(PartBody, s));
    if (!useful) return false;
    if (m_language != nullptr) m_hints[0] = m_hints[1] = false;
    return true;
}

void CModel::AttachDictionary(int languageCount, const IRecognitionLanguage* const* languages, int flag)
{
    CreateRequestProcessor(languageCount, languages, flag != 0);
}

namespace {

// Whether the processors would find a dictionary of language to ask (the context object is
// made only then: it needs the engine).
bool ListsCheckedDictionaries(const IRecognitionLanguage& language)
{
    // Regular-expression dictionaries do not count, and a missing list gives false.
    const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> list = language.GetDictionaryDescriptions();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const Mrw::CPtr<IDictionaryDescription> d = list->GetItem(i);
        if (d && d->GetType() != DICTIONARY_REGEXP) return true;
    }
    return false;
}

}  // namespace

// Attaches a dictionary for one language or a pair of them. Finding none is no error: the model
// goes on without a dictionary, and Prepare decides whether it can. A second attachment, a null
// language or another number of languages is an internal error.
void CModel::CreateRequestProcessor(int languageCount, const IRecognitionLanguage* const* languages, bool flag)
{
    if (HasDictionary() || languages == nullptr) MRW_INTERNAL_ERROR();
    if (languageCount == 1) {
        if (languages[0] == nullptr) MRW_INTERNAL_ERROR();
        if (!ListsCheckedDictionaries(*languages[0])) return;
        auto processor = std::make_unique<CMonolingualDictionaryRequestProcessor>();
        // The processor is handed over only once it is initialized, so HasDictionary never answers
        // for one that failed.
        if (processor->Initialize(*languages[0], &m_analyzer.GetContextMorphology(), flag))
            m_dictionary = std::move(processor);
        return;
    }
    if (languageCount != 2) MRW_INTERNAL_ERROR();
    if (languages[0] == nullptr || languages[1] == nullptr) MRW_INTERNAL_ERROR();
    // A pair needs a dictionary on both sides; with one missing, neither is used.
    if (!ListsCheckedDictionaries(*languages[0]) || !ListsCheckedDictionaries(*languages[1])) return;
    auto processor = std::make_unique<CBilingualDictionaryRequestProcessor>();
    if (processor->Init(*languages[0], *languages[1], &m_analyzer.GetContextMorphology(), flag))
        m_dictionary = std::move(processor);
}

bool CModel::AttachMixedDictionary()
{
    if (HasDictionary()) MRW_INTERNAL_ERROR();
    const ITextLanguage* page = m_analyzer.HostTextLanguage();
    if (page == nullptr) return false;
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> languages = page->GetRecognitionLanguages();
    bool any = false;
    // One language with a dictionary is enough, and the loop ends at the first found.
    for (int i = 0; languages && i < languages->GetCount() && !any; ++i) {
        const Mrw::CPtr<IRecognitionLanguage> l = languages->GetItem(i);
        any = l && ListsCheckedDictionaries(*l);
    }
    if (!any) return false;
    auto processor = std::make_unique<CMixedDictionaryRequestProcessor>();
    if (processor->Initialize(*page, &m_analyzer.GetContextMorphology())) m_dictionary = std::move(processor);
    return HasDictionary();
}

// Without a language of its own, the model follows the text: one cased language makes it case
// sensitive.
bool CModel::IsCaseSensitive() const
{
    if (m_language != nullptr) return (LanguageFlags() & LF_LetterCase) != 0;
    return AnyTextLanguageHas(m_analyzer, LF_LetterCase);
}

bool CModel::WordRefusesDictionary() const
{
    // No word carries the no-dictionary mark until the words' recognition parameters do.
    return false;
}

// The letter's text is a zero-terminated row of alternatives, and one of them in the set is
// enough. A letter without text fits nothing.
bool CModel::HasCandidateIn(const CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    for (const char16_t* c = v.Letters[i].Text; c != nullptr && *c != 0; ++c)
        if (set.Has(*c)) return true;
    return false;
}

bool CModel::HasCandidate(const CContextVariant& v, int i, char16_t c)
{
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

void CModel::StartWord(const CContextFragment& word)
{
    // Only the address is kept, so the word must stay alive until FinishWord.
    m_word = &word;
    m_variants.clear();
}

void CModel::FinishWord()
{
    m_variants.clear();
    m_word = nullptr;
}

bool CModel::CanAccept(const CContextVariant& variant) const
{
    // A reading that must be in a dictionary is refused when there is none to ask or the reading
    // has been marked as not applicable.
    if (variant.Has(VF_MustBeInDictionary) || m_dictionaryOnly) {
        if (variant.Has(VF_DictionaryNotApplicable) || !HasDictionary()) return false;
        if ((LanguageFlags() & LF_DictionaryOnly) == 0 && WordRefusesDictionary()) return false;
    }
    const int n = variant.Length;
    int i = 0;
    // Each part takes letters as long as they fit and hands the rest to the next, without giving
    // any back. For "(cat)," with brackets and comma outside the body, leading stops at 1, the
    // body at 4 and trailing at 6, the full length. A letter that fits no remaining part, or has
    // no text, leaves i below n.
    for (int part = PartLeading; part <= PartTrailing; ++part)
        while (i < n) {
            const CContextVariant::SLetter& l = variant.Letters[i];
            if (l.Text == nullptr || l.Text[0] == 0) break;
            if (!HasCandidateIn(variant, i, GetSet(part, LetterScript(l)))) break;
            ++i;
        }
    if (i < n) return false;
    const char16_t newLine = NewLineCharacter();
    // A NewLine may stand at the very end, since the trailing set holds it; further in, the body
    // must allow it.
    if (!GetSet(PartBody, ScriptNormal).Has(newLine))
        for (int k = 0; k + 1 < n; ++k)
            if (HasCandidate(variant, k, newLine)) return false;
    if (!m_separatorRequired) return true;
    for (int k = 0; k < n; ++k)
        if (HasCandidateIn(variant, k, m_separators)) return true;
    return false;
}

// Takes the reading by value, since it is stamped with this model and may be replaced by several.
// Returns how many readings came out of the refinement, 0 if none held.
int CModel::AddVariant(CContextVariant variant)
{
    variant.Model = this;
    if (m_dictionaryOnly) variant.Flags |= VF_MustBeInDictionary;
    bool notApplicable = variant.Has(VF_DictionaryNotApplicable) || !HasDictionary();
    if (!notApplicable && (LanguageFlags() & LF_DictionaryOnly) == 0) notApplicable = WordRefusesDictionary();
    // The flag is set or cleared here, so it tells this model's own situation and not what the
    // caller left in it.
    if (notApplicable) variant.Flags |= VF_DictionaryNotApplicable;
    else variant.Flags &= ~uint32_t(VF_DictionaryNotApplicable);
    // Set before the refinement, so that an override which splits the word can give its parts
    // other languages.
    for (int i = 0; i < variant.Length; ++i) variant.Letters[i].Language = m_languageId;
    CVariantList list;
    list.push_back(std::move(variant));
    RefineVariants(list);
    const int count = int(list.size());
    for (CContextVariant& v : list) m_variants.push_back(std::move(v));
    return count;
}

// Hands the model's sets to the refinement by pointer, so they must not change while it runs.
// Overrides call this first and then work on the refined list.
void CModel::RefineVariants(CVariantList& list)
{
    class CHost : public IRefinementModel {
    public:
        explicit CHost(const CModel& model) : m_model(model) {}
        bool NeedsDictionaryCheck(const CContextVariant& v) const override { return m_model.NeedsDictionaryCheck(v); }
        void MarkMustBeInDictionary(CContextVariant& v) const override { v.Flags |= VF_MustBeInDictionary; }

    private:
        const CModel& m_model;
    };
    SRefinementModel model;
    for (int k = 0; k < 9; ++k) model.sets[k] = &m_sets[k];
    model.neutral = &m_neutral;
    model.separators = &m_separators;
    model.bullets = &m_bullets;
    model.adjacentSeparators = m_adjacentSeparators;
    model.separatorsAtEnds = m_separatorsAtEnds;
    model.secondKind = m_secondKind;
    model.nonWord = m_nonWord;
    model.hasDictionary = HasDictionary();
    model.caseSensitive = IsCaseSensitive();
    model.languageId = m_languageId;
    // A negative value means not worked out yet; the answer is kept for later words.
    if (m_greekLetters < 0)
        m_greekLetters = m_language != nullptr && Lumen::GetLanguageGraphicsType(m_languageId) == Lumen::GT_Greek;
    model.greekLetters = m_greekLetters != 0;
    // Lines carry no text-type flags for the models yet, so the vertical-bar and OCR rules wait
    // for them.
    model.wordFlags = m_word != nullptr ? m_word->wordFlags : 0;
    const CHost host(*this);
    CModelRefinement(model, host).RefineVariants(list);
}

// Ends the work on the gathered readings. The case and dictionary steps run first and may empty
// the list, while digit twins come before the final filter and the weights so that they pass
// through both. Results are appended to out.
void CModel::FlushVariants(CVariantList& out)
{
    if (m_variants.empty()) return;
    ResolveCaseReadings();
    CheckDictionary();
    DropUnconfirmedVariants();
    CheckTrigramTwins();
    CheckPunctuationStrings();
    // A reading marked CV_CapitalSelector is dropped unless some letter of it offers a lower-case
    // alternative.
    std::erase_if(m_variants, [](const CContextVariant& v) {
        if (!v.Has(CContextVariant::CV_CapitalSelector)) return false;
        for (int i = 0; i < v.Length; ++i)
            if (HasCandidateIn(v, i, UnicodeLangInfo::LowercaseLetters)) return false;
        return true;
    });
    if ((m_analyzer.ModeFlags() & 0x100) == 0) MakeDigitTwins();
    if (m_variants.empty()) return;
    FilterFinalVariants();
    SetModelWeights(m_variants);
    for (CContextVariant& v : m_variants) out.push_back(std::move(v));
    // The moved-out readings are cleared, so a second flush appends nothing.
    m_variants.clear();
}

int CModel::GetDictionaryPercent(int /*length*/, bool noDictionary) const
{
    if (noDictionary || !HasDictionary()) return 0;
    if ((LanguageFlags() & LF_DictionaryOnly) != 0) return 100;
    return WordRefusesDictionary() ? 0 : 100;
}

// Looks at the letters from from up to but not including to, cut to the reading's length. The
// outer sides of the first and last letter are not looked at, since a space there merely bounds
// the word.
bool CModel::HasApostropheNextToSpace(int from, const CContextVariant& variant, int to) const
{
    static const Mrw::CUnicodeSet apostrophe(Mrw::CUnicodeString(u"'"));
    auto isSpace = [](const CImageSplitter* s) {
        return s != nullptr && (s->GetFlags() & (CImageSplitter::SF_SpaceCandidate | CImageSplitter::SF_SureSpace)) != 0;
    };
    for (int i = std::max(from, 0); i < std::min(to, int(variant.Length)); ++i) {
        if (!HasCandidateIn(variant, i, apostrophe)) continue;
        const CImageRecognizer* arc = variant.Letters[i].Arc;
        if (arc == nullptr) continue;
        if (i > 0 && isSpace(arc->GetSource())) return true;
        if (i + 1 < variant.Length && isSpace(arc->GetTarget())) return true;
    }
    return false;
}

void CModel::FilterFinalVariants()
{
    if ((m_analyzer.ModeFlags() & 0x100) != 0) return;
    for (CContextVariant& v : m_variants) {
        // In the leading and trailing parts an apostrophe beside a space makes any reading
        // doubtful; inside the core a spelled word is spared. Readings are only marked here, not
        // removed.
        const bool doubtful = HasApostropheNextToSpace(0, v, v.CoreBegin) ||
                              HasApostropheNextToSpace(v.CoreEnd, v, v.Length) ||
                              (!v.Has(CContextVariant::CV_Spelled) && HasApostropheNextToSpace(v.CoreBegin, v, v.CoreEnd));
        if (doubtful) v.Flags |= CContextVariant::CV_Doubtful;
    }
}

void CModel::MarkDotsNextToSpaces(CVariantList& list) const
{
    if ((m_analyzer.ModeFlags() & 0x100) != 0 || m_word == nullptr) return;
    // The word's size measure is its height; a style that keeps narrow gaps is not read yet.
    const int threshold = (m_word->Height() + 9) / 10;
    static const Mrw::CUnicodeSet dot(Mrw::CUnicodeString(u"."));
    auto narrow = [threshold](const CImageSplitter* s) {
        if (s == nullptr) return false;
        // A place marked as a space counts whatever its measured width.
        if ((s->GetFlags() & (CImageSplitter::SF_SpaceCandidate | CImageSplitter::SF_SureSpace)) != 0) return true;
        return s->GetGapWidth() < threshold;
    };
    for (CContextVariant& v : list)
        for (int i = v.CoreBegin; i < v.CoreEnd; ++i) {
            const CImageRecognizer* arc = v.Letters[i].Arc;
            if (arc == nullptr || !HasCandidateIn(v, i, dot)) continue;
            // Only gaps inside the core count: the left side of its first letter and the right
            // side of its last are passed over.
            if ((i > v.CoreBegin && narrow(arc->GetSource())) || (i + 1 < v.CoreEnd && narrow(arc->GetTarget()))) {
                v.Flags |= CContextVariant::CV_Doubtful;
                break;
            }
        }
}

bool CModel::SplitAmbiguousVariant(CContextVariant& /*variant*/, CContextVariant& /*twin*/)
{
    // The position reweighting the twin needs comes with the final-check step; no twin yet.
    return false;
}

}  // namespace Models
