#include "lumen/LineFrag/RasterLineFragment.h"

#include <algorithm>
#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/LineFrag/RasterImageSplitter.h"
#include "lumen/LineFrag/RasterImageSplitterTable.h"
#include "lumen/LineFrag/RasterLineFragmentSplitter.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/DropCapitals.h"
#include "lumen/page/RasterLine.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

ESplitterKind ChooseSplitter(uint32_t modeFlags, uint32_t textType, bool monospaceMarkupLine)
{
    const bool second = (modeFlags & FM_SecondPass) != 0;
    if (modeFlags & FM_Training) return ESplitterKind::Teach;
    if (textType & 0x20000u) return second ? ESplitterKind::Gothic : ESplitterKind::FirstPass;
    if (textType & 0x1u) return second ? ESplitterKind::Italic : ESplitterKind::FirstPass;
    if (monospaceMarkupLine) return second ? ESplitterKind::Italic : ESplitterKind::Monospace;
    if (textType & 0x400u) return ESplitterKind::Index;
    if (textType & (0x8000u | 0x10000u)) return second ? ESplitterKind::SecondPass : ESplitterKind::FirstPass;
    if (textType & 0x10u) return second ? ESplitterKind::Italic : ESplitterKind::Monospace;
    return second ? ESplitterKind::SecondPass : ESplitterKind::FirstPass;
}

std::vector<SSpaceGap> SpaceArcGaps(const std::vector<CGap>& gaps, int minimalSpace, int wideSpace)
{
    std::vector<SSpaceGap> out;
    for (int i = 1; i + 1 < static_cast<int>(gaps.size()); ++i) {
        const CGap& g = gaps[static_cast<size_t>(i)];
        const int width = g.right - g.left;
        if (width < minimalSpace) continue;
        out.push_back({i, width >= wideSpace && (g.flags & 0x2) != 0});
    }
    return out;
}

}  // namespace LineFrag

