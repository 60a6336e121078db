// The fixed-pitch lines: the gap period finder's grid, the monospace line's gap analysis on
// drawn lines, and the typewriter, draft-printer and OCR-A lines on rendered monospace text.
#include "data/render/BitRows.h"
#include "lumen/page/MonospaceLine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "data/render/WordText.h"
#include "lumen/page/DraftPrinterLine.h"
#include "lumen/page/LineTestDrawing_test.h"
#include "lumen/page/OcrALine.h"
#include "lumen/page/TypesetLine.h"
#include "lumen/page/TypewriterLine.h"
#include "lumen/page/WordList_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using Mrw::rational;

using linedraw::Draw;
using linedraw::SBox;

CLineRequest Request(int base, int h, uint32_t style, int dpi = 300) {
    CLineRequest r;
    r.baseInBand = base;
    r.lineHeight = h;
    r.resolution = rational(dpi, 1);
    r.scale = rational(1, 1);
    r.unit = rational(1, 1);
    r.modeBits = 1;
    r.style = style;
    return r;
}

// Letters h high standing on row base, one a cell: cell widths in pixels, ink w wide centred.
std::vector<SBox> Cells(int x0, int base, int h, int w, double pitch, int count, const std::vector<int>& blanks = {}) {
    std::vector<SBox> boxes;
    for (int k = 0; k < count; ++k) {
        if (std::find(blanks.begin(), blanks.end(), k) != blanks.end()) continue;
        const int left = x0 + int(std::lround(k * pitch + (pitch - w) / 2));
        boxes.push_back({left, base - h, left + w, base});
    }
    return boxes;
}

std::vector<CGap> GapList(const std::vector<std::pair<int, int>>& spans) {
    std::vector<CGap> gaps;
    for (auto [l, r] : spans) {
        CGap g;
        g.left = int16_t(l);
        g.right = int16_t(r);
        gaps.push_back(g);
    }
    return gaps;
}

// A grid of period p (pixels) and origin o along a line of the given width, as gaps centred on
// the cell boundaries.
std::vector<CGap> GridGaps(rational p, int o, int width, int half) {
    std::vector<std::pair<int, int>> spans{{0, std::max(0, o - half)}};
    for (int k = 1;; ++k) {
        const int x = (rational(o) + rational(k) * p).round_half_away();
        if (x + half >= width) break;
        spans.push_back({x - half, x + half});
    }
    spans.push_back({width - 2, width});
    return GapList(spans);
}

TEST(GapsPeriodFinder, TakesWideGapsAndMergesAcrossThinInk) {
    struct SCase {
        int minGap;
        std::vector<std::pair<int, int>> in, out;
    };
    const SCase kCases[] = {
        // with no minimal gap only overlapping gaps merge
        {0, {{0, 5}, {10, 12}, {12, 14}, {13, 16}, {20, 30}}, {{0, 5}, {10, 12}, {12, 16}, {20, 30}}},
        // narrow gaps are skipped; wide ones parted by less than the minimal gap of ink merge
        {3, {{0, 5}, {10, 11}, {20, 23}, {24, 26}, {25, 29}, {40, 50}}, {{0, 5}, {20, 29}, {40, 50}}},
        {0, {{0, 5}, {40, 50}}, {}},  // two records: no entries
    };
    for (const SCase& c : kCases) {
        CGapsPeriodFinder f(GapList(c.in), c.minGap, 300, 1);
        std::vector<std::pair<int, int>> got;
        for (const CGridSegment& e : f.GetEntries()) got.push_back({e.start, e.end});
        EXPECT_EQ(got, c.out) << c.minGap;
    }
    EXPECT_THROW(CGapsPeriodFinder(GapList({{0, 1}, {5, 6}, {9, 10}}), -1, 300, 1), Mrw::CInternalError);
    CGapsPeriodFinder empty(GapList({{0, 5}, {40, 50}}), 0, 300, 1);
    empty.SetSearchRange(rational(4), rational(40));
    EXPECT_FALSE(empty.Find(0));
    EXPECT_EQ(empty.GetBoundaryCount(), 0);
    EXPECT_EQ(empty.FindBoundaryAfter(10), -1);
    EXPECT_EQ(empty.FindBoundaryBefore(10), -1);
}

