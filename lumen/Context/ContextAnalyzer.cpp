// The context analyzer: construction and preparation, the recognition mode, the language
// queries and the analyzer as the session's context.
#include "lumen/Context/ContextAnalyzer.h"

#include <algorithm>
#include <utility>

#include "lumen/Context/GeometryDescription.h"
#include "lumen/Context/RasterFragmentComparator.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

namespace Context {

namespace {

CreateContextProcessorFunction g_createProcessor = nullptr;

// The character the engine writes for a character it cannot read.
constexpr char16_t kUnknownCharacter = u'\uE000';

}  // namespace

CreateContextProcessorFunction SetCreateContextProcessorFunction(CreateContextProcessorFunction create) noexcept
{
    CreateContextProcessorFunction old = g_createProcessor;
    g_createProcessor = create;
    return old;
}

STextLanguage ReadTextLanguage(const ITextLanguage* text)
{
    STextLanguage t;
    if (text == nullptr) return t;
    t.flags = text->GetFlags();
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> list = text->GetRecognitionLanguages();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const Mrw::CPtr<IRecognitionLanguage> l = list->GetItem(i);
        MRW_ASSERT(l);
        const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> d = l->GetDictionaryDescriptions();
        const int count = d ? d->GetCount() : 0;
        bool expressions = true;
        for (int k = 0; k < count; ++k) expressions = expressions && d->GetItem(k)->GetType() == DICTIONARY_REGEXP;
        t.languages.push_back({l->GetFlags(), l->GetLanguageId(), count, expressions});
    }
    return t;
}

CContextAnalyzer::CContextAnalyzer(Mrw::CPtr<ITextLanguage> textLanguage, int languageIndex)
    : CContextAnalyzer(ReadTextLanguage(textLanguage.Get()), languageIndex)
{
    m_host = std::move(textLanguage);
}

CContextAnalyzer::CContextAnalyzer(STextLanguage textLanguage, int languageIndex)
    : m_manager(Mrw::GetCurrentMemoryManager()), m_textLanguage(std::move(textLanguage)),
      m_languageIndex(languageIndex), m_graphicsTypes(m_textLanguage.languages.size(), Lumen::GT_None),
      m_comparator(std::make_unique<CRasterFragmentComparator>(this)),
      m_punctuationCorrection(std::make_unique<CPunctuationCorrectionHolder>())
{
    for (Mrw::CUnicodeSet& set : m_characterSets) set.Add(kUnknownCharacter);
    m_allowed.Clear();
    m_extended.Clear();
    m_uniformRing.Clear();
    m_plainGeometry.Clear();
    for (CGraphemeSet& set : m_accentSets) set.Clear();
    for (CGraphemeSet& set : m_classLevel) set.Clear();
    ComputeLanguageSet();
    bool any = false;
    for (const uint32_t w : m_languageSet) any = any || w != 0;
    const int16_t user = LangInfo::GetUserDefaultLanguage();
    if (!any || InLanguageSet(user)) {
        m_mainLanguage = user;
        return;
    }
    for (int id = LanguageSetSize - 1; id >= 0; --id)
        if (InLanguageSet(id)) {
            m_mainLanguage = int16_t(id);
            return;
        }
}

CContextAnalyzer::~CContextAnalyzer() = default;

namespace {
CorrectLinePunctuationFunction g_correctLinePunctuation = nullptr;
}  // namespace

CorrectLinePunctuationFunction SetCorrectLinePunctuationFunction(CorrectLinePunctuationFunction correct) noexcept
{
    return std::exchange(g_correctLinePunctuation, correct);
}

void CorrectLinePunctuation(const std::vector<CContextFragment*>& words, uint32_t modeFlags)
{
    if (g_correctLinePunctuation != nullptr) g_correctLinePunctuation(words, modeFlags);
}

void CContextAnalyzer::ComputeLanguageSet()
{
    std::fill(std::begin(m_languageSet), std::end(m_languageSet), 0u);
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if (l.id >= 0 && l.id < LanguageSetSize) m_languageSet[l.id / 32] |= 1u << (l.id % 32);
}

void CContextAnalyzer::AddProcessor(EProcessorKind kind, const IRecognitionLanguage* language,
                                    const IDictionaryDescription* description)
{
    if (g_createProcessor == nullptr) return;
    std::unique_ptr<IContextProcessor> p = g_createProcessor(kind, *this, language, description);
    if (p != nullptr && p->IsUsable()) m_processors.push_back(std::move(p));
}

