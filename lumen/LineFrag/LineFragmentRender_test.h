// Rendered lines for the line fragment tests: a line or a paragraph of running text, each line
// prepared as a typeset line, with its truth. Test code only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/TypesetLine.h"

namespace fragtest {

struct SRenderedLine {
    LumenRender::SRenderResult out;
    LumenRender::SLineTruth truth;
    Mrw::CPtr<CTypesetLine> line;
};

// Line t of a rendered page, prepared as a typeset line numbered lineNumber.
inline SRenderedLine PrepareLine(const LumenRender::SRenderResult& out, const LumenRender::SLineTruth& t,
                                 int lineNumber)
{
    using namespace LumenRender;
    SRenderedLine s;
    s.truth = t;
    // The band from the line's own glyphs: the neighbouring lines of a page reach into it.
    SBitImage band;
    band.width = out.bits.width;
    band.height = t.bandBottom - t.bandTop;
    band.bits.assign(size_t(band.width) * size_t(band.height), 0);
    for (const SClusterTruth& c : t.clusters)
        for (int m : c.masks) {
            const SGlyphMask& g = out.masks.at(size_t(m));
            for (int y = std::max(g.box.top, t.bandTop); y < std::min(g.box.bottom, t.bandBottom); ++y)
                for (int x = std::max(g.box.left, 0); x < std::min(g.box.right, band.width); ++x)
                    if (g.Ink(x, y)) band.bits[size_t(y - t.bandTop) * size_t(band.width) + size_t(x)] = 1;
        }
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

// The request for text in a 12-point sans face at 300 dpi.
inline LumenRender::SRenderRequest TextRequest(const std::string& text)
{
    using namespace LumenRender;
    SRenderRequest r;
    ApplyTextType("Normal", r, 2);
    r.font.sizePt = 12;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = text;
    r.layout = ELayout::line;
    return r;
}

// text as line number lineNumber.
inline SRenderedLine RenderLine(const std::string& text, int lineNumber = 1)
{
    LumenRender::SRenderResult out;
    LumenRender::CRenderer renderer;
    renderer.Render(TextRequest(text), out);
    SRenderedLine s = PrepareLine(out, out.truth.blocks.at(0).lines.at(0), lineNumber);
    s.out = std::move(out);
    return s;
}

// text as one paragraph on a page width pixels wide; its lines numbered from 1.
inline std::vector<SRenderedLine> RenderParagraph(const std::string& text, int width)
{
    LumenRender::SRenderRequest r = TextRequest(text);
    r.layout = LumenRender::ELayout::page;
    r.page.width = width;
    r.page.height = 1200;
    LumenRender::SRenderResult out;
    LumenRender::CRenderer renderer;
    renderer.Render(r, out);
    std::vector<SRenderedLine> lines;
    const std::vector<LumenRender::SLineTruth>& truth = out.truth.blocks.at(0).lines;
    for (size_t i = 0; i < truth.size(); ++i) lines.push_back(PrepareLine(out, truth[i], int(i) + 1));
    return lines;
}

// Makes the line one segment, so that a single fragment holds its word spaces.
inline void JoinSegments(CTypesetLine& line)
{
    SLineSegment whole = line.GetSegments().front();
    whole.right = line.GetSegments().back().right;
    whole.gapAfter = line.GetSegments().back().gapAfter;
    line.SetSegmentsForTest({whole});
}

// A word of a rendered line's truth: its text, and its ink box in line coordinates.
struct STruthWord {
    std::string text;
    Mrw::CRect box;
};

// The words between the spaces of the line, boxes in line coordinates.
inline std::vector<STruthWord> TruthWords(const SRenderedLine& s)
{
    std::vector<STruthWord> words;
    bool open = false;
    for (const LumenRender::SClusterTruth& c : s.truth.clusters) {
        if (c.ink.IsRectEmpty()) {
            open = false;
            continue;
        }
        Mrw::CRect box = c.ink;
        box.top -= s.truth.bandTop;
        box.bottom -= s.truth.bandTop;
        if (!open) words.push_back({"", box});
        open = true;
        words.back().text += GetGraphemeText(c.grapheme).ToUtf8();
        words.back().box.UnionRect(words.back().box, box);
    }
    return words;
}

}  // namespace fragtest