TEST(GapsPeriodFinder, BoundarySearchesAgreeWithTheStandardBounds) {
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        const rational p(200 + int(random() % 200), 10);  // 20 .. 40 pixels
        const int o = 3 + int(random() % 15), width = 600 + int(random() % 600);
        CGapsPeriodFinder f(GridGaps(p, o, width, 2), 0, 300, 1);
        f.SetSearchRange(p - rational(1), p + rational(1));
        ASSERT_TRUE(f.Find(1)) << round;
        EXPECT_LE(std::abs(double(f.GetPitch() - p)), 0.6) << round;
        std::vector<int> b;
        for (int k = 0; k < f.GetBoundaryCount(); ++k) b.push_back(f.GetCellBoundary(k));
        ASSERT_FALSE(b.empty());
        ASSERT_TRUE(std::is_sorted(b.begin(), b.end())) << round;
        EXPECT_LE(b.back(), f.GetEntries().back().end);
        EXPECT_GT(f.GetCellBoundary(f.GetBoundaryCount()), f.GetEntries().back().end);
        for (int x = b.front() - 5; x <= b.back() + 5; ++x) {
            const auto lo = std::lower_bound(b.begin(), b.end(), x);
            const int after = lo == b.end() ? -1 : int(lo - b.begin());
            const auto up = std::upper_bound(b.begin(), b.end(), x);
            const int before = up == b.begin() ? -1 : int(up - b.begin()) - 1;
            ASSERT_EQ(f.FindBoundaryAfter(x), after) << round << " x " << x;
            ASSERT_EQ(f.FindBoundaryBefore(x), before) << round << " x " << x;
        }
        EXPECT_EQ(f.GetPitchInInches(), f.GetPitch() / rational(300));
    }
}

// A monospace line of our own for the gap analysis: a fixed largest pitch, and a grid search
// that either finds none or searches 4 pixels to the largest pitch.
class CProbeLine : public CMonospaceLine {
public:
    CProbeLine(const CRLEImage& image, const CLineRequest& r, int maxPitch, bool search, SMonospacePageState* state)
        : CMonospaceLine(image, r, nullptr, state), m_maxPitch(maxPitch), m_search(search) {}
    std::unique_ptr<CGapsPeriodFinder> FindPitchGrid(rational hint) override {
        hints.push_back(hint);
        if (!m_search) return nullptr;
        std::unique_ptr<CGapsPeriodFinder> f = MakeFinder(0);
        f->SetSearchRange(rational(4), rational(m_maxPitch));
        return f->Find(0) ? std::move(f) : nullptr;
    }
    int GetMaxPitch() const override { return m_maxPitch; }
    std::vector<rational> hints;

private:
    int m_maxPitch;
    bool m_search;
};