namespace {

// Follows the user graphemes of the global translation table for its analyzer.
class CAnalyzerGraphemesCallback : public CUserGraphemesCallback {
public:
    explicit CAnalyzerGraphemesCallback(CContextAnalyzer& analyzer) : m_analyzer(analyzer) {}
    void OnUserGraphemesChanged() override { m_analyzer.OnUserGraphemesChanged(); }

private:
    CContextAnalyzer& m_analyzer;
};

}  // namespace

void CContextAnalyzer::FillPunctuation()
{
    FillLanguagePunctuation(m_textLanguage.languages, m_leading, m_trailing);
    m_numberPrefixes.AddAll(StartupPunctuationSet("PunctuationSequences21"));
    m_numberSuffixes.AddAll(StartupPunctuationSet("PunctuationSequences22"));
}

void CContextAnalyzer::Initialize()
{
    FillPunctuation();
    AddProcessor(EProcessorKind::Number, nullptr, nullptr);
    AddProcessor(EProcessorKind::MixedWords, nullptr, nullptr);
    if (m_host) {
        const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> list = m_host->GetRecognitionLanguages();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            const Mrw::CPtr<IRecognitionLanguage> language = list->GetItem(i);
            MRW_ASSERT(language);
            const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> descriptions =
                language->GetDictionaryDescriptions();
            const int count = descriptions ? descriptions->GetCount() : 0;
            for (int k = 0; k < count; ++k) {
                const Mrw::CPtr<IDictionaryDescription> d = descriptions->GetItem(k);
                if (dynamic_cast<const IRegExpDictionaryDescription*>(d.Get()) == nullptr) continue;
                if (d->GetType() != DICTIONARY_REGEXP) MRW_INTERNAL_ERROR();
                AddProcessor(EProcessorKind::RegExp, language.Get(), d.Get());
            }
            if (count > 0 || (language->GetFlags() & LANGUAGE_DICTIONARY_ONLY) == 0)
                AddProcessor(EProcessorKind::Word, language.Get(), nullptr);
            if ((language->GetFlags() & LANGUAGE_HAS_CASE) != 0)
                AddProcessor(EProcessorKind::Identifier, language.Get(), nullptr);
        }
    }
    PrepareCharacterSets();
    // Our rule while the processors of words, numbers and expressions are not built: the
    // emergency processor is asked for even when no other processor was registered, so that
    // the words' readings come from a processor (it then reads the analyzer's alphabet).
    AddProcessor(EProcessorKind::Emergency, nullptr, nullptr);
    PrepareSets();
    // The comparator was made with the analyzer. Prohibiting user dictionaries are the
    // engine's: it is held from then on.
    if (m_host) {
        const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> prohibiting = m_host->GetProhibitingDictionaries();
        if (prohibiting && prohibiting->GetCount() > 0 && !m_morphology) m_morphology = std::make_unique<CMorphologyHolder>();
    }
    BuildProhibitingExpressions(m_prohibiting, m_host.Get());
    m_punctuationCorrection->Release();
    m_punctuationCorrection->prohibitingMachine = m_prohibiting.prohibitedPattern;
    m_punctuationCorrection->spellerDictionaries = m_prohibiting.prohibitingDictionaries;
    m_userGraphemes = std::make_unique<CAnalyzerGraphemesCallback>(*this);
}

Morphology::IContext& CContextAnalyzer::GetContextMorphology()
{
    if (!m_contextMorphology) {
        if (!m_morphology) m_morphology = std::make_unique<CMorphologyHolder>();
        m_contextMorphology = CMorphologyHolder::GetMorphology()->CreateContext();
        if (!m_contextMorphology) MRW_INTERNAL_ERROR();
    }
    return *m_contextMorphology;
}

void CContextAnalyzer::OnUserGraphemesChanged()
{
    Mrw::CMemoryManagerSwitcher switcher(m_manager);
    PrepareSets();
}

