// Tests of the integer measures of images: black pixels in rectangles, contours larger than a
// size, colour changes along rows and columns and crossings of contours with lines, each on a
// rendered glyph placed off the frame's origin against OpenCV (countNonZero, external
// contours, the transitions of a row); the further value of an image's description, the size
// of a probable-graphemes list, and the classifier estimates of a variant through a counting
// fake.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/MultipleContourParts.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace ContourEntries;
using TImage = Mrw::CPtr<CRecognizerImage>;
using TContext = CCalligraphAnalyzerContext*;
using TContourRef = Mrw::CPtr<CConnectedContour>;

enum ESlot {
    kCrossings = 27,
    kContextBlack = 35,
    kContextLarge = 36,
    kContextChanges = 37,
    kContextValue = 38,
    kContourEstimate = 39,
    kOmnifontEstimate = 40,
    kRasterEstimate = 41,
    kImageBlack = 42,
    kImageLarge = 43,
    kImageChanges = 44,
    kImageValue = 45,
    kProbableCount = 46,
};

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const Mrw::CUnicodeString kNormal(u"Normal");

// A rendered text at (left, top) of the frame, and its pixels as an OpenCV matrix (255 ink).
struct SPlacedText {
    SPlacedText(const std::string& text, int l, int t) : left(l), top(t) {
        const LumenRender::SBitImage bits = RenderGlyph(text, kFont);
        mat = cv::Mat(bits.height, bits.width, CV_8U, cv::Scalar(0));
        for (int y = 0; y < bits.height; ++y)
            for (int x = 0; x < bits.width; ++x)
                if (bits.At(x, y)) mat.at<uint8_t>(y, x) = 255;
        CMetricImage metric(Mrw::CRect(l, t, l + bits.width, t + bits.height), LumenRender::ToRLEImage(bits),
                            bits.height - 1, bits.height);
        image = TImage(new CRecognizerImage(metric, nullptr));
    }
    int left, top;
    cv::Mat mat;
    TImage image;
};

// The ink of the frame rectangle r (inclusive), clipped to the image.
int OpenCvBlackIn(const SPlacedText& t, const CImageRect& r) {
    const cv::Rect frame(t.left, t.top, t.mat.cols, t.mat.rows);
    const cv::Rect asked(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    const cv::Rect common = frame & asked;
    if (r.right < r.left || r.bottom < r.top || common.empty()) return 0;
    return cv::countNonZero(t.mat(common - frame.tl()));
}

TEST(SplMeasures, BlackPixelsOfRectanglesAgainstCountNonZero) {
    const SPlacedText t("Qg", -20, 13);
    CCalligraphAnalyzerContext context(t.image, kNormal, nullptr, nullptr, nullptr);
    std::mt19937 rng(59);
    const int w = t.mat.cols, h = t.mat.rows;
    std::uniform_int_distribution<int> xs(t.left - 10, t.left + w + 10), ys(t.top - 10, t.top + h + 10);
    std::vector<CImageRect> rects = {
        CImageRect(int16_t(t.left), int16_t(t.top), int16_t(t.left + w - 1), int16_t(t.top + h - 1)),  // the image
        CImageRect(-32768, -32768, 32767, 32767),
        CImageRect(32767, 32767, -32768, -32768),  // empty
        CImageRect(int16_t(t.left + w), 0, int16_t(t.left + w + 5), 200),  // beside it
    };
    for (int k = 0; k < 300; ++k) {
        int x0 = xs(rng), x1 = xs(rng), y0 = ys(rng), y1 = ys(rng);
        if (k % 3) std::tie(x0, x1) = std::minmax(x0, x1), std::tie(y0, y1) = std::minmax(y0, y1);
        rects.emplace_back(int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1));
    }
    ASSERT_GT(cv::countNonZero(t.mat), 500);
    for (const CImageRect& r : rects) {
        const int want = OpenCvBlackIn(t, r);
        ASSERT_EQ(Value<2>(kImageBlack, Push<TImage, CImageRect>(t.image, r)), want)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        ASSERT_EQ(Value<2>(kContextBlack, Push<TContext, CImageRect>(&context, r)), want);
    }
    EXPECT_EQ(Value<2>(kImageBlack, Push<TImage, CImageRect>(RecognizerTest::FromSet({}), rects[1])), 0);
}

