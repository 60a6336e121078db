#include "lumen/LineFrag/CachePattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumen/LineFrag/CachePatternFixture_test.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Exception.h"

namespace {

using CachePatternTest::BlockImage;
using CachePatternTest::Candidate;

std::unique_ptr<CCachePattern> FirstSample(const CMetricImage& candidate,
                                           const CCandidateGray* gray = nullptr) {
    std::unique_ptr<CCachePattern> p(CCachePattern::CreateEmptyPattern(7));
    CCachePatternKey key;
    key.grapheme = 'a';
    key.name = u"a";
    p->InitFromCandidate(candidate, gray, key, 255);
    return p;
}

}  // namespace

TEST(CachePattern, FirstBilevelSampleVotesFourOnEveryPixel) {
    // A 10 x 20 bar with a hole: black except column 3 of rows 5..9.
    std::vector<std::string> rows(20, std::string(10, '#'));
    for (int r = 5; r < 10; ++r) rows[size_t(r)][3] = '.';
    const CMetricImage candidate = Candidate(rows, 16);
    const auto p = FirstSample(candidate);
    EXPECT_EQ(p->mapWidth, 10);
    EXPECT_EQ(p->mapHeight, 20);
    EXPECT_EQ(p->xMargin, 4);
    EXPECT_EQ(p->yMargin, 4);
    EXPECT_EQ(p->MapRows(), 28);
    EXPECT_EQ(p->Stride(), 19);
    EXPECT_EQ(p->map.size(), 28u * 19u);
    EXPECT_EQ(p->id, 7);
    EXPECT_EQ(p->sampleWeight, 4);
    EXPECT_TRUE(p->IsFullSize());
    EXPECT_EQ(p->xScale, 0x140000 / 10);
    EXPECT_EQ(p->yScale, 0x140000 / 20);
    int black = 0;
    for (int r = 0; r < p->MapRows(); ++r) {
        EXPECT_EQ(p->MapRow(r)[0], 0);
        for (int c = 0; c < p->MapColumns(); ++c) {
            const bool ink = r >= 4 && r < 24 && c >= 4 && c < 14 && rows[size_t(r - 4)][size_t(c - 4)] == '#';
            black += ink;
            ASSERT_EQ(p->Vote(r, c), ink ? 4 : -4) << r << " " << c;
        }
    }
    const int pixels = 28 * 18;
    EXPECT_EQ(p->absoluteVoteSum, 4 * pixels);
    EXPECT_EQ(p->signedSum, -(4 * black - 4 * (pixels - black)));
    const int64_t product = int64_t(p->normFactor) * p->absoluteVoteSum;
    EXPECT_LE(product, int64_t(1000) << 20);
    EXPECT_GT(product, (int64_t(1000) << 20) - p->normFactor);
    // The right profile lies between the lower bound and one past the glyph area.
    const int a = 10 + 4 + 1, b = a - 20 / 3;
    for (int r = 0; r < p->MapRows(); ++r) {
        EXPECT_GE(p->rightProfile[size_t(r)], b);
        EXPECT_LE(p->rightProfile[size_t(r)], a);
        if (r > 0) {
            EXPECT_LE(std::abs(p->rightProfile[size_t(r)] - p->rightProfile[size_t(r) - 1]), 1);
        }
    }
    EXPECT_EQ(p->rightProfile[10], std::min(14 + 1, a));
    // A second map over the same pattern is refused.
    EXPECT_THROW(p->InitFromCandidate(candidate, nullptr, CCachePatternKey{}, 255), Mrw::CInternalError);
}

TEST(CachePattern, SixteenthSampleOnlyWhenForced) {
    const CMetricImage candidate = Candidate(BlockImage(6, 9), 9);
    auto p = FirstSample(candidate);
    for (int i = 2; i <= 15; ++i) p->AddSample(candidate, nullptr, p->xMargin, 0, false, nullptr, 255);
    EXPECT_EQ(p->sampleWeight, 60);
    p->AddSample(candidate, nullptr, p->xMargin, 0, false, nullptr, 255);
    EXPECT_EQ(p->sampleWeight, 60);
    const std::u16string name = u"Ab";
    p->AddSample(candidate, nullptr, p->xMargin, 0, true, &name, 40);
    EXPECT_EQ(p->sampleWeight, 64);
    EXPECT_EQ(p->letterCase, 3);
    EXPECT_EQ(p->graySum, 40);
    EXPECT_EQ(p->grayCount, 1);
    // Sixteen identical samples: every vote is +-64.
    EXPECT_EQ(p->Vote(p->yMargin, p->xMargin), 64);
    EXPECT_EQ(p->Vote(0, 0), -64);
}

TEST(CachePattern, SamplesOutsideTheMapAreSkipped) {
    const CMetricImage candidate = Candidate(BlockImage(8, 10), 9);
    auto p = FirstSample(candidate);
    const std::vector<int16_t> before = p->map;
    const int rightmost = p->MapColumns() - 8;  // the last column that fits
    struct {
        int x, y;
        bool fits;
    } cases[] = {{rightmost + 1, 0, false}, {-1, 0, false}, {0, -p->yMargin - 1, false},
                 {0, p->yMargin + 1, false}, {rightmost, p->yMargin, true}, {0, -p->yMargin, true}};
    for (const auto& c : cases) {
        auto q = std::unique_ptr<CCachePattern>(CCachePattern::CopyPattern(*p));
        q->AddSample(candidate, nullptr, c.x, c.y, false, nullptr, 255);
        EXPECT_EQ(q->sampleWeight, c.fits ? 8 : 4) << c.x << " " << c.y;
        if (!c.fits) {
            EXPECT_EQ(q->map, before);
        }
    }
    EXPECT_EQ(p->map, before);
}