namespace {

CImageSplitter& Splitter(CGLDVertex* v) { return *static_cast<CImageSplitter*>(v); }

// The session's parameters ask for space arcs, and the alphabet reads a space.
bool SpaceArcsWanted(int space)
{
    CRecognizerSession* session = CRecognizerSession::Current();
    const IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    if (params == nullptr || !params->HasOption(0x2)) return false;
    return LineFrag::InAlphabet(LineFrag::CurrentAlphabet(), space);
}

// A black rectangle of the given size: one run a row.
CRLEImage Rectangle(int width, int height)
{
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) {
        words.push_back(static_cast<uint32_t>(width) << 16);
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

}  // namespace

CRasterLineFragment::CRasterLineFragment(const CQueuedPiece& piece, CLeftContext* leftContext, uint32_t modeFlags,
                                         CLineFragment* reference)
    : CLineFragment(piece, leftContext, modeFlags, reference)
{
    // The second pair is the narrow 7/4 one when context analysis asks for it.
    const bool narrow = LineFrag::GetWordContext().UsesNarrowAspect();
    m_aspect[0][0] = 23;
    m_aspect[0][1] = 10;
    m_aspect[1][0] = narrow ? 7 : 23;
    m_aspect[1][1] = narrow ? 4 : 10;
}

LineFrag::ESplitterKind CRasterLineFragment::GetSplitterKind() const
{
    return LineFrag::ChooseSplitter(GetModeFlags(), GetSettings().textType, false);
}

CImageSplitter* CRasterLineFragment::CreateSplitter()
{
    const CGraphBound* base = GetRasterLine().GetGraphBound();
    if (base == nullptr) MRW_INTERNAL_ERROR();
    CGraphBound first = *base;
    first.SetVertical(GetSegment().left);
    return CreateSplitterAt(first, GetSettings().baseLine);
}

CImageSplitter* CRasterLineFragment::CreateSplitterAt(const CGraphBound& cut, int baseLine)
{
    return LineFrag::CreateRasterSplitter(GetSplitterKind(), cut, baseLine, *this);
}

void CRasterLineFragment::Build()
{
    // While training, the cache records what the fragment's recognition teaches it, so that
    // the teaching can be rolled back; the records go when the graph is finished.
    CCache* cache = LineFrag::CurrentCache((GetSettings().textType & 0x1u) != 0);
    if (cache != nullptr) cache->SetUndoRecording((GetModeFlags() & 0x1u) != 0);
    try {
        GrowInStretches();
        FinishGraph();
    } catch (...) {
        if (cache != nullptr) cache->SetUndoRecording(false);
        throw;
    }
    if (cache != nullptr) cache->SetUndoRecording(false);
    InsertDropCapitalArc();
    InsertSpaceArcs();
}

void CRasterLineFragment::InsertDropCapitalArc()
{
    if (GetSettings().modeWord != 1 || IsEmpty()) return;
    const CRasterLine& line = GetRasterLine();
    CShortRecResult result;
    Mrw::CRect rect;
    CRLEImage image;
    if (!DropCapitals::ForLine(line.GetRequest(), result, rect, image)) return;
    // The image fixes the size; the stored rectangle only its place.
    rect = Mrw::CRect(rect.left, rect.top, rect.left + image.GetWidth(), rect.top + image.GetHeight());

    CImageSplitter& first = Splitter(First());
    CGraphBound cut = *line.GetGraphBound();
    cut.SetVertical(rect.left);
    CImageSplitter* vertex = nullptr;
    if (auto* raster = dynamic_cast<CRasterImageSplitter*>(&first))
        vertex = raster->CreateSuccessor(cut);
    else
        vertex = new CPlainRasterSplitter(cut, first.GetBaseLine(), *this);

    auto* arc = new CRasterImageRecognizer(
        CMetricImage(rect, image, first.GetBaseLine() - rect.top, line.GetLetterHeight()), line, *this, &cut);
    arc->GetResult() = result;
    arc->SetState(static_cast<uint8_t>(arc->GetState() | CImageRecognizer::RS_Continuation));
    InsertBefore(&first, vertex);
    vertex->AddArc(arc, &first);
    first.SetFlags(static_cast<uint8_t>(first.GetFlags() | CImageSplitter::SF_SpaceCandidate));
}

void CRasterLineFragment::InsertSpaceArcs()
{
    const int space = GetGraphemeByName("SPACE");
    if (!SpaceArcsWanted(space) || IsEmpty()) return;
    const CRasterLine& line = GetRasterLine();
    const std::vector<CGap>& gaps = line.GetGaps();
    // A gap narrower than the line's smallest space width is no space; the line keeps no wider
    // measure, so a space is wide when its gap record marks it a sure space.
    const std::vector<LineFrag::SSpaceGap> spaces = LineFrag::SpaceArcGaps(gaps, line.GetMinSpace(), line.GetMinSpace());
    CRecVariant variant;
    variant.grapheme = space;
    variant.f = 255;
    variant.flags = (1u << 9) | (1u << 10) | (1u << 12);

    CGLDVertex* v = First()->Next();
    while (v != nullptr && v != Last()) {
        CImageSplitter& s = Splitter(v);
        const int gi = s.GetCut().GetGapIndex();
        const auto space = std::find_if(spaces.begin(), spaces.end(), [gi](const LineFrag::SSpaceGap& x) { return x.gap == gi; });
        if (s.GetCutKind() != 0 || space == spaces.end()) {
            v = v->Next();
            continue;
        }
        const CGap* g = &gaps[static_cast<size_t>(gi)];
        const bool wide = space->wide;
        variant.weight = static_cast<int16_t>(s.GetBestArcQuality() - (wide ? 0 : 5));

        CGraphBound leftCut = *line.GetGraphBound(), rightCut = *line.GetGraphBound();
        leftCut.SetVertical(g->left);
        rightCut.SetVertical(g->right);
        auto* left = new CPlainRasterSplitter(leftCut, s.GetBaseLine(), *this);
        auto* right = new CPlainRasterSplitter(rightCut, s.GetBaseLine(), *this);
        InsertBefore(v, left);
        InsertAfter(v, right);

        const int width = g->right - g->left, height = line.GetRaster().GetHeight();
        CImageRecognizer* arc = right->CreateArcForImage(
            CMetricImage(Mrw::CRect(g->left, 0, g->right, height), Rectangle(width, height), s.GetBaseLine(),
                         line.GetLetterHeight()));
        arc->GetResult().Insert(variant);
        left->AddArc(arc, right);

        // Arcs into v now end at left; arcs out of v start at right.
        for (CGLDVertex* u = First(); u != left; u = u->Next())
            for (int i = u->ArcCount() - 1; i >= 0; --i) {
                if (u->Arc(i).Target != v) continue;
                u->AddArc(u->Arc(i).Clone(), left);
                u->DeleteArc(i);
            }
        for (int i = 0; i < v->ArcCount(); ++i) right->AddArc(v->Arc(i).Clone(), v->Arc(i).Target);
        v->DeleteAllArcs();
        left->SetFlags(static_cast<uint8_t>(left->GetFlags() & ~0x7u));
        Delete(v);
        v = right->Next();
    }
}

namespace LineFrag {

Mrw::CPtr<CLineFragment> CreateSegmentFragment(CRasterLine& line, CLeftContext* leftContext, const CQueuedPiece& piece,
                                               uint32_t modeFlags, CLineFragment* reference)
{
    if (piece.line.Get() != &line) MRW_INTERNAL_ERROR();
    const SLineSegment& seg = line.GetSegments().at(static_cast<size_t>(piece.segment));
    if (seg.flags & SEG_KNOWN)
        return Mrw::CPtr<CLineFragment>(new CTrivialFragment(piece, leftContext, modeFlags, reference));
    return Mrw::CPtr<CLineFragment>(new CRasterLineFragment(piece, leftContext, modeFlags, reference));
}

}  // namespace LineFrag
