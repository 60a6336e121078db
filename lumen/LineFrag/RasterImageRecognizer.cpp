/*
 * Turns the picture of one graph arc into weighted grapheme readings and prepares them for the
 * choice among arcs. A quick or cache reading comes first, then an accent pass, then, where the
 * fragment's flags want it, a structural pass; m_completed and m_structuralDone record how far an
 * arc has come. Each pass packs image, line, options and alphabet into a request, hands it to the
 * installed front end and stores the answer in the arc's result. Filling the fragment info
 * afterwards adjusts weights and confidence levels. Teaching feeds accepted readings back into the
 * pattern cache.
 */
#include "lumen/LineFrag/RasterImageRecognizer.h"

#include <algorithm>
#include <cstring>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/CutLocation.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/LineFrag/SessionRecognitionParameters.h"
#include "lumen/LineFrag/UserPatternCacheEntry.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {
namespace {

// A setting that has not been built yet answers with the default, so callers may ask before the
// static setup objects exist.
bool Setting(CStaticObject<Mrw::CCacheSetup<bool>>& setting, bool byDefault)
{
    return setting.IsBuilt() ? setting->Get() : byDefault;
}

// Only grapheme, weight and flags cross over; the other members of the variant, such as the packed
// confidence levels, keep what its constructor gives them.
std::vector<CRecVariant> FromClassifier(const std::vector<CClassifierVariant>& in)
{
    std::vector<CRecVariant> out;
    for (const CClassifierVariant& c : in) {
        CRecVariant v;
        v.grapheme = c.grapheme;
        v.weight = c.weight;
        v.flags = c.flags;
        out.push_back(v);
    }
    return out;
}

// Until the omnifont recognizer exists only the accent pass has a classifier to ask: the
// accents recognizer interface, whose own stand-in answers nothing.
class CStandInFrontEnd : public IRasterFrontEnd {
public:
    SFrontEndAnswer Quick(const SFrontEndRequest&) override { return {}; }
    SFrontEndAnswer Accents(const SFrontEndRequest& request) override
    {
        CSingleCharRequest single;
        // Without a picture hasImage keeps its default and the recognizer still runs, so a missing
        // or empty image needs no separate answer path.
        if (request.image != nullptr && !request.image->GetImage().IsEmpty()) {
            single.hasImage = true;
            single.image.image = request.image->GetImage();
            single.image.rect = request.image->GetRect();
        }
        single.modeMask = request.options;
        std::unique_ptr<IAccentsRecognizer> accents = CreateAccentsRecognizer(single, nullptr, nullptr);
        accents->Run(nullptr, nullptr);
        SFrontEndAnswer answer;
        answer.variants = FromClassifier(accents->GetVariants());
        answer.accentFound = accents->GetResultFlag();
        return answer;
    }
    SFrontEndAnswer Structural(const SFrontEndRequest&) override { return {}; }
    SFrontEndAnswer CacheOnly(const SFrontEndRequest&) override { return {}; }
    SFrontEndAnswer CacheShortcut(const SFrontEndRequest&) override { return {}; }
};

CStandInFrontEnd g_standIn;
IRasterFrontEnd* g_frontEnd = nullptr;
int g_alternatives = 0;
int g_clones = 0;
int g_structuralPasses = 0;

const CGraphemeSet& Set(const char* name) { return SplitterSet(name); }

}  // namespace

// The settings are read anew on each call and nothing is kept, so a changed setting takes effect
// with the next pass that builds options. Rotated vertical text is the one that defaults to off.
SRasterSettings SRasterSettings::Read()
{
    SRasterSettings s;
    s.useRaster = Setting(setupUseRaster, true);
    s.useRasterGeometry = Setting(setupUseRasterGeometry, true);
    s.omnifontUseGeometry = Setting(setupOmnifontUseGeometry, true);
    s.useRasterSubstitutions = Setting(setupUseRasterSubstitutions, true);
    s.useContour = Setting(setupUseContour, true);
    s.rotatedVerticalText = Setting(setupRotatedVerticalText, false);
    s.structRegularDiffPatterns = Setting(setupUseStructRegularDiffPatterns, true);
    s.structCheckMerge = Setting(setupUseStructCheckMerge, true);
    s.structCertainComma = Setting(setupUseStructCertainComma, true);
    s.structHelveticOne = Setting(setupUseStructHelveticOne, true);
    s.structOcrBZeroO = Setting(setupUseStructOcrBZeroO, true);
    return s;
}

// Builds the option word from plain inputs, without touching an arc. For example, a full request
// with default settings, fragment flags of 1 << 6 alone, state 0, no cache entry and no session
// classifiers gives 0x72FFB2.
uint32_t MakeClassifierOptions(bool full, const SRasterSettings& s, const SOptionInputs& in)
{
    uint32_t o = in.cacheEntry ? 0x1u : 0u;
    // The short form carries nothing but the cache bit; plain recognition relies on this for its
    // accent request.
    if (!full) return o;
    const uint32_t f = in.fragmentFlags;
    const bool structural = (f & (1u << 6)) != 0;
    const bool structuralOr12 = structural || (f & (1u << 12)) != 0;
    // These bits are set in each full request, whatever the settings and flags say.
    o |= 0x2032u;
    // The session's option bits work in reverse here: a set bit 7 or bit 6 switches off a
    // classifier that is present.
    if (in.firstOptional && (in.sessionOptions & (1u << 7)) == 0) o |= 0x4u;
    if (in.secondOptional && (in.sessionOptions & (1u << 6)) == 0) o |= 0x8u;
    // Contour work is asked for once: after a pass has recorded the request in the arc, this bit
    // stays clear for later passes.
    if (!in.contourRequested && s.useContour && (f & (1u << 2)) != 0) o |= 0x40u;
    if (s.useRaster) o |= 0x80u;
    if (s.useRasterGeometry) o |= 0x100u;
    if (s.omnifontUseGeometry) o |= 0x200u;
    if (s.useRasterSubstitutions) o |= 0x400u;
    if (structural) o |= 0x800u;
    if (s.structRegularDiffPatterns && structuralOr12) o |= 0x1000u;
    if (structuralOr12 && (f & (1u << 3)) == 0) o |= 0x4000u;
    if (s.structCheckMerge && structural) o |= 0x8000u;
    // Left out only for an arc that is doubtful and not forced.
    if ((in.state & CImageRecognizer::RS_Doubtful) == 0 || (in.state & CImageRecognizer::RS_Forced) != 0) o |= 0x20000u;
    if (f & (1u << 8)) o |= 0x40000u;
    if (f & (1u << 10)) o |= 0x80000u;
    if (s.structCertainComma && structural) o |= 0x100000u;
    if (s.structHelveticOne && structural) o |= 0x200000u;
    if (s.structOcrBZeroO && structural) o |= 0x400000u;
    return o;
}