TEST(SplMeasures, LargeContoursAgainstOpenCvExternalContours) {
    const SPlacedText t("%i:", 5, -40);
    CCalligraphAnalyzerContext context(t.image, kNormal, nullptr, nullptr, nullptr);
    std::vector<std::vector<cv::Point>> outer;
    cv::findContours(t.mat.clone(), outer, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    ASSERT_GE(outer.size(), 5u);
    std::vector<int> sides;
    for (const auto& c : outer) {
        const cv::Rect box = cv::boundingRect(c);
        sides.push_back(std::max(box.width, box.height));
    }
    // Sizes at and around every contour's side, where the count changes.
    std::vector<int32_t> sizes = {0, 1, -1, 1 << 30};
    for (int s : sides)
        for (int d : {-1, 0, 1}) sizes.push_back(s * 1024 + d);
    for (int32_t s : sizes) {
        int want = 0;
        for (int side : sides) want += s == 0 || int64_t(side) * 1024 > s;
        EXPECT_EQ(Value<2>(kImageLarge, Push<TImage, CFixedNumber>(t.image, CFixedNumber(s))), want) << s;
        EXPECT_EQ(Value<2>(kContextLarge, Push<TContext, CFixedNumber>(&context, CFixedNumber(s))), want) << s;
    }
    EXPECT_EQ(Value<2>(kImageLarge, Push<TImage, CFixedNumber>(RecognizerTest::FromSet({}), CFixedNumber(0))), 0);
}

// The colour changes of a walk along row y of the padded matrix from column `from` on.
int RowTransitions(const cv::Mat& padded, int y, int from, int step) {
    int changes = 0;
    for (int x = from + step; x >= 0 && x < padded.cols; x += step)
        changes += (padded.at<uint8_t>(y, x) != 0) != (padded.at<uint8_t>(y, x - step) != 0);
    return changes;
}

TEST(SplMeasures, ColourChangesAndContourCrossingsOfEveryRowAndColumn) {
    const SPlacedText t("B@", 11, 7);
    CCalligraphAnalyzerContext context(t.image, kNormal, nullptr, nullptr, nullptr);
    cv::Mat padded;
    cv::copyMakeBorder(t.mat, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    const cv::Mat transposed = padded.t();
    const Mrw::CPtr<CMultipleContourParts> all = t.image->GetAllContours();
    ASSERT_GT(all->GetContourCount(), 3);
    const auto crossings = [&](const CImageLine& line) {
        int sum = 0;
        for (int i = 0; i < all->GetContourCount(); ++i) {
            const TContourRef c(new CConnectedContour(all->GetWholeContour(i).GetContour()));
            const int n = Value<2>(kCrossings, Push<TContourRef, CImageLine>(c, line));
            EXPECT_EQ(n % 2, 0) << "a closed contour crosses a line an even number of times";
            sum += n;
        }
        return sum;
    };
    const auto changes = [&](const CImageLine& line) {
        const int n = Value<2>(kImageChanges, Push<TImage, CImageLine>(t.image, line));
        EXPECT_EQ(Value<2>(kContextChanges, Push<TContext, CImageLine>(&context, line)), n);
        return n;
    };
    const int16_t l = int16_t(t.left - 1), r = int16_t(t.left + t.mat.cols);  // the margin columns
    const int16_t top = int16_t(t.top - 1), bottom = int16_t(t.top + t.mat.rows);
    for (int y = 0; y < padded.rows; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        const int16_t fy = int16_t(top + y);
        const int want = RowTransitions(padded, y, 0, 1);
        EXPECT_EQ(changes(CImageLine(CImagePoint(l, fy), 0)), want);
        EXPECT_EQ(changes(CImageLine(CImagePoint(r, fy), 180)), want);
        EXPECT_EQ(changes(CImageLine(CImagePoint(r, fy), -180)), want);
        // From inside the row the walk starts with the colour of its own pixel.
        const int mid = padded.cols / 2;
        EXPECT_EQ(changes(CImageLine(CImagePoint(int16_t(l + mid), fy), 0)), RowTransitions(padded, y, mid, 1));
        // Every ink-to-white edge of the row is a crossing of one contour, outer or hole.
        EXPECT_EQ(crossings(CImageLine(CImagePoint(0, fy), 0)), want);
        EXPECT_EQ(crossings(CImageLine(CImagePoint(-5, fy), 540)), want);
    }
    for (int x = 0; x < padded.cols; ++x) {
        SCOPED_TRACE("column " + std::to_string(x));
        const int16_t fx = int16_t(l + x);
        const int want = RowTransitions(transposed, x, 0, 1);
        EXPECT_EQ(changes(CImageLine(CImagePoint(fx, top), 90)), want);
        EXPECT_EQ(changes(CImageLine(CImagePoint(fx, bottom), -90)), want);
        EXPECT_EQ(crossings(CImageLine(CImagePoint(fx, 0), 90)), want);
        EXPECT_EQ(crossings(CImageLine(CImagePoint(fx, 99), 270)), want);
    }
    // Lines that are neither horizontal nor vertical are refused.
    const TContourRef first(new CConnectedContour(all->GetWholeContour(0).GetContour()));
    for (int32_t d : {45, 1, -91})
        EXPECT_TRUE(Raises<2>(kCrossings, Push<TContourRef, CImageLine>(first, CImageLine(CImagePoint(0, 0), d)), kCheck, 36))
            << d;
}

TEST(SplMeasures, ColourChangesStopAtTheGrownFrame) {
    // Columns 1-2 and 5 of rows 0-3; the walks cross them and the margin.
    const TImage image = RecognizerTest::Make({"##...#", ".##..#", "..##.#", "...###"}, 10, 20);
    const TImage blank = RecognizerTest::FromSet({});
    CCalligraphAnalyzerContext without(TImage(), kNormal, nullptr, nullptr, nullptr);
    const struct {
        CImageLine line;
        int changes;
    } kCases[] = {
        {CImageLine(CImagePoint(9, 19), 45), 8},   // across the diagonal band, step by step
        {CImageLine(CImagePoint(9, 20), 0), 4},    // row 0: ## then #
        {CImageLine(CImagePoint(10, 20), 0), 3},   // starting on ink
        {CImageLine(CImagePoint(16, 23), 180), 2},  // row 3 from the right margin
        {CImageLine(CImagePoint(8, 20), 0), 4},    // outside, white, and the first step enters
        {CImageLine(CImagePoint(7, 20), 0), 0},    // the first step is outside: the walk ends
        {CImageLine(CImagePoint(15, 10), 90), 0},
        {CImageLine(CImagePoint(15, 19), 90), 2},  // column 5 from the top margin
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(SplTest::ValueText(c.line));
        EXPECT_EQ(Value<2>(kImageChanges, Push<TImage, CImageLine>(image, c.line)), c.changes);
    }
    EXPECT_EQ(Value<2>(kImageChanges, Push<TImage, CImageLine>(blank, CImageLine(CImagePoint(0, 0), 0))), 0);
    const CImageLine undefined(CImagePoint(), 0);
    EXPECT_TRUE(Raises<2>(kImageChanges, Push<TImage, CImageLine>(image, undefined), kCheck, 36));
    EXPECT_TRUE(Raises<2>(kImageChanges, Push<TImage, CImageLine>(TImage(), undefined), "Object", 266));
    EXPECT_TRUE(Raises<2>(kContextChanges, Push<TContext, CImageLine>(&without, undefined), "Object", 266));
    // The other counts of a missing image: 266 for the raster counts, 273 for a null context.
    EXPECT_TRUE(Raises<2>(kImageBlack, Push<TImage, CImageRect>(TImage(), CImageRect(0, 0, 1, 1)), "Object", 266));
    EXPECT_TRUE(Raises<2>(kImageLarge, Push<TImage, CFixedNumber>(TImage(), CFixedNumber(0)), "Object", 266));
    EXPECT_TRUE(Raises<2>(kContextBlack, Push<TContext, CImageRect>(&without, CImageRect(0, 0, 1, 1)), "Object", 266));
    EXPECT_TRUE(Raises<2>(kContextLarge, Push<TContext, CFixedNumber>(&without, CFixedNumber(0)), "Object", 266));
    EXPECT_TRUE(Raises<2>(kContextBlack, Push<TContext, CImageRect>(nullptr, CImageRect(0, 0, 1, 1)), "Object", 273));
}

TEST(SplMeasures, TheDescriptionsFurtherValueAndTheListSize) {
    CImageDescription description;
    description.value1 = 11;
    description.value2 = -77;
    const TImage image(new CRecognizerImage(description, 10, 10));
    CCalligraphAnalyzerContext context(image, kNormal, nullptr, nullptr, nullptr);
    CCalligraphAnalyzerContext without(TImage(), kNormal, nullptr, nullptr, nullptr);
    EXPECT_EQ(Value<2>(kImageValue, Push<TImage>(image)), -77);
    EXPECT_EQ(Value<2>(kContextValue, Push<TContext>(&context)), -77);
    EXPECT_TRUE(Raises<2>(kImageValue, Push<TImage>(TImage()), "Object", 273));
    EXPECT_TRUE(Raises<2>(kContextValue, Push<TContext>(&without), "Object", 266));
    EXPECT_TRUE(Raises<2>(kContextValue, Push<TContext>(nullptr), "Object", 273));

    CStructPatternsProbableGraphemes list;
    EXPECT_EQ(Value<2>(kProbableCount, Push<CStructPatternsProbableGraphemes*>(&list)), 0);
    for (std::u16string_view name : {u"a", u"b", u"a"}) list.names.Add(Mrw::CUnicodeString(name));
    EXPECT_EQ(Value<2>(kProbableCount, Push<CStructPatternsProbableGraphemes*>(&list)), 3);
    EXPECT_TRUE(Raises<2>(kProbableCount, Push<CStructPatternsProbableGraphemes*>(nullptr), "Object", 273));
}

// Classifiers that count their fills; each knows a grapheme's estimate or leaves it missing.
class CFillCounter final : public CalligraphQueries::IClassifiers {
public:
    bool omnifont = true, contour = true;
    std::map<int, int16_t> known;  // grapheme -> estimate of every classifier
    std::map<std::string, int> fills;

    bool HasOmnifont() const override { return omnifont; }
    bool HasContour() const override { return contour; }
    bool FillRaster(CRecVariant& v) override { return Fill("raster", v, v.r[0]); }
    bool FillOmnifont(CRecVariant& v) override { return Fill("omnifont", v, v.o[0]); }
    bool FillContour(CRecVariant& v) override { return Fill("contour", v, v.C[1]); }
    bool HasRasterDifferences() const override { return false; }
    int32_t RasterDifference(const CRecVariant&, const CRecVariant&) override { return 0x7FFFFFFF; }
    int32_t ScaledEstimate(const CRecVariant&, const CRecVariant&) override { return 0; }

private:
    bool Fill(const std::string& kind, const CRecVariant& v, int16_t& estimate) {
        ++fills[kind];
        const auto it = known.find(v.grapheme);
        if (it == known.end()) return false;
        estimate = it->second;
        return true;
    }
};

TEST(SplMeasures, VariantEstimatesAreComputedOnceAndKept) {
    CFillCounter classifiers;
    classifiers.known = {{1, 57}, {2, -3}};
    const TImage image = RecognizerTest::Make({"##"});
    CCalligraphAnalyzerContext context(image, kNormal, nullptr, nullptr, nullptr);
    context.SetClassifiers(&classifiers);
    const struct {
        int slot;
        const char* kind;
        uint32_t flag;
    } kEstimates[] = {{kContourEstimate, "contour", 0x08}, {kOmnifontEstimate, "omnifont", 0x02}, {kRasterEstimate, "raster", 0x04}};
    for (const auto& e : kEstimates) {
        SCOPED_TRACE(e.kind);
        const auto estimate = [&](CRecVariant& v) {
            // One run per library: the second library's run finds the first one's estimate.
            return SplTest::Entry<2>(e.slot, Push<TContext, CRecVariant*>(&context, &v));
        };
        CRecVariant known, negative, unknown;
        known.grapheme = 1, negative.grapheme = 2, unknown.grapheme = 9;
        classifiers.fills.clear();
        EXPECT_EQ(estimate(known), 57);
        EXPECT_NE(known.flags & e.flag, 0u);
        EXPECT_EQ(estimate(known), 57);
        EXPECT_EQ(classifiers.fills[e.kind], 1) << "a second request does not compute again";
        EXPECT_EQ(estimate(negative), 0);  // a computed estimate below 0 reads as 0
        EXPECT_EQ(estimate(unknown), 0);
        EXPECT_EQ(unknown.flags & e.flag, 0u);
        EXPECT_EQ(classifiers.fills[e.kind], 1 + 1 + 3) << "a missing estimate is asked again each time";
    }
    // Without omnifont or contour patterns those estimates are 0 and the variant unchanged.
    classifiers.omnifont = classifiers.contour = false;
    classifiers.fills.clear();
    CRecVariant v;
    v.grapheme = 1;
    EXPECT_EQ(SplTest::Entry<2>(kOmnifontEstimate, Push<TContext, CRecVariant*>(&context, &v)), 0);
    EXPECT_EQ(SplTest::Entry<2>(kContourEstimate, Push<TContext, CRecVariant*>(&context, &v)), 0);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.o[0], 0);
    EXPECT_EQ(v.C[1], 0);
    EXPECT_TRUE(classifiers.fills.empty());
    for (const auto& e : kEstimates) {
        EXPECT_TRUE(Raises<2>(e.slot, Push<TContext, CRecVariant*>(nullptr, &v), "Object", 273));
        EXPECT_TRUE(Raises<2>(e.slot, Push<TContext, CRecVariant*>(&context, nullptr), "Object", 273));
    }
}

}  // namespace
