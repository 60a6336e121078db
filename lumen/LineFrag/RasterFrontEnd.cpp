#include "lumen/LineFrag/RasterFrontEnd.h"

#include <algorithm>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/UserPatternCacheEntry.h"
#include "lumen/VidOvide/classifiers/AccentRecognizer.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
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
    const CPatternsKindRecord* record = FindPatternsKind(kind);
    if (record == nullptr) return nullptr;
    return CRecognizerPatternsManager::Instance().GetPatterns(textType, *record);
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
const Base* BaseOf(IPatternSet* set)
{
    // The bodies are the sets themselves, which the caller holds for the call.
    return set != nullptr ? dynamic_cast<const Base*>(set->GetBody().Get()) : nullptr;
}

template <class Base>
const Base* BaseOf(const Mrw::CPtr<IPatternSet>& set)
{
    return BaseOf<Base>(set.Get());
}

// The user-pattern cache of the request's entry, or null.
IOmnifontPatternCache* CacheOf(const SFrontEndRequest& request)
{
    return request.cacheEntry != nullptr ? request.cacheEntry->Patterns() : nullptr;
}

// The mode word of a pass. The quick pass runs on its local flags as they come: the cache and
// the raster classification, whose readings the accent pass then reads afresh with every stage.
// The short form of the other passes says only whether the cache is asked: the stages the
// settings switch on are added. The cache stage needs a cache to read.
uint32_t ModeOf(const SFrontEndRequest& request, bool quick)
{
    uint32_t mode = request.options;
    if (!quick && (mode & ~(OCR_Cache | OCR_Raster)) == 0)
        mode |= MakeClassifierOptions(true, SRasterSettings::Read(), SOptionInputs{});
    return CacheOf(request) != nullptr ? mode : mode & ~OCR_Cache;
}

// A set of the session as the classifiers take it: into holder, the graphemes of set that the
// grapheme tables define; null when set is null (not known).
const CGraphemeSet* ClassifierSet(const CContextGraphemeSet* set, CGraphemeSet& holder)
{
    if (set == nullptr) return nullptr;
    // Word by word, masked by the defined words: a member at a time, or a whole defined set
    // built to intersect with, cost more than the classification of the arc.
    const std::size_t count = std::min<std::size_t>(set->Words().size(), GraphemeIdsCount / 64);
    const unsigned long long* defined = DefinedGraphemeWords();
    uint64_t masked[GraphemeIdsCount / 64];
    for (std::size_t i = 0; i < count; ++i) masked[i] = set->Words()[i] & defined[i];
    holder.Clear();
    holder.UniteBits(masked, count);
    return &holder;
}

enum class EPass { Quick, Structural, CacheOnly, CacheShortcut };

// Whether the request's cache holds patterns the user taught or loaded: a stored pattern of our
// cache; an entry of another kind offers every pattern as the user's.
bool HoldsUserPatterns(const SFrontEndRequest& request)
{
    if (CacheOf(request) == nullptr) return false;
    const auto* entry = dynamic_cast<const CCacheEntry*>(request.cacheEntry);
    if (entry == nullptr) return true;
    return entry->Cache() != nullptr && entry->Cache()->HasUsedPatternOfTextType(int(request.textType));
}

std::vector<CRecVariant> RunOmnifont(const SFrontEndRequest& request, EPass pass)
{
    std::vector<CRecVariant> variants;
    if (request.image == nullptr || request.image->GetImage().IsEmpty()) return variants;
    IOmnifontPatternCache* cache = CacheOf(request);
    const bool cacheOnly = pass == EPass::CacheOnly;
    if (cacheOnly && cache == nullptr) return variants;
    const SSets sets = SessionSets(request.textType);
    if (!cacheOnly && !sets.Any()) return variants;
    // The cache passes run on their own options; the others on their stages.
    const uint32_t mode = cacheOnly || pass == EPass::CacheShortcut
                              ? (cache != nullptr ? request.options : request.options & ~OCR_Cache)
                              : ModeOf(request, pass == EPass::Quick);
    const COmnifontPatterns* omnifont = cacheOnly ? nullptr : BaseOf<COmnifontPatterns>(sets.omnifont);
    // The quick pass classifies with the raster base the request hands over, and with none
    // when it hands over none. The structural pass reads the omnifont base's raster companion
    // (for the stick image its differential sorting compares), else the session's raster set.
    const CRasterPatterns* raster = nullptr;
    if (pass == EPass::Quick) {
        raster = BaseOf<CRasterPatterns>(request.raster);
    } else if (pass == EPass::Structural) {
        raster = BaseOf<CRasterPatterns>(sets.raster);
        if (omnifont != nullptr)
            if (const CRasterPatterns* companion = omnifont->RasterBase()) raster = companion;
    }
    const CContourPatterns* contour = pass == EPass::Quick || pass == EPass::Structural
                                          ? BaseOf<CContourPatterns>(sets.contour)
                                          : nullptr;
    Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(*request.image, nullptr));
    // Grapheme sets live on the module's set allocator: one per call, none static.
    CGraphemeSet everything, restricted;
    const CGraphemeSet* known = ClassifierSet(request.alphabet, restricted);
    if (known == nullptr) {
        everything.Clear();
        everything.AddAll();
    }
    const CGraphemeSet& alphabet = known != nullptr ? *known : everything;
    // Programs of the line's structural set judge the variants when the mode asks for them.
    constexpr uint32_t programStages = OCR_StructApproval | OCR_StructDifSort | OCR_MergeCheck | OCR_CommaProgram |
                                       OCR_OneProgram | OCR_LetterOrDigitProgram;
    const std::unique_ptr<IOmnifontStructuralChecks> checks =
        !cacheOnly && (mode & programStages) != 0 && StructuralProgramsPresent()
            ? MakeStructuralChecks(SessionPatterns(request.textType, u"Structural"))
            : nullptr;
    CRecVariant best;
    // The session parameters' option word is not kept by the line: no option bits.
    const uint32_t options = 0;
    auto configure = [&](COmnifontCharRecognizer& r) {
        r.SetRasterBase(raster);
        r.SetOmnifontBase(omnifont);
        r.SetContourBase(contour);
        r.SetStructuralChecks(checks.get());
        r.SetKnownGrapheme(0);
        r.SetMinimalWeight(COmnifontCharRecognizer::kMinimalVariantWeight);
        r.SetFragmentMeasure(0);  // the line keeps no fragment measure yet
    };
    if (pass != EPass::Structural) {
        COmnifontCharRecognizer first(image.Get(), 0, 0, variants, mode, options, request.textType, &best, alphabet, 0,
                                      cache);
        configure(first);
        first.RecognizeRasterAndCache();
    }
    COmnifontCharRecognizer full(image.Get(), 0, 0, variants, mode, options, request.textType, &best, alphabet, 0,
                                 (mode & OCR_Cache) != 0 ? cache : nullptr);
    configure(full);
    full.Recognize();
    return variants;
}

