// The info object "TypographicRecognizerInfo" and the set-up object "RecognizerSetupClass".
#pragma once

#include <cstdint>

#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/UnicodeSet.h"

class IRecognizerInfo : public virtual Mrw::IObject {
public:
    // The characters the parameters let the module recognize, in three sets (cleared first).
    // Null parameters are an internal error.
    virtual void GetRecognizableCharacters(const Mrw::CPtr<IRecognizerParams>& params,
                                           Mrw::CUnicodeSet (&sets)[3]) = 0;
    // The texts of a grapheme: its translations in the global translation table whose flags
    // have bits 0 and 1 clear and bit 3 set, in table order. An identifier outside 0..131071
    // or not defined is an internal error; so is a module whose table is not built.
    virtual void GetGraphemeTexts(int grapheme, Mrw::CArray<Mrw::CUnicodeString>& texts) = 0;
};

class IRecognizerSetup : public virtual Mrw::IObject {
public:
    // Prepares the predefined languages (the companion's "PredefinedLanguages" object, which
    // must have its interface: an internal error otherwise) and the trigram tables. Errors of
    // the factory pass on.
    virtual void Setup() = 0;
};

// The trigram manager's set-up, installed by the language models when they exist (null:
// nothing to do).
void SetTrigramSetupFunction(void (*function)()) noexcept;

class CRecognizerInfoImpl : public IRecognizerInfo {
public:
    void GetRecognizableCharacters(const Mrw::CPtr<IRecognizerParams>& params,
                                   Mrw::CUnicodeSet (&sets)[3]) override;
    void GetGraphemeTexts(int grapheme, Mrw::CArray<Mrw::CUnicodeString>& texts) override;
};

class CRecognizerSetupImpl : public IRecognizerSetup {
public:
    void Setup() override;
};
