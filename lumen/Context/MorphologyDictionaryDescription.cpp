/*
 * Turns a host's dictionary description into a dictionary object of the morphology engine. The
 * constructor checks the weight, then chooses InitStandard or InitUser by the declared type. Each
 * of these obtains the object and appends to the name, which starts as the language's name, so a
 * second call would lengthen it again.
 */
#include "lumen/Context/MorphologyDictionaryDescription.h"

#include "lumen/public/MorphologyHolder.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

CMorphologyDictionaryDescription::CMorphologyDictionaryDescription(const IDictionaryDescription& description,
                                                                   const Mrw::CUnicodeSet& passover,
                                                                   const Mrw::CUnicodeString& languageName)
    : m_passover(passover), m_name(languageName), m_weight(description.GetWeight()) {
    if (m_weight < 0) MRW_INTERNAL_ERROR();
    switch (description.GetType()) {
    case DICTIONARY_STANDARD: {
        // The declared type and the object's class can disagree: a user description that reports
        // the standard type gives a null cast here and ends in an internal error.
        const auto* standard = dynamic_cast<const IStandardDictionaryDescription*>(&description);
        if (standard == nullptr) MRW_INTERNAL_ERROR();
        InitStandard(standard->GetLanguageIdentifier());
        break;
    }
    case DICTIONARY_USER: {
        const auto* user = dynamic_cast<const IUserDictionaryDescription*>(&description);
        if (user == nullptr) MRW_INTERNAL_ERROR();
        Mrw::CUnicodeString fileName;
        user->GetFileName(fileName);
        InitUser(fileName);
        break;
    }
    default:
        MRW_INTERNAL_ERROR();
    }
}

void CMorphologyDictionaryDescription::InitStandard(int16_t language) {
    if (!LangInfo::IsValidLanguageId(language)) MRW_INTERNAL_ERROR();
    m_dictionary = CMorphologyHolder::GetLanguage(language);
    m_name += u"/Standard/";
    m_name += UnicodeLangInfo::GetExternalLanguageName(language);
}

void CMorphologyDictionaryDescription::InitUser(const Mrw::CUnicodeString& fileName) {
    if (fileName.IsEmpty()) MRW_INTERNAL_ERROR();
    m_dictionary = CMorphologyHolder::GetEngine()->OpenUserDictionary(fileName);
    // The path is kept whole: "English" with "dir/My Words.txt" becomes "English/User/dir/My
    // Words.txt".
    m_name += u"/User/";
    m_name += fileName;
}
