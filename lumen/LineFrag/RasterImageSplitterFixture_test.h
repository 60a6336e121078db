// Test support for the raster splitters: a recognizer that answers from a table keyed by the
// candidate image's left and right column, with settable cut-kind codes, installed through the
// recognizer factory of the line fragments for one scope; a graph over real splitters.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/render/BitRows.h"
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

// The prepared line of band, the rows of s's first line, read at the horizontal ratio unit.
inline void SetLineBand(SRendered& s, const LumenRender::SBitImage& band, Mrw::rational unit = Mrw::rational(1, 1))
{
    using namespace LumenRender;
    CLineRequest q;
    q.lineNumber = 2;
    q.baseInBand = s.truth.baseline - s.truth.bandTop;
    q.lineHeight = s.truth.baseline - s.truth.top;
    q.resolution = Mrw::rational(300, 1);
    q.scale = Mrw::rational(1, 1);
    q.unit = unit;
    q.modeBits = 1;
    s.line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(ToRLEImage(band), q, nullptr));
    s.line->Prepare();
    // One segment over the whole line, so that a fragment holds the word spaces.
    SLineSegment whole = s.line->GetSegments().front();
    whole.right = s.line->GetSegments().back().right;
    whole.gapAfter = s.line->GetSegments().back().gapAfter;
    s.line->SetSegmentsForTest({whole});
}

inline SRendered RenderRequestedLine(const LumenRender::SRenderRequest& r, Mrw::rational unit = Mrw::rational(1, 1))
{
    using namespace LumenRender;
    SRendered s;
    CRenderer renderer;
    renderer.Render(r, s.out);
    s.truth = s.out.truth.blocks.at(0).lines.at(0);
    const SBitImage band = LumenRender::RowsOf(s.out.bits, s.truth.bandTop, s.truth.bandBottom);
    SetLineBand(s, band, unit);
    return s;
}

