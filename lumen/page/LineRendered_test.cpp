// Prepared lines of rendered text against the renderer's truth: base lines, word spaces,
// bold and stroke width, and leaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/render/BitRows.h"
#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "data/render/WordText.h"
#include "lumen/page/LineSession_test.h"
#include "lumen/page/TypesetLine.h"
#include "lumen/page/WordList_test.h"

namespace {

using namespace LumenRender;

using pagetest::Words;

struct SRendered {
    SRenderResult out;
    Mrw::CPtr<CTypesetLine> line;
    int top = 0;  // band top in the page
};

SRendered RenderLine(const std::string& type, int font, double size, int dpi, const std::string& text,
                     bool degraded = false, uint32_t extraStyle = 0, const char* fontPath = nullptr) {
    SRenderRequest r;
    ApplyTextType(type, r, font);
    if (fontPath != nullptr) r.fontPath = fontPath;
    r.font.sizePt = size;
    r.font.xDpi = r.font.yDpi = dpi;
    r.text = text;
    r.layout = ELayout::line;
    if (degraded) {
        r.degradation.noiseSigma = 12;
        r.seed = 7;
    }
    SRendered s;
    CRenderer renderer;
    renderer.Render(r, s.out);
    const SLineTruth& t = s.out.truth.blocks.at(0).lines.at(0);
    s.top = t.bandTop;
    const SBitImage band = LumenRender::RowsOf(s.out.bits, t.bandTop, t.bandBottom);
    CLineRequest q;
    q.baseInBand = t.baseline - t.bandTop;
    q.lineHeight = t.baseline - t.top;
    q.resolution = Mrw::rational(dpi, 1);
    q.scale = Mrw::rational(1, 1);
    q.unit = Mrw::rational(1, 1);
    q.modeBits = 1;
    q.style = extraStyle;
    s.line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(ToRLEImage(band), q, nullptr));
    EXPECT_TRUE(s.line->Prepare());
    return s;
}

struct SFontCase {
    const char* name;
    int font;
};
const SFontCase kFonts[] = {{"DejaVu", 2}, {"Liberation", 0}, {"FreeFont", 4}};

bool IsSpace(const SClusterTruth& c) { return c.ink.IsRectEmpty(); }

TEST(RenderedLines, BaseLinesWithinOneRow) {
    ASSERT_FALSE(Words().empty());
    for (const SFontCase& f : kFonts)
        for (int dpi : {200, 300})
            for (int size = 8; size <= 14; size += 2)
                for (bool degraded : {false, true}) {
                    SRendered s = RenderLine("Normal", f.font, size, dpi, MakeWordText(Words(), uint64_t(size * 7 + dpi), 8), degraded);
                    const int truth = s.out.truth.blocks[0].lines[0].baseline - s.top;
                    const std::string what = std::string(f.name) + " " + std::to_string(size) + " pt " + std::to_string(dpi) +
                                             (degraded ? " degraded" : " clean");
                    EXPECT_LE(std::abs(s.line->GetFirstBaseLine() - truth), 1) << what;
                    EXPECT_LE(std::abs(s.line->GetSecondBaseLine() - truth), 1) << what;
                }
}

