#include "lumen/LineFrag/RasterLineFragment.h"

#include "lumen/LineFrag/RasterLineFragmentSplitter.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/RasterLine.h"
#include "platform/Marrow/Exception.h"

CImageSplitter* CTrivialFragment::CreateSplitter()
{
    const CGraphBound* base = GetRasterLine().GetGraphBound();
    if (base == nullptr) MRW_INTERNAL_ERROR();
    CGraphBound first = *base;
    first.SetVertical(GetSegment().left);
    return new CPlainRasterSplitter(first, GetSettings().baseLine, *this);
}

void CTrivialFragment::Build()
{
    CImageSplitter* first = CreateSplitter();
    Append(first);
    const char16_t known[2] = {GetSegment().known, 0};
    int grapheme = 0;
    if (known[0] == 0 || !FindGraphemeByText(known, grapheme) || grapheme == 0) {
        first->SetFinal();
        return;
    }
    CImageSplitter* next = new CPlainRasterSplitter(GetEndCut(), GetSettings().baseLine, *this);
    InsertAfter(first, next);
    bool merge = false;
    CImageRecognizer* arc = first->CreateArc(*next, false, merge);
    if (arc == nullptr) MRW_INTERNAL_ERROR();
    CRecVariant v;
    v.flags = 256;
    v.grapheme = grapheme;
    v.weight = 55;
    arc->GetResult().Insert(v);
    first->AddArc(arc, next);
    next->SetFinal();
}
