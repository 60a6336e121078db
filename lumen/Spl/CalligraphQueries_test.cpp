#include "lumen/Spl/CalligraphQueries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace {

using namespace CalligraphQueries;

// Classifiers that count their answers: a variant's group comes from tables by grapheme.
class CCountingClassifiers final : public IClassifiers {
public:
    bool omnifont = true, contour = true, differences = true;
    std::map<int, std::pair<int, int>> raster, omnifontData, contourData;  // weight, distance
    std::map<std::string, int> calls;
    std::optional<int> scaled;

    bool HasOmnifont() const override { return omnifont; }
    bool HasContour() const override { return contour; }
    bool HasRasterDifferences() const override { return differences; }
    bool FillRaster(CRecVariant& v) override {
        ++calls["raster"];
        auto it = raster.find(v.grapheme);
        if (it == raster.end()) return false;
        v.r[0] = int16_t(it->second.first), v.r[1] = int16_t(it->second.second);
        return true;
    }
    bool FillOmnifont(CRecVariant& v) override {
        ++calls["omnifont"];
        auto it = omnifontData.find(v.grapheme);
        if (it == omnifontData.end()) return false;
        v.o[0] = int16_t(it->second.first), v.o[1] = int16_t(it->second.second);
        return true;
    }
    bool FillContour(CRecVariant& v) override {
        ++calls["contour"];
        auto it = contourData.find(v.grapheme);
        if (it == contourData.end()) return false;
        v.C[1] = int16_t(it->second.first), v.C[0] = int16_t(it->second.second);
        return true;
    }
    int32_t RasterDifference(const CRecVariant&, const CRecVariant&) override { return ++calls["difference"], 77; }
    int32_t ScaledEstimate(const CRecVariant&, const CRecVariant&) override { return OmnifontEstimate(scaled); }
};

CRecVariant V(int grapheme) {
    CRecVariant v;
    v.grapheme = grapheme;
    return v;
}

TEST(CalligraphContext, EachGroupIsComputedOncePerVariant) {
    CCountingClassifiers c;
    c.raster = {{1, {50, 30}}, {2, {-4, 20}}};
    c.omnifontData = {{1, {60, 30}}, {2, {-1, 20}}};
    c.contourData = {{1, {9, 30}}, {2, {3, 20}}};
    CRecVariant a = V(1), b = V(2);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(GetCachedRasterEstimate(c, a), 50);
        EXPECT_EQ(GetCachedRasterEstimate(c, b), 0);  // negative weights read 0
        EXPECT_EQ(GetCachedOmnifontEstimate(c, a), 60);
        EXPECT_EQ(GetCachedOmnifontEstimate(c, b), 0);
        EXPECT_EQ(GetCachedContourEstimate(c, a), 9);
        EXPECT_EQ(GetOmnifontRelation(c, a, b), 512);
        EXPECT_EQ(GetContourRelation(c, a, b), 512);
        EXPECT_EQ(GetRasterRelation(c, a, b), 128);
        EXPECT_EQ(GetRasterRelation(c, b, a), -128);
    }
    EXPECT_EQ(c.calls["raster"], 2);
    EXPECT_EQ(c.calls["omnifont"], 2);
    EXPECT_EQ(c.calls["contour"], 2);
    EXPECT_EQ(a.flags, kRasterGroup | kRasterPatternByte | kOmnifontGroup | kContourGroup);

    // A grapheme without raster patterns keeps its flag clear and asks again next time.
    CRecVariant none = V(3);
    EXPECT_EQ(GetCachedRasterEstimate(c, none), 0);
    EXPECT_EQ(GetRasterRelation(c, a, none), 0);
    EXPECT_EQ(none.flags & kRasterGroup, 0u);
    // So do the omnifont and contour groups: the relations with it stay 0.
    EXPECT_EQ(GetOmnifontRelation(c, a, none), 0);
    EXPECT_EQ(GetContourRelation(c, none, a), 0);
    EXPECT_EQ(none.flags, 0u);
}

TEST(CalligraphContext, RelationsAndEstimates) {
    EXPECT_EQ(Relation(30, 20), 512);
    EXPECT_EQ(Relation(0, 5), -5120);
    EXPECT_EQ(Relation(20, 30), -512);
    EXPECT_EQ(RasterRelation(30, 20), 128);
    EXPECT_EQ(RasterRelation(20, 30), -128);
    EXPECT_EQ(RasterRelation(1000, 1), 2048);
    EXPECT_EQ(RasterRelation(1, 1000), -2048);
    EXPECT_EQ(RasterRelation(7, 7), 0);
    EXPECT_EQ(OmnifontEstimate(1500), 30);
    EXPECT_EQ(OmnifontEstimate(9000), 30);
    EXPECT_EQ(OmnifontEstimate(-1500), 0);
    EXPECT_EQ(OmnifontEstimate(-9000), 0);
    EXPECT_EQ(OmnifontEstimate(0), 15);
    EXPECT_EQ(OmnifontEstimate(std::nullopt), 0);
}

