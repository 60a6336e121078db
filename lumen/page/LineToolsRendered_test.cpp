// The line tools on rendered lines with exact truth: the gaps between the letters and words
// of clean lines, the word-space threshold, the cuts between touching letters, and the pitch
// of monospaced lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "data/render/WordText.h"
#include "lumen/page/CutFinder.h"
#include "lumen/page/GapFinder.h"
#include "lumen/page/GapHistogram.h"
#include "lumen/page/GridPeriodFinder.h"
#include "lumen/page/WordList_test.h"

namespace {

using namespace LumenRender;

using pagetest::Words;

// The name only labels printed and failed results; the number goes to ApplyTextType, which picks
// the face.
struct SFontCase {
    const char* name;
    int normalFont;  // font number of the Normal text type
};
// DejaVu Sans, Liberation Serif, FreeSerif.
const SFontCase kFonts[] = {{"DejaVu", 2}, {"Liberation", 0}, {"FreeFont", 4}};

// The rows [top, bottom) of a rendered page as a line image.
CRLEImage Band(const SBitImage& bits, int top, int bottom) {
    // The page bits lie row after row, one element a pixel, so a range of rows is one unbroken
    // slice. Columns keep their page numbers, but row 0 of the band is page row top, so a caller
    // must take top off any row it passes along.
    SBitImage band;
    band.width = bits.width;
    band.height = bottom - top;
    band.bits.assign(bits.bits.begin() + ptrdiff_t(top) * bits.width,
                     bits.bits.begin() + ptrdiff_t(bottom) * bits.width);
    return ToRLEImage(band);
}

// Looks at the whole height [top, bottom), so ink of any cluster in the column spoils it, not just
// that of the two neighbours.
bool BlankColumn(const SBitImage& bits, int x, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
        if (bits.At(x, y)) return false;
    return true;
}

// A space is told by its empty ink box, not by its character.
bool IsSpace(const SClusterTruth& c) { return c.ink.IsRectEmpty(); }

// Size and kerning are set after the text type is applied, so that they hold whatever the type put
// there.
SRenderRequest LineRequest(int font, double size, const std::string& text) {
    SRenderRequest r;
    ApplyTextType("Normal", r, font);
    r.font.sizePt = size;
    r.font.kerning = true;
    r.text = text;
    r.layout = ELayout::line;
    return r;
}

// A white gap between two letters or between two words of a rendered line, with the width of
// the finder's gap through it (-1 when the finder has none) and the line's word-space
// threshold.
struct SWhiteGap {
    std::string what;
    bool space = false;
    int width = -1;
    int t1 = 0;
};

// Clean lines in the three families at 8 to 14 pt; for each, its gaps go through the gap
// histogram and its thresholds.
std::vector<SWhiteGap> RenderedWhiteGaps() {
    std::vector<SWhiteGap> gaps;
    CRenderer renderer;
    SRenderResult out;
    for (const SFontCase& font : kFonts)
        for (int size = 8; size <= 14; size += 2)
            for (int seed = 1; seed <= 3; ++seed) {
                // The seeds run from 39 (1 * 31 + 8) to 107 (3 * 31 + 14) without a repeat, so
                // each family gets twelve different texts, and the same twelve as the other
                // families.
                renderer.Render(LineRequest(font.normalFont, size, MakeWordText(Words(), uint64_t(seed * 31 + size), 9)), out);
                const SLineTruth& line = out.truth.blocks.at(0).lines.at(0);
                const int top = line.bandTop, bottom = line.bandBottom;
                CGapFinder finder(Band(out.bits, top, bottom), line.xHeight);
                finder.FindGaps();
                std::vector<CGapInterval> spans;
                for (int i = 0; i < finder.GetGapCount(); ++i)
                    spans.push_back({finder.GetGap(i).left, finder.GetGap(i).right});
                CGapHistogram h;
                h.BuildFromIntervals(line.xHeight, 0, spans.data(), 0, int(spans.size()) - 1);
                // Must come before t1 is read for the gaps below.
                h.ComputeGapThresholds();
                std::string what = std::string(font.name) + " " + std::to_string(size) + " pt seed " + std::to_string(seed);
                const auto& cl = line.clusters;
                // The last cluster with ink. Spaces never become prev, so for "a", space, "b" the
                // pair is a and b with spaceBetween set, and several spaces in a row still make
                // one gap.
                int prev = -1;
                bool spaceBetween = false;
                for (int k = 0; k < int(cl.size()); ++k) {
                    if (IsSpace(cl[size_t(k)])) {
                        spaceBetween = true;
                        continue;
                    }
                    if (prev >= 0) {
                        int a = cl[size_t(prev)].ink.right, b = cl[size_t(k)].ink.left;
                        int blank = -1;
                        // With ink ending at 40 and the next starting at 43, columns 40, 41 and 42
                        // are tried. Where kerning or a slant makes the boxes meet or overlap the
                        // loop does not run, and the pair is left out as having no white gap.
                        for (int x = a; x < b && blank < 0; ++x)
                            if (BlankColumn(out.bits, x, top, bottom)) blank = x;
                        if (blank >= 0) {
                            SWhiteGap g;
                            g.what = what + " before cluster " + std::to_string(k);
                            g.space = spaceBetween;
                            g.t1 = h.t1;
                            for (int i = 0; i < finder.GetGapCount(); ++i) {
                                const CGap& f = finder.GetGap(i);
                                // Gaps are half open, so one of [40, 43) holds column 42 but not
                                // 43 and has width 3. A crooked gap does not count, and without a
                                // straight one the width stays -1.
                                if (f.IsStraight() && f.left <= blank && f.right > blank) g.width = f.right - f.left;
                            }
                            gaps.push_back(g);
                        }
                    }
                    prev = k;
                    spaceBetween = false;
                }
            }
    return gaps;
}

TEST(GapFinder, RenderedLinesHaveEveryWhiteGap) {
    ASSERT_FALSE(Words().empty());
    int spaces = 0, letters = 0;
    for (const SWhiteGap& g : RenderedWhiteGaps()) {
        // A gap the finder missed still has width -1 and fails here.
        EXPECT_GE(g.width, 0) << g.what;
        (g.space ? spaces : letters) += 1;
    }
    // The floors on the counts keep the test from passing on a handful of gaps.
    EXPECT_GT(spaces, 200);
    EXPECT_GT(letters, 500);
}

// On clean lines the thresholds from the gap histogram put every word space at or above T1
// and every white letter gap below it.
TEST(GapThresholds, RenderedWordSpacesAboveLetterGaps) {
    ASSERT_FALSE(Words().empty());
    for (const SWhiteGap& g : RenderedWhiteGaps()) {
        // Missed gaps are the GapFinder test's concern; a width of -1 would pass as a letter gap
        // here.
        if (g.width < 0) continue;
        // T1 itself belongs to the spaces: with T1 at 6, a space of 6 passes and a letter gap of 6
        // fails.
        if (g.space)
            EXPECT_GE(g.width, g.t1) << g.what;
        else
            EXPECT_LT(g.width, g.t1) << g.what;
    }
}

// The pixels of a cluster's glyph masks.
struct SInk {
    // Pointers into the render result's masks, so an SInk must not outlive that result or be used
    // after the next render into it.
    std::vector<const SGlyphMask*> masks;
    Mrw::CRect box;
    bool At(int x, int y) const {
        for (const SGlyphMask* m : masks)
            if (m->Ink(x, y)) return true;
        return false;
    }
};

SInk ClusterInk(const SRenderResult& r, const SClusterTruth& c) {
    SInk ink;
    for (int m : c.masks) ink.masks.push_back(&r.masks[size_t(m)]);
    ink.box = c.ink;
    return ink;
}

// Whether two glyphs' ink touches: a pixel of one on or beside a pixel of the other.
bool Touch(const SInk& a, const SInk& b) {
    // Growing the box by one pixel keeps neighbours that only adjoin. If a ends at 10 (last column
    // 9) and b starts at 10, column 10 is searched; if b starts at 11, nothing is.
    Mrw::CRect grown(a.box.left - 1, a.box.top - 1, a.box.right + 1, a.box.bottom + 1);
    int x0 = std::max(grown.left, b.box.left), x1 = std::min(grown.right, b.box.right);
    int y0 = std::max(grown.top, b.box.top), y1 = std::min(grown.bottom, b.box.bottom);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!b.At(x, y)) continue;
            // The nine offsets take in diagonal contact and, through (0, 0), overlapping ink.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (a.At(x + dx, y + dy)) return true;
        }
    return false;
}