// On clean lines the word spaces, and only they, are kind-0 gaps.
TEST(RenderedLines, WordSpacesAreTheKindZeroGaps) {
    for (const SFontCase& f : kFonts)
        for (int dpi : {200, 300})
            for (int size = 8; size <= 14; size += 2) {
                SRendered s = RenderLine("Normal", f.font, size, dpi, MakeWordText(Words(), uint64_t(size + dpi), 9));
                const auto& cl = s.out.truth.blocks[0].lines[0].clusters;
                const auto& gaps = s.line->GetGaps();
                const std::string what = std::string(f.name) + " " + std::to_string(size) + " pt " + std::to_string(dpi);
                int spaces = 0, found = 0;
                for (size_t k = 1; k + 1 < cl.size(); ++k) {
                    if (!IsSpace(cl[k]) || IsSpace(cl[k - 1])) continue;
                    ++spaces;
                    size_t n = k + 1;
                    while (n < cl.size() && IsSpace(cl[n])) ++n;
                    if (n == cl.size()) continue;
                    const int a = cl[k - 1].ink.right, b = cl[n].ink.left;
                    bool kindZero = false;
                    for (size_t i = 1; i + 1 < gaps.size(); ++i)
                        if (gaps[i].left >= a - 1 && gaps[i].right <= b + 1 && gaps[i].kind == 0) kindZero = true;
                    EXPECT_TRUE(kindZero) << what << " space before cluster " << n;
                    found += kindZero;
                }
                int kindZeroGaps = 0;
                for (size_t i = 1; i + 1 < gaps.size(); ++i) kindZeroGaps += gaps[i].kind == 0;
                EXPECT_EQ(kindZeroGaps, found) << what;
                EXPECT_GT(spaces, 3) << what;
            }
}

// The stem of an "l" as rendered: the most frequent run length of its rows.
int StemWidth(const SRendered& s) {
    const auto& line = s.out.truth.blocks[0].lines[0];
    for (const SClusterTruth& c : line.clusters) {
        if (c.ink.IsRectEmpty()) continue;
        std::vector<int> count(64, 0);
        for (int y = c.ink.top; y < c.ink.bottom; ++y) {
            int run = 0;
            for (int x = c.ink.left; x <= c.ink.right; ++x) {
                const bool ink = x < c.ink.right && s.out.bits.At(x, y);
                if (ink) ++run;
                else if (run > 0) {
                    if (run < 64) ++count[size_t(run)];
                    run = 0;
                }
            }
        }
        return int(std::max_element(count.begin(), count.end()) - count.begin());
    }
    return 0;
}

TEST(RenderedLines, BoldBitAndStrokeWidth) {
    for (int size = 10; size <= 14; size += 2)
        for (int dpi : {200, 300}) {
            const std::string text = "little lines hold all the bill";
            SRendered normal = RenderLine("Normal", 2, size, dpi, text);
            SRendered bold = RenderLine("Bold", 2, size, dpi, text);
            const std::string what = std::to_string(size) + " pt " + std::to_string(dpi);
            EXPECT_FALSE(normal.line->GetTextType() & LT_BOLD) << what;
            EXPECT_TRUE(bold.line->GetTextType() & LT_BOLD) << what;
            for (SRendered* s : {&normal, &bold}) {
                const double stroke = double(s->line->GetStrokeWidth().numerator()) / s->line->GetStrokeWidth().denominator();
                EXPECT_LE(std::abs(stroke - StemWidth(*s)), 1.0) << what;
            }
        }
}

TEST(RenderedLines, DotLeaderOfAContentsLine) {
    for (int dpi : {200, 300}) {
        SRendered s = RenderLine("Normal", 2, 12, dpi, "Chapter 1 .............. 23");
        ASSERT_EQ(s.line->GetLeaders().size(), 1u) << dpi;
        EXPECT_EQ(s.line->GetLeaders()[0].kind, LK_ON_BASE);
        EXPECT_EQ(s.line->GetLeaders()[0].character, u'.');
        int known = 0;
        for (const SLineSegment& seg : s.line->GetSegments())
            if (seg.flags & SEG_KNOWN) {
                ++known;
                EXPECT_EQ(int(seg.known), int(u'.'));
            }
        EXPECT_EQ(known, 1);
    }
    // Dots apart make a leader only from 5h/2 long: five dots are too short.
    SRendered five = RenderLine("Normal", 2, 12, 300, "Chapter 1 ..... 23");
    EXPECT_TRUE(five.line->GetLeaders().empty());
}

