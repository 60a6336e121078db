// The omnifont base as a source of the normalized weight receiver: a variant that came
// without omnifont data gets the distance of the image's own features to the grapheme's
// patterns, read through the normalized weights the base was written with.
#include "lumen/VidOvide/classifiers/OmnifontWeightsSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/File.h"

using namespace classifiers_test;
using namespace omnifont_test;

namespace {

CMetricImage Metric(const std::vector<std::string>& rows) {
    const CRLEImage image = MakeImage(rows);
    return CMetricImage(Mrw::CRect(0, 0, image.GetWidth(), image.GetHeight()), image, image.GetHeight(),
                        image.GetHeight());
}

// Written by the base's writer and read back, with or without a weights table.
std::unique_ptr<COmnifontPatterns> WrittenBase(const std::vector<CPatternRecord>& records,
                                               const CNormalizedWeightsTable* weights) {
    CScratchFolder folder("omnifont_weights");
    COmnifontPatterns written(u"Normal");
    written.SetPatterns(records);
    if (weights) written.SetWeights(*weights);
    written.Write(U(folder / "Normal.pat"));
    auto base = std::make_unique<COmnifontPatterns>(u"Normal");
    Mrw::CFile file(U(folder / "Normal.pat"), Mrw::CFile::openRead);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    base->LoadFrom(archive, nullptr);
    return base;
}

TEST(OmnifontWeightsSource, MissingDistanceComesFromTheImageFeatures) {
    const int o = GetGraphemeByName("o"), l = GetGraphemeByName("l"), x = GetGraphemeByName("x");
    const CMetricImage ring = Metric(kRingRows), bar = Metric(kBarRows);
    CNormalizedWeightsTable weights;
    CNormalizedWeights rising;
    rising.noWeights = false;
    for (int k = 0; k < 20; ++k) rising.thresholds[size_t(k)] = int16_t(10 + 10 * k);
    for (int g : {o, l, x}) weights.Set(g, rising);
    const auto base = WrittenBase({PatternOfImage(o, ring), PatternOfImage(l, bar)}, &weights);
    const COmnifontWeightsSource source(*base);
    ASSERT_TRUE(source.GetNormalizedWeightsTable().Has(o));

    // The ring lies near its own pattern and far from the bar's; x has no pattern at all.
    const int near = source.ComputeMissingDistance(ring, o);
    const int far = source.ComputeMissingDistance(ring, l);
    EXPECT_LT(near, far);
    EXPECT_EQ(source.ComputeMissingDistance(ring, x), COmnifontPatterns::kMaxDistance);

    for (int g : {o, l}) {
        CRecVariant v;  // no classifier data
        v.grapheme = g;
        CNormalizedWeightsRecord record;
        CalculateNormalizedWeights(nullptr, record, &source, nullptr, &ring, v, true);
        EXPECT_EQ(record.omnifont, 100 - weights.GetNormalizedDistance(g, g == o ? near : far));
        EXPECT_NE(record.weight, 0xFFFF);
        // Without the request to recognize missing distances nothing is computed.
        CNormalizedWeightsRecord untouched;
        CalculateNormalizedWeights(nullptr, untouched, &source, nullptr, &ring, v, false);
        EXPECT_EQ(untouched.omnifont, -1);
        EXPECT_EQ(untouched.weight, 0xFFFF);
    }
}

TEST(OmnifontWeightsSource, BaseWithoutWeightsKeepsTheCallersValue) {
    const int o = GetGraphemeByName("o");
    const CMetricImage ring = Metric(kRingRows);
    const auto base = WrittenBase({PatternOfImage(o, ring)}, nullptr);
    const COmnifontWeightsSource source(*base);
    EXPECT_FALSE(source.GetNormalizedWeightsTable().Has(o));
    CRecVariant v;
    v.grapheme = o;
    CNormalizedWeightsRecord record;
    CalculateNormalizedWeights(nullptr, record, &source, nullptr, &ring, v, true);
    EXPECT_EQ(record.omnifont, -1);
    EXPECT_EQ(record.weight, 0xFFFF);
}

}  // namespace
