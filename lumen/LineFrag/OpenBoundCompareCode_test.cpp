#include "lumen/LineFrag/OpenBoundCompareCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "lumen/LineFrag/CacheCompareCode.h"
#include "lumen/LineFrag/CachePattern.h"
#include "lumen/LineFrag/CachePatternFixture_test.h"

namespace {

using CachePatternTest::Candidate;
using CachePatternTest::RandomRows;
const auto Pattern = CachePatternTest::FirstSamplePattern;

using Rows = std::vector<std::string>;

// The rows with junk ink appended on the right, as a candidate running into its neighbour.
Rows WithRightJunk(std::mt19937& rng, const Rows& rows, int extra) {
    Rows out = rows;
    const Rows junk = RandomRows(rng, extra, int(rows.size()));
    for (size_t r = 0; r < out.size(); ++r) out[r] += junk[r];
    return out;
}

}  // namespace

// Every clipped sum equals template matching of the votes with the candidate's mask cut at the
// column limit and at the row range, at every horizontal shift of the candidate.
TEST(OpenBoundCompareCode, ClippedSumsEqualTemplateMatching) {
    std::mt19937 rng(11);
    struct Case {
        int w, h, cw, ch;
    };
    for (const Case c : {Case{10, 20, 25, 20}, Case{6, 9, 6, 12}, Case{17, 12, 140, 10}}) {
        auto p = Pattern(Candidate(RandomRows(rng, c.w, c.h), c.h - 2));
        p->AddSample(Candidate(RandomRows(rng, c.w, c.h), c.h - 2), nullptr, p->xMargin, 1, false,
                     nullptr, 255);
        const Rows rows = RandomRows(rng, c.cw, c.ch);
        const COpenBoundCompareCode code = BuildOpenBoundCode(Candidate(rows, c.ch - 3));
        EXPECT_EQ(code.columnBound, c.cw <= 127 ? 127 : 2147483647);
        cv::Mat votes(p->MapRows(), p->MapColumns(), CV_32F);
        for (int r = 0; r < p->MapRows(); ++r)
            for (int col = 0; col < p->MapColumns(); ++col) votes.at<float>(r, col) = float(p->Vote(r, col));
        const int W = p->mapWidth, H = p->mapHeight, MX = p->xMargin, MY = p->yMargin;
        for (int y : {-3, 0, 2}) {
            const int first = std::max(0, -y), end = std::min(H - y, c.ch);
            for (int k = -MX; k < W; ++k) {
                const int limit = W - k;
                const int cols = std::min(limit, c.cw);
                cv::Mat mask(end - first, cols, CV_32F);
                for (int r = first; r < end; ++r)
                    for (int col = 0; col < cols; ++col)
                        mask.at<float>(r - first, col) = rows[size_t(r)][size_t(col)] == '#';
                const int mapRow = MY + std::max(0, y), mapCol = MX + k;
                cv::Mat sum;
                cv::matchTemplate(votes(cv::Rect(mapCol, mapRow, cols, end - first)), mask, sum,
                                  cv::TM_CCORR);
                const int16_t* at = p->MapRow(mapRow) + mapCol;
                ASSERT_EQ(code.Compare(first, end, at, p->Stride(), limit),
                          int(std::lround(sum.at<float>(0, 0))))
                    << c.w << "x" << c.h << " y " << y << " shift " << k;
            }
        }
        EXPECT_EQ(code.Compare(3, 3, p->MapRow(MY), p->Stride(), W), 0);
    }
}

// Ink beyond the glyph's right edge does not change the distance or the offset, for a
// candidate narrower than 128 columns (clamped) and for one wider (clipped directly).
TEST(OpenBoundCompareCode, CandidateRunningFarRightScoresAsItsGlyphPart) {
    std::mt19937 rng(3);
    const Rows glyph = RandomRows(rng, 12, 18);
    auto p = Pattern(Candidate(glyph, 15));
    int x0 = 0, y0 = 0;
    const int32_t alone = OpenBoundMatchDistance(BuildOpenBoundCode(Candidate(glyph, 15)), *p, x0, y0);
    EXPECT_EQ(alone, 0);
    EXPECT_EQ(x0, p->xMargin);
    EXPECT_EQ(y0, 0);
    for (int extra : {8, 100, 140}) {
        int x = -1, y = -1;
        const COpenBoundCompareCode code = BuildOpenBoundCode(Candidate(WithRightJunk(rng, glyph, extra), 15));
        EXPECT_EQ(OpenBoundMatchDistance(code, *p, x, y), alone) << extra;
        EXPECT_EQ(x, x0);
        EXPECT_EQ(y, y0);
    }
}

// A base line far from the pattern's adds its scaled square, whatever the shape score.
TEST(OpenBoundCompareCode, BaseLineDifferenceAddsItsSquare) {
    // A dense glyph: aligned by its base line it falls outside the pattern (an empty range
    // scores far), so the top placement is taken and only the base line term differs.
    Rows glyph(20, std::string(10, '#'));
    for (int r = 3; r < 20; r += 4) glyph[size_t(r)][size_t(r % 10)] = '.';
    auto p = Pattern(Candidate(glyph, 16));
    int x = 0, y = 0;
    const int32_t near = OpenBoundMatchDistance(BuildOpenBoundCode(Candidate(glyph, 16)), *p, x, y);
    ASSERT_EQ(y, 0);
    for (int shift : {25, 40}) {
        const COpenBoundCompareCode code = BuildOpenBoundCode(Candidate(glyph, 16 + shift));
        const int64_t t = int64_t(shift) * std::max(code.xScale, p->xScale) / 131072;
        EXPECT_EQ(OpenBoundMatchDistance(code, *p, x, y), near + t * t) << shift;
        EXPECT_EQ(y, 0);
    }
}

// A candidate shifted inside the pattern is found by the climbs; an inverted one is far.
TEST(OpenBoundCompareCode, ClimbsFindTheGlyphAndRefuseItsNegative) {
    std::mt19937 rng(21);
    Rows glyph(16, std::string(9, '.'));
    for (int r = 2; r < 14; ++r)
        for (int c = 1; c < 8; ++c) glyph[size_t(r)][size_t(c)] = (r + c) % 4 ? '#' : '.';
    auto p = Pattern(Candidate(glyph, 14));
    Rows lower(glyph.begin() + 1, glyph.end());  // the glyph one row up: its top is cut
    int x = 0, y = 0;
    const int32_t d = OpenBoundMatchDistance(BuildOpenBoundCode(Candidate(lower, 13)), *p, x, y);
    EXPECT_EQ(y, 1);
    EXPECT_LT(d, 60);
    Rows negative = glyph;
    for (auto& row : negative)
        for (auto& ch : row) ch = ch == '#' ? '.' : '#';
    EXPECT_GT(OpenBoundMatchDistance(BuildOpenBoundCode(Candidate(negative, 14)), *p, x, y), 440);
    CCachePattern* empty = CCachePattern::CreateEmptyPattern(2);
    EXPECT_EQ(OpenBoundMatchDistance(BuildOpenBoundCode(Candidate(glyph, 14)), *empty, x, y), kNoCacheMatch);
    delete empty;
}