inline SRendered RenderLine(const std::string& text, const char* type = "Normal", int typeFont = 2, int sizePt = 12,
                            bool ligatures = true, Mrw::rational unit = Mrw::rational(1, 1))
{
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType(type, r, typeFont);
    r.font.sizePt = sizePt;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = text;
    r.font.ligatures = ligatures;
    return RenderRequestedLine(r, unit);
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

#include <climits>
#include <unordered_map>

#include "lumen/LineFrag/LineFragmentPath.h"
#include "lumen/public/RecognizerContext.h"

namespace RasterFixture {

// The arcs of the best path of a graph, scored as the line fragment scores it over an alphabet
// of the given graphemes.
inline std::vector<const CImageRecognizer*> BestPathArcs(const CGLD& graph, const std::vector<oracle::SGlyph>& glyphs)
{
    CContextGraphemeSet alphabet;
    for (const oracle::SGlyph& g : glyphs) alphabet.Add(g.grapheme);
    std::vector<CGLDVertex*> order;
    std::unordered_map<const CGLDVertex*, int> index;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next()) {
        index[v] = static_cast<int>(order.size());
        order.push_back(v);
    }
    std::vector<LineFrag::SPathVertex> view(order.size());
    for (size_t k = 0; k < order.size(); ++k)
        for (int i = 0; i < order[k]->ArcCount(); ++i) {
            const auto& arc = static_cast<const CImageRecognizer&>(order[k]->Arc(i));
            LineFrag::SPathArc a;
            a.target = index.at(arc.Target);
            a.decided = arc.IsDecided();
            a.onWeakCuts = static_cast<const CImageSplitter*>(order[k])->GetCutStrength() == 0 &&
                           static_cast<const CImageSplitter*>(arc.Target)->GetCutStrength() == 0;
            a.widthQuality = arc.GetWidthQuality();
            a.variants = arc.GetResult();
            view[k].arcs.push_back(a);
        }
    std::vector<const CImageRecognizer*> arcs;
    for (const LineFrag::SPathStep& s : LineFrag::SelectBestPath(view, &alphabet))
        arcs.push_back(&static_cast<const CImageRecognizer&>(order[size_t(s.vertex)]->Arc(s.arc)));
    return arcs;
}

// The graphemes read on the best path of a graph; an arc without variants reads 0.
inline std::vector<int> BestPathGraphemes(const CGLD& graph, const std::vector<oracle::SGlyph>& glyphs)
{
    std::vector<int> read;
    for (const CImageRecognizer* arc : BestPathArcs(graph, glyphs))
        read.push_back(arc->GetResult().IsEmpty() ? 0 : arc->GetResult()[0].grapheme);
    return read;
}

// How many glyphs of the truth the path reads in order: the longest common subsequence.
inline int ReadInOrder(const std::vector<int>& path, const std::vector<oracle::SGlyph>& glyphs)
{
    std::vector<int> row(glyphs.size() + 1, 0), next(glyphs.size() + 1, 0);
    for (int g : path) {
        for (size_t j = 0; j < glyphs.size(); ++j)
            next[j + 1] = g != 0 && g == glyphs[j].grapheme ? row[j] + 1 : std::max(next[j], row[j + 1]);
        std::swap(row, next);
    }
    return row.back();
}

// A rendered line read under the oracle by the graph that a Splitter at its first cut grows:
// whether it reached the line's end, the glyphs its best path reads in order, and how many
// glyphs stand clear of their neighbours' ink (a vertical cut can part only those).
struct SOracleReading {
    bool endReached = false;
    int read = 0;
    int clear = 0;
};

template <class Splitter>
SOracleReading ReadWithOracle(const SRendered& s, const std::vector<oracle::SGlyph>& glyphs)
{
    SOracleReading r;
    for (size_t i = 0; i < glyphs.size(); ++i)
        r.clear += (i == 0 || glyphs[i - 1].box.right <= glyphs[i].box.left) &&
                   (i + 1 == glyphs.size() || glyphs[i].box.right <= glyphs[i + 1].box.left);
    oracle::COracle answers(glyphs);
    SplitterFixture::CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
    CGLD graph;
    graph.Start(new Splitter(SplitterFixture::CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment));
    r.endReached = graph.EndReached();
    r.read = ReadInOrder(BestPathGraphemes(graph, glyphs), glyphs);
    return r;
}

// A line that reports a slant: the straightened image of a slanted line, as the italic reading
// makes it.
class CSlantedLine : public CTypesetLine {
public:
    CSlantedLine(const CRLEImage& image, const CLineRequest& request, Mrw::rational slant)
        : CTypesetLine(image, request, nullptr), m_slant(slant)
    {
    }
    Mrw::rational GetSlant() const override { return m_slant; }

private:
    Mrw::rational m_slant;
};

// The black count of every column of the image once each row y is moved right by y * slant
// (rounded): the sum of their squares is largest when the strokes stand upright.
inline int64_t UprightScore(const CRLEImage& image, int numerator, int denominator)
{
    CRLEImage sheared = image;
    int left = 0;
    sheared.Shear(-numerator, denominator, left, nullptr, 0);
    std::vector<int64_t> columns(size_t(sheared.GetWidth()) + 1, 0);
    const uint32_t* p = sheared.GetRunData();
    for (int y = 0; y < sheared.GetHeight(); ++y, ++p)
        for (; *p != RLE_LINE_END; ++p) {
            ++columns[size_t(RLEStart(*p))];
            --columns[size_t(RLEEnd(*p))];
        }
    int64_t run = 0, score = 0;
    for (int64_t c : columns) {
        run += c;
        score += run * run;
    }
    return score;
}

// An italic line rendered, then straightened by the best of the candidate slants 1/5, 3/10 and
// 2/5 as the italic reading straightens it, prepared as one segment with the italic text-type
// flag; glyphs receives the truth boxes moved with their rows.
inline SRendered RenderStraightenedLine(const std::string& text, int typeFont, std::vector<oracle::SGlyph>& glyphs,
                                        Mrw::rational* chosen = nullptr, int sizePt = 12)
{
    using namespace LumenRender;
    SRendered s = RenderLine(text, "Italic", typeFont, sizePt);
    const CRLEImage slanted = s.line->GetRaster();
    const int candidates[][2] = {{1, 5}, {3, 10}, {2, 5}};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (UprightScore(slanted, candidates[i][0], candidates[i][1]) >
            UprightScore(slanted, candidates[best][0], candidates[best][1]))
            best = i;
    const Mrw::rational slant(candidates[best][0], candidates[best][1]);
    if (chosen != nullptr) *chosen = slant;
    CRLEImage straight = slanted;
    std::vector<int> shifts(size_t(straight.GetHeight()));
    int left = 0;
    straight.Shear(-slant.numerator(), slant.denominator(), left, shifts.data(), 0);
    glyphs.clear();
    for (const SClusterTruth& c : s.truth.clusters) {
        if (c.ink.IsRectEmpty() || !c.hasGrapheme) continue;
        Mrw::CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int m : c.masks) {
            const SGlyphMask& g = s.out.masks.at(size_t(m));
            for (int y = std::max(g.box.top, s.truth.bandTop); y < std::min(g.box.bottom, s.truth.bandBottom); ++y)
                for (int x = g.box.left; x < g.box.right; ++x)
                    if (g.Ink(x, y)) {
                        const int row = y - s.truth.bandTop;
                        const int nx = x + shifts[size_t(row)];
                        box.left = std::min(box.left, nx);
                        box.right = std::max(box.right, nx + 1);
                        box.top = std::min(box.top, row);
                        box.bottom = std::max(box.bottom, row + 1);
                    }
        }
        if (box.left < box.right) glyphs.push_back({box, c.grapheme});
    }
    CLineRequest q = s.line->GetRequest();
    q.style |= 0x1u;  // italic
    s.line = Mrw::CPtr<CTypesetLine>(new CSlantedLine(straight, q, slant));
    s.line->Prepare();
    SLineSegment whole = s.line->GetSegments().front();
    whole.right = s.line->GetSegments().back().right;
    whole.gapAfter = s.line->GetSegments().back().gapAfter;
    s.line->SetSegmentsForTest({whole});
    return s;
}

}  // namespace RasterFixture