void CContextAnalyzer::PrepareCharacterSets()
{
    m_allCharacters.Empty();
    m_hasClass1 = m_hasClass2 = false;
    for (int level = 0; level < 3; ++level)
        for (int cls = 0; cls < 3; ++cls) {
            Mrw::CUnicodeSet& set = m_characterSets[3 * level + cls];
            set.Empty();
            for (const std::unique_ptr<IContextProcessor>& p : m_processors) {
                const Mrw::CUnicodeSet own = p->GetCharacterSet(cls, level);
                if (cls == 1 && !own.IsEmpty()) m_hasClass1 = true;
                if (cls == 2 && !own.IsEmpty()) m_hasClass2 = true;
                set |= own;
            }
            set.Add(kUnknownCharacter);
            m_allCharacters |= set;
        }
    bool thai = false;
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        thai = thai || l.id == LangInfo::GetLanguageId("Thai");
    m_safeDigits = ComputeSafeDigits(m_allCharacters, thai);
    ComputeLanguageSet();
    m_alphabet |= m_allCharacters;
    if (ReadsOtherCharacters()) {
        // The analyzer reads its languages' letters and every other character that is not a
        // letter.
        const Mrw::CUnicodeSet nonLetters = UnicodeLangInfo::GraphicalCharacters - UnicodeLangInfo::Letters;
        m_alphabet |= nonLetters;
        if (m_host) m_alphabet |= m_host->GetCharacterSet(0);
        for (const SRecognitionLanguage& l : m_textLanguage.languages)
            m_alphabet |= UnicodeLangInfo::GetLanguageAlphabet(l.id);
        if (m_host) {
            const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> list = m_host->GetRecognitionLanguages();
            for (int i = 0; list && i < list->GetCount(); ++i)
                for (int kind = 0; kind < 6; ++kind) m_alphabet |= list->GetItem(i)->GetCharacterSet(kind);
        }
    }
}

bool CContextAnalyzer::HasProcessorOptionA() const
{
    for (const std::unique_ptr<IContextProcessor>& p : m_processors)
        if (p->OptionWordA() != 0) return (m_modeFlags & 0x20) == 0;
    return false;
}

bool CContextAnalyzer::HasProcessorOptionB() const
{
    for (const std::unique_ptr<IContextProcessor>& p : m_processors)
        if (p->OptionWordB() != 0) return (m_modeFlags & 0x01) == 0;
    return false;
}

bool CContextAnalyzer::IsHeldByModel(const void* p) const
{
    return std::any_of(m_processors.begin(), m_processors.end(),
                       [p](const std::unique_ptr<IContextProcessor>& q) { return q->IsHeldByModel(p); });
}

void CContextAnalyzer::CopyProcessors(std::vector<IContextProcessor*>& list) const
{
    list.clear();
    for (const std::unique_ptr<IContextProcessor>& p : m_processors) list.push_back(p.get());
}

void CContextAnalyzer::SetRecognitionMode(const IRecognizerParams& params, int kind)
{
    SetRecognitionMode(params, kind, params.GetKindIndex());
}

void CContextAnalyzer::AddCharacterSets(Mrw::CUnicodeSet (&sets)[3]) const
{
    for (int level = 0; level < 3; ++level)
        for (int cls = 0; cls < 3; ++cls) sets[cls] |= m_characterSets[3 * level + cls];
}

void CContextAnalyzer::AddWord(const Mrw::CUnicodeString& word, uint16_t language)
{
    GetContextMorphology().AddWord(word.Ptr(), 15, int16_t(language));
}

void CContextAnalyzer::Clear(int mask) { GetContextMorphology().Clear(mask); }

bool CContextAnalyzer::InLanguageSet(int id) const noexcept
{
    return id >= 0 && id < LanguageSetSize && (m_languageSet[id / 32] & (1u << (id % 32))) != 0;
}

void CContextAnalyzer::SetRecognitionMode(const IRecognizerParams& params, int kind, int kindIndex)
{
    const uint32_t f = params.GetFlags();
    uint32_t m = 0;
    if (f & 0x8000000) m |= 0x4400;
    if (f & (0x80 | 0x40000)) m |= 0x06E8;
    if (f & 0x40000) m |= 0x3006;
    if (f & 0x100) m |= 0x0100;
    if (kind == 4) m |= 0x0010;
    if (f & 0x10) m |= 0x0040;
    if (f & 0x08) m |= 0x0080;
    static constexpr struct {
        uint32_t option, bits;
    } kOptions[] = {{0x1, 0x0008},      {0x2, 0x0020},      {0x4, 0x0200},      {0x8, 0x0400},
                    {0x40000, 0x1000},  {0x80000, 0x2000},  {0x100000, 0x0004}, {0x200000, 0x0002},
                    {0x1000000, 0x4000}};
    for (const auto& o : kOptions)
        if (params.HasOption(o.option)) m |= o.bits;
    if (kindIndex == 10) m |= 0x0200;
    m_modeFlags = m;
}

