#include "lumen/LineFrag/RasterLineFragmentSplitter.h"

#include <algorithm>

#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {
namespace {

CImageRecognizer* CreatePlainRecognizer(const CMetricImage& image, const CLine& line, IGraphFragment& fragment)
{
    return new CPlainImageRecognizer(image, line, fragment);
}

RecognizerFactory g_factory = &CreatePlainRecognizer;

}  // namespace

void SetRecognizerFactory(RecognizerFactory factory) noexcept
{
    g_factory = factory != nullptr ? factory : &CreatePlainRecognizer;
}

RecognizerFactory GetRecognizerFactory() noexcept { return g_factory; }

}  // namespace LineFrag

int CPlainImageRecognizer::CompareWithSourceCut(const CImageSplitter& vertex) const
{
    MRW_ASSERT(GetSource() != nullptr);
    return vertex.GetCut().Bound()->Compare(*GetSource()->GetCut().Bound());
}

int CPlainImageRecognizer::GetLeftCutKind() const { return GetSource() != nullptr ? GetSource()->GetCutKind() : 0; }
int CPlainImageRecognizer::GetRightCutKind() const { return GetTarget() != nullptr ? GetTarget()->GetCutKind() : 0; }

CPlainRasterSplitter::CPlainRasterSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CImageSplitter(cut, baseLine, fragment)
{
}

void CPlainRasterSplitter::AddCandidateArcs()
{
    LineFrag::IGraphFragment& fragment = GetFragment();
    const std::vector<CGap>& gaps = fragment.GetLine().GetGaps();
    const CGraphBound& end = fragment.GetEndCut();
    const int endX = std::min(end.Bound()->LeftEnd(), end.Bound()->RightStart());
    int proposed = 0;
    for (int g = GetCut().GetGapIndex() + 1; g < static_cast<int>(gaps.size()) && proposed < LineFrag::PlainSplitterReach;
         ++g) {
        const CGap& gap = gaps[static_cast<size_t>(g)];
        const int mid = (gap.left + gap.right) / 2;
        if (mid >= endX) break;
        if (gap.kind == 2 || mid <= GetCutRightX()) continue;
        CGraphBound cut = GetCut();
        cut.MoveToGap(g);
        CImageSplitter* target = new CPlainRasterSplitter(cut, GetBaseLine(), fragment);
        InsertVertexSorted(target);
        TryArcTo(*target, false);
        ++proposed;
    }
    if (proposed < LineFrag::PlainSplitterReach) {
        CImageSplitter* target = new CPlainRasterSplitter(end, GetBaseLine(), fragment);
        InsertVertexSorted(target);
        TryArcTo(*target, false);
    }
}

CImageRecognizer* CPlainRasterSplitter::CreateArc(CImageSplitter& target, bool allowEmpty, bool& mergeTarget)
{
    mergeTarget = false;
    const SExtractedPiece piece = CGraphBound::ExtractImage(GetCut(), target.GetCut(), allowEmpty);
    if (piece.image.IsEmpty()) {
        if (!allowEmpty) MRW_INTERNAL_ERROR();
        return nullptr;
    }
    const CLine& line = GetFragment().GetLine();
    return CreateArcForImage(CMetricImage(piece.rect, piece.image, GetBaseLine() - piece.rect.top, line.GetLetterHeight()));
}

CImageRecognizer* CPlainRasterSplitter::CopyArc(const CImageRecognizer& arc)
{
    CImageRecognizer* copy = CreateArcForImage(arc.GetImage());
    copy->GetResult() = arc.GetResult();
    copy->GetReserve() = arc.GetReserve();
    copy->SetState(static_cast<uint8_t>(copy->GetState() | CImageRecognizer::RS_Foreign));
    return copy;
}

CImageRecognizer* CPlainRasterSplitter::CreateArcForImage(const CMetricImage& image)
{
    return LineFrag::GetRecognizerFactory()(image, GetFragment().GetLine(), GetFragment());
}
