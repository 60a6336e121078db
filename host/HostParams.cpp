// The host's parameters and the registration of every class the recognizer makes by name.
#include "host/HostParams.h"

#include <mutex>

#include "host/HostRegion.h"
#include "host/HostTextResults.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

void CHostContextParams::Serialize(Mrw::CArchive& archive) {
    if (archive.IsStoring())
        archive << language;
    else
        archive >> language;
}

CHostParams::CHostParams(int textType, int16_t language)
    : m_textType(textType), m_context(new CHostContextParams) {
    m_context->language = language;
}

Mrw::CUnicodeString CHostParams::GetName() const { return u"lumen"_us; }

Mrw::CArray<uint16_t> CHostParams::GetLanguages() const {
    Mrw::CArray<uint16_t> languages;
    languages.Add(uint16_t(m_context->language));
    return languages;
}

void CHostParams::Serialize(Mrw::CArchive& archive) {
    if (archive.IsStoring())
        archive << m_textType;
    else
        archive >> m_textType;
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