// The cut columns that part the two glyphs with the fewest pixels on the wrong side.
std::vector<int> BestBoundaries(const SInk& a, const SInk& b) {
    // With a ending at 12 and b starting at 10, the cuts 10, 11 and 12 are tried. Both ends count
    // because a cut at x leaves column x to the right glyph. Boxes that just meet give a single
    // candidate.
    int lo = std::min(b.box.left, a.box.right), hi = std::max(b.box.left, a.box.right);
    int y0 = std::min(a.box.top, b.box.top), y1 = std::max(a.box.bottom, b.box.bottom);
    std::vector<int> best;
    int bestCost = INT32_MAX;
    for (int x = lo; x <= hi; ++x) {
        int cost = 0;
        for (int y = y0; y < y1; ++y) {
            // Charges a's ink at or right of the cut, and the next loop b's ink left of it.
            for (int c = x; c < a.box.right; ++c) cost += a.At(c, y);
            for (int c = b.box.left; c < x; ++c) cost += b.At(c, y);
        }
        // A lower cost drops the earlier columns and an equal one joins them, so the result holds
        // every tie and is never empty.
        if (cost < bestCost) {
            bestCost = cost;
            best.clear();
        }
        if (cost == bestCost) best.push_back(x);
    }
    return best;
}

TEST(CutFinder, RenderedTouchingPairs) {
    ASSERT_FALSE(Words().empty());
    CRenderer renderer;
    SRenderResult out;
    for (const SFontCase& font : kFonts) {
        int pairs = 0, recalled = 0, pages = 0;
        // The pair count is tested only between pages, so the last page is counted in full and
        // pairs can pass 50. The page limit ends the search for a face whose letters seldom touch.
        for (; pairs < 50 && pages < 400; ++pages) {
            SRenderRequest r;
            ApplyTextType("Normal", r, font.normalFont);
            const int size = 8 + pages % 7;
            r.font.sizePt = size;
            // A ligature would fuse two letters into one cluster and leave no pair to part.
            r.font.ligatures = false;
            r.font.kerning = true;
            r.layout = ELayout::page;
            r.page.width = 2000;
            r.page.height = 2600;
            // The word count falls with the square of the size, as the room a word takes grows:
            // 562 words at 8 pt, 183 at 14 pt.
            r.text = MakeWordText(Words(), uint64_t(1000 + pages), 36000 / (size * size), 40);
            renderer.Render(r, out);
            for (const SBlockTruth& block : out.truth.blocks)
                for (const SLineTruth& line : block.lines) {
                    const int top = line.bandTop, bottom = line.bandBottom;
                    CCutFinder cuts(Band(out.bits, top, bottom), line.capHeight, line.baseline - top, 1, 1);
                    cuts.FindCuts();
                    const auto& cl = line.clusters;
                    for (size_t k = 0; k + 1 < cl.size(); ++k) {
                        // Only neighbours within a word are compared.
                        if (IsSpace(cl[k]) || IsSpace(cl[k + 1])) continue;
                        SInk a = ClusterInk(out, cl[k]), b = ClusterInk(out, cl[k + 1]);
                        if (!Touch(a, b)) continue;
                        ++pairs;
                        // One cut within two columns of any of the tied boundaries is enough.
                        bool near = false;
                        for (int x : BestBoundaries(a, b))
                            for (int i = 0; i < cuts.GetCutCount() && !near; ++i)
                                near = std::abs(cuts.GetCut(i).position - x) <= 2;
                        recalled += near;
                    }
                }
        }
        // Without pairs the rate is 0 instead of a division by zero.
        double rate = pairs ? 100.0 * recalled / pairs : 0;
        std::printf("touching-pair recall %s: %.1f %% of %d pairs (%d pages)\n", font.name, rate, pairs, pages);
        EXPECT_GE(pairs, 50) << font.name;
        EXPECT_GE(rate, 90.0) << font.name;
    }
}

