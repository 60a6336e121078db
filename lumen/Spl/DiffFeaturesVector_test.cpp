// The comparison object's own verdicts and pair measures: each measure is the context's
// classifiers' answer for the first variant then the second, asked once, and the handlers of
// the interpreter give what the members give.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/Spl/DiffFeaturesVector.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace CalligraphQueries;

// Each variant has data of its own, so that a pair read in the other order answers otherwise;
// every call is counted, and the order in which the estimate saw its variants is kept.
class CCountingBases final : public IClassifiers {
public:
    bool omnifont = true, contour = true;
    std::map<std::string, int> calls;

    bool HasOmnifont() const override { return omnifont; }
    bool HasContour() const override { return contour; }
    bool HasRasterDifferences() const override { return true; }
    bool FillRaster(CRecVariant& v) override {
        ++calls["raster"];
        v.r[0] = int16_t(40 + v.grapheme * 7), v.r[1] = int16_t(100 + v.grapheme * 31);
        return true;
    }
    bool FillOmnifont(CRecVariant& v) override {
        ++calls["omnifont"];
        v.o[0] = int16_t(20 + v.grapheme), v.o[1] = int16_t(300 - v.grapheme * 53);
        return true;
    }
    bool FillContour(CRecVariant& v) override {
        ++calls["contour"];
        v.C[1] = int16_t(10 + v.grapheme), v.C[0] = int16_t(50 + v.grapheme * 11);
        return true;
    }
    int32_t RasterDifference(const CRecVariant& a, const CRecVariant& b) override {
        ++calls["difference"];
        return a.grapheme * 100 + b.grapheme;
    }
    int32_t ScaledEstimate(const CRecVariant& a, const CRecVariant& b) override {
        ++calls["estimate"];
        return a.grapheme * 3 + b.grapheme;
    }
};

CRecVariant V(int grapheme) {
    CRecVariant v;
    v.grapheme = grapheme;
    return v;
}

struct SMeasure {
    const char* name;
    std::function<int32_t(const CDiffFeaturesVector&)> member;
    std::function<int32_t(IClassifiers&, CRecVariant&, CRecVariant&)> context;
};

const SMeasure kMeasures[] = {
    {"omnifont estimate", [](const CDiffFeaturesVector& v) { return v.GetOmnifontEstimate(); },
     [](IClassifiers& c, CRecVariant& a, CRecVariant& b) { return GetOmnifontEstimate(c, a, b); }},
    {"raster relation", [](const CDiffFeaturesVector& v) { return v.CompareRaster(); },
     [](IClassifiers& c, CRecVariant& a, CRecVariant& b) { return GetRasterRelation(c, a, b); }},
    {"raster difference", [](const CDiffFeaturesVector& v) { return v.CompareRasterOnImage(); },
     [](IClassifiers& c, CRecVariant& a, CRecVariant& b) { return GetRasterDifference(c, a, b); }},
    {"omnifont relation",
     [](const CDiffFeaturesVector& v) {
         CFixedNumber out(-1);
         const CFixedNumber& r = v.GetOmnifontRelativeDifference(out);
         EXPECT_EQ(&r, &out);
         return out.value;
     },
     [](IClassifiers& c, CRecVariant& a, CRecVariant& b) { return GetOmnifontRelation(c, a, b); }},
    {"contour relation",
     [](const CDiffFeaturesVector& v) {
         CFixedNumber out(-1);
         const CFixedNumber& r = v.GetContourRelativeDifference(out);
         EXPECT_EQ(&r, &out);
         return out.value;
     },
     [](IClassifiers& c, CRecVariant& a, CRecVariant& b) { return GetContourRelation(c, a, b); }},
};

struct SFixture {
    Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make({"##"});
    CCalligraphAnalyzerContext context{image, u"Normal", nullptr, nullptr, nullptr};
    CCountingBases bases;
    CRecVariant first = V(1), second = V(2);
    CDiffFeaturesVector vector;
    SFixture() {
        context.SetClassifiers(&bases);
        vector.firstVariant = &first;
        vector.secondVariant = &second;
        vector.context = &context;
    }
};

TEST(DiffFeaturesVector, EachPairMeasureIsTheContextsOwnCallWithTheVariantsInOrder) {
    for (const SMeasure& m : kMeasures) {
        SCOPED_TRACE(m.name);
        SFixture f;
        const int32_t got = m.member(f.vector);
        CCountingBases reference;
        CRecVariant a = V(1), b = V(2);
        EXPECT_EQ(got, m.context(reference, a, b));
        // The same questions, each asked once.
        EXPECT_EQ(f.bases.calls, reference.calls);
        CRecVariant c = V(1), d = V(2);
        EXPECT_NE(got, m.context(reference, d, c)) << "the pair read the other way round";
        // Asked again: the variants keep what their classifiers gave.
        const std::map<std::string, int> before = f.bases.calls;
        EXPECT_EQ(m.member(f.vector), got);
        for (const char* group : {"raster", "omnifont", "contour"}) EXPECT_EQ(f.bases.calls[group], before.count(group) ? before.at(group) : 0) << group;
    }
}

TEST(DiffFeaturesVector, MeasuresOfAnAbsentBaseAreZeroNotUndefined) {
    SFixture f;
    f.bases.omnifont = false;
    f.bases.contour = false;
    CFixedNumber out(-1);
    EXPECT_EQ(f.vector.GetOmnifontEstimate(), 0);
    EXPECT_EQ(f.vector.GetOmnifontRelativeDifference(out).value, 0);
    out = CFixedNumber(-1);
    EXPECT_EQ(f.vector.GetContourRelativeDifference(out).value, 0);
    EXPECT_EQ(f.bases.calls["omnifont"] + f.bases.calls["contour"] + f.bases.calls["estimate"], 0);
}

TEST(DiffFeaturesVector, TheLastVerdictWinsAndEachAnswersFalse) {
    CDiffFeaturesVector v;
    v.features.Add(7);
    EXPECT_FALSE(v.DecideSecond());
    EXPECT_EQ(v.forcedDecision, 2);
    EXPECT_FALSE(v.DecideFirst());
    EXPECT_EQ(v.forcedDecision, 1);
    // The features stated before a verdict stay.
    ASSERT_EQ(v.features.GetSize(), 1);
    EXPECT_EQ(v.features[0], 7);
}

}  // namespace
