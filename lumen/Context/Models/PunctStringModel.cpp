/*
 * Decides which readings of a punctuation word hold and spells them out. Preparation gathers the
 * stand-alone strings and widens the body's character set; refinement then takes a line break out
 * of the body, puts each reading through Accept and weighs the accepted ones by body length.
 * Accept tries the stand-alone strings first, then a marked single character, a filler run and a
 * numero run. Except for the single character, a match is written over the letters, which settles
 * their alternatives.
 */
#include "lumen/Context/Models/PunctStringModel.h"

#include <algorithm>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/PunctuationSet.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

constexpr int kWeights[4] = {0, 30, 50, 100};
// The recognition variant's mark of a character that may be a word by itself.
constexpr uint32_t kStandaloneCharacter = 0x100;
// The word starts its line's first fragment: a lone bullet may open a list item there.
constexpr uint16_t kBulletMayStand = 0x80;

// Compares the primary language as well as the id, so a regional form of French counts as French.
bool TextHasLanguage(const Context::CContextAnalyzer& analyzer, int16_t id)
{
    for (const Context::SRecognitionLanguage& l : analyzer.TextLanguage().languages)
        if (l.id == id || LangInfo::GetPrimaryLanguage(l.id) == id) return true;
    return false;
}

// Writes text over the letters from first on, one character a letter, until either ends.
void Overwrite(CContextVariant& v, int first, const Mrw::CUnicodeString& text)
{
    for (int k = 0; k < text.Length() && first + k < v.Length; ++k) {
        const char16_t c[2] = {text[k], 0};
        v.SetLetterText(first + k, c);
    }
}

// A letter without an arc, or whose variant index lies outside the arc's result, has no chosen
// variant and so no flag.
bool ChosenVariantHas(const CContextVariant::SLetter& letter, uint32_t flag)
{
    if (letter.Arc == nullptr || letter.VariantIndex < 0 || letter.VariantIndex >= letter.Arc->GetResult().Count())
        return false;
    return (letter.Arc->GetResult()[letter.VariantIndex].flags & flag) != 0;
}

}  // namespace

const SModelKindTag CPunctStringModel::Tag{&typeid(CPunctStringModel)};

CPunctStringModel::CPunctStringModel(Context::CContextAnalyzer& analyzer, bool secondKind)
    : CModel(LineFrag::EModelKind::PunctString, analyzer, nullptr, secondKind ? 1 : 0, nullptr),
      m_standalone(std::make_unique<Context::CPunctuationSet>())
{
    AddKindTag(&Tag);
}

CPunctStringModel::~CPunctStringModel() = default;

bool CPunctStringModel::Prepare()
{
    // Without letter case no strings are added here, and Accept has only its later tests to go by.
    if (IsCaseSensitive()) {
        m_standalone->AddAll(Context::StartupPunctuationSet("StandaloneSequences"));
        if (TextHasLanguage(m_analyzer, LangInfo::GetLanguageId("French")) ||
            TextHasLanguage(m_analyzer, LangInfo::GetLanguageId("Italian")))
            m_standalone->AddAll(Context::StartupPunctuationSet("ClosingSequences"));
    }
    if (const ITextLanguage* text = m_analyzer.HostTextLanguage())
        GetSet(PartBody, ScriptNormal) |= text->GetCharacterSet(0);
    m_languageId = int16_t(m_analyzer.GetLanguage());
    m_nonWord = true;
    return CModel::Prepare();
}

int CPunctStringModel::GetDictionaryPercent(int length, bool) const
{
    return kWeights[std::clamp(length, 0, 3)];
}

int CPunctStringModel::GetModelWeight(int length) const
{
    return kWeights[std::clamp(length, 0, 3)];
}

bool CPunctStringModel::Accept(CContextVariant& v) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd, length = end - begin;
    if (length <= 0) return false;
    // A stand-alone string. A lone bullet-like character stands only where a list item may
    // start.
    if (const Mrw::CUnicodeString* s = m_standalone->FindMatch(&v, begin, end, false)) {
        // A lone bullet where no list item may start is not refused at once: it falls through to
        // the tests below.
        const bool loneBullet = s->Length() == 1 && Context::BulletLikeSet().Has((*s)[0]);
        const bool bulletMayStand = CurrentWord() != nullptr && (CurrentWord()->wordFlags & kBulletMayStand) != 0;
        if (!loneBullet || bulletMayStand) {
            // The match spells the body: written over the body's letters.
            Overwrite(v, begin, *s);
            return true;
        }
    }
    // This counts the whole reading, not just the body, and leaves the letter as it was read.
    if (v.Length == 1 && ChosenVariantHas(v.Letters[0], kStandaloneCharacter)) return true;
    if (length >= 5) {
        static const Mrw::CUnicodeString fillers = UnicodeLangInfo::MakeStringFromNames(". - -- _ * =");
        // One filler has to be among the candidates of every body letter; it then replaces them
        // all, so five letters reading "-|_", "-", "-", "-|.", "-" become "-----".
        const char16_t c = v.FindCommonCharacter(begin, end, fillers.Ptr());
        if (c != 0) {
            Overwrite(v, begin, Mrw::CUnicodeString(c, length));
            return true;
        }
    }
    const Context::CPunctuationSet& numero = Context::StartupPunctuationSet("NumberSignSequences");
    // Longest prefix first, with at least one letter left over for a full stop: a body of 3
    // letters tries prefixes of 2 and then 1. A numero sign with nothing after it is not accepted
    // here.
    for (int k = std::min(numero.GetMaxLength(), length - 1); k >= 1; --k) {
        const Mrw::CUnicodeString* s = numero.FindMatch(&v, begin, begin + k, false);
        if (s == nullptr) continue;
        // The first prefix that matches decides: if a later letter cannot be a full stop, no
        // shorter prefix is tried.
        for (int i = begin + k; i < end; ++i)
            if (!HasCandidate(v, i, u'.')) return false;
        Overwrite(v, begin, *s);
        Overwrite(v, begin + k, Mrw::CUnicodeString(u'.', length - k));
        return true;
    }
    return false;
}

void CPunctStringModel::RefineVariants(CVariantList& list)
{
    const char16_t newLine = NewLineCharacter();
    static const char16_t degree = UnicodeLangInfo::GetCharacter("dg");
    CVariantList kept;
    for (CContextVariant& v : list) {
        // The line break must leave the body before Accept runs, or it would spoil the match and
        // add one to the length that sets the weight.
        if (v.Length > 0 && HasCandidate(v, v.Length - 1, newLine)) v.CoreEnd = int16_t(v.Length - 1);
        if (Accept(v)) {
            // Accept refuses an empty body, so the index is 1 to 3 here.
            v.Weight2 = kWeights[std::min(v.CoreEnd - v.CoreBegin, 3)];
            v.Flags |= CContextVariant::CV_Spelled;
            kept.push_back(std::move(v));
            continue;
        }
        bool refused = false;
        // One such candidate at any body letter is enough to drop the reading.
        for (int i = v.CoreBegin; i < v.CoreEnd && !refused; ++i)
            refused = HasCandidate(v, i, u'N') || HasCandidate(v, i, degree);
        if (!refused) kept.push_back(std::move(v));
    }
    list = std::move(kept);
}

}  // namespace Models