// Widths are compared by multiplying instead of dividing, so no rounding enters and the test is
// strictly more than a quarter of the line height. At height 40 a cut 10 wide sets no bit, and one
// 11 wide does.
int MakeArcBits(bool sourceInk, bool targetInk, int spanned, int creationCutWidth, int targetCutWidth, int lineHeight)
{
    int bits = 0;
    if (sourceInk) bits |= 1;
    if (targetInk) bits |= 2;
    if (spanned > 0) bits |= 4;
    if (4 * creationCutWidth > lineHeight) bits |= 8;
    if (4 * targetCutWidth > lineHeight) bits |= 16;
    return bits;
}

// Tells whether an image hangs at least a quarter line below the base, judged by its own base line
// or by its place in the line. With height 40, ascent 40, descent 5 and top 8, q is 10: the first
// form fails because 5 is less than 10, but the second holds because 8 + 45 - 40 = 13.
bool DigitReachesBelowBase(int ascent, int descent, int lineHeight, int top)
{
    const int q = lineHeight / 4;
    // The second form measures the image's bottom from the line's top: it lies at least q below
    // the base line, one line height down.
    return (ascent - lineHeight <= q && q <= descent) ||
           (-top - lineHeight <= q && q <= top + ascent + descent - lineHeight);
}

void SetRasterFrontEnd(IRasterFrontEnd* frontEnd) noexcept { g_frontEnd = frontEnd; }
IRasterFrontEnd& GetRasterFrontEnd() noexcept { return g_frontEnd != nullptr ? *g_frontEnd : g_standIn; }
int AlternativeCounter() noexcept { return g_alternatives; }
int CloneCounter() noexcept { return g_clones; }
int StructuralPassCounter() noexcept { return g_structuralPasses; }

}  // namespace LineFrag

using namespace LineFrag;

// A given cut is copied into the arc and from then on wins over the cut of the source vertex; with
// null, SourceCut asks the vertex.
CRasterImageRecognizer::CRasterImageRecognizer(const CMetricImage& image, const CLine& line, IGraphFragment& fragment,
                                               const CGraphBound* sourceCut)
    : CImageRecognizer(image, line, fragment)
{
    if (sourceCut != nullptr) m_sourceCut = *sourceCut;
}

CRasterImageRecognizer::CRasterImageRecognizer(const CRasterImageRecognizer& other) = default;

// Moves a copy into another fragment. The pass flags travel along, so finished passes are not run
// again there; the traced cut codes and the last options are not in the list and start afresh.
CRasterImageRecognizer::CRasterImageRecognizer(const CRasterImageRecognizer& other, IGraphFragment& fragment)
    : CImageRecognizer(other, fragment), m_sourceCut(other.m_sourceCut), m_stick(other.m_stick),
      m_teachable(other.m_teachable), m_completed(other.m_completed), m_structuralDone(other.m_structuralDone),
      m_contourRequested(other.m_contourRequested)
{
}

CGLDArc* CRasterImageRecognizer::Clone() const
{
    ++g_clones;
    return new CRasterImageRecognizer(*this);
}

// The stored cut comes first because the arc may have been made at another cut than the one its
// source vertex holds. An arc with neither a stored cut nor a source must not get here.
const CGraphBound& CRasterImageRecognizer::SourceCut() const
{
    if (m_sourceCut) return *m_sourceCut;
    if (GetSource() == nullptr) MRW_INTERNAL_ERROR();
    return GetSource()->GetCut();
}

int CRasterImageRecognizer::CompareWithSourceCut(const CImageSplitter& vertex) const
{
    return vertex.GetCut().Bound()->Compare(*SourceCut().Bound());
}

// Counts the gaps strictly between the two cuts, one less when the target's cut is of kind 0. From
// gap 3 to gap 5 that is 1, or 0 with such a target. Neighbouring gaps with a kind 0 target give
// -1, so callers test for below 1 or above 0, not for equality with 0.
int CRasterImageRecognizer::GetSpannedCount() const
{
    const CImageSplitter* target = GetTarget();
    if (target == nullptr) return 0;
    int n = target->GetCut().GetGapIndex() - SourceCut().GetGapIndex() - 1;
    if (target->GetCutKind() == 0) --n;
    return n;
}

// Codes 10 and 11 are settled without tracing: 10 for no vertex, a cut of kind 0 or no picture, 11
// for a cut of strength 2. Other cuts are traced through the line's raster.
int CRasterImageRecognizer::CutKindCode(const CImageSplitter* vertex, int end) const
{
    if (vertex == nullptr || vertex->GetCutKind() == 0) return 10;
    if (vertex->GetCutStrength() == 2) return 11;
    if (!HasPicture()) return 10;
    // Thirds of the character's span from its top row down to its base line.
    const Mrw::CRect& r = GetImage().GetRect();
    const int reference = r.top + GetImage().GetBaseLine();
    STracedCutCode& kept = m_tracedCodes[end];
    // Tracing is repeated only when the vertex or one of the three rows has changed. Whatever else
    // the code comes to depend on must join this key, or an old code would be returned. The two
    // ends have a slot each, 0 for left and 1 for right.
    if (kept.vertex != vertex || kept.top != r.top || kept.bottom != r.bottom || kept.reference != reference) {
        kept.code = LineFrag::GetCutLocationCode(LineFrag::TraceCut(vertex->GetCut(), GetLine().GetRaster()), r.top,
                                                 r.bottom, reference);
        kept.vertex = vertex;
        kept.top = r.top;
        kept.bottom = r.bottom;
        kept.reference = reference;
    }
    return kept.code;
}