TEST(MonospaceLine, ProportionalAndSizeTests) {
    const uint32_t mono = LT_MONOSPACE;
    // Wide gaps everywhere: proportional; one wide gap of five is not.
    const CRLEImage wide = Draw(300, 40, {{5, 5, 15, 30}, {45, 5, 55, 30}, {85, 5, 95, 30}, {125, 5, 135, 30}});
    CProbeLine a(wide, Request(30, 25, mono), 30, true, nullptr);
    EXPECT_FALSE(a.Prepare());
    EXPECT_TRUE(a.LooksProportional());
    EXPECT_TRUE(a.hints.empty());
    // A single letter: fewer than three gap records, never proportional.
    CProbeLine b(Draw(40, 40, {{5, 5, 15, 30}}), Request(30, 25, mono), 30, false, nullptr);
    EXPECT_FALSE(b.Prepare());
    EXPECT_FALSE(b.LooksProportional());
    EXPECT_EQ(b.hints.size(), 1u);
    // The letter height equal to twice the largest pitch is refused before any search.
    const CRLEImage cells = Draw(400, 40, Cells(0, 32, 24, 16, 20, 18));
    CProbeLine c(cells, Request(32, 24, mono), 12, true, nullptr);
    EXPECT_FALSE(c.Prepare());
    EXPECT_TRUE(c.hints.empty());
    CProbeLine d(cells, Request(32, 24, mono), 13, false, nullptr);
    EXPECT_FALSE(d.Prepare());
    EXPECT_EQ(d.hints.size(), 1u);
    EXPECT_THROW(CProbeLine(cells, Request(32, 24, 0), 13, false, nullptr), Mrw::CInternalError);
}

TEST(MonospaceLine, FailedLinesCountOnlyWhenLongWithoutAWideStretch) {
    const int h = 20;
    struct SCase {
        const char* what;
        std::vector<SBox> boxes;
        int width;
        int counted;
    };
    std::vector<SBox> longLine = Cells(2, 30, h, 12, 16, 40);  // 40 letters, 480 of ink
    std::vector<SBox> shortLine = Cells(2, 30, h, 12, 16, 10);
    std::vector<SBox> withBar = longLine;
    withBar.push_back({660, 10, 660 + 5 * h, 30});
    const SCase kCases[] = {
        {"long", longLine, 700, 1},
        {"short", shortLine, 700, 0},
        {"long with a 5h stretch", withBar, 800, 0},
    };
    for (const SCase& c : kCases) {
        SMonospacePageState state;
        CProbeLine line(Draw(c.width, 40, c.boxes), Request(30, h, LT_MONOSPACE), 30, false, &state);
        EXPECT_FALSE(line.Prepare()) << c.what;
        EXPECT_EQ(state.failedLines, c.counted) << c.what;
    }
}

TEST(MonospaceLine, GridLineClassifiesSpacesAndOffersBoundaries) {
    // 16-pixel cells, letters 12 wide, blank cells 5 and 9 .. 10: spaces; margins always spaces.
    const int h = 20;
    SMonospacePageState state;
    const CRLEImage image = Draw(520, 40, Cells(4, 30, h, 10, 16, 30, {5, 9, 10}));
    CProbeLine line(image, Request(30, h, LT_MONOSPACE), 30, true, &state);
    ASSERT_TRUE(line.Prepare());
    ASSERT_NE(line.GetGrid(), nullptr);
    EXPECT_EQ(line.GetRoundedPitch(), 16);
    const auto& gaps = line.GetGaps();
    EXPECT_EQ(gaps.front().kind, 0);
    EXPECT_EQ(gaps.back().kind, 0);
    int spaces = 0;
    for (size_t i = 1; i + 1 < gaps.size(); ++i) {
        const bool wide = CLine::GapSpan(gaps[i]) > 16;
        EXPECT_EQ(gaps[i].kind == 0, wide) << i;
        EXPECT_EQ(gaps[i].flags & 0x0F, 0x03);
        spaces += gaps[i].kind == 0;
    }
    EXPECT_EQ(spaces, 2);
    // Every boundary inside the image (and one tolerance either side) is a cut candidate, less
    // those the gaps take.
    EXPECT_EQ(line.GetMinSpace(), 16);
    EXPECT_EQ(line.GetMaxCharGap(), 8);
    int grid = 0;
    for (const CCut& c : line.GetCutFinder()->Cuts()) grid += c.kind == CUT_INSERTED;
    EXPECT_GT(grid, 0);
    // 27 letters: more than ten letter heights of ink, long enough to teach the page its pitch.
    EXPECT_EQ(state.lastPitch, line.GetGrid()->GetPitchInInches());
    EXPECT_TRUE(line.IsPitchSearchAllowed());
}

