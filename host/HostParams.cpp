// The host's parameters and languages, and the registration of every class the recognizer
// makes by name.
#include "host/HostParams.h"

#include <mutex>

#include "host/HostRegion.h"
#include "host/HostTextResults.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

CHostRecognitionLanguage::CHostRecognitionLanguage(int16_t language) : m_language(language), m_flags(0) {
    const Mrw::CUnicodeSet letters = UnicodeLangInfo::GetLanguageAlphabet(language);
    if (!(letters & UnicodeLangInfo::UppercaseLetters).IsEmpty()) m_flags |= LANGUAGE_HAS_CASE;
}

Mrw::CUnicodeSet CHostRecognitionLanguage::GetCharacterSet(int kind) const {
    return kind == 0 ? UnicodeLangInfo::GetLanguageAlphabet(m_language) : Mrw::CUnicodeSet();
}

Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> CHostRecognitionLanguage::GetDictionaryDescriptions() const {
    Mrw::CPtr<CRecognizerCollection<IDictionaryDescription>> list(new CRecognizerCollection<IDictionaryDescription>);
    list->items.push_back(Mrw::CPtr<IDictionaryDescription>(new CHostStandardDictionary(m_language)));
    return list;
}

Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> CHostTextLanguage::GetRecognitionLanguages() const {
    Mrw::CPtr<CRecognizerCollection<IRecognitionLanguage>> list(new CRecognizerCollection<IRecognitionLanguage>);
    for (int16_t id : languages) list->items.push_back(Mrw::CPtr<IRecognitionLanguage>(new CHostRecognitionLanguage(id)));
    return list;
}

Mrw::CPtr<IAbbreviationCollection> CHostTextLanguage::GetAbbreviations() const {
    return Mrw::CPtr<IAbbreviationCollection>(new CAbbreviationList);
}

void CHostTextLanguage::Serialize(Mrw::CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteCount(languages.size());
        for (int16_t id : languages) archive << id;
        return;
    }
    const std::size_t count = archive.ReadCount(sizeof(int16_t));
    languages.assign(count, 0);
    for (int16_t& id : languages) archive >> id;
}

CHostParams::CHostParams(int textType, int16_t language, Mrw::CUnicodeString userPatterns)
    : m_textType(textType), m_userPatterns(std::move(userPatterns)), m_context(new CHostContextParams) {
    m_context->Text().languages.push_back(language);
}

Mrw::CUnicodeString CHostParams::GetName() const { return u"lumen"_us; }

Mrw::CArray<uint16_t> CHostParams::GetLanguages() const {
    Mrw::CArray<uint16_t> languages;
    for (int16_t id : m_context->Text().languages) languages.Add(uint16_t(id));
    return languages;
}

void CHostParams::SetTraining(Mrw::CUnicodeString text, Mrw::CUnicodeString fontFace, int fontSize) {
    m_flags |= kParamsFlagTraining;
    m_patternText = std::move(text);
    m_fontFace = std::move(fontFace);
    m_fontSize = fontSize;
}

void CHostParams::Serialize(Mrw::CArchive& archive) {
    if (archive.IsStoring())
        archive << m_textType << m_userPatterns << m_flags << m_patternText << m_fontFace << m_fontSize;
    else
        archive >> m_textType >> m_userPatterns >> m_flags >> m_patternText >> m_fontFace >> m_fontSize;
    m_context->Serialize(archive);
}
namespace {

template <class T>
Mrw::CPtr<Mrw::IObject> Make() {
    return Mrw::CPtr<Mrw::IObject>(new T);
}

struct SClass {
    Mrw::CreateObjectFunction create;
    const std::type_info& type;
    const char16_t* name;
};

const SClass kClasses[] = {
    {&Make<CHostParams>, typeid(CHostParams), u"LumenHostParams"},
    {&Make<CHostContextParams>, typeid(CHostContextParams), u"LumenHostContextParams"},
    {&Make<CHostRegion>, typeid(CHostRegion), u"Region"},
    {&Make<CHostTextLine>, typeid(CHostTextLine), u"RecognizerTextLine"},
    {&Make<CHostTextWord>, typeid(CHostTextWord), u"RecognizerTextWord"},
    {&Make<CHostTextWordVariant>, typeid(CHostTextWordVariant), u"RecognizerTextWordVariant"},
    {&Make<CHostCharacterVariants>, typeid(CHostCharacterVariants), u"CharacterRecognitionVariants"},
};

}  // namespace

void RegisterHostClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const SClass& c : kClasses) Mrw::RegisterCreateObjectFunction(c.create, c.type, c.name);
    });
}