int CRasterImageRecognizer::GetLeftCutKind() const { return CutKindCode(GetSource(), 0); }
int CRasterImageRecognizer::GetRightCutKind() const { return CutKindCode(GetTarget(), 1); }

// Reports separately whether the parts above and below the base line differ by more than a fifth
// of this image's height, and at least by more than 2 rows. At height 40 the limit is 8, so
// ascents 30 and 38 still agree and 30 and 39 do not. The limit comes from this arc alone, so
// swapping the two arcs can change the answer.
void CRasterImageRecognizer::CompareBaseLines(const CImageRecognizer& other, bool& a, bool& b) const
{
    const CMetricImage& mine = GetImage();
    const CMetricImage& theirs = other.GetImage();
    const int size = std::max<int>(mine.GetRect().Height(), mine.GetImage().GetHeight());
    const int limit = std::max(2, size / 5);
    const int ascentA = mine.GetBaseLine(), ascentB = theirs.GetBaseLine();
    const int descentA = mine.GetImage().GetHeight() - ascentA, descentB = theirs.GetImage().GetHeight() - ascentB;
    a = std::abs(ascentA - ascentB) > limit;
    b = std::abs(descentA - descentB) > limit;
}

// Says yes only if each reading close enough to the best one could stand on the base line; a
// single unsuitable candidate is enough for a no.
bool CRasterImageRecognizer::FixesBaseLine() const
{
    const CShortRecResult& r = GetResult();
    if (r.IsEmpty() || (r[0].flags & RVF_Marks) != 0) return false;
    const int first = r[0].weight;
    // A strong first reading leaves little room for rivals, a weak one much: first weight 60 gives
    // 55, 40 gives 20, and 30 gives the floor of 15.
    const int threshold = first < 50 ? std::max(15, first - 20) : first - 5;
    const CLine& line = GetLine();
    const int h = line.GetLetterHeight();
    const CImageSplitter* source = GetSource();
    const int reliable = source != nullptr ? source->GetLastReliableX() : -1;
    // Far means at least four letter heights from the last reliable position, or no such position
    // at all. Only then do the marked readings further down the list get a say.
    const bool far = reliable < 0 ||
                     line.GetRequest().originX - reliable + std::min(SourceCut().Bound()->LeftEnd(), SourceCut().Bound()->RightStart()) >= 4 * h;
    const bool digitStyle = (GetFragment().GetSettings().textType & 0x80u) != 0;
    // A reading the recognition does not allow cannot stand for the base line.
    const CContextGraphemeSet* admitted = CurrentSessionRecognitionParameters().baseLineSet;
    // Stays false when the first weight is itself under the floor of 15, since nothing then passes
    // the threshold. Without this flag such an empty check would count as success.
    bool examined = false;
    for (int i = 0; i < r.Count(); ++i) {
        const CRecVariant& v = r[i];
        if (v.weight < threshold) continue;
        if (!far && (v.flags & RVF_Marks) != 0) continue;
        examined = true;
        if (digitStyle && Set("RasterImageRecognizerGraphemes4").Has(v.grapheme)) {
            const int ascent = GetImage().GetBaseLine();
            const int descent = GetImage().GetImage().GetHeight() - ascent;
            // Row of the image counted from one letter height above the base line, the origin
            // DigitReachesBelowBase expects.
            const int top = GetImage().GetRect().top - (line.GetBaseLineRow() - h);
            if (DigitReachesBelowBase(ascent, descent, h, top)) return false;
        }
        if (Set("StrokeLikeGraphemes").Has(v.grapheme) || Set("PunctuationAndSymbolGraphemes").Has(v.grapheme))
            return false;
        if (admitted != nullptr && !admitted->Has(v.grapheme)) return false;
    }
    return examined;
}

// Gathers the arc, fragment and session values for MakeClassifierOptions. Call it before updating
// m_contourRequested, since that member decides whether the contour bit is set.
uint32_t CRasterImageRecognizer::MakeOptions(bool full) const
{
    SOptionInputs in;
    in.cacheEntry = CurrentUserPatternCacheEntry(false) != nullptr;
    in.contourRequested = m_contourRequested;
    in.fragmentFlags = GetFragment().GetModeFlags();
    in.state = GetState();
    const SSessionRecognitionParameters session = CurrentSessionRecognitionParameters();
    in.sessionOptions = session.options;
    in.firstOptional = session.firstClassifier != nullptr;
    in.secondOptional = session.secondClassifier != nullptr;
    return MakeClassifierOptions(full, SRasterSettings::Read(), in);
}

int CRasterImageRecognizer::MakeArcBits() const
{
    const CImageSplitter* source = GetSource();
    const CImageSplitter* target = GetTarget();
    auto width = [](const CGraphBound& c) { return std::abs(c.Bound()->RightStart() - c.Bound()->LeftEnd()); };
    const CGraphBound* creation = &SourceCut();
    // Looks from the source vertex onwards for the one whose bound equals the arc's own cut and
    // measures that vertex's cut. If none matches, or there is no source, the arc's cut is
    // measured itself.
    for (const CGLDVertex* v = source; v != nullptr; v = v->Next())
        if (static_cast<const CImageSplitter*>(v)->GetCut().Bound()->Compare(*SourceCut().Bound()) == 0) {
            creation = &static_cast<const CImageSplitter*>(v)->GetCut();
            break;
        }
    return LineFrag::MakeArcBits(source != nullptr && source->GetCutKind() == 1, target != nullptr && target->GetCutKind() == 1,
                                 GetSpannedCount(), width(*creation), target != nullptr ? width(target->GetCut()) : 0,
                                 GetLine().GetLetterHeight());
}