// Contents lines of two faces at three sizes: dot, hyphen and underscore leaders are found with
// their kind and character, spanning the ink of the leader's characters; the words beside them
// stay segments of their own to be read; lines without leaders get none.
TEST(RenderedLines, ContentsLinesLeadersOfEachKind) {
    const char* kFaces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
    const struct {
        const char* text;
        char16_t character;  // 0: no leader
        int kind;
    } kLines[] = {
        {"Chapter 1 .............. 23", u'.', LK_ON_BASE},
        {"Chapter 1 -------------- 23", u'-', LK_FLOATING},
        {"Chapter 1 ______________ 23", u'_', LK_ON_BASE},
        {"Chapter 1 and the rest 23", 0, 0},
        {"Prices, fees - and a dash: 23.", 0, 0},
    };
    for (const char* face : kFaces)
        for (double size : {10.0, 12.0, 14.0})
            for (const auto& c : kLines) {
                SRendered s = RenderLine("Normal", 2, size, 300, c.text, false, 0, face);
                const std::string where = std::string(face) + " " + std::to_string(size) + " " + c.text;
                if (c.character == 0) {
                    EXPECT_TRUE(s.line->GetLeaders().empty()) << where;
                    continue;
                }
                ASSERT_EQ(s.line->GetLeaders().size(), 1u) << where;
                const SLeader& l = s.line->GetLeaders()[0];
                EXPECT_EQ(l.kind, c.kind) << where;
                EXPECT_EQ(l.character, c.character) << where;
                // The span is the ink of the leader's characters; every other cluster's ink lies
                // in a segment that is not the leader's.
                int left = INT32_MAX, right = 0;
                const SLineTruth& t = s.out.truth.blocks.at(0).lines.at(0);
                for (const SClusterTruth& k : t.clusters)
                    if (k.text.size() == 1 && k.text[0] == c.character && !IsSpace(k))
                        left = std::min(left, k.ink.left), right = std::max(right, k.ink.right);
                EXPECT_LE(std::abs(l.left - left), 1) << where;
                EXPECT_LE(std::abs(l.right - right), 1) << where;
                for (const SClusterTruth& k : t.clusters) {
                    if (IsSpace(k) || (k.text.size() == 1 && k.text[0] == c.character)) continue;
                    bool inWordSegment = false;
                    for (const SLineSegment& seg : s.line->GetSegments())
                        inWordSegment |= !(seg.flags & SEG_KNOWN) && seg.left <= k.ink.left && k.ink.right <= seg.right;
                    EXPECT_TRUE(inWordSegment) << where << " cluster at " << k.ink.left;
                }
                int known = 0;
                for (const SLineSegment& seg : s.line->GetSegments())
                    if (seg.flags & SEG_KNOWN) {
                        ++known;
                        EXPECT_EQ(int(seg.known), int(c.character)) << where;
                    }
                EXPECT_EQ(known, 1) << where;
            }
}

// In a recognition, leaders are searched unless its parameters switch them off (flag 0x100),
// and a leader segment is known only when the alphabet holds its character; otherwise it is
// still a segment of its own, recognized like any other. An empty alphabet is no alphabet.
TEST(LeaderFinder, LiveSessionSwitchesLeadersAndChecksTheirCharacter) {
    const struct {
        uint32_t flags;
        std::u16string alphabet;
        size_t leaders;
        int known;
    } kCases[] = {{0, u"Chapter123.", 1, 1}, {0x100, u"Chapter123.", 0, 0}, {0, u"Chapter123", 1, 0}, {0, u"", 1, 1}};
    SRendered outside = RenderLine("Normal", 2, 12, 300, "Chapter 1 .............. 23");
    for (const auto& c : kCases) {
        linetest::CLiveSession session(c.flags, 0, c.alphabet);
        SRendered s = RenderLine("Normal", 2, 12, 300, "Chapter 1 .............. 23");
        ASSERT_EQ(s.line->GetLeaders().size(), c.leaders) << c.flags;
        int known = 0;
        for (const SLineSegment& seg : s.line->GetSegments()) known += (seg.flags & SEG_KNOWN) != 0;
        EXPECT_EQ(known, c.known) << c.flags << " " << c.alphabet.size();
        if (c.leaders == 1) { EXPECT_EQ(s.line->GetSegments().size(), outside.line->GetSegments().size()); }
    }
}

}  // namespace
