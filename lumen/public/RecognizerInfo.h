// The info object "TypographicRecognizerInfo" and the set-up object "RecognizerSetupClass".
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/UnicodeSet.h"

class IRecognizerInfo : public virtual Mrw::IObject {
public:
    // The characters the parameters let the module recognize, in three sets (cleared first).
    // Null parameters are an internal error.
    virtual void GetRecognizableCharacters(const Mrw::CPtr<IRecognizerParams>& params,
                                           Mrw::CUnicodeSet (&sets)[3]) = 0;
    // The texts of a grapheme: its representations whose flags have bits 0 and 1 clear and
    // bit 3 set, in table order. An identifier outside 0..131071 or unknown is an internal
    // error.
    virtual void GetGraphemeTexts(int grapheme, Mrw::CArray<Mrw::CUnicodeString>& texts) = 0;
};

class IRecognizerSetup : public virtual Mrw::IObject {
public:
    // Prepares the predefined languages and the trigram tables. Errors pass on.
    virtual void Setup() = 0;
};

// One reading of a grapheme, as the grapheme table lists it.
struct CGraphemeRepresentation {
    Mrw::CUnicodeString text;
    uint32_t flags = 0;
};
// The grapheme table's readings of an identifier; false when it is not a known grapheme.
using GraphemeRepresentationsFunction = bool (*)(int grapheme, std::vector<CGraphemeRepresentation>& out);
// Installed by the grapheme tables at start-up (null: no grapheme is known).
void SetGraphemeRepresentationsFunction(GraphemeRepresentationsFunction function) noexcept;
// The characters removed from every answer of GetRecognizableCharacters; installed with the
// global character constants (null: none).
void SetExcludedRecognizableCharacters(const Mrw::CUnicodeSet* set) noexcept;
// The trigram manager's set-up, installed by the language models (null: nothing to do).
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
