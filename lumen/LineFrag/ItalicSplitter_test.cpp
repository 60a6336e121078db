// The rejection rules of the italic, first-pass and second-pass splitters on arcs between
// drawn cuts.
#include "lumen/LineFrag/ItalicSplitter.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"

namespace {

using namespace RasterFixture;
using SplitterFixture::CScriptFragment;
using SplitterFixture::CutAt;

enum class EKind { Second, Italic, First };

CRasterImageSplitter* Make(EKind kind, const CGraphBound& cut, CScriptFragment& f)
{
    switch (kind) {
    case EKind::Second: return new CSecondPassSplitter(cut, 25, f);
    case EKind::Italic: return new CItalicSplitter(cut, 25, f);
    case EKind::First: return new CFirstPassSplitter(cut, 25, f);
    }
    return nullptr;
}

struct SCase {
    const char* what;
    EKind kind;
    int from, to;        // cuts; 0 and 50 are clean, the others run through the blob
    const char* grapheme;
    int rightKind;       // the recognizer's code for the right end
    bool leftOfSource;   // the image rectangle ends left of the source cut
    bool rejected;
};

TEST(ItalicSplitter, ArcRejection)
{
    // One blob [10, 40) x [5, 25): line height 20.
    const SCase cases[] = {
        {"quote between ink cuts, italic", EKind::Italic, 15, 25, "'", 7, false, true},
        {"quote between ink cuts, second pass", EKind::Second, 15, 25, "'", 7, false, true},
        {"quote between clean cuts", EKind::Second, 0, 50, "'", 7, false, false},
        {"narrow hyphen out of ink", EKind::Italic, 15, 20, "-", 7, false, true},
        {"wide hyphen out of ink", EKind::Italic, 15, 25, "-", 7, false, false},
        {"narrow hyphen, second pass", EKind::Second, 15, 20, "-", 7, false, false},
        {"stop out of ink, clean ends", EKind::Italic, 15, 25, ".", 7, false, false},
        {"stop out of ink, right end in ink", EKind::Italic, 15, 25, ".", 5, false, true},
        {"stop out of ink, first pass", EKind::First, 15, 25, ".", 7, false, true},
        {"stop between clean cuts, first pass", EKind::First, 0, 50, ".", 5, false, false},
        {"rectangle left of the source cut", EKind::Second, 15, 25, "a", 7, true, true},
        {"letter out of ink", EKind::Italic, 15, 25, "a", 7, false, false},
    };
    Mrw::CPtr<CTypesetLine> line = SplitterFixture::MakeLine(50, {{10, 5, 40, 25}});
    for (const SCase& c : cases) {
        CScopedTable table;
        Table().rightKind = c.rightKind;
        CScriptFragment fragment(*line, 50);
        CGLD graph;
        CRasterImageSplitter* source = Make(c.kind, CutAt(*line, c.from), fragment);
        CRasterImageSplitter* target = Make(c.kind, CutAt(*line, c.to), fragment);
        graph.Append(source);
        graph.Append(target);
        CImageRecognizer* arc;
        if (c.leftOfSource) {
            arc = source->CreateArcForImage(CMetricImage(Mrw::CRect(5, 5, 10, 25), CRLEImage(), 20, 20));
        } else {
            bool merge = false;
            arc = source->CreateArc(*target, true, merge);
        }
        ASSERT_NE(arc, nullptr) << c.what;
        source->AddArc(arc, target);
        CRecVariant v;
        v.grapheme = GetGraphemeByName(c.grapheme);
        v.weight = 50;
        arc->GetResult().Insert(v);
        EXPECT_EQ(source->IsArcRejected(*arc), c.rejected) << c.what;
    }
}

}  // namespace

namespace {

// Italic lines of three faces, straightened by their slant as the italic reading does, under the
// oracle: the graph reaches the line's end and its best path reads every glyph whose straightened
// ink stands clear of its neighbours' (a vertical cut cannot part the others).
TEST(ItalicSplitter, RenderedItalicLines)
{
    for (const char* text : {"quick brown fox jumps over the lazy dog", "Sphinx of black quartz, judge my vow 1984"}) {
        for (int font = 0; font < 3; ++font) {
            std::vector<oracle::SGlyph> glyphs;
            Mrw::rational slant;
            SRendered s = RenderStraightenedLine(text, font, glyphs, &slant);
            const SOracleReading r = ReadWithOracle<CItalicSplitter>(s, glyphs);
            EXPECT_TRUE(r.endReached) << font;
            std::printf("italic face %d, slant %d/%d: %d of %d glyphs read on the best path (%d stand clear)\n", font,
                        int(slant.numerator()), int(slant.denominator()), r.read, int(glyphs.size()), r.clear);
            EXPECT_GE(r.read, r.clear) << text << " " << font;
            EXPECT_GE(10 * r.read, 9 * int(glyphs.size())) << text << " " << font;
        }
    }
}

}  // namespace