// Replaces the result with at most eight readings, heaviest first. An empty answer therefore
// leaves an empty result, and callers that want to keep the old readings must check before they
// call.
void CRasterImageRecognizer::TakeVariants(const std::vector<CRecVariant>& variants, int minimumWeight)
{
    std::vector<CRecVariant> sorted(variants);
    // The sort is stable, so readings of equal weight keep the order the front end gave them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CRecVariant& a, const CRecVariant& b) { return a.weight > b.weight; });
    CShortRecResult& r = GetResult();
    r.RemoveAll();
    for (const CRecVariant& v : sorted) {
        // The list is sorted, so the first reading that is too light ends the loop.
        if (v.weight < minimumWeight) break;
        if (r.Count() == 8) break;
        r.Insert(v);
    }
}

// Built on first need from the session's raster parameters and kept in the arc. With no picture or
// no raster patterns the answer is null, and the next call tries again. The pointer leads into
// this arc, so it must not be used after the arc is gone.
const CRLEImage* CRasterImageRecognizer::Stick()
{
    if (m_stick.IsEmpty() && !GetWorkingImage().GetImage().IsEmpty()) {
        Mrw::CPtr<IPatternSet> set = SessionPatterns(GetFragment().GetSettings().textType, u"Raster");
        const auto* raster = set ? dynamic_cast<const CRasterPatterns*>(set->GetBody().Get()) : nullptr;
        if (raster != nullptr) m_stick = BuildStickImage(GetWorkingImage(), raster->Params());
    }
    return m_stick.IsEmpty() ? nullptr : &m_stick;
}

// Fills what the passes share; cache entry, raster patterns and accent sets are added by those
// that need them. The request points into the arc and its line, so it is meant for one call and
// not for keeping.
SFrontEndRequest CRasterImageRecognizer::MakeRequest(uint32_t options)
{
    SFrontEndRequest q;
    q.image = &GetWorkingImage();
    q.line = &GetLine();
    q.stick = Stick();
    q.textType = GetFragment().GetSettings().textType;
    q.options = options;
    // The arc bits describe both ends, so an arc not yet joined to a target sends 0.
    q.arcBits = GetTarget() != nullptr ? MakeArcBits() : 0;
    // Every pass answers from the graphemes the recognition allows.
    q.alphabet = CurrentSessionRecognitionParameters().alphabet;
    return q;
}

namespace {

// The session's entry as the passes hand it on: asked first whether there is one, then with
// bit 0 of the settings record's mode word.
IUserPatternCacheEntry* PassCacheEntry(const IGraphFragment& fragment)
{
    if (CurrentUserPatternCacheEntry(false) == nullptr) return nullptr;
    return CurrentUserPatternCacheEntry((fragment.GetSettings().modeWord & 1u) != 0);
}

}  // namespace

// Plain recognition gets neither the raster bit nor the raster patterns, so at most the cache bit
// remains in its options.
SFrontEndRequest CRasterImageRecognizer::QuickRequest()
{
    IUserPatternCacheEntry* entry = PassCacheEntry(GetFragment());
    const bool plain = CurrentSessionRecognitionParameters().IsPlain();
    SFrontEndRequest q = MakeRequest((entry != nullptr ? OCR_Cache : 0u) | (plain ? 0u : OCR_Raster));
    q.cacheEntry = entry;
    if (!plain) q.raster = SessionPatterns(GetFragment().GetSettings().textType, u"Raster");
    return q;
}

// Overwrites the result with the quick reading; the argument is not used. Neither pass flag
// changes, so CompleteRecognition still starts with the accent pass.
void CRasterImageRecognizer::Recognize(bool)
{
    const SFrontEndRequest q = QuickRequest();
    m_lastOptions = q.options;
    TakeVariants(GetRasterFrontEnd().Quick(q).variants);
}

// Without a cache entry the arc keeps its readings and its last options.
void CRasterImageRecognizer::RecognizeByCache()
{
    IUserPatternCacheEntry* entry = CurrentUserPatternCacheEntry(false);
    if (entry == nullptr) return;
    // With raster substitutions allowed the request carries the whole shortcut mask, otherwise the
    // cache bit alone.
    SFrontEndRequest q = MakeRequest(SRasterSettings::Read().useRasterSubstitutions ? CacheShortcutMask : OCR_Cache);
    q.cacheEntry = entry;
    m_lastOptions = q.options;
    const SFrontEndAnswer answer = GetRasterFrontEnd().CacheOnly(q);
    // Readings of one grapheme and kind are merged; the list ends at the first weak one.
    CRecResult all;
    for (const CRecVariant& v : answer.variants) all.Add(v);
    all.Clean(COmnifontCharRecognizer::kMinimalVariantWeight);
    all.CopyTo(GetResult());
}

// Takes one step per call: the accent pass the first time, the structural pass on a later call if
// the fragment's bit 3 asks for it. Further calls do nothing once both are done.
void CRasterImageRecognizer::CompleteRecognition(bool allowAlternatives)
{
    // A trained reading carries this mark and is final; a pass would replace it.
    if (!GetResult().IsEmpty() && (GetResult()[0].flags & RVF_MarkU55) != 0) return;
    if (!m_completed)
        AccentPass(allowAlternatives);
    else if (!m_structuralDone && (GetFragment().GetModeFlags() & (1u << 3)) != 0)
        StructuralPass();
}

// Unlike CompleteRecognition it repeats a structural pass that has already run, and it offers no
// alternatives.
void CRasterImageRecognizer::FinishRecognition()
{
    if (!m_completed) {
        AccentPass(false);
    } else if ((GetFragment().GetModeFlags() & (1u << 3)) != 0) {
        // Must be cleared first, because StructuralPass treats a second run as an internal error.
        m_structuralDone = false;
        StructuralPass();
    }
}

void CRasterImageRecognizer::CacheShortcut()
{
    // Plain recognition never takes it.
    if (CurrentSessionRecognitionParameters().IsPlain()) return;
    IUserPatternCacheEntry* entry = PassCacheEntry(GetFragment());
    if (entry == nullptr) return;
    SFrontEndRequest q = MakeRequest(MakeOptions(true) & CacheShortcutMask);
    // The shortcut works without the stick image that MakeRequest has put in.
    q.stick = nullptr;
    q.cacheEntry = entry;
    m_lastOptions = q.options;
    const SFrontEndAnswer answer = GetRasterFrontEnd().CacheShortcut(q);
    // A shortcut that finds nothing does not take the confident reading away.
    if (answer.variants.empty()) return;
    // Merges as RecognizeByCache does but drops no weak readings.
    CRecResult all;
    for (const CRecVariant& v : answer.variants) all.Add(v);
    all.CopyTo(GetResult());
}