// Monospaced lines: the grid period of their gaps is the advance width.
TEST(GridPeriod, RenderedMonoLines) {
    ASSERT_FALSE(Words().empty());
    CRenderer renderer;
    SRenderResult out;
    for (int font = 0; font <= 2; ++font)
        for (int size : {10, 12}) {
            SRenderRequest r;
            ApplyTextType("Typewriter", r, font);
            r.degradation = SDegradation();
            r.degradation.baselineJitter = 0;
            r.font.sizePt = size;
            r.layout = ELayout::line;
            r.text = MakeWordText(Words(), uint64_t(7 + size + font), 14);
            renderer.Render(r, out);
            const SLineTruth& line = out.truth.blocks.at(0).lines.at(0);
            // In a monospaced line the first cluster's advance stands for all.
            double advance = line.clusters.at(0).advance;
            CGapFinder finder(Band(out.bits, line.bandTop, line.bandBottom), line.xHeight);
            finder.FindGaps();
            std::vector<CGridSegment> segs;
            for (int i = 0; i < finder.GetGapCount(); ++i) {
                const CGap& g = finder.GetGap(i);
                // A crooked gap can have its left beyond its right, so the ends are put in order
                // first.
                segs.push_back({std::min(g.left, g.right), std::max(g.left, g.right), 0});
            }
            CGridPeriodFinder f(segs, 1, 1, 8);
            // The range shuts out half and double the pitch: an advance of 24 gives 14 to 37,
            // which leaves out 12 and 48.
            f.MinPeriod = Mrw::rational(int(advance * 0.6));
            f.MaxPeriod = Mrw::rational(int(advance * 1.5) + 1);
            std::string what = "font " + std::to_string(font) + " " + std::to_string(size) + " pt";
            // Stops the test here, since the best period is read only after a successful search.
            ASSERT_TRUE(f.FindPeriod(1)) << what;
            EXPECT_LE(std::abs(double(f.GetBestPeriod()) - advance), 0.125)
                << what << ": period " << double(f.GetBestPeriod()) << " advance " << advance;
        }
}

}  // namespace