TEST(CalligraphContext, RasterDifferenceNeedsTrustedWeights) {
    CCountingClassifiers c;
    c.raster = {{1, {39, 10}}, {2, {25, 12}}, {3, {40, 10}}, {4, {20, 12}}};
    CRecVariant a = V(1), b = V(2), strong = V(3), weak = V(4);
    EXPECT_EQ(GetRasterDifference(c, a, b), 0);
    EXPECT_EQ(c.calls["difference"], 0);
    EXPECT_EQ(GetRasterDifference(c, strong, weak), 77);
    c.differences = false;
    EXPECT_EQ(GetRasterDifference(c, strong, weak), 0);
    EXPECT_EQ(c.calls["difference"], 1);
}

TEST(CalligraphContext, MissingBasesGiveZeroAndTouchNothing) {
    CCountingClassifiers c;
    c.omnifont = c.contour = false;
    c.scaled = 1500;
    CRecVariant a = V(1), b = V(2);
    EXPECT_EQ(GetCachedOmnifontEstimate(c, a), 0);
    EXPECT_EQ(GetCachedContourEstimate(c, a), 0);
    EXPECT_EQ(GetOmnifontRelation(c, a, b), 0);
    EXPECT_EQ(GetContourRelation(c, a, b), 0);
    EXPECT_EQ(GetOmnifontEstimate(c, a, b), 0);
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(c.calls.size(), 0u);
    c.omnifont = true;
    EXPECT_EQ(GetOmnifontEstimate(c, a, b), 30);
}

// ---- The entries that ask a vector's context, and the context's image measures ----

using SplTest::kNullObject;
using SplTest::Push;

TEST(CalligraphContext, VectorQueriesAskTheClassifiersOfTheVectorsContext) {
    CCountingClassifiers c;
    c.raster = {{1, {50, 30}}, {2, {30, 20}}};
    c.omnifontData = {{1, {60, 30}}, {2, {40, 20}}};
    c.contourData = {{1, {9, 0}}, {2, {3, 5}}};
    c.scaled = -1500;
    CCalligraphAnalyzerContext context({}, u"Normal", nullptr, nullptr, nullptr);
    context.SetClassifiers(&c);
    CRecVariant a = V(1), b = V(2);
    CDiffFeaturesVector vector;
    vector.context = &context;
    vector.firstVariant = &a;
    vector.secondVariant = &b;
    EXPECT_EQ(SplTest::Entry<2>(32, Push(&vector)), 128);
    EXPECT_EQ(SplTest::Entry<2>(33, Push(&vector)), 77);
    EXPECT_EQ(SplTest::Entry<2>(34, Push(&vector)), 0);
    EXPECT_EQ(SplTest::Entry<4>(36, Push(&vector)).value, 512);
    EXPECT_EQ(SplTest::Entry<4>(37, Push(&vector)).value, -5120);
    // Each group once per variant, however often the entries ran.
    EXPECT_EQ(c.calls["raster"], 2);
    EXPECT_EQ(c.calls["omnifont"], 2);
    EXPECT_EQ(c.calls["contour"], 2);

    // Ours: a vector, context or variant that is missing is a null object.
    CDiffFeaturesVector* none = nullptr;
    EXPECT_EQ(SplTest::EntryOutcome<2>(32, Push(none)), kNullObject);
    vector.secondVariant = nullptr;
    EXPECT_EQ(SplTest::EntryOutcome<4>(36, Push(&vector)), kNullObject);
    vector.secondVariant = &b;
    vector.context = nullptr;
    EXPECT_EQ(SplTest::EntryOutcome<2>(34, Push(&vector)), kNullObject);
}

TEST(CalligraphContext, MeasuresOfTheContextImage) {
    // The ring of eight rows: base line on its last row, letter height 8.
    Mrw::CPtr<CRecognizerImage> image = ContourEntries::ImageOfRows(SplTest::kRingRows);
    CCalligraphAnalyzerContext context(image, u"Normal", nullptr, nullptr, nullptr);
    CCalligraphAnalyzerContext* c = &context;
    EXPECT_EQ(SplTest::Entry<5>(64, Push(c)).value, 8 * 1024);
    EXPECT_EQ(SplTest::Entry<8>(20, Push(c)), 7);
    const int32_t width = image->GetContourImage().GetStrokeWidth().value;
    EXPECT_GT(width, 0);
    EXPECT_EQ(SplTest::Entry<5>(65, Push(c)).value, width);
    EXPECT_EQ(SplTest::Entry<5>(66, Push(c)).value, width);

    CCalligraphAnalyzerContext blind({}, u"Normal", nullptr, nullptr, nullptr);
    CCalligraphAnalyzerContext* none = nullptr;
    for (int slot : {64, 65, 66}) {
        EXPECT_EQ(SplTest::EntryOutcome<5>(slot, Push(&blind)), SplTest::kNoImage) << slot;
        EXPECT_EQ(SplTest::EntryOutcome<5>(slot, Push(none)), kNullObject) << slot;
    }
    EXPECT_EQ(SplTest::EntryOutcome<8>(20, Push(&blind)), SplTest::kNoImage);
}

