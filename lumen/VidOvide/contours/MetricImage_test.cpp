#include "lumen/VidOvide/contours/MetricImage.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using ContourTest::FromRows;
using Rows = std::vector<std::string>;

Rows Repeat(const std::string& row, int n) { return Rows(size_t(n), row); }
Rows Join(std::initializer_list<Rows> parts) {
    Rows all;
    for (const Rows& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The pixels of an image as rows of '#' and '.'.
Rows ToRows(const CRLEImage& image) {
    Rows rows(size_t(image.GetHeight()), std::string(size_t(image.GetWidth()), '.'));
    const uint32_t* p = image.GetRunData();
    for (auto& row : rows)
        for (uint32_t w; (w = *p++) != RLE_LINE_END;)
            for (int x = RLEStart(w); x < RLEEnd(w); ++x) row[size_t(x)] = '#';
    return rows;
}

CMetricImage Analysed(const Rows& rows, int baseLine, int letterHeight, Mrw::CRect frame, bool trim,
                      int upperLimit = CMetricImage::kNoUpperLimit, int lowerLimit = CMetricImage::kNoLowerLimit) {
    frame.right = frame.left + int(rows[0].size());
    frame.bottom = frame.top + int(rows.size());
    return CMetricImage(FromRows(rows), baseLine, letterHeight, frame, lowerLimit, 0, upperLimit, trim);
}

std::string ErrorId(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mrw::CErrorException& e) {
        return e.Id().ToUtf8();
    }
    return "(none)";
}

// An 'i': a 2 x dotRows dot, a gap of 4 rows and a 2 x 20 stem, in 6 columns; 26 + dotRows - 2
// rows, base line just below the stem.
Rows LetterI(int dotRows) {
    return Join({Repeat("..##..", dotRows), Repeat("......", 4), Repeat("..##..", 20)});
}

TEST(MetricImage, DetachedDotIsTrimmedWhenLightAndAllowed) {
    struct Case {
        int dotRows;
        int frameTop;
        int upperLimit;  // frame row
        bool trimmed;
    } cases[] = {
        {2, 50, CMetricImage::kNoUpperLimit, true},
        // "No limit" stays no limit above a frame that starts above the page.
        {2, -5, CMetricImage::kNoUpperLimit, true},
        // The body would start at frame row top + 6: the limit must lie below it.
        {2, 50, 56, false},
        {2, 50, 57, true},
        // 12 pixels: five times that outweighs the 40 of the stem.
        {6, 50, CMetricImage::kNoUpperLimit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dotRows << " " << c.frameTop << " " << c.upperLimit);
        const Rows rows = LetterI(c.dotRows);
        const int h = int(rows.size());
        CMetricImage m = Analysed(rows, h, 40, Mrw::CRect(100, c.frameTop, 0, 0), true, c.upperLimit);
        const int cut = c.trimmed ? c.dotRows + 4 : 0;
        EXPECT_EQ(m.GetRect(), Mrw::CRect(102, c.frameTop + cut, 104, c.frameTop + h));
        EXPECT_EQ(m.GetBaseLine(), h - cut);
        EXPECT_EQ(m.GetRemovedInk(), c.trimmed ? 2 * c.dotRows : 0);
        EXPECT_EQ(m.GetImage().GetHeight(), h - cut);
        EXPECT_EQ(m.GetImage().GetWidth(), 2);
        EXPECT_EQ(m.HasEmptyRow(), !c.trimmed);
        EXPECT_EQ(m.GetCountWord(), 1);
    }
}

// The same dot below the stem goes when its gap starts below the lower limit.
TEST(MetricImage, DetachedPartBelowIsTrimmedBelowLowerLimit) {
    const Rows rows = Join({Repeat("..##..", 20), Repeat("......", 4), Repeat("..##..", 2)});
    struct Case {
        int lowerLimit;  // frame row; the gap starts at frame row 30
        bool trimmed;
    } cases[] = {{CMetricImage::kNoLowerLimit, true}, {29, true}, {30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowerLimit);
        CMetricImage m = Analysed(rows, 20, 40, Mrw::CRect(0, 10, 0, 0), true, CMetricImage::kNoUpperLimit,
                                  c.lowerLimit);
        EXPECT_EQ(m.GetRect(), Mrw::CRect(2, 10, 4, c.trimmed ? 30 : 36));
        EXPECT_EQ(m.GetRemovedInk(), c.trimmed ? 4 : 0);
        EXPECT_EQ(m.GetBaseLine(), 20);
    }
}

TEST(MetricImage, CropToRowsOfTightImageChangesNothing) {
    CRLEImage image = FromRows({"##.#", "####", "#..."});
    CMetricImage m(Mrw::CRect(3, 4, 7, 7), image, 2, 3);
    const CMetricResult r = m.CropToRows(0, 3, true);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(m.GetImage().GetData(), image.GetData());
    EXPECT_EQ(m.GetRect(), Mrw::CRect(3, 4, 7, 7));
    EXPECT_EQ(m.GetBaseLine(), 2);
    EXPECT_EQ(r.rows.counts, (std::vector<int32_t>{3, 4, 1}));
    EXPECT_EQ(r.rows.total, 8);

    // The analysing constructor leaves a tight image as it is too.
    CMetricImage a(image, 2, 3, Mrw::CRect(3, 4, 7, 7), -1, 5, CMetricImage::kNoUpperLimit, true);
    EXPECT_EQ(a.GetRect(), Mrw::CRect(3, 4, 7, 7));
    EXPECT_EQ(a.GetRemovedInk(), 0);
    EXPECT_EQ(a.GetCountWord(), 5);
}

TEST(MetricImage, CropToRowsWithoutInkEmptiesImage) {
    CMetricImage m(Mrw::CRect(0, 0, 3, 4), FromRows({"###", "...", "...", "#.."}), 3, 4);
    const CMetricResult r = m.CropToRows(1, 3, false);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(m.GetImage().IsEmpty());
    EXPECT_TRUE(r.rows.counts.empty());
    EXPECT_EQ(r.rows.total, 0);
}

TEST(MetricImage, CropToRowsMovesFrameAndCountsRemovedInk) {
    CMetricImage m(Mrw::CRect(10, 20, 15, 25), FromRows({"#####", ".....", ".##..", "..#..", "#...."}), 4, 5);
    const CMetricResult r = m.CropToRows(1, 4, false);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(ToRows(m.GetImage()), (Rows{"##", ".#"}));
    EXPECT_EQ(m.GetRect(), Mrw::CRect(11, 22, 13, 24));
    EXPECT_EQ(m.GetBaseLine(), 2);
    EXPECT_EQ(m.GetRemovedInk(), 6);
    EXPECT_EQ(r.rows.counts, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(r.rows.total, 3);
}

// Crop to ink against OpenCV's bounding rectangle of the non-zero pixels, with the row counts
// against its per-row counts.
TEST(MetricImage, CropToInkMatchesOpenCVBoundingRect) {
    std::mt19937 rng(41);
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
        cv::Mat mat = cv::Mat::zeros(h, w, CV_8U);
        const int blobs = 1 + int(rng() % 3);
        for (int i = 0; i < blobs; ++i) {
            const int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
            cv::rectangle(mat, cv::Rect(x, y, 1 + int(rng() % 5), 1 + int(rng() % 5)), 255, cv::FILLED);
        }
        Rows rows(size_t(h), std::string(size_t(w), '.'));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (mat.at<uint8_t>(y, x)) rows[size_t(y)][size_t(x)] = '#';
        const cv::Rect box = cv::boundingRect(mat);
        const Mrw::CRect frame(-7, 13, -7 + w, 13 + h);
        CMetricImage m(FromRows(rows), h - 2, 10, frame, -1, 1, CMetricImage::kNoUpperLimit, false);
        ASSERT_EQ(m.GetRect(), Mrw::CRect(-7 + box.x, 13 + box.y, -7 + box.x + box.width, 13 + box.y + box.height));
        EXPECT_EQ(m.GetBaseLine(), h - 2 - box.y);
        EXPECT_EQ(m.GetRemovedInk(), 0);
        const CMetricRowCounts counts = m.GetRowCounts();
        const cv::Mat crop = mat(box);
        const Rows cropped = ToRows(m.GetImage());
        ASSERT_EQ(cropped.size(), size_t(crop.rows));
        ASSERT_EQ(counts.counts.size(), size_t(crop.rows));
        for (int y = 0; y < crop.rows; ++y) {
            EXPECT_EQ(counts.counts[size_t(y)], cv::countNonZero(crop.row(y)));
            for (int x = 0; x < crop.cols; ++x)
                EXPECT_EQ(cropped[size_t(y)][size_t(x)] == '#', crop.at<uint8_t>(y, x) != 0);
        }
        EXPECT_EQ(counts.total, cv::countNonZero(mat));
    }
}

TEST(MetricImage, CheckColumnsComparesExactly) {
    // Width 10, letter height 10: (10 - w)/10 <= 4/10 needs w >= 6, and then
    // max(right, 10 - left)/max(2, w) <= 3/2. Columns 1 .. 6 meet both bounds exactly.
    CMetricImage m(Mrw::CRect(0, 0, 10, 1), FromRows({"##########"}), 0, 10);
    struct Case {
        int left, right;
        bool ok;
    } cases[] = {{0, 10, true}, {1, 7, true}, {0, 6, false}, {0, 5, false}, {2, 8, true}, {4, 10, false}};
    for (const Case& c : cases) EXPECT_EQ(m.CheckColumns(c.left, c.right), c.ok) << c.left << " " << c.right;
}

TEST(MetricImage, ErrorsOfBadArgumentsAndStates) {
    const Rows rows = {"##", "##"};
    EXPECT_EQ(ErrorId([&] { CMetricImage(Mrw::CRect(0, 0, 2, 2), FromRows(rows), 1, 0).CheckColumns(0, 2); }),
              "ERR_DIVIDE_ZERO");
    EXPECT_EQ(ErrorId([&] {
                  CMetricImage(Mrw::CRect(0, 0, 2, 2), FromRows(rows), 1, 10).CheckColumns(-2147483647, 2147483647);
              }),
              "ERR_RATIONAL_OVERFLOW");
    // A zero letter height in the density test of a detached part.
    EXPECT_EQ(ErrorId([&] { Analysed(LetterI(2), 26, 0, Mrw::CRect(0, 5, 0, 0), true); }), "ERR_DIVIDE_ZERO");

    CMetricImage m(Mrw::CRect(0, 0, 2, 2), FromRows(rows), 1, 10);
    EXPECT_THROW(m.CheckColumns(2, 1), Mrw::CInternalError);
    EXPECT_THROW(m.CropToRows(1, 3, false), Mrw::CInternalError);
    EXPECT_THROW(m.CropToRows(2, 1, false), Mrw::CInternalError);
    EXPECT_THROW(m.LowerCutCandidate(-1), Mrw::CInternalError);  // no frame height given
    EXPECT_THROW(CMetricImage().Analyze(0, 0, false), Mrw::CInternalError);
    CMetricImage blank(Mrw::CRect(0, 0, 2, 2), FromRows({"..", ".."}), 1, 10);
    EXPECT_THROW(blank.Analyze(CMetricImage::kNoUpperLimit, -1, true), Mrw::CInternalError);
}

// With the frame top at 0 and a frame height given, a block above a gap goes exactly when the
// gap starts above half the base line row, whatever its weight.
TEST(MetricImage, RefineAtFrameTopDropsBlockAboveHalfBaseLine) {
    const Rows rows = Join({Repeat("####", 2), Repeat("....", 2), Repeat("####", 8)});
    for (int baseLine : {5, 6}) {
        SCOPED_TRACE(baseLine);
        CMetricImage m = Analysed(rows, baseLine, 10, Mrw::CRect(0, 0, 0, 0), false);
        ASSERT_TRUE(m.HasEmptyRow());
        const CMetricResult r = m.Refine(100, false, CMetricImage::kNoUpperLimit, -1);
        const bool dropped = 2 < baseLine / 2;
        EXPECT_EQ(r.changed, dropped);
        EXPECT_EQ(r.rows.frameHeight, 100);
        EXPECT_EQ(m.GetRect(), Mrw::CRect(0, dropped ? 4 : 0, 4, 12));
        EXPECT_EQ(m.GetRemovedInk(), dropped ? 8 : 0);
        EXPECT_EQ(r.rows.total, dropped ? 32 : 40);
        EXPECT_EQ(m.HasEmptyRow(), !dropped);
    }
}

// A narrow part touching the top of a wide body is cut off at the row before the widening.
TEST(MetricImage, RefineCutsTouchingUpperPart) {
    const Rows rows = Join({Repeat("....##....", 4), Repeat("##########", 18)});
    CMetricImage m = Analysed(rows, 20, 10, Mrw::CRect(5, 0, 0, 0), false);
    EXPECT_EQ(m.UpperCutCandidate(-1), 3);
    EXPECT_TRUE(m.IsUpperCandidateSearched());
    EXPECT_EQ(m.UpperCutCandidate(4), -1);
    const CMetricResult r = m.Refine(100, true, CMetricImage::kNoUpperLimit, -1);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(m.GetRect(), Mrw::CRect(5, 4, 15, 22));
    EXPECT_EQ(m.GetBaseLine(), 16);
    EXPECT_EQ(m.GetRemovedInk(), 8);
    // Off the frame top nothing is searched.
    CMetricImage lower = Analysed(rows, 20, 10, Mrw::CRect(5, 1, 0, 0), false);
    EXPECT_EQ(lower.UpperCutCandidate(-1), -1);
    EXPECT_FALSE(lower.IsUpperCandidateSearched());
}

// Changes below the threshold (2 here): the narrowest row of a neck, else the largest
// narrowing, or a widening that comes before it; widenings alone give nothing.
TEST(MetricImage, UpperCutCandidateWeighsGentleChanges) {
    const std::string full = "##########", left1 = ".#########", left2 = "..########", right1 = "#########.";
    struct Case {
        const char* what;
        Rows rows;
        int row;
    } cases[] = {
        {"narrowing", Join({Repeat(full, 6), Repeat(left1, 16)}), 5},
        {"widening only", Join({Repeat(left1, 6), Repeat(full, 16)}), -1},
        {"widening first", Join({Repeat(left1, 4), Repeat(full, 4), Repeat(right1, 14)}), 3},
        {"neck", Join({Repeat(full, 3), {left1, left2}, Repeat(left1, 17)}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMetricImage m = Analysed(c.rows, 20, 10, Mrw::CRect(0, 0, 0, 0), false);
        ASSERT_EQ(m.GetRect(), Mrw::CRect(0, 0, 10, 22));
        EXPECT_EQ(m.UpperCutCandidate(-1), c.row);
    }
}

TEST(MetricImage, LowerCutCandidateFallsBackToBaseLine) {
    // Base line 15, letter height 10: rows 14 .. 18 are scanned upward.
    const Rows block = Repeat("####", 20);
    CMetricImage plain = Analysed(block, 15, 10, Mrw::CRect(0, 0, 0, 0), false);
    plain.SetFrameHeight(20);
    EXPECT_EQ(plain.LowerCutCandidate(-1), 15);
    EXPECT_FALSE(plain.IsLowerCandidateSearched());

    const Rows narrowing = Join({Repeat("########", 17), Repeat("...##...", 3)});
    CMetricImage tail = Analysed(narrowing, 15, 10, Mrw::CRect(0, 0, 0, 0), false);
    EXPECT_EQ(tail.SetFrameHeight(20).total, 17 * 8 + 3 * 2);
    EXPECT_EQ(tail.LowerCutCandidate(-1), 16);
    EXPECT_TRUE(tail.IsLowerCandidateSearched());
    // Not at the frame bottom: nothing.
    tail.SetFrameHeight(21);
    EXPECT_EQ(tail.LowerCutCandidate(-1), -1);
}

TEST(MetricImage, BodyStepsOfAscenderAndDescender) {
    // An 'h': a stem of 3 columns, from row 14 a bowl over all 10 columns; base line 30.
    // Upper scan s = 2, rows 1 .. 18: margins 7 above row 14, 0 from it, first drop at y = 12.
    const Rows h = Join({Repeat("###.......", 14), Repeat("##########", 16)});
    CMetricImage mh = Analysed(h, 30, 16, Mrw::CRect(0, 0, 0, 0), false);
    EXPECT_EQ(mh.GetBodyTopStep(), 30 - 1 - 12);
    EXPECT_EQ(mh.GetBodyBottomStep(), CMetricImage::kNoStep);
    // A 'p': a full-width bowl down to the base line 16, then a stem of 3 columns. Lower scan
    // from y0 = 12: margins rise from 0 to 7 between rows 15 and 16, first at y = 14.
    const Rows p = Join({Repeat("##########", 16), Repeat("###.......", 14)});
    CMetricImage mp = Analysed(p, 16, 16, Mrw::CRect(0, 0, 0, 0), false);
    EXPECT_EQ(mp.GetBodyBottomStep(), 1 - 16 + 14);
    EXPECT_EQ(mp.GetBodyTopStep(), CMetricImage::kNoStep);
    EXPECT_FALSE(mp.HasEmptyRow());
}

TEST(MetricImage, CopiesShareAndClonesOwnTheImage) {
    CMetricImage m = Analysed(LetterI(2), 26, 40, Mrw::CRect(0, 0, 0, 0), false);
    CMetricImage copy = m;
    EXPECT_EQ(copy.GetImage().GetData(), m.GetImage().GetData());
    CMetricImage clone = m.CloneWithPrivateImage();
    EXPECT_NE(clone.GetImage().GetData(), m.GetImage().GetData());
    EXPECT_TRUE(clone.GetImage().IsEqual(m.GetImage()));
    EXPECT_EQ(clone.GetRect(), m.GetRect());
    EXPECT_EQ(clone.HasEmptyRow(), m.HasEmptyRow());
}

TEST(MetricImage, ShearedCopyKeepsFrameCoordinates) {
    const Rows rows = Join({Repeat("..###...", 6), Repeat("########", 3), Repeat("#......#", 5)});
    CMetricImage m = Analysed(rows, 12, 12, Mrw::CRect(40, 7, 0, 0), false);
    std::vector<int> shifts(rows.size(), 99);
    CMetricImage same = m.ShearedCopy(0, 3, shifts.data());
    EXPECT_EQ(same.GetImage().GetData(), m.GetImage().GetData());
    EXPECT_EQ(shifts, std::vector<int>(rows.size(), 0));

    for (auto [shear, parameter] : {std::pair{1, 3}, std::pair{-2, 5}, std::pair{7, 4}}) {
        SCOPED_TRACE(testing::Message() << shear << "/" << parameter);
        CMetricImage s = m.ShearedCopy(shear, parameter, shifts.data());
        EXPECT_EQ(s.GetCountWord(), 1);
        EXPECT_EQ(s.GetBaseLine(), 12);
        EXPECT_EQ(s.GetRect().top, 7);
        EXPECT_EQ(s.GetRect().Width(), s.GetImage().GetWidth());
        EXPECT_EQ(s.GetImage().GetBlackPixelCount(), m.GetImage().GetBlackPixelCount());
        // Every black pixel at frame column X of frame row Y lands at X minus the rounding
        // (halves toward zero) of Y * shear / parameter.
        const Rows before = ToRows(m.GetImage()), after = ToRows(s.GetImage());
        for (size_t y = 0; y < before.size(); ++y) {
            const long num = long(7 + y) * shear;
            long shift = num / parameter;
            const long rem = num % parameter;
            if (2 * std::labs(rem) > std::labs(parameter)) shift += (num < 0) == (parameter < 0) ? 1 : -1;
            for (size_t x = 0; x < before[y].size(); ++x) {
                if (before[y][x] != '#') continue;
                const long X = 40 + long(x) - shift - s.GetRect().left;
                ASSERT_TRUE(X >= 0 && X < long(after[y].size()));
                EXPECT_EQ(after[y][size_t(X)], '#');
                EXPECT_EQ(long(x) + shifts[y], X);
            }
        }
    }
    EXPECT_EQ(ErrorId([&] { m.ShearedCopy(1, 0, nullptr); }), "ERR_DIVIDE_ZERO");
}

}  // namespace
