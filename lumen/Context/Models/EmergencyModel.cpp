/*
 * Builds readings from whatever characters the analyzer knows, and fills the gaps in its grapheme
 * table with unknown characters. The processor creates its model on construction. Initialize then
 * settles the character union, which must happen before BuildGridSets, because the table is copied
 * with this processor as its filter and IsAllowed tests against that union. On the model's side,
 * Prepare sets the character sets and language, AddVariant stores readings under that language,
 * and FlushVariants weighs them and hands them over.
 */
#include "lumen/Context/Models/EmergencyModel.h"

#include <algorithm>
#include <string>

#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CEmergencyModel::Tag{&typeid(CEmergencyModel)};

CEmergencyModel::CEmergencyModel(Context::CContextAnalyzer& analyzer, bool secondKind)
    : CModel(LineFrag::EModelKind::Emergency, analyzer, nullptr, secondKind ? 1 : 0, nullptr)
{
    AddKindTag(&Tag);
}

bool CEmergencyModel::Prepare()
{
    const char16_t newLine = NewLineCharacter(), carry = CarryCharacter();
    for (int s = 0; s < 3; ++s) {
        Mrw::CUnicodeSet& body = GetSet(PartBody, s);
        body.Empty();
        // The full range takes in 0 and both control characters, so they have to be removed after
        // it is added.
        body.AddRange(0, 0xFFFF);
        body.Remove(newLine);
        body.Remove(carry);
        body.Remove(0);
    }
    // The line end barred from the body is admitted after it, in line with the cut AddVariant
    // makes.
    GetSet(PartTrailing, ScriptNormal).Add(newLine);
    m_languageId = int16_t(m_analyzer.GetLanguage());
    m_nonWord = true;
    return true;
}

int CEmergencyModel::AddVariant(CContextVariant variant)
{
    const char16_t newLine = NewLineCharacter();
    // Walks back from the last letter while it may be a line end: "a", "b" and two line ends give
    // end = 2. If end reaches 0 there is no body, and the reading is dropped with the answer 0.
    int end = variant.Length;
    while (end > 0 && HasCandidate(variant, end - 1, newLine)) --end;
    if (end == 0) return 0;
    variant.CoreEnd = int16_t(end);
    variant.Model = this;
    // Runs to Length and not to CoreEnd, so the cut line ends carry the language too.
    for (int i = 0; i < variant.Length; ++i) variant.Letters[i].Language = m_languageId;
    m_variants.push_back(std::move(variant));
    return 1;
}

void CEmergencyModel::FlushVariants(CVariantList& out)
{
    // Of the final checks only the model weights apply: the readings need no dictionary, no
    // case and no trigrams.
    SetModelWeights(m_variants);
    for (CContextVariant& v : m_variants) out.push_back(std::move(v));
    m_variants.clear();
}

CEmergencyProcessor::CEmergencyProcessor(Context::CContextAnalyzer& analyzer, int secondKindMode)
    : CLanguageProcessor(analyzer, SK_Emergency, secondKindMode, nullptr)
{
    AddModel(std::make_unique<CEmergencyModel>(analyzer, secondKindMode == 1));
}

bool CEmergencyProcessor::Initialize()
{
    if (!CLanguageProcessor::Initialize()) return false;
    // The analyzer asks for this processor after the others. While no processor of numbers or
    // mixed words reads the digits, signs and punctuation, it reads the analyzer's alphabet
    // (every character the analyzer reads while those are missing).
    m_union = m_analyzer.ReadsOtherCharacters() ? m_analyzer.Alphabet() : m_analyzer.AllCharacters();
    m_union.Remove(CarryCharacter());
    for (Mrw::CUnicodeSet& set : m_sets) set = m_union;
    return true;
}

bool CEmergencyProcessor::IsAllowed(int, const CTranslation& translation) const
{
    for (int i = 0; i < translation.Length(); ++i)
        if (!m_union.Has(translation.Text()[i])) return false;
    // Bit 0x8 must be set and bit 0x1 clear in every mode; mode 0 also needs 0x100 and mode 1
    // needs 0x200. In mode 0, 0x108 passes, while 0x208 fails for lack of 0x100 and 0x309 fails on
    // 0x1.
    const uint16_t flags = translation.Flags();
    if ((flags & 0x100) == 0 && m_mode == 0) return false;
    return ((flags & 0x200) != 0 || m_mode != 1) && (flags & 0x1) == 0 && (flags & 0x8) != 0;
}

void CEmergencyProcessor::BuildGridSets()
{
    // The analyzer's context graphemes: every grapheme its patterns can answer.
    const CGraphemeSet& graphemes = m_analyzer.ExtendedGraphemes();
    for (CGraphemeSet& set : m_gridSets) set = graphemes;
    m_translations.reset();
    const CTranslationTable* source = m_analyzer.Translations();
    if (source == nullptr) MRW_INTERNAL_ERROR();
    m_translations = std::make_unique<CTranslationTable>(*source, *this);
    const char16_t unknown = UnknownCharacter();
    for (int g = graphemes.GetFirst(); g >= 0; g = graphemes.GetNext(g)) {
        const CTranslationTable::CEntry& entry = m_translations->Get(g);
        // Gathers the mask bits the kept translations already answer. Only the missing ordinary
        // bits go to the unknown text added below, so it never competes with a kept translation
        // for an ordinary bit.
        uint16_t covered = 0;
        for (int i = 0; i < entry.count; ++i) covered |= entry.translations[i]->Mask();
        covered &= OrdinaryTranslationMask;
        if (entry.count > 0 && covered == OrdinaryTranslationMask) continue;
        // A grapheme of length 0 still gets one unknown character, so its text is never empty.
        const int k = entry.length > 0 ? entry.length : 1;
        const std::u16string text(size_t(k), unknown);
        AddTranslation(g, text.c_str(), TF_Unicode, *m_translations, *DefaultTranslationGeometry(),
                       uint16_t(OrdinaryTranslationMask & ~covered));
    }
}

}  // namespace Models