// ---- The context's own classifiers over a real raster base ----

CRasterPatternSource RasterPattern(int grapheme, int number, int base, uint8_t value, uint8_t patternByte) {
    CRasterPatternSource p;
    p.grapheme = grapheme;
    p.number = number;
    p.scale = 1 << 20;  // distance = 1000 - base - 2 * sum
    p.base = int16_t(base);
    p.patternByte = patternByte;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) p.values.push_back(uint8_t((row + column) % 3 == 0 ? value : 0));
    p.thresholds.assign(4, int16_t(-1));
    return p;
}

TEST(CalligraphContext, TheRasterBaseAnswersAsItsRecognizerAsksIt) {
    const int a = GetGraphemeByName("a"), b = GetGraphemeByName("b");
    CRasterBaseContents contents;
    contents.params = {4, 4, 0, 0};
    contents.patterns = {RasterPattern(a, 0, 300, 20, 7), RasterPattern(a, 1, 100, 40, 9)};
    // A pair test that weighs each of the 16 cells differently.
    CRasterPairRecord pair;
    pair.second = {b, 0};
    for (int i = 0; i < 16; ++i) pair.terms.push_back({uint8_t(i), int8_t((i * 37 + 3) % 127)});
    ASSERT_LT(a, b);
    contents.pairs = {{{a, 0}, pair}};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumen_calligraph_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Mrw::CUnicodeString file = Mrw::CUnicodeString::FromUtf8((folder / "base.pts").string());
    CRasterPatterns::Write(file, contents);
    CRasterPatterns base(u"Normal");
    base.Load(file, static_cast<const CPatternList*>(nullptr));
    std::filesystem::remove_all(folder);

    // What the raster recognizer computes for the same image.
    Mrw::CPtr<CRecognizerImage> image = ContourEntries::ImageOfRows(SplTest::kRingRows);
    const CMetricImage& metric = image->GetDescription().metric;
    CRasterCompareCode code;
    CRasterCompareCode::Prepare(BuildStickImage(metric, base.Params()), base.Params(), false, code);
    const auto [number, distance] = base.GetGraphemeDistance(metric, code, a, 0);
    CRasterCompareCode::Release(code);

    CCalligraphAnalyzerContext context(image, u"Normal", &base, nullptr, nullptr);
    CalligraphQueries::IClassifiers& classifiers = context.GetClassifiers();
    CRecVariant va = V(a), vb = V(b);
    EXPECT_EQ(GetCachedRasterEstimate(classifiers, va), std::max(base.WeightOf(distance), 0));
    EXPECT_EQ(va.r[1], distance);
    EXPECT_EQ(va.r[2], number);
    EXPECT_EQ(va.f, number == 0 ? 7 : 9);
    EXPECT_EQ(va.flags, kRasterGroup | kRasterPatternByte);
    // b has no patterns; the base no pairs; there are no omnifont and contour bases.
    EXPECT_EQ(GetCachedRasterEstimate(classifiers, vb), 0);
    EXPECT_EQ(vb.flags, 0u);
    EXPECT_EQ(GetOmnifontEstimate(classifiers, va, vb), 0);
    EXPECT_EQ(GetCachedContourEstimate(classifiers, va), 0);

    // The difference reads the stick image as cells, -1 for black: here against cells read
    // pixel by pixel.
    const CRLEImage stick = BuildStickImage(metric, base.Params());
    int8_t cells[16];
    int black = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            cells[y * 4 + x] = stick.CountBlackPixelsInRect(Mrw::CRect(x, y, x + 1, y + 1)) ? -1 : 0;
            black += cells[y * 4 + x] != 0;
        }
    ASSERT_GT(black, 0);
    ASSERT_LT(black, 16);
    CRecVariant first = V(a), second = V(b);
    first.flags = second.flags = RVF_REstimate;
    first.r[0] = 50, first.r[1] = 30, first.r[2] = 0;
    second.r[0] = 30, second.r[1] = 20, second.r[2] = 0;
    EXPECT_TRUE(classifiers.HasRasterDifferences());
    const int32_t expected = base.GetDifference(first, second, cells);
    ASSERT_NE(expected, kNoRasterDifference);
    EXPECT_EQ(classifiers.RasterDifference(first, second), expected);
    EXPECT_EQ(GetRasterDifference(classifiers, first, second), expected);

    // The raster queries need the base and the image.
    CCalligraphAnalyzerContext noBase(image, u"Normal", nullptr, nullptr, nullptr);
    CRecVariant fresh = V(a);
    EXPECT_TRUE(SplTest::RaisesInternalError([&] { GetCachedRasterEstimate(noBase.GetClassifiers(), fresh); },
                                             "Object", 273));
    CCalligraphAnalyzerContext noImage({}, u"Normal", &base, nullptr, nullptr);
    EXPECT_TRUE(SplTest::RaisesInternalError([&] { GetCachedRasterEstimate(noImage.GetClassifiers(), fresh); },
                                             "Object", 266));
}

}  // namespace