TEST(CachePattern, GraySamplesVoteByLevel) {
    std::vector<std::string> rows(6, std::string(5, '#'));
    const CMetricImage candidate = Candidate(rows, 5);
    CCandidateGray gray;
    gray.image = CGrayImage::Create(5, 6, 300);
    const uint8_t levels[5] = {0, 7, 128, 248, 255};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) gray.image->Row(r)[c] = levels[c];
    gray.top = 1;
    const auto p = FirstSample(candidate, &gray);
    EXPECT_EQ(p->sampleWeight, 8);
    EXPECT_EQ(p->mapBaseLine, 4);
    EXPECT_EQ(p->sourceBaseLine, 4);
    const int expected[5] = {-8, -8, 0, 8, 8};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(p->Vote(p->yMargin, p->xMargin + c), expected[c]);
    EXPECT_EQ(p->Vote(0, 0), -8);
    // The rendering is the inverse of the votes: level 0 for -8, 8 for +8.
    const CGreyBitmap rendered = p->RenderGray();
    EXPECT_EQ(rendered->Maximum(), 8);
    EXPECT_EQ(rendered->Row(p->yMargin)[p->xMargin + 2], 4);
    EXPECT_EQ(rendered->Row(p->yMargin)[p->xMargin + 4], 8);
    EXPECT_EQ(rendered->Row(0)[0], 0);
}

TEST(CachePattern, RebuildFromTheRenderingGivesTheSameMap) {
    const CMetricImage candidate = Candidate({"..##..", ".####.", "##..##", "######", "##..##"}, 5);
    auto p = FirstSample(candidate);
    p->AddSample(Candidate({".###..", "####..", "##.##.", "#####.", "##..#."}, 5), nullptr,
                 p->xMargin, 0, false, nullptr, 255);
    auto q = std::unique_ptr<CCachePattern>(CCachePattern::CopyPattern(*p));
    ASSERT_TRUE(q->RebuildFromGray(p->RenderGray()));
    EXPECT_EQ(q->map, p->map);
    EXPECT_EQ(q->sampleWeight, p->sampleWeight);
    EXPECT_EQ(q->normFactor, p->normFactor);
    EXPECT_EQ(q->rightProfile, p->rightProfile);
    // Levels too high for 16-bit sums are reduced; the map then holds the reduced votes.
    CGreyBitmap heavy = CGreyBitmap::Create(p->MapColumns(), p->MapRows());
    heavy->SetMaximum(30000);
    for (int i = 0; i < heavy->Width() * heavy->Height(); ++i) heavy->Values()[i] = i % 2 ? 30000 : 0;
    ASSERT_TRUE(q->RebuildFromGray(heavy));
    EXPECT_LT(q->sampleWeight, 30000);
    EXPECT_LE(q->largestPrefix, 32766);
    EXPECT_THROW(q->RebuildFromGray(CGreyBitmap::Create(3, 3)), Mrw::CInternalError);
    EXPECT_THROW(q->RebuildFromGray(CGreyBitmap()), Mrw::CInternalError);
}

TEST(CachePattern, BitmapKeepsTheAspectRatioOnWhite) {
    const auto p = FirstSample(Candidate(BlockImage(8, 12), 12));
    const Mrw::CPtr<CDibBitmap> dib = p->RenderBitmap(40, 40);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Width(), 40);
    EXPECT_EQ(dib->Height(), 40);
    // The map is 16 x 18: it fills the height, 35 columns wide, centered.
    const uint8_t* row = dib->Bits().data() + dib->Stride() * 20;
    EXPECT_EQ(row[0], 0);   // white background
    EXPECT_EQ(row[3], 0);
    EXPECT_EQ(row[20], 255);  // ink
}

TEST(CachePattern, NormalizationAndLetterCase) {
    int baseLine = 45;
    const CRLEImage tall = NormalizeCacheImage(BlockImage(90, 60), baseLine);
    EXPECT_EQ(tall.GetWidth(), 80);
    EXPECT_EQ(tall.GetHeight(), 40);
    EXPECT_EQ(baseLine, 30);
    baseLine = 5;
    EXPECT_EQ(NormalizeCacheImage(BlockImage(81, 40), baseLine).GetWidth(), 80);
    EXPECT_EQ(NormalizeCacheImage(BlockImage(79, 40), baseLine).GetWidth(), 79);
    const struct {
        const char16_t* text;
        int letterCase;
    } cases[] = {{u"a", 1}, {u"A", 2}, {u"ffi", 1}, {u"Ab", 3}, {u"AB", 2}, {u"aB", 0}, {u"1", 0}, {u"", 0}};
    for (const auto& c : cases) EXPECT_EQ(LetterCaseOfText(c.text), c.letterCase);
}