TEST(MonospaceLine, MarkupLineSkipsTheSizeTests) {
    // With a hint of 16 pixels the window search finds the grid (the wide one from 4 pixels to
    // five letter heights also fits every multiple of the pitch).
    const CRLEImage image = Draw(400, 40, Cells(4, 30, 20, 10, 16, 22, {5}));
    CLineRequest r = Request(30, 20, LT_GRID_MARKUP | LT_MONOSPACE);
    r.hostValue = 16;
    Mrw::CPtr<CLine> line = CreateLineOfKind(LT_GRID_MARKUP, r, image, nullptr, nullptr);
    ASSERT_TRUE(line->Prepare());
    auto* mono = dynamic_cast<CMonospaceLine*>(line.Get());
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->GetRoundedPitch(), 16);
    EXPECT_EQ(mono->GetMaxPitch(), 100);
}

// The state of the fixed-pitch lines is the page's: three failed lines on one page switch off
// the wide search there, never on the next page.
TEST(MonospaceLine, FailedLinesOnOnePageLeaveTheNextPageSearching) {
    std::mt19937 random(5);
    std::vector<SBox> boxes;
    for (int x = 2; x < 900;) {
        const int w = 6 + int(random() % 10);
        boxes.push_back({x, 10, x + w, 30});
        x += w + 3 + int(random() % 9);
    }
    const CRLEImage image = Draw(920, 40, boxes);
    const CLineRequest r = Request(30, 20, LT_TYPEWRITER);
    CLineFactory first;
    for (int k = 0; k < 3; ++k) {
        Mrw::CPtr<CLine> line = first.CreateLine(r, image, nullptr);
        EXPECT_EQ(dynamic_cast<CTypesetLine*>(line.Get()) != nullptr, true);
    }
    EXPECT_EQ(first.GetMonospaceState().failedLines, 3);
    CLineFactory next;
    EXPECT_EQ(next.GetMonospaceState().failedLines, 0);
    CTypewriterLine probe(image, Request(30, 20, LT_TYPEWRITER | LT_MONOSPACE), nullptr, nullptr);
    EXPECT_TRUE(probe.IsPitchSearchAllowed());
}

// Each refusal names the file and line it is known by in the error logs.
TEST(MonospaceLine, RefusalsNameTheirSource) {
    const CRLEImage image = Draw(40, 40, {{5, 5, 15, 30}});
    const CLineRequest mono = Request(30, 20, LT_MONOSPACE);
    struct SCase {
        std::function<void()> make;
        const char* file;
        int line;
    };
    const SCase kCases[] = {
        {[&] { CTypewriterLine(image, Request(30, 20, LT_TYPEWRITER), nullptr, nullptr); }, "Lumen/Monoline", 49},
        {[&] { CTypewriterLine(image, mono, nullptr, nullptr); }, "Lumen/twline", 29},
        {[&] { CDraftPrinterLine(image, mono, nullptr, nullptr); }, "Lumen/Draftprn", 42},
        {[&] { COcrALine(image, mono, nullptr, nullptr); }, "Lumen/OcrALine", 32},
        {[&] { CGapsPeriodFinder(GapList({{0, 1}, {5, 6}, {9, 10}}), -1, 300, 1); }, "Lumen/Typewrit", 39},
        {[&] {
             SMonospacePageState state;
             state.failedLines = -1;
             CTypewriterLine(image, Request(30, 20, LT_TYPEWRITER | LT_MONOSPACE), nullptr, &state).IsPitchSearchAllowed();
         },
         "Lumen/Monoline", 444},
    };
    for (const SCase& c : kCases) {
        try {
            c.make();
            ADD_FAILURE() << c.file << " " << c.line << ": no error";
        } catch (const Mrw::CInternalError& e) {
            EXPECT_EQ(e.File(), c.file);
            EXPECT_EQ(e.Line(), c.line) << c.file;
        }
    }
}

