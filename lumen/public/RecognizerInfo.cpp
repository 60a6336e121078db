// The info and set-up objects.
#include "lumen/public/RecognizerInfo.h"

#include "lumen/public/ObjectBlob.h"
#include "lumen/public/RecognizerContext.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {
GraphemeRepresentationsFunction g_representations = nullptr;
const Mrw::CUnicodeSet* g_excluded = nullptr;
void (*g_trigramSetup)() = nullptr;
}  // namespace

void SetGraphemeRepresentationsFunction(GraphemeRepresentationsFunction function) noexcept {
    g_representations = function;
}
void SetExcludedRecognizableCharacters(const Mrw::CUnicodeSet* set) noexcept { g_excluded = set; }
void SetTrigramSetupFunction(void (*function)()) noexcept { g_trigramSetup = function; }

void CRecognizerInfoImpl::GetRecognizableCharacters(const Mrw::CPtr<IRecognizerParams>& params,
                                                    Mrw::CUnicodeSet (&sets)[3]) {
    MRW_ASSERT(params);
    for (Mrw::CUnicodeSet& s : sets) s.Empty();
    Mrw::CPtr<IRecognizerContextParams> contextParams = params->GetContextParams();
    std::unique_ptr<IRecognizerContext> context =
        CreateRecognizerContext(ObjectToBlob(*contextParams), params->GetTextTypeCode());
    context->AddCharacterSets(sets);
    if (g_excluded)
        for (Mrw::CUnicodeSet& s : sets) s -= *g_excluded;
}

void CRecognizerInfoImpl::GetGraphemeTexts(int grapheme, Mrw::CArray<Mrw::CUnicodeString>& texts) {
    MRW_ASSERT(grapheme >= 0 && grapheme < 131072);
    std::vector<CGraphemeRepresentation> representations;
    MRW_ASSERT(g_representations && g_representations(grapheme, representations));
    texts.SetSize(0);
    for (const CGraphemeRepresentation& r : representations)
        if ((r.flags & 0x3) == 0 && (r.flags & 0x8)) texts.Add(r.text);
}

void CRecognizerSetupImpl::Setup() {
    Mrw::CPtr<Mrw::IObject> languages = Mrw::DoCreateObject(u"PredefinedLanguages"_us);
    MRW_ASSERT(languages);
    languages = nullptr;
    if (g_trigramSetup) g_trigramSetup();
}