bool CContextAnalyzer::ReadsOtherCharacters() const
{
    return std::none_of(m_processors.begin(), m_processors.end(), [](const std::unique_ptr<IContextProcessor>& p) {
        return p->GetKind() == 3 || p->GetKind() == 4;
    });
}

bool CContextAnalyzer::HasFlaggedLanguage() const
{
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if (l.flags & 0x01) return true;
    return false;
}

bool CContextAnalyzer::HasFlaggedLanguage(int16_t id) const
{
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if ((l.flags & 0x01) && (l.id == id || LangInfo::GetPrimaryLanguage(l.id) == id)) return true;
    return false;
}

bool CContextAnalyzer::HasLanguageOfKind(bool b) const
{
    for (const SRecognitionLanguage& l : m_textLanguage.languages)
        if (((l.flags & 0x04) == 0x04) == b) return true;
    return false;
}

int CContextAnalyzer::GetGraphicsType(int index)
{
    if (index < 0 || index >= int(m_graphicsTypes.size())) MRW_INTERNAL_ERROR();
    int& t = m_graphicsTypes[size_t(index)];
    // Our rule: "not computed" is the value 5 as stored, and a language whose alphabet shares
    // no letter set answers 5 each time, computed anew; every other answer is kept.
    if (t == Lumen::GT_None) t = Lumen::GetLanguageGraphicsType(m_textLanguage.languages[size_t(index)].id);
    return t;
}

bool CContextAnalyzer::IsMarkedLanguage() const
{
    if (m_modeFlags & 0x01) return false;
    return std::any_of(m_textLanguage.languages.begin(), m_textLanguage.languages.end(),
                       [](const SRecognitionLanguage& l) { return (l.flags & LANGUAGE_DICTIONARY_ONLY) != 0; });
}

bool CContextAnalyzer::HasLanguageProperty(int bit) const
{
    if (bit < 0 || bit > 31) return false;
    return std::any_of(m_textLanguage.languages.begin(), m_textLanguage.languages.end(),
                       [bit](const SRecognitionLanguage& l) { return (l.flags >> bit) & 1u; });
}

uint8_t CContextAnalyzer::LanguageOptionByte() const
{
    uint32_t f = 0;
    for (const SRecognitionLanguage& l : m_textLanguage.languages) f |= l.flags;
    return uint8_t(f & 0xFF);
}

bool CContextAnalyzer::LanguageEntryPredicateA() const
{
    return (m_modeFlags & 0x20) == 0 && HasLanguageOfKind(true);
}

bool CContextAnalyzer::LanguageEntryPredicateB() const
{
    return (m_modeFlags & 0x01) == 0 && HasLanguageOfKind(true);
}

bool CContextAnalyzer::AllowsCrossLineJoin() const
{
    // The emergency processor reads no language.
    const bool languageModel = std::any_of(m_processors.begin(), m_processors.end(),
                                           [](const std::unique_ptr<IContextProcessor>& p) { return p->GetKind() != 6; });
    return languageModel && (m_modeFlags & 0x01) == 0;
}

CContextAnalyzer* CContextAnalyzer::Current()
{
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr || session->GetCurrentParams() == nullptr) return nullptr;
    return dynamic_cast<CContextAnalyzer*>(&session->Pool().GetContext(session->GetCurrentParamsHandle()));
}

bool CContextAnalyzer::HasLanguageOfGraphicsType(int type)
{
    for (int i = 0; i < int(m_graphicsTypes.size()); ++i)
        if (GetGraphicsType(i) == type) return true;
    return false;
}