SFrontEndRequest CRasterImageRecognizer::AccentRequest()
{
    // Plain recognition asks the accent recognizer with the short options and no alphabet.
    const SSessionRecognitionParameters session = CurrentSessionRecognitionParameters();
    // Static because the request keeps a pointer to it after this method has returned.
    static const CContextGraphemeSet noAlphabet;
    SFrontEndRequest q = MakeRequest(MakeOptions(!session.IsPlain()));
    q.cacheEntry = PassCacheEntry(GetFragment());
    for (int i = 0; i < 4; ++i) q.accentSets[i] = session.accentSets[i];
    q.alphabet = session.IsPlain() ? &noAlphabet : session.alphabet;
    // The quick pass's reading is not handed in yet: the recognizer would refine it, but the
    // raster's first reading keeps its weight through the merge and its related graphemes
    // enter at that weight, so a better omnifont reading with a lower raster weight loses the
    // tie (an e read as o: raster 42 against 38, omnifont 26 against 41). The accent
    // recognizer reads the whole image afresh until the classifier breaks those ties.
    // Neighbour adjustment: an accepted, forced arc of the same ends bounds the rows.
    const CImageSplitter* source = GetSource();
    // Only an arc that is not doubtful looks at its siblings between the same two vertices. Those
    // that count are doubtful and forced, have a reading and reach quality 40.
    if (!HasState(RS_Doubtful) && source != nullptr) {
        const Mrw::CRect& me = GetImage().GetRect();
        for (int i = 0; i < source->ArcCount(); ++i) {
            const auto& other = static_cast<const CImageRecognizer&>(source->Arc(i));
            if (&other == this || other.Target != Target) continue;
            if ((other.GetState() & (RS_Doubtful | RS_Forced)) != (RS_Doubtful | RS_Forced) || other.GetResult().IsEmpty() ||
                other.GetQuality() < 40)
                continue;
            const Mrw::CRect& o = other.GetImage().GetRect();
            // Limits are rows counted from this image's top. If this image covers rows 100 to 160
            // and the sibling 100 to 140, the lower limit is 40. If several siblings qualify, the
            // last one sets the limit.
            if (me.top == o.top && me.bottom > o.bottom) q.lowerLimitRow = o.bottom - me.top;
            if (me.top < o.top && me.bottom == o.bottom) q.upperLimitRow = o.top - me.top;
        }
    }
    return q;
}

void CRasterImageRecognizer::AccentPass(bool allowAlternatives)
{
    // Set before the shortcut below can return, so that either way the next step for this arc is
    // the structural pass and not another accent pass.
    m_completed = true;
    const uint32_t fragmentFlags = GetFragment().GetModeFlags();
    // A first reading of 55 or more backed by the reserve skips the accent recognizer. Reserve,
    // accent data and alternatives then stay as they are.
    if ((fragmentFlags & (1u << 8)) != 0 && !GetResult().IsEmpty() && GetResult()[0].weight > 54 && IsReserveConfident()) {
        CacheShortcut();
        return;
    }
    m_structuralDone = false;
    const SFrontEndRequest q = AccentRequest();
    const uint32_t options = q.options;
    m_lastOptions = options;
    const SFrontEndAnswer answer = GetRasterFrontEnd().Accents(q);
    TakeVariants(answer.variants);
    GetReserve() = answer.reserve;
    if (answer.accentFound) SetState(GetState() | RS_Accent);
    // The length is that of the answer's array, so the arc's description must have at least that
    // size.
    std::memcpy(AccentDescription(), answer.accent, sizeof answer.accent);
    CFragmentInfo& info = GetInfo();
    // Both bits are cleared before they are set, so that nothing is left from an earlier reading.
    info.flagsB = static_cast<uint8_t>((info.flagsB & ~(CFragmentInfo::FB_Accent3 | CFragmentInfo::FB_Accent1)) |
                                       (answer.accentFlag3 ? CFragmentInfo::FB_Accent3 : 0) |
                                       (answer.accentFlag1 ? CFragmentInfo::FB_Accent1 : 0));
    // With mode bit 9 set, a vertical bar read at 53 or more gets no alternatives.
    const bool dashGuard = (GetFragment().GetSettings().modeWord & (1u << 9)) != 0 && !GetResult().IsEmpty() &&
                           GetResult()[0].grapheme == GetGraphemeByName("|") && GetResult()[0].weight >= 53;
    if (allowAlternatives && !SRasterSettings::Read().rotatedVerticalText && !dashGuard) MakeAlternatives(answer, options);
}

// Gives each alternative its own arc, with the same image, cut and ends as this one. The source's
// arc list can grow here, which matters to code that walks it while completing arcs.
void CRasterImageRecognizer::MakeAlternatives(const SFrontEndAnswer& answer, uint32_t options)
{
    CImageSplitter* source = GetSource();
    CImageSplitter* target = GetTarget();
    if (source == nullptr || target == nullptr) return;
    for (const SAlternative& alt : answer.alternatives) {
        auto* a = new CRasterImageRecognizer(GetImage(), GetLine(), GetFragment(), &SourceCut());
        // Marked as completed so that the new arc does not run an accent pass and offer
        // alternatives in its turn.
        a->m_completed = true;
        a->TakeVariants(alt.variants);
        a->GetReserve() = alt.reserve;
        // The alternative came out of this pass, so it inherits what was already asked for:
        // contour work with bit 0x40, structural work with bit 0x1000.
        a->m_contourRequested = (options & 0x40u) != 0;
        a->m_structuralDone = (options & 0x1000u) != 0;
        uint8_t state = RS_Doubtful | RS_Offered;
        if (alt.accent) state |= RS_Accent;
        // The optional state is passed on only together with the forced one.
        if (HasState(RS_Forced)) state |= RS_Forced | (GetState() & RS_Optional);
        if (HasState(RS_Copied)) state |= RS_Copied;
        a->SetState(state);
        // The check has to precede AddArc. Until then the arc belongs to this method and can be
        // deleted; afterwards it is part of the graph.
        if (source->FindEquivalentArc(*a, target) != nullptr) {
            delete a;
            continue;
        }
        source->AddArc(a, target);
        source->ProcessFragment(*a);
        target->AcceptIncomingArc(*a);
        ++g_alternatives;
    }
}

