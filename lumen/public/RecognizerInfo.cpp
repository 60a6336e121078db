// The info and set-up objects.
#include "lumen/public/RecognizerInfo.h"

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/public/MorphologyHolder.h"
#include "lumen/public/ObjectBlob.h"
#include "lumen/public/RecognizerContext.h"
#include "modules/PredefinedLanguages.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

// Stays null until SetTrigramSetupFunction is called. Setup tests it at the moment of its own
// call, so a function has to be installed before Setup runs to take part.
void (*g_trigramSetup)() = nullptr;

// The characters no answer of GetRecognizableCharacters holds: the service characters of the
// start-up constants (unknown, carry, space and new line).
const Mrw::CUnicodeSet& ExcludedRecognizableCharacters() {
    return Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("ServiceCharacters");
}

}  // namespace

// Keeps one function: a later call replaces the earlier one, and null switches the step off again.
void SetTrigramSetupFunction(void (*function)()) noexcept { g_trigramSetup = function; }

void CRecognizerInfoImpl::GetRecognizableCharacters(const Mrw::CPtr<IRecognizerParams>& params,
                                                    Mrw::CUnicodeSet (&sets)[3]) {
    MRW_ASSERT(params);
    for (Mrw::CUnicodeSet& s : sets) s.Empty();
    Mrw::CPtr<IRecognizerContextParams> contextParams = params->GetContextParams();
    // The context build may ask for dictionaries: the engine is held for its duration.
    const CMorphologyHolder morphology;
    // The context is built from the serialized parameters and lives only for this call. It is
    // declared after the holder, so it is destroyed first, while the engine is still held.
    std::unique_ptr<IRecognizerContext> context =
        CreateRecognizerContext(ObjectToBlob(*contextParams), params->GetTextTypeCode(), 0);
    context->AddCharacterSets(sets);
    const Mrw::CUnicodeSet& excluded = ExcludedRecognizableCharacters();
    // Subtracted last, after the context has filled the sets, so that nothing can put a service
    // character back.
    for (Mrw::CUnicodeSet& s : sets) s -= excluded;
}

void CRecognizerInfoImpl::GetGraphemeTexts(int grapheme, Mrw::CArray<Mrw::CUnicodeString>& texts) {
    MRW_ASSERT(grapheme >= 0 && grapheme < GraphemeIdsCount && IsDefinedGrapheme(grapheme));
    const CTranslationTable::CEntry& entry = GetGlobalTranslationTable().Get(grapheme);
    texts.SetSize(0);
    for (int i = 0; i < entry.count; ++i) {
        const CTranslation& t = *entry.translations[i];
        // Flags 0x8 and 0x18 pass; 0x9 and 0xA fail on the low bits, and 0x4 fails because bit 3
        // is clear.
        if ((t.Flags() & 0x3) == 0 && (t.Flags() & 0x8))
            texts.Add(Mrw::CUnicodeString(t.Text(), t.Length()));
    }
}

void CRecognizerSetupImpl::Setup() {
    // The object is created and checked for its interface, then dropped before the trigram step;
    // no method of it is called here.
    Mrw::CPtr<Mrw::IObject> languages = Mrw::DoCreateObject(u"PredefinedLanguages"_us);
    MRW_ASSERT(Mrw::DynamicCast<IPredefinedLanguages>(languages));
    languages = nullptr;
    if (g_trigramSetup) g_trigramSetup();
}
