// Test support for the raster splitters: a recognizer that answers from a table keyed by the
// candidate image's left and right column, with settable cut-kind codes, installed through the
// recognizer factory of the line fragments for one scope; a graph over real splitters.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lumen/LineFrag/RasterImageSplitter.h"
#include "lumen/LineFrag/RasterLineFragmentSplitter.h"
#include "lumen/LineFrag/SplitterFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace RasterFixture {

struct SAnswer {
    std::string name;
    int weight = 0;
    int reserveWeight = 0;  // the reserve names the same grapheme
};

struct STable {
    std::map<std::pair<int, int>, SAnswer> answers;  // (image left, image right) -> answer
    int leftKind = 7, rightKind = 7;
    int spanned = 0;
};

inline STable& Table()
{
    static STable table;
    return table;
}

class CTableRecognizer : public CPlainImageRecognizer {
public:
    using CPlainImageRecognizer::CPlainImageRecognizer;
    CGLDArc* Clone() const override { return new CTableRecognizer(*this); }
    int GetLeftCutKind() const override { return Table().leftKind; }
    int GetRightCutKind() const override { return Table().rightKind; }
    int GetSpannedCount() const override { return Table().spanned; }
    void Recognize(bool) override { Answer(); }
    void CompleteRecognition(bool) override { Answer(); }

private:
    void Answer()
    {
        if (!GetResult().IsEmpty()) return;
        const Mrw::CRect& r = GetImage().GetRect();
        const auto it = Table().answers.find({r.left, r.right});
        if (it == Table().answers.end()) return;
        CRecVariant v;
        v.grapheme = GetGraphemeByName(it->second.name.c_str());
        v.weight = static_cast<int16_t>(it->second.weight);
        GetResult().Insert(v);
        if (it->second.reserveWeight > 0) {
            GetReserve().grapheme = v.grapheme;
            GetReserve().weight = static_cast<int16_t>(it->second.reserveWeight);
        }
    }
};

inline CImageRecognizer* CreateTable(const CMetricImage& image, const CLine& line, LineFrag::IGraphFragment& fragment)
{
    return new CTableRecognizer(image, line, fragment);
}

// Answers from the table while it lives.
class CScopedTable {
public:
    CScopedTable()
    {
        Table() = STable{};
        LineFrag::SetRecognizerFactory(&CreateTable);
    }
    ~CScopedTable()
    {
        LineFrag::SetRecognizerFactory(nullptr);
        Table() = STable{};
    }
    CScopedTable(const CScopedTable&) = delete;
    CScopedTable& operator=(const CScopedTable&) = delete;
};

// The left x of every vertex of a graph, in order.
inline std::vector<int> CutXs(const CGLD& graph)
{
    std::vector<int> xs;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next()) xs.push_back(static_cast<CImageSplitter*>(v)->GetCutLeftX());
    return xs;
}

// The (source, target) left x of every arc.
inline std::vector<std::pair<int, int>> ArcXs(const CGLD& graph)
{
    std::vector<std::pair<int, int>> arcs;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i)
            arcs.push_back({static_cast<CImageSplitter*>(v)->GetCutLeftX(),
                            static_cast<CImageSplitter*>(v->Arc(i).Target)->GetCutLeftX()});
    return arcs;
}

inline bool HasCut(const CGLD& graph, int x)
{
    for (int c : CutXs(graph))
        if (c == x) return true;
    return false;
}

}  // namespace RasterFixture

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"

namespace RasterFixture {

// One rendered line as a prepared typeset line, with its truth.
struct SRendered {
    LumenRender::SRenderResult out;
    LumenRender::SLineTruth truth;
    Mrw::CPtr<CTypesetLine> line;
};

inline SRendered RenderLine(const std::string& text, const char* type = "Normal", int typeFont = 2, int sizePt = 12,
                            bool ligatures = true)
{
    using namespace LumenRender;
    SRenderRequest r;
    ApplyTextType(type, r, typeFont);
    r.font.sizePt = sizePt;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = text;
    r.font.ligatures = ligatures;
    SRendered s;
    CRenderer renderer;
    renderer.Render(r, s.out);
    s.truth = s.out.truth.blocks.at(0).lines.at(0);
    SBitImage band;
    band.width = s.out.bits.width;
    band.height = s.truth.bandBottom - s.truth.bandTop;
    band.bits.assign(s.out.bits.bits.begin() + ptrdiff_t(s.truth.bandTop) * band.width,
                     s.out.bits.bits.begin() + ptrdiff_t(s.truth.bandBottom) * band.width);
    CLineRequest q;
    q.lineNumber = 2;
    q.baseInBand = s.truth.baseline - s.truth.bandTop;
    q.lineHeight = s.truth.baseline - s.truth.top;
    q.resolution = Mrw::rational(300, 1);
    q.scale = q.unit = Mrw::rational(1, 1);
    q.modeBits = 1;
    s.line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(ToRLEImage(band), q, nullptr));
    s.line->Prepare();
    // One segment over the whole line, so that a fragment holds the word spaces.
    SLineSegment whole = s.line->GetSegments().front();
    whole.right = s.line->GetSegments().back().right;
    whole.gapAfter = s.line->GetSegments().back().gapAfter;
    s.line->SetSegmentsForTest({whole});
    return s;
}

}  // namespace RasterFixture

namespace RasterFixture {

// The cut-finder candidates of a line at whose column a vertical vertex of graph stands:
// counts of strong and weak ones.
inline void CandidateVertices(const CLine& line, const CGLD& graph, int& strong, int& weak)
{
    strong = weak = 0;
    const CCutFinder* finder = line.GetCutFinder();
    if (finder == nullptr) return;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next()) {
        const auto* s = static_cast<const CImageSplitter*>(v);
        if (s->GetCutKind() != 1 || s->GetCutLeftX() != s->GetCutRightX()) continue;
        for (int i = 0; i < finder->GetCutCount(); ++i)
            if (finder->GetCut(i).position == s->GetCutLeftX()) {
                ++(finder->GetCut(i).simple != 0 ? strong : weak);
                break;
            }
    }
}

}  // namespace RasterFixture
