#include "lumen/LineFrag/CacheCompareCode.h"

#include <gtest/gtest.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "lumen/LineFrag/CachePattern.h"
#include "lumen/LineFrag/CachePatternFixture_test.h"

namespace {

using CachePatternTest::Candidate;
using CachePatternTest::RandomRows;
const auto Pattern = CachePatternTest::FirstSamplePattern;
using CachePatternTest::ImageFromRows;

}  // namespace

TEST(CacheCompareCode, SumsEqualTemplateMatchingAtEveryOffset) {
    std::mt19937 rng(5);
    for (const auto& [w, h] : {std::pair{10, 20}, std::pair{3, 5}, std::pair{17, 9}}) {
        auto p = Pattern(Candidate(RandomRows(rng, w, h), h - 2));
        p->AddSample(Candidate(RandomRows(rng, w, h), h - 2), nullptr, p->xMargin - 1, 1, false,
                     nullptr, 255);
        const std::vector<std::string> rows = RandomRows(rng, w - 1, h - 1);
        const CCacheCompareCode code = BuildCompareCode(Candidate(rows, h - 3));
        cv::Mat votes(p->MapRows(), p->MapColumns(), CV_32F), mask(h - 1, w - 1, CV_32F);
        for (int r = 0; r < p->MapRows(); ++r)
            for (int c = 0; c < p->MapColumns(); ++c) votes.at<float>(r, c) = float(p->Vote(r, c));
        for (int r = 0; r < h - 1; ++r)
            for (int c = 0; c < w - 1; ++c) mask.at<float>(r, c) = rows[size_t(r)][size_t(c)] == '#';
        cv::Mat sums;
        cv::matchTemplate(votes, mask, sums, cv::TM_CCORR);
        ASSERT_EQ(sums.rows, p->MapRows() - (h - 1) + 1);
        ASSERT_EQ(sums.cols, p->MapColumns() - (w - 1) + 1);
        for (int y = 0; y < sums.rows; ++y) {
            for (int x = 0; x < sums.cols; ++x) {
                const int16_t* at = p->map.data() + size_t(y) * size_t(p->Stride()) + size_t(x);
                ASSERT_EQ(code.Compare(at, p->Stride()), int(std::lround(sums.at<float>(y, x))))
                    << w << "x" << h << " at " << x << "," << y;
            }
        }
    }
}

TEST(CacheCompareCode, IdenticalCandidateCostsOnlyTheBaseLineTerm) {
    std::mt19937 rng(9);
    const std::vector<std::string> rows = RandomRows(rng, 10, 20);
    const auto p = Pattern(Candidate(rows, 16));
    for (int shift : {0, 3, -5}) {
        const CCacheCompareCode code = BuildCompareCode(Candidate(rows, 16 + shift));
        EXPECT_TRUE(SizePrecheck(code, *p) || std::abs(shift) > 4);
        EXPECT_EQ(SizeDistance(code, *p), 0);
        int x = -1, y = -1;
        const int32_t d = MatchDistance(code, *p, x, y);
        EXPECT_EQ(x, p->xMargin);
        EXPECT_EQ(y, 0);
        const int64_t t = int64_t(shift) * p->xScale / 131072;
        EXPECT_EQ(d, t * t) << shift;
    }
    // The inverse image is as far as a distance goes.
    std::vector<std::string> inverse = rows;
    for (auto& row : inverse)
        for (auto& ch : row) ch = ch == '#' ? '.' : '#';
    int x, y;
    EXPECT_GT(MatchDistance(BuildCompareCode(Candidate(inverse, 16)), *p, x, y), 440);
}

TEST(CacheCompareCode, ClimbFindsAShiftedCandidate) {
    std::vector<std::string> rows(12, std::string(8, '.'));
    for (int r = 2; r < 10; ++r) rows[size_t(r)].replace(2, 4, "####");
    const auto p = Pattern(Candidate(rows, 10));
    // The ink alone, cropped: it lies 2 columns and 2 rows into the pattern's glyph area.
    const CCacheCompareCode code = BuildCompareCode(Candidate(ImageFromRows(std::vector<std::string>(8, "####")), 8));
    int x, y;
    MatchDistance(code, *p, x, y);
    EXPECT_EQ(x, p->xMargin + 2);
    EXPECT_EQ(y, 2);
}

TEST(CacheCompareCode, PrecheckAndSizeDistance) {
    const auto p = Pattern(Candidate(CachePatternTest::BlockImage(10, 20), 16));
    const struct {
        int w, h, baseLine;
        bool fits;
    } cases[] = {{10, 20, 16, true}, {14, 20, 16, true},  {15, 20, 16, false},
                 {10, 24, 16, true}, {10, 25, 16, false}, {10, 20, 21, false},
                 {6, 20, 12, true},  {19, 20, 16, false}};
    for (const auto& c : cases) {
        const CCacheCompareCode code = BuildCompareCode(Candidate(CachePatternTest::BlockImage(c.w, c.h), c.baseLine));
        EXPECT_EQ(SizePrecheck(code, *p), c.fits) << c.w << "x" << c.h << " " << c.baseLine;
    }
    // Widths 14 and 10 at height 20: scales 20/14 and 20/10 in 16.16.
    const CCacheCompareCode wide = BuildCompareCode(Candidate(CachePatternTest::BlockImage(14, 20), 16));
    const int dx = 4 * (0x140000 / 10) / 65536;
    EXPECT_EQ(SizeDistance(wide, *p), dx * dx);
    const CCacheCompareCode tall = BuildCompareCode(Candidate(CachePatternTest::BlockImage(10, 24), 16));
    const int dy = 4 * (0x140000 / 20) / 131072;
    EXPECT_EQ(SizeDistance(tall, *p), dy * dy);
}

TEST(CacheCompareCode, TallCandidateIsComparedAtFortyRows) {
    const auto p = Pattern(Candidate(CachePatternTest::BlockImage(20, 60), 50));
    EXPECT_EQ(p->mapHeight, 40);
    EXPECT_EQ(p->mapBaseLine, 33);
    EXPECT_EQ(p->sourceHeight, 60);
    const CCacheCompareCode code = BuildCompareCode(Candidate(CachePatternTest::BlockImage(20, 60), 50));
    EXPECT_EQ(code.image.GetHeight(), 40);
    EXPECT_TRUE(SizePrecheck(code, *p));
    int x, y;
    EXPECT_EQ(MatchDistance(code, *p, x, y), 0);
    EXPECT_EQ(y, 0);
    // A candidate wider than the map never gets to the search.
    const CCacheCompareCode wide = BuildCompareCode(Candidate(CachePatternTest::BlockImage(40, 10), 8));
    const auto narrow = Pattern(Candidate(CachePatternTest::BlockImage(5, 10), 8));
    EXPECT_FALSE(SizePrecheck(wide, *narrow));
    EXPECT_EQ(MatchDistance(wide, *narrow, x, y), kNoCacheMatch);
}