bool CContextAnalyzer::IsSlantCompatible(int32_t a, int32_t b, int32_t c, int32_t d)
{
    using I = __int128;  // exact: a·d - b·c and its five-fold need more than 64 bits
    if (a < 0 || 5 * I(a) > 2 * I(b)) return false;
    const I numerator = I(a) * d - I(b) * c;
    const I denominator = I(b) * d;
    const I absNumerator = numerator < 0 ? -numerator : numerator;
    const I absDenominator = denominator < 0 ? -denominator : denominator;
    if (5 * absNumerator <= absDenominator) return true;
    if (c <= 0 && a == 0) return true;
    if (5 * I(c) >= 2 * I(d) && 5 * I(a) == 2 * I(b)) return true;
    if (c <= 0 && 5 * I(c) >= -I(d) && 5 * I(a) <= I(b) && HasLanguageOfGraphicsType(Lumen::GT_Latin)) return true;
    return false;
}

bool CContextAnalyzer::AllIn(const CTranslation& t) const
{
    for (int i = 0; i < t.Length(); ++i)
        if (!m_alphabet.Has(t.Text()[i])) return false;
    return true;
}

bool CContextAnalyzer::MeetsLanguages(const CTranslation& t) const
{
    if (t.Languages() == nullptr) return true;
    const uint32_t* words = t.Languages()->Words();
    for (int w = 0; w < LanguageSetSize / 32; ++w)
        if (words[w] & m_languageSet[w]) return true;
    return false;
}

bool CContextAnalyzer::IsAllowedForAlphabet(const CTranslation& t) const
{
    const uint16_t k = t.Flags();
    if (!AllIn(t) || !MeetsLanguages(t) || (k & 0x02) != 0) return false;
    return (k & 0x01) == 0 || ((k & 0x11) == 0x11 && (m_textLanguage.flags & 0x10) == 0);
}

bool CContextAnalyzer::IsTranslationAllowed(int g, const CTranslation& t) const
{
    const uint16_t k = t.Flags();
    return m_allowed.Has(g) && AllIn(t) && ((k & 0x100) != 0 || HasLanguageOfKind(true)) &&
           ((k & 0x200) != 0 || HasLanguageOfKind(false)) && MeetsLanguages(t) && (k & 0x02) == 0;
}

void CContextAnalyzer::PrepareSets(const Mrw::CUnicodeSet& alphabet)
{
    m_alphabet = alphabet;
    PrepareSets();
}

void CContextAnalyzer::PrepareSets()
{
    const CTranslationTable& global = GetGlobalTranslationTable();
    m_allowed.Clear();
    for (int g = global.Has(0) ? 0 : global.Next(0); g >= 0; g = global.Next(g)) {
        const CTranslationTable::CEntry& e = global.Get(g);
        for (int i = 0; i < e.count; ++i)
            if (IsAllowedForAlphabet(*e.translations[i])) {
                m_allowed.Add(g);
                break;
            }
    }
    m_extended = m_allowed;
    m_aliases.clear();
    if ((m_textLanguage.flags & 0x10) == 0) {
        const CGridAccentTable& accents = GetAccentTable();
        for (int g = m_allowed.GetFirst(); g >= 0; g = m_allowed.GetNext(g)) {
            const CGridAccentTable::CEntry e = accents[g];
            if (e.kind >= 1 && e.kind <= 64) m_extended.Add(e.base);
        }
        WidenLookAlikes();
    }
    PrepareUniformRings();
    PrepareAccentSets();
    m_translations = std::make_unique<CTranslationTable>(global, *this);
    for (const std::unique_ptr<IContextProcessor>& p : m_processors) p->RecomputeSets();
    for (int level = 0; level < 3; ++level)
        for (int cls = 0; cls < 3; ++cls) {
            CGraphemeSet& set = m_classLevel[3 * level + cls];
            set.Clear();
            for (const std::unique_ptr<IContextProcessor>& p : m_processors)
                if (p->GetKind() != 6 || ReadsOtherCharacters()) set.Unite(p->GetGraphemeSet(cls, level));
        }
    PreparePlainGeometry();
    m_contextGraphemes = CContextGraphemeSet();
    for (int g = m_extended.GetFirst(); g >= 0; g = m_extended.GetNext(g)) m_contextGraphemes.Add(g);
}

namespace {

// 0 no accent, 1 above, 2 below, 3 a look-alike or beyond.
int AccentClass(const CGridAccentTable::CEntry& e)
{
    if (e.kind == 0) return 0;
    if (e.kind < 58) return 1;
    return e.kind <= 64 ? 2 : 3;
}

}  // namespace

