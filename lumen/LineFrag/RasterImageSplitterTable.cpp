#include "lumen/LineFrag/RasterImageSplitterTable.h"

#include "lumen/LineFrag/GothicSplitter.h"
#include "lumen/LineFrag/IndexSplitter.h"
#include "lumen/LineFrag/ItalicSplitter.h"
#include "lumen/page/IndexLine.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

CImageSplitter* CreateRasterSplitter(ESplitterKind kind, const CGraphBound& cut, int baseLine, IGraphFragment& fragment)
{
    switch (kind) {
    case ESplitterKind::FirstPass:
    case ESplitterKind::Monospace: return new CFirstPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::Index:
        // An index line's own measures; a line of another class with the index flag (none the
        // factory makes) is split as typeset text.
        if (dynamic_cast<const CIndexLine*>(&fragment.GetLine()) != nullptr)
            return new CIndexSplitter(cut, baseLine, fragment);
        return new CSecondPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::SecondPass: return new CSecondPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::Italic: return new CItalicSplitter(cut, baseLine, fragment);
    case ESplitterKind::Gothic: return new CGothicImageSplitter(cut, baseLine, fragment);
    case ESplitterKind::Teach: break;
    }
    MRW_INTERNAL_ERROR();
}

}  // namespace LineFrag
