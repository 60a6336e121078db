#include "lumen/LineFrag/RasterFrontEnd.h"

#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/public/PatternsManager.h"

namespace LineFrag {
namespace {

struct SSets {
    Mrw::CPtr<IPatternSet> raster, omnifont, contour;
    bool Any() const { return raster || omnifont || contour; }
};

}  // namespace

Mrw::CPtr<IPatternSet> SessionPatterns(uint32_t textType, const char16_t* kind)
{
    if (FindPatternsKind(kind) == nullptr) return nullptr;
    return CRecognizerPatternsManager::Instance().GetPatterns(textType, kind);
}

namespace {

SSets SessionSets(uint32_t textType)
{
    SSets s;
    s.raster = SessionPatterns(textType, u"Raster");
    s.omnifont = SessionPatterns(textType, u"Omnifont");
    s.contour = SessionPatterns(textType, u"Contour");
    return s;
}

template <class Base>
const Base* BaseOf(const Mrw::CPtr<IPatternSet>& set)
{
    // The bodies are the sets themselves, which SSets holds for the call.
    return set ? dynamic_cast<const Base*>(set->GetBody().Get()) : nullptr;
}

// The mode word of a pass: the request's options, with the stages the settings switch on when
// the request holds only the short form. Differential sorting reads the omnifont base's raster
// companion, which comes from the raster file: without the session's raster set it is left
// out rather than asked for a set that is missing.
uint32_t ModeOf(const SFrontEndRequest& request, const SSets& sets)
{
    uint32_t mode = request.options;
    if ((mode & ~0x1u) == 0) mode |= MakeClassifierOptions(true, SRasterSettings::Read(), SOptionInputs{});
    if (!sets.raster) mode &= ~OCR_DifSort;
    return mode & ~OCR_Cache;
}

std::vector<CRecVariant> RunOmnifont(const SFrontEndRequest& request, bool rasterFirst)
{
    std::vector<CRecVariant> variants;
    if (request.image == nullptr || request.image->GetImage().IsEmpty()) return variants;
    const SSets sets = SessionSets(request.textType);
    if (!sets.Any()) return variants;
    const uint32_t mode = ModeOf(request, sets);
    const COmnifontPatterns* omnifont = BaseOf<COmnifontPatterns>(sets.omnifont);
    // The raster base is the omnifont base's raster companion, else the session's raster set.
    // Both come from the one raster file: the companion is looked up only while that is present.
    const CRasterPatterns* raster = BaseOf<CRasterPatterns>(sets.raster);
    if (raster != nullptr && omnifont != nullptr)
        if (const CRasterPatterns* companion = omnifont->RasterBase()) raster = companion;
    const CContourPatterns* contour = BaseOf<CContourPatterns>(sets.contour);
    Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(*request.image, nullptr));
    // Grapheme sets live on the module's set allocator: one per call, none static.
    CGraphemeSet everything;
    everything.FromString("@ALL");
    CRecVariant best;
    // The session parameters' option word is not kept by the line: no option bits.
    const uint32_t options = 0;
    auto configure = [&](COmnifontCharRecognizer& r) {
        r.SetRasterBase(raster);
        r.SetOmnifontBase(omnifont);
        r.SetContourBase(contour);
        r.SetStructuralChecks(nullptr);
        r.SetKnownGrapheme(0);
        r.SetMinimalWeight(COmnifontCharRecognizer::kMinimalVariantWeight);
        r.SetFragmentMeasure(0);  // the line keeps no fragment measure yet
    };
    if (rasterFirst) {
        COmnifontCharRecognizer first(image.Get(), 0, 0, variants, mode, options, request.textType, &best,
                                      everything, 0, nullptr);
        configure(first);
        first.RecognizeRasterAndCache();
    }
    COmnifontCharRecognizer full(image.Get(), 0, 0, variants, mode, options, request.textType, &best,
                                 everything, 0, nullptr);
    configure(full);
    full.Recognize();
    return variants;
}

CRasterFrontEnd g_module;

}  // namespace

SFrontEndAnswer CRasterFrontEnd::Quick(const SFrontEndRequest& request)
{
    SFrontEndAnswer answer;
    answer.variants = RunOmnifont(request, true);
    return answer;
}

SFrontEndAnswer CRasterFrontEnd::Structural(const SFrontEndRequest& request)
{
    SFrontEndAnswer answer;
    answer.variants = RunOmnifont(request, false);
    return answer;
}

SFrontEndAnswer CRasterFrontEnd::Accents(const SFrontEndRequest& request)
{
    SFrontEndAnswer answer;
    if (request.image == nullptr || request.image->GetImage().IsEmpty()) return answer;
    const SSets sets = SessionSets(request.textType);
    if (!sets.Any()) return answer;
    CSingleCharRequest single;
    single.hasImage = true;
    single.image.image = request.image->GetImage();
    single.image.rect = request.image->GetRect();
    single.modeMask = ModeOf(request, sets);
    std::unique_ptr<IAccentsRecognizer> accents = CreateAccentsRecognizer(single, sets.raster.Get(), nullptr);
    accents->Run(sets.omnifont.Get(), sets.contour.Get());
    for (const CClassifierVariant& c : accents->GetVariants()) {
        CRecVariant v;
        v.grapheme = c.grapheme;
        v.weight = c.weight;
        v.flags = c.flags;
        answer.variants.push_back(v);
    }
    answer.accentFound = accents->GetResultFlag();
    return answer;
}

SFrontEndAnswer CRasterFrontEnd::CacheOnly(const SFrontEndRequest&) { return {}; }

CRasterFrontEnd& ModuleRasterFrontEnd() noexcept { return g_module; }

}  // namespace LineFrag