// Needs a finished accent pass and must not have run yet; callers test or reset the flags first.
void CRasterImageRecognizer::StructuralPass()
{
    if (!m_completed || m_structuralDone) MRW_INTERNAL_ERROR();
    // Plain recognition does not want the pass.
    if (CurrentSessionRecognitionParameters().IsPlain()) {
        m_structuralDone = true;
        return;
    }
    const uint32_t options = (MakeOptions(true) & StructuralPassMask) | StructuralPassBit;
    // Set even if the pass is skipped below for want of a program, so CompleteRecognition does not
    // come back to it on each call.
    m_structuralDone = true;
    m_contourRequested = m_contourRequested || (options & 0x40u) != 0;
    // Without a structural program the pass has nothing to run: it is skipped.
    if (GetStructuralDecisionRunner() == nullptr) return;
    SFrontEndRequest q = MakeRequest(options);
    m_lastOptions = options;
    ++g_structuralPasses;
    const SFrontEndAnswer answer = GetRasterFrontEnd().Structural(q);
    // When the first grapheme changes, the accent and foreign states described the old one and are
    // dropped. This has to happen before TakeVariants overwrites the reading compared here, and
    // before a newly found accent is recorded.
    if (!answer.variants.empty() && (GetResult().IsEmpty() || answer.variants[0].grapheme != GetResult()[0].grapheme)) {
        SetState(GetState() & ~(RS_Accent | RS_Foreign));
        CFragmentInfo& info = GetInfo();
        info.flagsB = static_cast<uint8_t>((info.flagsB & ~(CFragmentInfo::FB_Accent1 | CFragmentInfo::FB_Accent3)) |
                                           (answer.accentFlag1 ? CFragmentInfo::FB_Accent1 : 0) |
                                           (answer.accentFlag3 ? CFragmentInfo::FB_Accent3 : 0));
    }
    if (answer.accentFound) SetState(GetState() | RS_Accent);
    TakeVariants(answer.variants);
}

// Graphemes in the sets named here need more than 53 where others pass with 50. For instance,
// without support from the reserve a stem letter at 52 is not certain and at 54 it is.
bool CRasterImageRecognizer::IsCertain() const
{
    const CShortRecResult& r = GetResult();
    if (r.IsEmpty() || HasState(RS_Doubtful)) return false;
    const int g = r[0].grapheme, w = r[0].weight;
    const bool agrees = GetReserve().grapheme == g && IsReserveConfident();
    // A clean arc of weight 50 or more is decided inside this block. What follows concerns weights
    // 45 to 49 and heavier readings that span a gap or touch a weak cut.
    if (w >= 50 && GetSpannedCount() < 1 && !TouchesWeakCut()) {
        if (agrees) {
            if (Set("HMGraphemes").Has(g)) return w > 53;
            return !Set("SplittersGraphemes5").Has(g) || w > 53;
        }
        if (Set("StemLetterGraphemes").Has(g)) return w > 53;
        return !Set("SplittersGraphemes6").Has(g) || w > 53;
    }
    if (w < 45) return false;
    // Here only listed graphemes pass, and the list depends on whether the reserve agrees.
    if (!Set(agrees ? "SplittersGraphemes1" : "SplittersGraphemes3").Has(g)) return false;
    // A source cut of strength 0 demands membership in one more set.
    if (GetSource() == nullptr || GetSource()->GetCutStrength() != 0) return true;
    return Set("SplittersGraphemes8").Has(g);
}

// Limits the two three-bit confidence levels in each variant's packed word: level A in bits 9 to
// 11, level B in bits 12 to 14. It reads the certain, accent and optional flags, so these must be
// up to date before the call.
void CRasterImageRecognizer::RefineConfidence(bool predicateB)
{
    CShortRecResult& r = GetResult();
    if (r.IsEmpty()) return;
    const CFragmentInfo& info = GetInfo();
    const bool certain = (info.flagsA & CFragmentInfo::FA_Certain) != 0;
    const bool commaKept = (info.flagsB & CFragmentInfo::FB_Refined) != 0;
    const int comma = GetGraphemeByName(",");
    const CGraphemeSet& punctuation = Set("RasterImageRecognizerGraphemes2");
    const bool singleStrong = r.Count() == 1 && r[0].weight >= 53;
    // Only lowers: a level already at or under the limit is left alone.
    auto capA = [](CRecVariant& v, int level) {
        if (ConfidenceLevelA(v) > level) v.packed = (v.packed & ~(7u << 9)) | (uint32_t(level) << 9);
    };
    auto capB = [](CRecVariant& v, int level) {
        if (ConfidenceLevelB(v) > level) v.packed = (v.packed & ~(7u << 12)) | (uint32_t(level) << 12);
    };
    const CImageSplitter* target = GetTarget();
    for (int i = 0; i < r.Count(); ++i) {
        CRecVariant& v = r[i];
        if ((v.flags & RVF_MarkU55) != 0) continue;
        // A comma escapes the punctuation limits when the refined flag is set.
        const bool punct = punctuation.Has(v.grapheme) && !(v.grapheme == comma && commaKept);
        if (!predicateB) {
            if (punct && v.weight < 54 && !(certain && (v.flags & RVF_OEstimate) != 0)) capA(v, 2);
        } else if (!certain) {
            const bool reserveLike = v.grapheme == GetReserve().grapheme && v.weight > 49;
            if (Set("RasterImageRecognizerGraphemes1").Has(v.grapheme)) {
                capB(v, 3);
            } else if (v.weight <= 53) {
                if (singleStrong || reserveLike) {
                    capB(v, 3);
                } else {
                    capB(v, 2);
                    if (v.weight < r[0].weight) capA(v, 3);
                    // Under 35 a punctuation mark goes down to level 2, otherwise to 3; since
                    // limits only lower, an earlier stricter one stands.
                    if (punct) capA(v, v.weight < 35 ? 2 : 3);
                }
            }
        }
        if (target != nullptr && target->IsFinal() && (target->GetFlags() & CImageSplitter::SF_AdoptedCut) != 0) capA(v, 2);
        if ((info.flagsB & CFragmentInfo::FB_Optional) != 0) capA(v, 2);
        // This one assigns level 2 outright, so unlike the limits above it can also raise a lower
        // level.
        if ((v.flags & RVF_MarkM) != 0 && (info.flagsB & CFragmentInfo::FB_Accent3) != 0)
            v.packed = (v.packed & ~(7u << 9)) | (2u << 9);
    }
}

