/*
 * Reads a word as a number. Prepare gathers the punctuation and character sets and only then calls
 * the base preparation, so a change to a set belongs before that call. CanAccept turns a word away
 * by the scripts of its letters; RefineVariants lets the base refine the readings and drops those
 * that fail PassesNumberTest. The free functions at the top also serve the phone number model.
 */
#include "lumen/Context/Models/NumberModel.h"

#include <algorithm>
#include <string>

#include "lumen/Context/CharacterPairSet.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/PunctuationSet.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

const Mrw::CUnicodeSet& ConstantCharacters(const char* name)
{
    return Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>(name);
}

const Mrw::CUnicodeSet& DigitCharacters() { return ConstantCharacters("DigitCharacters"); }

bool HasCasedTextLanguage(const Context::CContextAnalyzer& analyzer)
{
    const auto& languages = analyzer.TextLanguage().languages;
    return std::any_of(languages.begin(), languages.end(),
                       [](const Context::SRecognitionLanguage& l) { return (l.flags & LF_LetterCase) != 0; });
}

// CPhoneNumberModel passes its language through here while constructing its base, so the check
// comes before the base constructor sees the pointer.
const IRecognitionLanguage* FirstKindLanguage(const IRecognitionLanguage* language)
{
    if (language == nullptr || (language->GetFlags() & LF_SecondKind) != 0) MRW_INTERNAL_ERROR();
    return language;
}

void NarrowLetter(CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    // Collected apart from the letter, because p is still walking the text that SetLetterText
    // replaces. A letter offering "1l-" narrowed to digits and hyphen becomes "1-".
    std::u16string kept;
    for (const char16_t* p = v.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (set.Has(*p)) kept.push_back(*p);
    // Callers must first make sure that the letter has an alternative in the set, as AddDigitRun
    // does with HasCandidateIn.
    if (kept.empty()) MRW_INTERNAL_ERROR();
    v.SetLetterText(i, kept.c_str());
}

void WriteLetter(CContextVariant& v, int i, char16_t c)
{
    const char16_t text[2] = {c, 0};
    v.SetLetterText(i, text);
}

namespace {

const Mrw::CUnicodeSet& Characters(const char* name) { return ConstantCharacters(name); }
const Mrw::CUnicodeSet& Digits() { return DigitCharacters(); }
const Mrw::CUnicodeSet& ThaiDigits() { return Characters("ThDigitCharacters"); }
// "- -- . , / : + * ( ) = x X"
const Mrw::CUnicodeSet& Separators() { return Characters("ExpressionCharacters"); }

// The separator pairs that may stand next to each other in a number.
const Lumen::CCharacterPairSet& SeparatorPairs()
{
    static const Lumen::CCharacterPairSet pairs(&Lumen::ModuleConstants().Get<Lumen::CCharacterPairs>("NumberPunctuationPairs"));
    return pairs;
}

// Stricter than HasCandidateIn: one alternative outside the set is enough to fail, and so is a
// letter without text.
bool AllIn(const CContextVariant& v, int i, const Mrw::CUnicodeSet& set)
{
    const char16_t* t = v.Letters[i].Text;
    if (t == nullptr || *t == 0) return false;
    for (; *t != 0; ++t)
        if (!set.Has(*t)) return false;
    return true;
}

constexpr uint32_t kRightCutThroughInk = 0x10, kLeftCutThroughInk = 0x08;
constexpr uint32_t kWholeSuperscriptWord = 0x80;

}  // namespace

const SModelKindTag CNumberModel::Tag{&typeid(CNumberModel)};

CNumberModel::CNumberModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::Number, analyzer, nullptr, 0, nullptr),
      m_prefixes(std::make_unique<Context::CPunctuationSet>()),
      m_suffixes(std::make_unique<Context::CPunctuationSet>())
{
    AddKindTag(&Tag);
}

CNumberModel::~CNumberModel()
{
    m_suffixes.reset();
    m_prefixes.reset();
}

