#include "lumen/FragmRec/MultiFragmentHypothesis.h"

#include "lumen/FragmRec/ItalicHypothesis.h"
#include "lumen/FragmRec/PieceLines.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordSplitter.h"
#include "lumen/page/GraphBound.h"
#include "lumen/page/RasterLine.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {

CMultiFragmentHypothesis::CMultiFragmentHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces,
                                                   int count, int32_t recognizerFlags,
                                                   const CFragmentHypothesis& reference)
    : CComplexHypothesis(leftContext, pieces, count, recognizerFlags), m_keep((reference.stateBytes[0] & 0x4) != 0) {
    m_breaks.reserve(10);
    const CNormalHypothesis* N = dynamic_cast<const CNormalHypothesis*>(&reference);
    if (N != nullptr) {
        if (N->LineSlant().numerator() != 0) MRW_INTERNAL_ERROR();
    } else if (const auto* italic = dynamic_cast<const CItalicHypothesis*>(&reference)) {
        if (italic->Collected().size() != 1) return;
        N = static_cast<const CNormalHypothesis*>(italic->Collected().front().hypothesis.get());
        if (N->LineSlant() != italic->GetSlant()) MRW_INTERNAL_ERROR();
    } else {
        return;
    }
    const Mrw::rational slant = N->LineSlant();
    const CGLDVertex* first = N->First();
    if (first == nullptr) return;
    for (const CGLDVertex* v = first->Next(); v != nullptr && v->Next() != nullptr; v = v->Next()) {
        const auto& splitter = static_cast<const CWordSplitter&>(*v);
        const int index = splitter.CutIndex();
        if (index < 0 || index >= N->CutCount()) continue;
        const CImageSplitter& cut = N->Cut(index);
        const CLine& line = cut.GetCut().GetLine();
        const int64_t baseTerm = int64_t(cut.GetBaseLine()) * slant.numerator() / slant.denominator();
        const int64_t x = (int64_t(cut.GetCutLeftX()) + cut.GetCutRightX()) / 2 - baseTerm + line.GetRequest().originX;
        m_breaks.push_back(SBreak{line.GetRequest().lineNumber, int32_t(x)});
    }
}

Mrw::CPtr<CLine> CMultiFragmentHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    if (piece.image.IsEmpty()) return nullptr;
    const CLineRequest& src = piece.line->GetRequest();
    std::vector<int> forced;
    forced.reserve(10);
    for (const SBreak& b : m_breaks)
        if (b.lineId == src.lineNumber) forced.push_back(b.x - (src.originX + piece.originX));
    Mrw::CPtr<CLine> line(new CMultiFragmentLine(ReferenceOf(piece), piece.image, std::move(forced), m_keep));
    if (!line->Prepare()) return nullptr;
    return HandOver(std::move(line));
}

}  // namespace FragmRec