TEST(TypewriterLine, PitchRangeAndHints) {
    struct SCase {
        rational pitch;
        bool typewriter;
    };
    const SCase kCases[] = {{{95, 1000}, true},  {{107, 1000}, true},   {{94999, 1000000}, false},
                            {{107001, 1000000}, false}, {{1, 10}, true}};
    for (const SCase& c : kCases) EXPECT_EQ(CTypewriterLine::IsTypewriterPitch(c.pitch), c.typewriter) << double(c.pitch);
    const CRLEImage image = Draw(40, 40, {{5, 5, 15, 30}});
    EXPECT_EQ(CTypewriterLine(image, Request(30, 20, LT_TYPEWRITER | LT_MONOSPACE), nullptr, nullptr).GetMaxPitch(), 33);
    EXPECT_THROW(CTypewriterLine(image, Request(30, 20, LT_MONOSPACE), nullptr, nullptr), Mrw::CInternalError);
    EXPECT_THROW(CTypewriterLine(image, Request(30, 20, LT_TYPEWRITER), nullptr, nullptr), Mrw::CInternalError);
    // A zero resolution numerator gives no hint (not the page's last pitch either); the line
    // goes on without one. Without a pitch in the description the page's last pitch is the hint.
    SMonospacePageState state;
    state.lastPitch = rational(1, 12);
    CLineRequest r = Request(32, 24, LT_TYPEWRITER | LT_MONOSPACE);
    r.hostValue = 30;
    r.resolution = rational(0, 1);
    CProbeLine probe(Draw(400, 40, Cells(4, 32, 24, 24, 30, 12)), r, 40, false, &state);
    EXPECT_FALSE(probe.Prepare());
    ASSERT_EQ(probe.hints.size(), 1u);
    EXPECT_EQ(probe.hints[0], rational(0));
    r.resolution = rational(300, 1);
    CProbeLine hinted(Draw(400, 40, Cells(4, 32, 24, 24, 30, 12)), r, 40, false, &state);
    EXPECT_FALSE(hinted.Prepare());
    EXPECT_EQ(hinted.hints.at(0), rational(1, 10));
    r.hostValue = -1;
    CProbeLine learnt(Draw(400, 40, Cells(4, 32, 24, 24, 30, 12)), r, 40, false, &state);
    EXPECT_FALSE(learnt.Prepare());
    EXPECT_EQ(learnt.hints.at(0), rational(1, 12));
}

TEST(DraftPrinterLine, RangesAndRefusals) {
    struct SCase {
        rational pitch;
        int range;
    };
    const SCase kCases[] = {{{95, 1000}, 0}, {{105, 1000}, 0}, {{1, 12}, 1},  {{95, 1200}, 1},
                            {{2, 35}, 2},    {{1, 16}, 2},     {{106, 1000}, -1}, {{7, 100}, -1}};
    for (const SCase& c : kCases) EXPECT_EQ(CDraftPrinterLine::RangeOf(c.pitch), c.range) << double(c.pitch);
    const CRLEImage image = Draw(40, 40, {{5, 5, 15, 30}});
    EXPECT_EQ(CDraftPrinterLine(image, Request(30, 20, LT_DRAFT_PRINTER | LT_MONOSPACE), nullptr, nullptr).GetMaxPitch(), 30);
    EXPECT_THROW(CDraftPrinterLine(image, Request(30, 20, LT_MONOSPACE), nullptr, nullptr), Mrw::CInternalError);

    // With the wide search switched off only the hint window is searched: a pitch found there
    // outside the three ranges (21 pixels, 0.07 inch) is refused, one inside (25, 1/12) taken.
    struct SWindow {
        int pitch;
        bool taken;
    };
    for (const SWindow w : {SWindow{21, false}, SWindow{25, true}}) {
        SMonospacePageState state;
        state.failedLines = 3;
        CLineRequest r = Request(32, 24, LT_DRAFT_PRINTER | LT_MONOSPACE);
        r.hostValue = w.pitch;
        CDraftPrinterLine line(Draw(30 * w.pitch, 40, Cells(4, 32, 24, w.pitch - 7, w.pitch, 28, {9})), r, nullptr,
                               &state);
        EXPECT_EQ(line.Prepare(), w.taken) << w.pitch;
        if (w.taken && line.GetGrid() != nullptr) {
            EXPECT_EQ(CDraftPrinterLine::RangeOf(line.GetGrid()->GetPitchInInches()), 1);
        }
    }
}