// The order of steps matters: new readings go in before the base class fills the info, certainty
// is judged on weights not yet lowered for accents, and the best weight is stored last. An
// accented arc loses weight on each call.
void CRasterImageRecognizer::FillFragmentInfo()
{
    CShortRecResult& r = GetResult();
    const int h = GetLine().GetLetterHeight();
    // Wide enough means at least 1.2 letter heights, in whole numbers: at height 40 a width of 48
    // passes (240 against 240) and 47 does not (240 against 235).
    if (HasPicture() && 6 * h <= 5 * GetImage().GetImage().GetWidth()) {
        const int dash = r.FindIndex(GetGraphemeByName("-"));
        if (dash >= 0) {
            // Copied before the insertion, which may shift the list. Two points more put the long
            // dash ahead of the short one.
            CRecVariant longDash = r[dash];
            longDash.grapheme = GetGraphemeByName("--");
            longDash.weight = static_cast<int16_t>(longDash.weight + 2);
            r.Insert(longDash);
        }
    }
    CImageRecognizer::FillFragmentInfo();
    if (HasPicture()) {
        // Of several vertical stroke readings only the first in the list is kept.
        const CGraphemeSet& bars = Set("VerticalStrokeGraphemes");
        bool seen = false;
        for (int i = 0; i < r.Count();) {
            if (bars.Has(r[i].grapheme)) {
                if (seen) {
                    // The index stays put after a removal because the next reading has moved into
                    // this place.
                    r.RemoveAt(i);
                    continue;
                }
                seen = true;
            }
            ++i;
        }
    }
    CFragmentInfo& info = GetInfo();
    info.flagsA = static_cast<uint8_t>((info.flagsA & ~CFragmentInfo::FA_Certain) | (IsCertain() ? CFragmentInfo::FA_Certain : 0));
    const bool accent = HasState(RS_Accent);
    info.flagsB = static_cast<uint8_t>((info.flagsB & ~CFragmentInfo::FB_Accent3) | (accent ? CFragmentInfo::FB_Accent3 : 0));
    if (accent && !r.IsEmpty()) {
        // Brings the first reading to 53 at most: 60 drops by 7 to 53, 55 drops by 2 to 53, 50
        // drops by 2 to 48. The others lose the same amount, so the distances between them remain.
        const int drop = r[0].weight > 55 ? r[0].weight - 53 : 2;
        for (int i = 0; i < r.Count(); ++i) r[i].weight = static_cast<int16_t>(r[i].weight - drop);
    }
    const bool further = GetSource() != nullptr && CompareWithSourceCut(*GetSource()) == 1;
    info.flagsB = static_cast<uint8_t>((info.flagsB & ~CFragmentInfo::FB_RightOfSourceCut) |
                                       (further ? CFragmentInfo::FB_RightOfSourceCut : 0));
    RefineConfidence(LineFrag::GetWordContext().LanguageEntryPredicateB());
    // The raise by width quality is kept for a first reading with no reservation: at least 50
    // after the accent drop, no foreign or copied state, no weak cut and no gap spanned.
    if (!r.IsEmpty() && r[0].weight >= 50 && !HasState(RS_Foreign) && (r[0].flags & 0xCE2Eu) == 0 && !TouchesWeakCut() &&
        GetSpannedCount() < 1 && !HasState(RS_Copied))
        r[0].weight = static_cast<int16_t>(RaiseWeightByQuality(r[0].weight, 2 * GetWidthQuality()));
    // Comes after the drop and the raise so that the info holds the final weight.
    if (!r.IsEmpty()) info.bestWeight = r[0].weight;
}

// Decides whether a grapheme may be taught. Mode -1 never allows it, and mode 2 allows it even for
// a grapheme that is not among the readings. Modes 0 and 1 ask for weights above 45 and 35.
bool CRasterImageRecognizer::TeachCheck(int grapheme, int mode, bool predicateB, bool& high) const
{
    high = false;
    const CShortRecResult& r = GetResult();
    const int index = r.FindIndex(grapheme);
    if (mode < -1 || mode > 2) MRW_INTERNAL_ERROR();
    if (index < 0) return mode == 2;
    const CRecVariant& v = r[index];
    const bool teachSet = Set("RasterImageRecognizerGraphemes3").Has(grapheme);
    switch (mode) {
    case -1: return false;
    case 0:
        // With the language predicate the reading need not be first, but it must be in the
        // teaching set and touch no weak cut; high stays false here.
        if (predicateB) return !TouchesWeakCut() && teachSet && v.weight > 45 && (v.flags & 0x1u) == 0;
        if (index != 0 || v.weight <= 45) return false;
        high = v.weight > 50 && !TouchesWeakCut();
        return true;
    case 1:
        // At weight 40 a second reading passes only with the predicate, while a first one passes
        // without it.
        if (!teachSet || v.weight <= 35 || !(index == 0 || predicateB)) return false;
        high = v.weight > 45 && !TouchesWeakCut() && (v.flags & 0x401u) == 0;
        return true;
    default:
        high = v.weight > 40;
        return true;
    }
}