void CContextAnalyzer::PrepareUniformRings()
{
    const CGridAccentTable& accents = GetAccentTable();
    m_uniformRing.Clear();
    for (int g = m_allowed.GetFirst(); g >= 0; g = m_allowed.GetNext(g)) {
        int c = AccentClass(accents[g]);
        bool uniform = true;
        int steps = 0;
        for (int m = accents[g].next; m != g && uniform; m = accents[m].next) {
            if (++steps > accents.Size()) MRW_INTERNAL_ERROR();  // a ring that never closes
            if (!m_allowed.Has(m)) continue;
            const int k = AccentClass(accents[m]);
            if (c == 0) {
                if (k == 0) MRW_INTERNAL_ERROR();
                c = k;
            } else if (k != 0 && k != c) {
                uniform = false;
            }
        }
        if (uniform) m_uniformRing.Add(g);
    }
}

void CContextAnalyzer::PrepareAccentSets()
{
    const CGridAccentTable& accents = GetAccentTable();
    for (CGraphemeSet& set : m_accentSets) set.Clear();
    for (int g = m_extended.GetFirst(); g >= 0; g = m_extended.GetNext(g)) {
        const CGridAccentTable::CEntry e = accents[g];
        if (e.kind == 0 || e.kind == 61 || e.kind == LookAlikeAccent) continue;
        const CAccentMark& mark = FindAccentMarkByKind(e.kind);
        // A record's flag 0x01 sends a mark to the second sets only where the mark may stand
        // below: our accent data also flags ligatures whose mark stands above their second
        // letter ("fe/"), and those count by the mark's own placement.
        const bool above = (mark.placement & 0x01) != 0 && ((e.extra & 0x01) == 0 || (mark.placement & 0x02) == 0);
        if (above) {
            m_accentSets[0].Add(mark.grapheme);
            m_accentSets[2].Add(e.base);
        } else {
            if ((mark.placement & 0x02) == 0) MRW_INTERNAL_ERROR();
            m_accentSets[1].Add(mark.grapheme);
            m_accentSets[3].Add(e.base);
        }
    }
}

void CContextAnalyzer::PreparePlainGeometry()
{
    if (m_translations == nullptr) MRW_INTERNAL_ERROR();
    m_plainGeometry.Clear();
    const CGlyphLevel& plain = GeometryElement(9);
    for (int g = m_allowed.GetFirst(); g >= 0; g = m_allowed.GetNext(g)) {
        bool all = true;
        for (const uint16_t kind : {uint16_t(0x08), uint16_t(0x04)}) {
            CGeometryList list;
            if (m_translations->Has(g)) {
                const CTranslationTable::CEntry& e = m_translations->Get(g);
                for (int i = 0; i < e.count; ++i) {
                    const CTranslation& t = *e.translations[i];
                    bool inside = (t.Flags() & kind) != 0;
                    for (int k = 0; inside && k < t.Length(); ++k) inside = m_allCharacters.Has(t.Text()[k]);
                    if (inside) list.push_back(&t.Geometry());
                }
            }
            all = all && AllBottomsAre(list, plain);
        }
        if (all) m_plainGeometry.Add(g);
    }
}

void CContextAnalyzer::WidenLookAlikes()
{
    // Our rule: a grapheme that only looks accented (accent kind 65) joins the set when its
    // base is allowed; it is the alias of that one allowed grapheme.
    const CGridAccentTable& accents = GetAccentTable();
    for (int x = 0; x < accents.Size(); ++x) {
        const CGridAccentTable::CEntry e = accents[x];
        if (e.kind != LookAlikeAccent || !m_allowed.Has(e.base) || m_allowed.Has(x)) continue;
        m_extended.Add(x);
        m_aliases.push_back({x, e.base});
    }
}

Mrw::CUnicodeSet CContextAnalyzer::ComputeSafeDigits(const Mrw::CUnicodeSet& characters, bool thai)
{
    Mrw::CUnicodeSet digits(Mrw::CUnicodeString(u"23456789"));
    if (characters.Has(u'\u0417') || characters.Has(u'\u0437')) digits.Remove(u'3');
    if (thai)
        for (char16_t c = u'\u0E50'; c <= u'\u0E59'; ++c) digits.Add(c);
    return digits;
}

}  // namespace Context