// The last try, over the gaps rather than the cells, is made only when the gaps lie farther
// apart than 0.21 inch on average: 63 pixels at 300 dpi is not sparse, 64 is.
TEST(DraftPrinterLine, LastStepOnlyOnSparseGaps) {
    struct SCase {
        std::vector<CGridSegment> entries;
        int dpi;
        bool sparse;
    };
    const SCase kCases[] = {
        {{}, 300, false},
        {{{0, 5, 0}, {131, 140, 0}}, 300, false},            // (131 - 5) / 2 = 63
        {{{0, 5, 0}, {133, 140, 0}}, 300, true},             // 64
        {{{0, 5, 0}, {60, 62, 0}, {197, 200, 0}}, 300, true},  // 192 / 3 = 64
        {{{0, 5, 0}, {133, 140, 0}}, 600, false},            // 0.21 inch is 126 pixels there
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(CDraftPrinterLine::GapsAreSparse(c.entries, rational(c.dpi)), c.sparse) << c.entries.size();
}

TEST(OcrALine, SmoothingAndBodyHeight) {
    std::vector<int> spike{0, 1, 7, 1, 2};
    COcrALine::SmoothProfile(spike);
    EXPECT_EQ(spike, (std::vector<int>{0, 1, 1, 1, 1}));
    std::vector<int> one{5};
    COcrALine::SmoothProfile(one);
    EXPECT_EQ(one, std::vector<int>{5});
    // A plateau of 10 rows at 12 runs between thin rows.
    std::vector<int> rows{0, 0, 1, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 1, 0};
    EXPECT_EQ(COcrALine::BodyHeight(rows), 10);
    const CRLEImage image = Draw(40, 40, {{5, 5, 15, 30}});
    EXPECT_THROW(COcrALine(image, Request(30, 20, LT_MONOSPACE), nullptr, nullptr), Mrw::CInternalError);
}

// Bodies 24 rows high in 28-pixel cells: the first candidate, 7/6 of the body, is searched
// first and holds the grid; the second (29/30 of the body) would not.
TEST(OcrALine, FirstCandidateFoundFirst) {
    const CRLEImage image = Draw(20 * 28 + 20, 40, Cells(6, 32, 24, 14, 28, 20, {7}));
    COcrALine line(image, Request(32, 24, LT_OCR_A | LT_MONOSPACE), nullptr, nullptr);
    EXPECT_EQ(line.GetBodyHeight(), 24);
    EXPECT_EQ(line.GetCandidates(), (std::vector<rational>{rational(28), rational(116, 5)}));
    EXPECT_EQ(line.GetMaxPitch(), 28);
    ASSERT_TRUE(line.Prepare());
    const rational p = line.GetGrid()->GetPitch();
    EXPECT_GE(p, rational(28) * rational(93, 100));
    EXPECT_LE(p, rational(28) * rational(107, 100));
    // After three failed lines of the page no search is made.
    SMonospacePageState state;
    state.failedLines = 3;
    COcrALine refused(image, Request(32, 24, LT_OCR_A | LT_MONOSPACE), nullptr, &state);
    EXPECT_FALSE(refused.Prepare());
}

// ---- rendered monospace text ----

using namespace LumenRender;

using pagetest::Words;

struct SRendered {
    SRenderResult out;
    CRLEImage band;
    CLineRequest request;
    int top = 0;
    std::string fontPath;
};

SRendered Render(const std::string& type, int font, double size, const std::string& text, uint32_t style) {
    SRenderRequest r;
    ApplyTextType(type, r, font);
    r.degradation = SDegradation();
    r.degradation.baselineJitter = 0;
    r.font.sizePt = size;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = text;
    r.layout = ELayout::line;
    SRendered s;
    s.fontPath = r.fontPath;
    CRenderer renderer;
    renderer.Render(r, s.out);
    const SLineTruth& t = s.out.truth.blocks.at(0).lines.at(0);
    s.top = t.bandTop;
    const SBitImage band = LumenRender::RowsOf(s.out.bits, t.bandTop, t.bandBottom);
    s.band = ToRLEImage(band);
    s.request = Request(t.baseline - t.bandTop, t.baseline - t.top, style);
    return s;
}

// The advance of the font's "M" at a size in points, in inches, exactly from the font's units:
// units * size / (72 * units per em), read with FreeType unscaled.
rational FontAdvanceInches(const std::string& path, int sizePt) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    rational advance(0);
    if (FT_Init_FreeType(&library) != 0) return advance;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 'M'), FT_LOAD_NO_SCALE) == 0)
            advance = rational(int(face->glyph->advance.x) * sizePt, 72 * int(face->units_per_EM));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return advance;
}

