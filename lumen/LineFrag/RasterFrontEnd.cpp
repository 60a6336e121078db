#include "lumen/LineFrag/RasterFrontEnd.h"

#include "lumen/VidOvide/classifiers/AccentRecognizer.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/page/Line.h"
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
// the request holds only the short form.
uint32_t ModeOf(const SFrontEndRequest& request)
{
    uint32_t mode = request.options;
    if ((mode & ~0x1u) == 0) mode |= MakeClassifierOptions(true, SRasterSettings::Read(), SOptionInputs{});
    return mode & ~OCR_Cache;
}

std::vector<CRecVariant> RunOmnifont(const SFrontEndRequest& request, bool rasterFirst)
{
    std::vector<CRecVariant> variants;
    if (request.image == nullptr || request.image->GetImage().IsEmpty()) return variants;
    const SSets sets = SessionSets(request.textType);
    if (!sets.Any()) return variants;
    const uint32_t mode = ModeOf(request);
    const COmnifontPatterns* omnifont = BaseOf<COmnifontPatterns>(sets.omnifont);
    // The raster base is the omnifont base's raster companion, else the session's raster set.
    const CRasterPatterns* raster = BaseOf<CRasterPatterns>(sets.raster);
    if (omnifont != nullptr)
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

std::vector<CRecVariant> Best8(const CRecResult& result)
{
    std::vector<CRecVariant> variants;
    for (int n = 0; n < result.Count() && n < 8; ++n) variants.push_back(result[n]);
    return variants;
}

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
    // The arc's own metric image: the line's base line and letter height tell a small letter
    // from its capital, which a lone-character image would lose.
    const CMetricImage& arc = *request.image;
    if (arc.GetImage().GetBlackPixelCount() == 0) return answer;
    // The splitters' images are not analysed, and the recognizer reads the empty rows and cut
    // candidates of the analysis. Untrimmed: trimming would take detached marks away, and the
    // neighbours' limit rows bound only the trimming, so they have nothing to bound here.
    const CMetricImage analysed(arc.GetImage(), arc.GetBaseLine(), arc.GetLetterHeight(), arc.GetRect(),
                                CMetricImage::kNoLowerLimit, arc.GetCountWord(), CMetricImage::kNoUpperLimit, false);
    CAccentsRunRequest run;
    run.image = &analysed;
    run.stick = request.stick;
    run.mode = ModeOf(request);
    run.text = request.textType;
    // The frame is the line: an image reaching the line's top or bottom row is at its edge.
    if (request.line != nullptr) run.frameHeight = request.line->GetRaster().GetHeight();
    CAccentsRunResult result;
    if (!RunInstalledAccentsRecognizer(run, sets.raster.Get(), sets.omnifont.Get(), sets.contour.Get(), result))
        return answer;
    answer.variants = Best8(result.whole);
    answer.reserve = result.extra;
    answer.accentFound = result.found;
    // The readings of other vertical extents are the alternative segmentations.
    for (const CImagePartResult& part : result.parts) {
        if (part.result.IsEmpty()) continue;
        SAlternative alternative;
        alternative.variants = Best8(part.result);
        alternative.reserve = part.extra;
        alternative.accent = part.success;
        answer.alternatives.push_back(std::move(alternative));
    }
    return answer;
}

namespace {

CRasterFrontEnd g_module;

}  // namespace

SFrontEndAnswer CRasterFrontEnd::CacheOnly(const SFrontEndRequest&) { return {}; }

CRasterFrontEnd& ModuleRasterFrontEnd() noexcept { return g_module; }

}  // namespace LineFrag