bool CNumberModel::Prepare()
{
    if (!HasCasedTextLanguage(m_analyzer)) return false;
    m_leftContext = true;
    m_nonWord = true;
    m_languageId = int16_t(m_analyzer.GetLanguage());

    m_prefixes->AddAll(m_analyzer.NumberPrefixes());
    m_prefixes->AddAll(m_analyzer.LeadingPunctuation());
    // The base gets a bare pointer while m_prefixes stays the owner, so the set must not be
    // replaced while the model is in use. The same holds for the suffixes below.
    m_leadingStrings = m_prefixes.get();
    m_suffixes->AddAll(m_analyzer.NumberSuffixes());
    m_suffixes->AddAll(m_analyzer.TrailingPunctuation());
    m_trailingStrings = m_suffixes.get();

    Mrw::CUnicodeSet& leading = GetSet(PartLeading, ScriptNormal);
    Mrw::CUnicodeSet& trailing = GetSet(PartTrailing, ScriptNormal);
    leading |= m_prefixes->GetCharacters();
    trailing |= m_suffixes->GetCharacters();
    const ITextLanguage* text = m_analyzer.HostTextLanguage();
    // Without a host text this is empty: the trailing set is then cleared and the leading set
    // keeps only what the constant below allows.
    const Mrw::CUnicodeSet written = text != nullptr ? text->GetCharacterSet(0) : Mrw::CUnicodeSet();
    // The narrowing has to precede the additions below, which go in whole even where the text's
    // set 0 lacks their characters.
    leading &= written | Characters("ModelsFileCharacters2");
    trailing &= written;
    if (text != nullptr) {
        leading |= text->GetCharacterSet(2);
        trailing |= text->GetCharacterSet(3);
        const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> list = text->GetRecognitionLanguages();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const Mrw::CPtr<IRecognitionLanguage> l = list->GetItem(i);
            if (!l || (l->GetFlags() & LF_LetterCase) == 0) continue;
            // The indices are shifted against the text's own: leading and trailing are sets 2 and
            // 3 there, but 1 and 2 for a single language.
            leading |= l->GetCharacterSet(1);
            trailing |= l->GetCharacterSet(2);
        }
    }

    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    body |= Digits();
    // PassesNumberTest tries Thai digits whatever the language, so this condition is what ties
    // them to Thai text.
    if (m_languageId == LangInfo::GetLanguageId("Thai")) body |= ThaiDigits();
    // Lets a number with a few unread letters through; PassesNumberTest limits their share. The
    // superscript body below gets digits alone.
    body.Add(UnknownCharacter());
    GetSet(PartBody, ScriptSuperscript) |= Digits();
    m_separators |= Separators();
    m_adjacentSeparators = true;
    return CModel::Prepare();
}

int CNumberModel::ScriptOf(const CContextVariant& variant, int i) const { return LetterScript(variant.Letters[i]); }

uint32_t CNumberModel::FragmentFlags(const CContextVariant& variant, int i) const
{
    const CImageRecognizer* arc = variant.Letters[i].Arc;
    // A letter without a fragment thus counts as having no cut through ink, and its separator pair
    // is judged by the other checks.
    return arc != nullptr ? arc->GetInfo().flagsA : 0;
}

uint32_t CNumberModel::WordFlags() const { return CurrentWord() != nullptr ? CurrentWord()->wordFlags : 0; }

bool CNumberModel::CanAccept(const CContextVariant& variant) const
{
    if (!CModel::CanAccept(variant)) return false;
    bool allNormal = true, allSuperscript = true;
    for (int i = 0; i < variant.Length; ++i) {
        const int s = ScriptOf(variant, i);
        allNormal = allNormal && s == ScriptNormal;
        allSuperscript = allSuperscript && s == ScriptSuperscript;
    }
    // Mixed scripts leave both flags false, so normal plus superscript is refused even in a word
    // marked 0x80.
    if (allNormal) return true;
    return (WordFlags() & kWholeSuperscriptWord) != 0 && allSuperscript;
}

bool CNumberModel::PassesNumberTest(const CContextVariant& v) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd;
    bool digit = false;
    // The core is the half-open range from begin to end. The Thai loop does work only if this one
    // found no digit.
    for (int i = begin; i < end && !digit; ++i) digit = HasCandidateIn(v, i, Digits());
    for (int i = begin; i < end && !digit; ++i) digit = HasCandidateIn(v, i, ThaiDigits());
    if (!digit) return false;
    // One superscript letter anywhere, even outside the core, demands that the core span the whole
    // word. The answer is the same for each such letter, so the first settles it.
    for (int i = 0; i < v.Length; ++i)
        if (ScriptOf(v, i) == ScriptSuperscript) {
            if (begin != 0 || end != v.Length) return false;
            break;
        }
    int unknown = 0;
    const char16_t u = UnknownCharacter();
    for (int i = begin; i < end; ++i) unknown += HasCandidate(v, i, u) ? 1 : 0;
    // Multiplying avoids the rounding of a division: one unknown in a core of three passes (3 > 3
    // is false), one in a core of two fails (3 > 2).
    if (3 * unknown > end - begin) return false;
    const CGraphemeSet& bullets = Lumen::ModuleConstants().Get<CGraphemeSet>("SymbolGraphemes");
    for (int i = begin; i + 1 < end; ++i) {
        // Only letters with nothing but separator alternatives are judged; one offering both ","
        // and "1" may still turn out to be a digit. Neighbours overlap, so three separators in a
        // row are checked as two pairs.
        if (!AllIn(v, i, Separators()) || !AllIn(v, i + 1, Separators())) continue;
        // The cut between the two letters is the right one of the first and the left one of the
        // second; their outer cuts are not looked at.
        if ((FragmentFlags(v, i) & kRightCutThroughInk) != 0 || (FragmentFlags(v, i + 1) & kLeftCutThroughInk) != 0)
            return false;
        if (bullets.Has(v.Letters[i].Grapheme) || bullets.Has(v.Letters[i + 1].Grapheme)) return false;
        if (!SeparatorPairs().HasAnyPair(v.Letters[i].Text, v.Letters[i + 1].Text)) return false;
    }
    return true;
}

void CNumberModel::RefineVariants(CVariantList& list)
{
    // The base goes first so that the test judges the readings it leaves in the list, with their
    // final core bounds.
    CModel::RefineVariants(list);
    std::erase_if(list, [this](const CContextVariant& v) { return !PassesNumberTest(v); });
}

}  // namespace Models