const char* const kMonoFonts[] = {"Liberation Mono", "DejaVu Sans Mono", "FreeMono", "Nimbus Mono PS"};

// The grid's boundaries against the truth: between every two letters a boundary lies within
// the line's tolerance of the second one's pen position or in the white that parts their ink
// (the grid's phase may sit anywhere in the gap that every cell boundary crosses), so that a cut
// on the grid parts the letters.
void ExpectBoundariesOnPens(const CMonospaceLine& line, const SRendered& s, const std::string& what) {
    const CGapsPeriodFinder& g = *line.GetGrid();
    const auto& cl = s.out.truth.blocks[0].lines[0].clusters;
    const int t = line.GetTolerance();
    int checked = 0, off = 0, onPen = 0;
    for (size_t k = 1; k < cl.size(); ++k) {
        if (cl[k].ink.IsRectEmpty() || cl[k - 1].ink.IsRectEmpty()) continue;
        const int x = int(std::lround(cl[k].penX));
        const int lo = std::min(x - t, cl[k - 1].ink.right - t), hi = std::max(x + t, cl[k].ink.left + t);
        const int a = g.FindBoundaryAfter(lo);
        const bool between = a >= 0 && g.GetCellBoundary(a) <= hi;
        const int b = g.FindBoundaryAfter(x - t);
        onPen += b >= 0 && g.GetCellBoundary(b) <= x + t;
        ++checked;
        if (!between) std::printf("  %s pen %d (cluster %zu): no boundary in %d .. %d\n", what.c_str(), x, k, lo, hi);
        off += !between;
    }
    std::printf("  %s: %d of %d letter pens within %d pixels of a boundary\n", what.c_str(), onPen, checked, t);
    EXPECT_GT(checked, 20) << what;
    EXPECT_EQ(off, 0) << what << ": " << off << " of " << checked << " letter pairs without a boundary";
}

