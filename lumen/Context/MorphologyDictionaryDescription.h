// One dictionary of a recognition language as the morphology engine is given it: the engine's
// language object of a standard dictionary, or a user dictionary the engine opened, with the
// language's passover characters and a name that tells the dictionaries apart
// ("<recognition language>/Standard/<language>" or "<recognition language>/User/<file>").
//
// The morphology holder must be registered while a description is made (session step 2 holds
// it during recognition). Used by one thread at a time.
#pragma once

#include "lumen/public/RecognizerInterfaces.h"
#include "modules/Morphology.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

class CMorphologyDictionaryDescription : public Morphology::IContextLanguage {
public:
    // From a standard (kind 1) or user (kind 2) description; another kind, a failed cast or a
    // negative weight is an internal error. Errors of the engine (a user file that cannot be
    // read) propagate. passover is copied.
    CMorphologyDictionaryDescription(const IDictionaryDescription& description, const Mrw::CUnicodeSet& passover,
                                     const Mrw::CUnicodeString& languageName);

    // The standard dictionary serving language (an invalid identifier is an internal error);
    // the name gains "/Standard/" and language's external name, not that of the dictionary's
    // language when another serves it.
    void InitStandard(int16_t language);
    // The user dictionary fileName (empty: internal error); the name gains "/User/" and fileName.
    void InitUser(const Mrw::CUnicodeString& fileName);

    Morphology::IDictionary* GetDictionary() const override { return m_dictionary.Get(); }
    const Mrw::CUnicodeSet* GetPassoverCharacters() const override { return &m_passover; }
    Mrw::CUnicodeString GetName() const override { return m_name; }
    void* GetReserved() const override { return nullptr; }
    // The dictionary's weight, a percentage (0 or more).
    int GetWeight() const noexcept { return m_weight; }

private:
    Mrw::CPtr<Morphology::IDictionary> m_dictionary;
    Mrw::CUnicodeSet m_passover;
    Mrw::CUnicodeString m_name;
    int32_t m_weight = 0;
};