namespace {

// The key a recognizer teaches: the grapheme upright, of image class 0 and no style; a user
// grapheme carries its text, by which the patterns file names it.
CCachePatternKey TeachKey(int grapheme)
{
    CCachePatternKey key;
    key.grapheme = grapheme;
    if (grapheme >= FirstUserGrapheme && grapheme <= LastUserGrapheme) {
        const Mrw::CUnicodeString text = GetGraphemeText(grapheme);
        key.name.assign(text.Ptr(), size_t(text.Length()));
    }
    return key;
}

// Teaches the image, and when the line's runs were thinned (a negative stroke correction,
// in pixels) a copy thickened back by as much, as the page's own ink looks.
void TeachImage(CCache& cache, const CCachePatternKey& key, const CMetricImage& image, const CRecVariant* top, int kind,
                int grayLevel, int strokeCorrection)
{
    cache.Learn(key, image, top, kind, grayLevel);
    if (strokeCorrection >= 0) return;
    const int k = -strokeCorrection;
    CRLEImage thick = image.GetImage().DilateDown(k);
    thick.DilateRight(k);
    // The rectangle takes its size from the thickened picture, keeping left and top. Growth goes
    // down and to the right, so the base line, counted from the top, is carried over.
    const Mrw::CRect& r = image.GetRect();
    const CMetricImage copy(Mrw::CRect(r.left, r.top, r.left + thick.GetWidth(), r.top + thick.GetHeight()), thick,
                            image.GetBaseLine(), image.GetLetterHeight());
    cache.Learn(key, copy, top, kind, grayLevel);
}

// The image stretched horizontally by a line's horizontal ratio, at least a column wide; the
// image itself when the ratio scales nothing.
CMetricImage StretchedCopy(const CMetricImage& image, const Mrw::rational& ratio)
{
    const CRLEImage& picture = image.GetImage();
    // Thirty columns at a ratio of 3/4 give 22.5, rounded away from zero to 23. Height and base
    // line do not change.
    const int width = std::max(1, (Mrw::rational(picture.GetWidth()) * ratio).round_half_away());
    const CRLEImage stretched = picture.Stretch(width, picture.GetHeight());
    const Mrw::CRect& r = image.GetRect();
    return CMetricImage(Mrw::CRect(r.left, r.top, r.left + width, r.bottom), stretched, image.GetBaseLine(),
                        image.GetLetterHeight());
}

// A ratio that is zero or negative in either part counts as not given, and equal parts mean
// nothing to scale, so 0/1 and 1/1 say no and 3/4 says yes.
bool ScalesHorizontally(const Mrw::rational& ratio)
{
    return ratio.numerator() > 0 && ratio.denominator() > 0 && ratio.numerator() != ratio.denominator();
}

}  // namespace

// Mode bit 0 selects the cache, the same bit that PassCacheEntry uses for reading. The result can
// be null, so callers check it.
CCache* CRasterImageRecognizer::TeachCache() const
{
    return CurrentCache((GetFragment().GetSettings().modeWord & 1u) != 0);
}

// An arc teaches at most once. A refused attempt leaves it teachable, so a later call with another
// grapheme or mode can still succeed.
void CRasterImageRecognizer::Teach(int grapheme, int mode, int grayLevel)
{
    if (!m_teachable) return;
    bool high = false;
    const bool allowed = TeachCheck(grapheme, mode, LineFrag::GetWordContext().LanguageEntryPredicateB(), high);
    CCache* cache = TeachCache();
    const CRecVariant& reserve = GetReserve();
    if (allowed) {
        // Cleared even when there is no cache or no picture to learn from.
        m_teachable = false;
        // The high flag has no use in learning: the kind alone sets the weight step.
        if (cache != nullptr && !GetWorkingImage().GetImage().IsEmpty()) {
            const CLineRequest& line = GetLine().GetRequest();
            const CRecVariant* top = reserve.grapheme != 0 ? &reserve : nullptr;
            TeachImage(*cache, TeachKey(grapheme), GetWorkingImage(), top, mode, grayLevel, line.reserved1);
            // A user's teaching also covers the line as it is read at its horizontal ratio.
            if (mode == 2 && ScalesHorizontally(line.unit))
                TeachImage(*cache, TeachKey(grapheme), StretchedCopy(GetWorkingImage(), line.unit), top, mode,
                           grayLevel, line.reserved1);
        }
    } else if (cache != nullptr && reserve.grapheme != 0 && reserve.grapheme != grapheme &&
               !GetWorkingImage().GetImage().IsEmpty()) {
        // Only weakens the pattern the reserve reading came from.
        cache->Learn(CCachePatternKey{}, GetWorkingImage(), &reserve, mode < 0 ? 0 : mode, 255);
    }
}

// Puts a reading in place of all others with weight 55 and the mark that keeps later passes and
// the confidence limits away from it. Grapheme 0 changes no reading and teaches nothing, but still
// closes the arc to teaching and clears the reserve.
void CRasterImageRecognizer::SetTrainedResult(const CRecVariant& variant)
{
    if (variant.grapheme != 0) {
        CRecVariant v = variant;
        v.weight = 55;
        v.flags = RVF_MarkU55 | (variant.flags & RVF_Marks);
        GetResult().RemoveAll();
        GetResult().Insert(v);
        if (CCache* cache = TeachCache(); cache != nullptr) {
            if (!GetWorkingImage().GetImage().IsEmpty()) cache->Learn(TeachKey(variant.grapheme), GetWorkingImage(), nullptr, 2, 255);
            // The scale the patterns were trained at: the line's resolution in its own unit.
            const CLineRequest& q = GetLine().GetRequest();
            // A resolution of 300 with a unit of 3/4 adds scale 225. A value that is zero or
            // negative adds none, and a product that rounds to 0 counts as 1.
            if (q.resolution.numerator() > 0 && q.unit.numerator() > 0)
                cache->AddScale(std::max(1, (q.resolution * q.unit).round_half_away()));
        }
    }
    m_teachable = false;
    // With the reserve emptied, no later check can take the earlier reading for support.
    GetReserve().grapheme = 0;
    GetReserve().weight = 0;
}