TEST(TypewriterLine, RenderedMonospaceFonts) {
    ASSERT_FALSE(Words().empty());
    for (int font = 0; font < 4; ++font) {
        SRendered s = Render("Typewriter", font, 12, MakeWordText(Words(), uint64_t(31 + font), 12),
                             LT_TYPEWRITER | LT_MONOSPACE);
        const double advance = double(FontAdvanceInches(s.fontPath, 12));
        ASSERT_GT(advance, 0) << s.fontPath;
        CTypewriterLine line(s.band, s.request, nullptr, nullptr);
        ASSERT_TRUE(line.Prepare()) << kMonoFonts[font];
        ASSERT_NE(line.GetGrid(), nullptr);
        const double pitch = double(line.GetGrid()->GetPitchInInches());
        std::printf("typewriter %s 12 pt: pitch %.5f in, advance %.5f in\n", kMonoFonts[font], pitch, advance);
        EXPECT_LE(std::abs(pitch - advance), 0.001) << kMonoFonts[font];
        EXPECT_LE(std::abs(pitch - 0.1), 0.001) << kMonoFonts[font];
        ExpectBoundariesOnPens(line, s, kMonoFonts[font]);
    }
    // Proportional print: no grid, and the factory reads it as typeset text.
    SRendered p = Render("Normal", 2, 12, MakeWordText(Words(), 77, 12), LT_TYPEWRITER);
    CLineFactory factory;
    Mrw::CPtr<CLine> line = factory.CreateLine(p.request, p.band, nullptr);
    EXPECT_NE(dynamic_cast<CTypesetLine*>(line.Get()), nullptr);
    EXPECT_FALSE(line->GetTextType() & LT_MONOSPACE);
}

TEST(DraftPrinterLine, RenderedMonospaceFontsInTheirRanges) {
    ASSERT_FALSE(Words().empty());
    struct SCase {
        double size;
        int range;
    };
    for (const SCase c : {SCase{12, 0}, SCase{10, 1}, SCase{7, 2}})
        for (int font = 0; font < 4; ++font) {
            SRendered s = Render("Typewriter", font, c.size, MakeWordText(Words(), uint64_t(5 + font), 14),
                                 LT_DRAFT_PRINTER | LT_MONOSPACE);
            const double advance = double(FontAdvanceInches(s.fontPath, int(c.size)));
            ASSERT_GT(advance, 0) << s.fontPath;
            const std::string what = std::string(kMonoFonts[font]) + " " + std::to_string(int(c.size)) + " pt";
            CDraftPrinterLine line(s.band, s.request, nullptr, nullptr);
            ASSERT_TRUE(line.Prepare()) << what;
            const rational pitch = line.GetGrid()->GetPitchInInches();
            std::printf("draft printer %s: pitch %.5f in, advance %.5f in\n", what.c_str(), double(pitch), advance);
            EXPECT_EQ(CDraftPrinterLine::RangeOf(pitch), c.range) << what;
            EXPECT_LE(std::abs(double(pitch) - advance), 0.001) << what;
            ExpectBoundariesOnPens(line, s, what);
        }
}

TEST(OcrALine, RenderedLineOnTheFirstCandidate) {
    SRendered s = Render("OCR-A", 0, 12, "0123456789 ABCDEFGHIJ 2468013579 KLMNOPQRST", LT_OCR_A | LT_MONOSPACE);
    const SLineTruth& t = s.out.truth.blocks[0].lines[0];
    COcrALine line(s.band, s.request, nullptr, nullptr);
    // The body is the height of the capitals and digits.
    EXPECT_LE(std::abs(line.GetBodyHeight() - t.capHeight), 2) << line.GetBodyHeight() << " " << t.capHeight;
    ASSERT_EQ(line.GetCandidates().size(), 2u);
    EXPECT_EQ(line.GetCandidates()[0], rational(line.GetBodyHeight()) * rational(7, 6));
    ASSERT_TRUE(line.Prepare());
    // The font's advance is 29/30 of its body: the 7/6 window, searched first, holds no grid.
    const rational p = line.GetGrid()->GetPitch(), c = line.GetCandidates()[1];
    EXPECT_GE(p, c * rational(93, 100));
    EXPECT_LE(p, c * rational(107, 100));
    std::printf("OCR-A 12 pt: body %d, pitch %.3f px, advance %.3f px\n", line.GetBodyHeight(), double(p),
                t.clusters.at(0).advance);
    EXPECT_LE(std::abs(double(p) - t.clusters.at(0).advance), 0.5);
}

}  // namespace
