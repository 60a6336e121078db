#include "lumen/LineFrag/RasterImageSplitterTable.h"

#include "lumen/LineFrag/GothicSplitter.h"
#include "lumen/LineFrag/ItalicSplitter.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

CImageSplitter* CreateRasterSplitter(ESplitterKind kind, const CGraphBound& cut, int baseLine, IGraphFragment& fragment)
{
    switch (kind) {
    case ESplitterKind::FirstPass:
    case ESplitterKind::Monospace: return new CFirstPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::SecondPass:
    case ESplitterKind::Index: return new CSecondPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::Italic: return new CItalicSplitter(cut, baseLine, fragment);
    case ESplitterKind::Gothic: return new CGothicImageSplitter(cut, baseLine, fragment);
    case ESplitterKind::Teach: break;
    }
    MRW_INTERNAL_ERROR();
}

}  // namespace LineFrag