SFrontEndAnswer OmnifontAnswer(const SFrontEndRequest& request, EPass pass)
{
    SFrontEndAnswer answer;
    answer.variants = RunOmnifont(request, pass);
    return answer;
}

std::vector<CRecVariant> Best8(const CRecResult& result)
{
    std::vector<CRecVariant> variants;
    for (int n = 0; n < result.Count() && n < 8; ++n) variants.push_back(result[n]);
    return variants;
}

}  // namespace

SFrontEndAnswer CRasterFrontEnd::Quick(const SFrontEndRequest& request) { return OmnifontAnswer(request, EPass::Quick); }

SFrontEndAnswer CRasterFrontEnd::Structural(const SFrontEndRequest& request) { return OmnifontAnswer(request, EPass::Structural); }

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
    // The part recognizer is given no user-pattern cache to read: the cache stage stays off.
    run.mode = ModeOf(request, false) & ~OCR_Cache;
    run.text = request.textType;
    // The frame is the line: an image reaching the line's top or bottom row is at its edge.
    if (request.line != nullptr) run.frameHeight = request.line->GetRaster().GetHeight();
    // The session's sets where it knows them, else the accent tables' own. The four accent
    // sets: upper accents, lower accents, letters taking a lower accent, letters taking an
    // upper accent.
    CGraphemeSet alphabet, accents[4];
    run.sets.alphabet = ClassifierSet(request.alphabet, alphabet);
    run.sets.upperAccents = ClassifierSet(request.accentSets[0], accents[0]);
    run.sets.lowerAccents = ClassifierSet(request.accentSets[1], accents[1]);
    run.sets.lowerLetters = ClassifierSet(request.accentSets[2], accents[2]);
    run.sets.upperLetters = ClassifierSet(request.accentSets[3], accents[3]);
    CAccentsRunResult result;
    if (request.result != nullptr)
        for (int n = 0; n < request.result->Count(); ++n) result.whole.Add((*request.result)[n]);
    if (request.reserve != nullptr) result.extra = *request.reserve;
    if (!RunInstalledAccentsRecognizer(run, sets.raster.Get(), sets.omnifont.Get(), sets.contour.Get(), result))
        return answer;
    // The user's patterns read the whole image too, so that a character the user taught is
    // still read from the cache once the accent pass has read the image afresh. Their readings
    // go first: a grapheme both read at one weight stays the cache's (its pattern index and
    // mark) and takes the classifiers' estimates in. Only a cache that holds the user's own
    // patterns (stored ones) is asked: the patterns a page learns by itself stay out of this
    // pass, and where the cache reads nothing the answer stays as the accent recognizer gave it.
    SFrontEndRequest byCache = request;
    byCache.options = request.options & CacheShortcutMask;
    const std::vector<CRecVariant> cached =
        (request.options & OCR_Cache) != 0 && HoldsUserPatterns(request) ? RunOmnifont(byCache, EPass::CacheOnly)
                                                                        : std::vector<CRecVariant>{};
    if (!cached.empty()) {
        CRecResult joined;
        for (const CRecVariant& v : cached) joined.Add(v);
        for (int n = 0; n < result.whole.Count(); ++n) joined.Add(result.whole[n]);
        joined.Clean(COmnifontCharRecognizer::kMinimalVariantWeight);
        result.whole = joined;
    }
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

SFrontEndAnswer CRasterFrontEnd::CacheOnly(const SFrontEndRequest& request) { return OmnifontAnswer(request, EPass::CacheOnly); }

SFrontEndAnswer CRasterFrontEnd::CacheShortcut(const SFrontEndRequest& request) { return OmnifontAnswer(request, EPass::CacheShortcut); }

CRasterFrontEnd& ModuleRasterFrontEnd() noexcept { return g_module; }

}  // namespace LineFrag
