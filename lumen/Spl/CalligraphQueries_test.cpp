#include "lumen/Spl/CalligraphQueries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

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

}  // namespace
