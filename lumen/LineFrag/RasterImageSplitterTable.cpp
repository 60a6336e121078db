#include "lumen/LineFrag/RasterImageSplitterTable.h"

#include "lumen/LineFrag/GothicSplitter.h"
#include "lumen/LineFrag/IndexSplitter.h"
#include "lumen/LineFrag/ItalicSplitter.h"
#include "lumen/LineFrag/MonospaceSplitter.h"
#include "lumen/LineFrag/TeachSplitter.h"
#include "lumen/page/IndexLine.h"
#include "lumen/page/MonospaceLine.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

CImageSplitter* CreateRasterSplitter(ESplitterKind kind, const CGraphBound& cut, int baseLine, IGraphFragment& fragment)
{
    switch (kind) {
    case ESplitterKind::Monospace: {
        // A line on its pitch grid; one without (none the factory makes) is split as typeset
        // text.
        const auto* line = dynamic_cast<const CMonospaceLine*>(&fragment.GetLine());
        if (line != nullptr && line->GetGrid() != nullptr) return new CMonospaceSplitter(cut, baseLine, fragment);
        return new CFirstPassSplitter(cut, baseLine, fragment);
    }
    case ESplitterKind::FirstPass: return new CFirstPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::Index:
        // An index line's own measures; a line of another class with the index flag (none the
        // factory makes) is split as typeset text.
        if (dynamic_cast<const CIndexLine*>(&fragment.GetLine()) != nullptr)
            return new CIndexSplitter(cut, baseLine, fragment);
        return new CSecondPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::SecondPass: return new CSecondPassSplitter(cut, baseLine, fragment);
    case ESplitterKind::Italic: return new CItalicSplitter(cut, baseLine, fragment);
    case ESplitterKind::Gothic: return new CGothicImageSplitter(cut, baseLine, fragment);
    case ESplitterKind::Teach: return new CTeachImageSplitter(cut, baseLine, fragment);
    }
    MRW_INTERNAL_ERROR();
}

}  // namespace LineFrag
