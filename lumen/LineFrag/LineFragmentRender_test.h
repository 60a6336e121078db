// Rendered lines for the line fragment tests: one line of running text, prepared as a typeset
// line, with its truth. Test code only.
#pragma once

#include <string>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/page/TypesetLine.h"

namespace fragtest {

struct SRenderedLine {
    LumenRender::SRenderResult out;
    LumenRender::SLineTruth truth;
    Mrw::CPtr<CTypesetLine> line;
};

// text in a 12-point sans face at 300 dpi, as line number lineNumber.
inline SRenderedLine RenderLine(const std::string& text, int lineNumber = 1)
{
    using namespace LumenRender;
    SRenderRequest r;
    ApplyTextType("Normal", r, 2);
    r.font.sizePt = 12;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = text;
    r.layout = ELayout::line;
    SRenderedLine s;
    CRenderer renderer;
    renderer.Render(r, s.out);
    s.truth = s.out.truth.blocks.at(0).lines.at(0);
    const SLineTruth& t = s.truth;
    SBitImage band;
    band.width = s.out.bits.width;
    band.height = t.bandBottom - t.bandTop;
    band.bits.assign(s.out.bits.bits.begin() + ptrdiff_t(t.bandTop) * band.width,
                     s.out.bits.bits.begin() + ptrdiff_t(t.bandBottom) * band.width);
    CLineRequest q;
    q.lineNumber = lineNumber;
    q.baseInBand = t.baseline - t.bandTop;
    q.lineHeight = t.baseline - t.top;
    q.resolution = Mrw::rational(300, 1);
    q.scale = q.unit = Mrw::rational(1, 1);
    q.modeBits = 1;
    s.line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(ToRLEImage(band), q, nullptr));
    EXPECT_TRUE(s.line->Prepare());
    return s;
}

// Makes the line one segment, so that a single fragment holds its word spaces.
inline void JoinSegments(CTypesetLine& line)
{
    SLineSegment whole = line.GetSegments().front();
    whole.right = line.GetSegments().back().right;
    whole.gapAfter = line.GetSegments().back().gapAfter;
    line.SetSegmentsForTest({whole});
}

}  // namespace fragtest
