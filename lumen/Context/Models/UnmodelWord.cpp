/*
 * Fills the character sets of two fallback word models and filters the readings made with them.
 * One model gathers signs and characters from its language and the host text, strips letters and
 * then puts its own alphabet back; after the base refinement it erases plain words and flags
 * suspect raised or lowered runs. The other unites the alphabets of the text's languages of one
 * kind and at the end sorts readings by their flags. Both complete their sets before handing over
 * to CModel::Prepare.
 */
#include "lumen/Context/Models/UnmodelWord.h"

#include <algorithm>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CUnmodelWord::Tag{&typeid(CUnmodelWord)};
const SModelKindTag CMixedUnmodelWord::Tag{&typeid(CMixedUnmodelWord)};

// Returns the same address the constructor registers through AddKindTag, so HasKindTag can be
// asked without naming the class.
const SModelKindTag* UnmodelWordModelTag() noexcept { return &CUnmodelWord::Tag; }

namespace {

const Mrw::CUnicodeSet& Digits()
{
    static const Mrw::CUnicodeSet set(Mrw::CUnicodeString(u"0123456789"));
    return set;
}

const Mrw::CUnicodeSet& BasicLatinLetters()
{
    static const Mrw::CUnicodeSet set(Mrw::CUnicodeString(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return set;
}

const Mrw::CUnicodeSet& Constant(const char* name)
{
    return Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>(name);
}

const CGraphemeSet& GraphemeConstant(const char* name)
{
    return Lumen::ModuleConstants().Get<CGraphemeSet>(name);
}

// One language with case is enough; both Prepare methods then read all ten digits.
bool AnyLanguageHasCase(const Context::CContextAnalyzer& analyzer)
{
    const std::vector<Context::SRecognitionLanguage>& all = analyzer.TextLanguage().languages;
    return std::any_of(all.begin(), all.end(),
                       [](const Context::SRecognitionLanguage& l) { return (l.flags & LF_LetterCase) != 0; });
}

// Calls f for every recognition language of the analyzer's host text.
template <class F>
void ForEachTextLanguage(const Context::CContextAnalyzer& analyzer, F f)
{
    const ITextLanguage* text = analyzer.HostTextLanguage();
    // Without a host text f is not called at all, so a caller that collects a set finds it
    // unchanged.
    if (text == nullptr) return;
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> list = text->GetRecognitionLanguages();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const Mrw::CPtr<IRecognitionLanguage> l = list->GetItem(i);
        if (l) f(*l);
    }
}

bool IsLatin(int16_t language) { return Lumen::GetLanguageGraphicsType(language) == Lumen::GT_Latin; }

// A run of letters of one raised or lowered script is suspect when its first fragment was cut
// through ink on either side, or when none of its letters stands out among the look-alikes.
bool HasSuspectRun(const CContextVariant& v, int script, const CGraphemeSet& lookAlikes, bool oneCounts)
{
    static const int one = GetGraphemeByName("1");
    // The header advances nothing: i moves by one over letters of other scripts, and the inner
    // loop below moves it past a whole run.
    for (int i = 0; i < v.Length;) {
        if (LetterScript(v.Letters[i]) != script) {
            ++i;
            continue;
        }
        const CImageRecognizer* first = v.Letters[i].Arc;
        if (first != nullptr &&
            (first->GetInfo().flagsA & (CFragmentInfo::FA_SourceThroughInk | CFragmentInfo::FA_TargetThroughInk)) != 0)
            return true;
        // One letter outside lookAlikes clears the whole run, and the scan goes on to the next.
        // With "1" and "t" both in the set and no mark on the "1", the run is suspect; a marked
        // "1" clears it when oneCounts is set.
        bool distinctive = false;
        for (; i < v.Length && LetterScript(v.Letters[i]) == script; ++i) {
            const CContextVariant::SLetter& l = v.Letters[i];
            if (!lookAlikes.Has(l.Grapheme)) distinctive = true;
            else if (oneCounts && l.Grapheme == one && l.Arc != nullptr &&
                     (l.Arc->GetInfo().flagsB & CFragmentInfo::FB_Accent1) != 0)
                distinctive = true;
        }
        if (!distinctive) return true;
    }
    return false;
}

}  // namespace

CUnmodelWord::CUnmodelWord(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::Unmodel, analyzer, language, 2, nullptr)
{
    // Prepare and RejectAlphabetWords dereference m_language without a test, so a null language
    // has to stop here.
    if (language == nullptr) MRW_INTERNAL_ERROR();
    AddKindTag(&Tag);
}

bool CUnmodelWord::Prepare()
{
    const IRecognitionLanguage& language = *m_language;
    Mrw::CUnicodeSet s = language.GetCharacterSet(2) | language.GetCharacterSet(1);
    if (const ITextLanguage* text = m_analyzer.HostTextLanguage())
        s |= text->GetCharacterSet(3) | text->GetCharacterSet(2) | text->GetCharacterSet(0);
    s |= Constant("UnmodelWordCharacters1");
    s.Add(UnknownCharacter());
    s -= BulletCharacters();
    // Letters gathered from the sets above go out before the language's alphabet and the basic
    // Latin letters come in. In the other order the model would lose its own letters.
    s -= UnicodeLangInfo::Letters;
    s |= language.GetCharacterSet(0);
    if (AnyLanguageHasCase(m_analyzer)) {
        s |= Digits();
    } else {
        // Without case, a digit is added here when some alphabet of the text lists it: "abc12"
        // contributes 1 and 2 but not 3.
        ForEachTextLanguage(m_analyzer, [&s](const IRecognitionLanguage& l) { s |= l.GetCharacterSet(0) & Digits(); });
    }
    if (IsLatin(m_languageId)) s |= BasicLatinLetters();
    // The three scripts copy s, so anything added to it later would not reach them. Sets 4 and 5
    // extend the lowered and raised scripts alone.
    GetSet(PartBody, ScriptNormal) = s;
    GetSet(PartBody, ScriptSubscript) = s | language.GetCharacterSet(4);
    GetSet(PartBody, ScriptSuperscript) = s | language.GetCharacterSet(5);
    CollectPunctuationSets();
    m_leftContext = true;
    m_fragmentComparison = true;
    m_neutral |= language.GetCharacterSet(3);
    return CModel::Prepare();
}

void CUnmodelWord::RefineVariants(CVariantList& list)
{
    // The two steps after the base call concern different readings: rejection needs all letters in
    // normal script, marking needs a raised or lowered one.
    CModel::RefineVariants(list);
    RejectAlphabetWords(list);
    MarkLookAlikeRuns(list);
}

void CUnmodelWord::RejectAlphabetWords(CVariantList& list) const
{
    // Our choice: every plain word of the alphabet goes, not only the first one met, since a
    // second such reading belongs to the word model just as much.
    const Mrw::CUnicodeSet alphabet = m_language->GetCharacterSet(0);
    // Scripts are tested over the whole reading, characters over its core alone, so punctuation
    // around a word does not save it. A letter offering "l1" does, because 1 is no letter even
    // where the alphabet lists it. An empty core raises no objection, and such a reading is erased
    // too.
    std::erase_if(list, [&](const CContextVariant& v) {
        for (int i = 0; i < v.Length; ++i)
            if (LetterScript(v.Letters[i]) != ScriptNormal) return false;
        for (int i = v.CoreBegin; i < v.CoreEnd; ++i)
            for (const char16_t* c = v.Letters[i].Text; c != nullptr && *c != 0; ++c)
                if (!alphabet.Has(*c) || !UnicodeLangInfo::Letters.Has(*c)) return false;
        return true;
    });
}

void CUnmodelWord::MarkLookAlikeRuns(CVariantList& list) const
{
    const CGraphemeSet& raised = GraphemeConstant("UnmodelWordGraphemes1");
    const CGraphemeSet& lowered = GraphemeConstant("UnmodelWordGraphemes2");
    // A marked "1" counts as distinctive in raised runs but not in lowered ones. The reading stays
    // in the list and keeps its other flags.
    for (CContextVariant& v : list)
        if (HasSuspectRun(v, ScriptSuperscript, raised, true) || HasSuspectRun(v, ScriptSubscript, lowered, false))
            v.Flags |= CContextVariant::CV_Doubtful;
}

CMixedUnmodelWord::CMixedUnmodelWord(Context::CContextAnalyzer& analyzer, bool secondKind)
    : CModel(LineFrag::EModelKind::MixedUnmodelWord, analyzer, nullptr, secondKind ? 1 : 0, nullptr)
{
    AddKindTag(&Tag);
}

bool CMixedUnmodelWord::CanAccept(const CContextVariant& variant) const
{
    if ((m_analyzer.ModeFlags() & 0x1000) != 0) return false;
    return CModel::CanAccept(variant);
}

bool CMixedUnmodelWord::Prepare()
{
    // The constructor passes no language, so the id comes from the analyzer.
    m_languageId = int16_t(m_analyzer.GetLanguage());
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    ForEachTextLanguage(m_analyzer, [&](const IRecognitionLanguage& l) {
        if (((l.GetFlags() & LF_SecondKind) != 0) != m_secondKind) return;
        body |= l.GetCharacterSet(0);
        if (IsLatin(l.GetLanguageId())) body |= BasicLatinLetters();
    });
    // Asked before the constant set and the digits go in, since they would hide that no language
    // of this kind gave a letter.
    if (body.IsEmpty()) return false;
    body |= Constant("ModelsFileCharacters1");
    if (AnyLanguageHasCase(m_analyzer)) body |= Digits();
    CollectPunctuationSets();
    if (!AttachMixedDictionary()) return false;
    return CModel::Prepare();
}

void CMixedUnmodelWord::FilterFinalVariants()
{
    // Both conditions must hold for a reading to stay: CV_Spelled set and CV_HasCore clear. The
    // base filter then sees the survivors alone.
    std::erase_if(m_variants, [](const CContextVariant& v) {
        return !v.Has(CContextVariant::CV_Spelled) || v.Has(CContextVariant::CV_HasCore);
    });
    CModel::FilterFinalVariants();
}

}  // namespace Models
