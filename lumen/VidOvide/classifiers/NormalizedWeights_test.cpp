/*
 * Tests the threshold mapping, the stored form of the table and the combined weight against
 * numbers worked out by hand. Stored and ReadError carry a table to bytes and back, so a test can
 * damage single bytes in between. Most receiver tests put one record, which maps small raw
 * distances to themselves, into three CFixedSource tables, so that a weight depends on the curves
 * alone. One test feeds the receiver from a contour base written to a scratch folder.
 */
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/classifiers/ContourWeightsSource.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/EngineConstants.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

using namespace classifiers_test;

namespace {

// Thresholds first, first + step, ...
CNormalizedWeights Rising(int first, int step) {
    // A new record is absent, so the flag has to be cleared. The last threshold, first + 19 *
    // step, must fit int16: Rising(100, 100) ends at 2000.
    CNormalizedWeights w;
    w.noWeights = false;
    for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = int16_t(first + step * k);
    return w;
}

std::vector<uint8_t> Stored(const CNormalizedWeightsTable& table) {
    std::vector<uint8_t> blob;
    Mrw::CMemoryFile file(blob);
    Mrw::CArchive archive(file, Mrw::CArchive::store);
    table.Write(archive);
    archive.Close();
    return blob;
}

std::string ReadError(std::vector<uint8_t> blob, CNormalizedWeightsTable* out = nullptr) {
    Mrw::CMemoryFile file(blob);
    file.SetFileName(u"weights.bin");
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    CNormalizedWeightsTable table;
    const std::string e = ErrorOf([&] { table.Read(archive); });
    if (out) *out = table;
    return e;
}

TEST(NormalizedWeights, MappingOfOneRecord) {
    const CNormalizedWeights w = Rising(10, 10);  // 10, 20, ..., 200
    const struct {
        int d, expected;
    } cases[] = {
        {0, 0},       // 0 with threshold[0] = 10
        {5, 2},       // 5·5/10 truncated
        {9, 4},
        {10, 5},      // at threshold[0]: interval 1
        {20, 10},     // at threshold[1]: interval 2
        {25, 12},
        {199, 99},
        {200, 100},   // at the last threshold
        {32767, 100},
        {-1, 0},      // -5/10 truncates toward zero
        {-4, -2},     // negative distances keep the formula
        {-30, -15},
    };
    for (auto k : cases) EXPECT_EQ(w.GetNormalizedDistance(k.d), k.expected) << k.d;
    EXPECT_EQ(ErrorOf([] { CNormalizedWeights().GetNormalizedDistance(3); }), "internal");
    // A search can only stop on a step of no width below a first threshold of 0.
    CNormalizedWeights zero = Rising(0, 10);
    EXPECT_FALSE(zero.HasValidThresholds());
    // The search stops at k = 0 with hi = 0 and lo = 0, a step of no width; a distance of 0 or
    // more would pass this threshold.
    EXPECT_EQ(ErrorOf([&] { zero.GetNormalizedDistance(-5); }), "internal");
    CNormalizedWeights flat = Rising(10, 10);
    // Indexes 2 and 3 are now both 30. A distance that passes the first also passes the second, so
    // no lookup stops on the flat step, and only HasValidThresholds notices it.
    flat.thresholds[3] = flat.thresholds[2];
    EXPECT_FALSE(flat.HasValidThresholds());
}

TEST(NormalizedWeights, TableLookupAndStoredForm) {
    CNormalizedWeightsTable table;
    table.SetDefault(Rising(100, 100));
    const int a = GetGraphemeByName("a");
    table.Set(a, Rising(10, 10));
    // Same page as a, presence bit clear: the default applies.
    const int b = GetGraphemeByName("b");
    ASSERT_EQ(a / 256, b / 256);
    // Both give 10, but from different records: 20 is the second threshold of a's record, 200 the
    // second of the default. With a's record, 200 would give 100.
    EXPECT_EQ(table.GetNormalizedDistance(a, 20), 10);
    EXPECT_EQ(table.GetNormalizedDistance(b, 200), 10);
    EXPECT_FALSE(table.Has(b));

    std::vector<uint8_t> blob = Stored(table);
    // 1 + 40 default, 4 stored value, 4 + 4·1 page words, 32 map, 1 + 40 entry.
    ASSERT_EQ(blob.size(), size_t(41 + 4 + 8 + 32 + 41));
    EXPECT_EQ(blob[41] | blob[42] << 8 | blob[43] << 16 | blob[44] << 24, 131072);
    CNormalizedWeightsTable back;
    EXPECT_EQ(ReadError(blob, &back), "");
    EXPECT_EQ(back.GetNormalizedDistance(a, 20), 10);
    EXPECT_EQ(back.GetNormalizedDistance(b, 200), 10);
    EXPECT_EQ(Stored(back), blob);
}

TEST(NormalizedWeights, BadStoredFormsAreRefused) {
    CNormalizedWeightsTable table;
    table.SetDefault(Rising(100, 100));
    table.Set(GetGraphemeByName("a"), Rising(10, 10));
    const std::vector<uint8_t> good = Stored(table);
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
        return b;
    };
    // This is 85, the flag of a's entry. Before it lie the default flag at 0, its thresholds from
    // 1, the table size at 41, the word count at 45, the page word at 49 and the slot bitmap at
    // 53.
    const size_t entry = 41 + 4 + 8 + 32;
    // The size case stores 65,536. The falling case puts 16 after a first threshold of 100. The
    // count past the end asks for 268,435,456 words.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"default flag 2", with(0, {2})},
        {"table size", with(41, {0, 0, 1, 0})},
        {"threshold 0", with(1, {0, 0})},
        {"falling thresholds", with(3, {0x10, 0})},
        {"negative page words", with(45, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"page words past the end", with(45, {0x00, 0x00, 0x00, 0x10})},
        {"entry flag 3", with(entry, {3})},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const auto& k : cases) EXPECT_EQ(ReadError(k.bytes), "ERR_BAD_ARCHIVE") << k.what;
    // A page past the table's codes.
    std::vector<uint8_t> far = good;
    far[45] = 17;  // 17 words, the seventeenth having page 512
    // The bitmap and entry of the good form stay behind the words. Words 0 to 15 are zero, so the
    // bit for page 512, whose first code is 131,072, is what gets refused.
    std::vector<uint8_t> tail(good.begin() + 53, good.end());
    far.resize(49);
    for (int w = 0; w < 16; ++w) far.insert(far.end(), {0, 0, 0, 0});
    far.insert(far.end(), {1, 0, 0, 0});
    far.insert(far.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadError(far), "ERR_BAD_ARCHIVE");
}

TEST(NormalizedWeights, CurveConstantsMatchExactRationals) {
    // A = (X/2)(sqrt(1 + 4C/(DX)) - 1), B = C/A - D, evaluated with exact rationals (Newton's
    // square root on fractions) to nine places.
    const CEngineNumbers& n = EngineNumbers();
    // The constants are floats, and the margins of these three are little more than the gap
    // between neighbouring floats: about 1.9e-6 from 16 to 32 and 3.8e-6 from 32 to 64.
    EXPECT_NEAR(n.weightA, 20.873254924, 2e-6);
    EXPECT_NEAR(n.weightB, 20.782512766, 2e-6);
    EXPECT_NEAR(n.weightC, 51.046863561, 4e-6);
    EXPECT_NEAR(n.weightA1, 81.173769149, 1e-5);
    EXPECT_NEAR(n.weightB1, 31.173769149, 1e-5);
    EXPECT_NEAR(n.weightC1, 141.796843226, 2e-5);
    // The hyperbolas through (0, D) and (X, 0).
    EXPECT_NEAR(RasterWeightCurve(0), 350, 1e-4);
    EXPECT_NEAR(OmnifontWeightCurve(0), 450, 1e-4);
    EXPECT_NEAR(ContourWeightCurve(0), 250, 1e-4);
    EXPECT_NEAR(RasterWeightCurve(90), 0, 1e-4);
    EXPECT_NEAR(OmnifontWeightCurve(300), 0, 1e-4);
    EXPECT_NEAR(ContourWeightCurve(90), 0, 1e-4);
}

// A base with one table and a fixed distance for variants without one.
class CFixedSource : public INormalizedDistanceSource {
public:
    CNormalizedWeightsTable table;
    int missing = 0;
    // Mutable, because the counting happens in a const method; it shows whether a missing distance
    // was asked for at all.
    mutable int asked = 0;
    const CNormalizedWeightsTable& GetNormalizedWeightsTable() const override { return table; }
    int ComputeMissingDistance(const CMetricImage&, int) const override {
        ++asked;
        return missing;
    }
};

class NormalizedWeightsReceiver : public testing::Test {
protected:
    // A raw 37 stops at k = 7 with lo = 35 and hi = 40: 2 * 5 / 5 + 35 = 37. The code a is already
    // set, since members are initialized before this body runs.
    NormalizedWeightsReceiver() {
        // Identity-like mapping: raw 0..99 map to 0..99 (thresholds 5, 10, ..., 100).
        for (CFixedSource* s : {&raster, &omnifont, &contour}) s->table.Set(a, Rising(5, 5));
    }
    // Starts from an untouched record, -1 in the three fields and 0xFFFF as weight, so a value
    // that differs was put there by the receiver.
    CNormalizedWeightsRecord Run(const CRecVariant& v, bool missing = false) {
        CNormalizedWeightsRecord record;
        CalculateNormalizedWeights(&raster, record, &omnifont, &contour, &image, v, missing);
        return record;
    }
    int a = GetGraphemeByName("a");
    CFixedSource raster, omnifont, contour;
    CMetricImage image;
};

TEST_F(NormalizedWeightsReceiver, OneClassifierAlone) {
    // The pairs 55/56, 28/29 and 31/32 lie on both sides of the upper clamp: omnifont 55 gives
    // 100.78 and 56 gives 99.06, truncated to 99.
    const struct {
        uint32_t flag;
        int distance;
        int weight;
    } cases[] = {
        {RVF_OEstimate, 0, 100},   // 450 clamped
        {RVF_OEstimate, 100, 51},  // 10000/120.78 - 31.17
        {RVF_OEstimate, 55, 100},
        {RVF_OEstimate, 56, 99},
        {RVF_REstimate, 28, 100},
        {RVF_REstimate, 29, 99},
        {RVF_REstimate, 90, 0},
        {RVF_REstimate, 100, 0},  // below zero, clamped
        {RVF_BigCEstimate, 31, 100},
        {RVF_BigCEstimate, 32, 99},
    };
    for (auto k : cases) {
        CRecVariant v;
        v.grapheme = a;
        v.flags = k.flag;
        // All three places get the distance, but one flag is set; a classifier that counted
        // without its flag would shift the mean and lose its -1.
        v.o[1] = v.r[1] = v.C[0] = int16_t(k.distance);
        const CNormalizedWeightsRecord record = Run(v);
        EXPECT_EQ(record.weight, k.weight) << k.flag << " " << k.distance;
        // The one that counted is turned; the others stay -1, never 101.
        EXPECT_EQ(record.omnifont, k.flag == RVF_OEstimate ? 100 - k.distance : -1);
        EXPECT_EQ(record.raster, k.flag == RVF_REstimate ? 100 - k.distance : -1);
        EXPECT_EQ(record.contour, k.flag == RVF_BigCEstimate ? 100 - k.distance : -1);
    }
}

TEST_F(NormalizedWeightsReceiver, MeanOfClassifiersAndMissingDistances) {
    CRecVariant v;
    v.grapheme = a;
    v.flags = RVF_REstimate | RVF_OEstimate;
    v.r[1] = 40;
    v.o[1] = 100;
    // (9000/60.87 - 81.17 + 10000/120.78 - 31.17) / 2 = (66.68 + 51.62) / 2
    EXPECT_EQ(Run(v).weight, 59);
    // A missing contour distance is computed only on request.
    contour.missing = 50;
    EXPECT_EQ(Run(v).contour, -1);
    EXPECT_EQ(contour.asked, 0);
    const CNormalizedWeightsRecord all = Run(v, true);
    EXPECT_EQ(contour.asked, 1);
    EXPECT_EQ(all.contour, 50);
    // (66.68 + 51.62 + 56.13) / 3 = 58.14, so 58; the mean is far enough from a whole number for
    // the rounded summands to do no harm.
    EXPECT_EQ(all.weight, int((66.68 + 51.62 + (20000 / (50 + 51.046864) - 141.796843)) / 3));
    // Flag 0x400 without classifier data asks for the missing ones too.
    CRecVariant marked;
    marked.grapheme = a;
    marked.flags = RVF_MarkM;
    // Run passes false below, so the flag alone makes the receiver ask, and 100 - 30 = 70 comes
    // back.
    raster.missing = omnifont.missing = 30;
    EXPECT_EQ(Run(marked).raster, 70);
    // A grapheme without a record of its own keeps the caller's values.
    CRecVariant other = v;
    other.grapheme = GetGraphemeByName("b");
    const CNormalizedWeightsRecord none = Run(other, true);
    EXPECT_EQ(none.weight, 0xFFFF);
    EXPECT_EQ(none.raster, -1);
    // A present slot holding an absent record counts as no record.
    raster.table.Set(other.grapheme, CNormalizedWeights());
    EXPECT_EQ(Run(other, true).raster, -1);
}

TEST_F(NormalizedWeightsReceiver, MissingContourDistanceFromTheContourBase) {
    CScratchFolder folder("weights");
    CCommonPatternSet set(CContourPatterns::DefaultCurve());
    CPatternRecord record;
    record.Key = uint32_t(a);
    for (uint8_t& c : record.Coded) c = CodePatternValue(3, 7);
    set.SetRecords({record});
    CNormalizedWeightsTable table;
    table.Set(a, Rising(5, 5));
    // Stored together with the patterns: the receiver's lookups use what base read back, while
    // this object gives the expected value.
    CContourPatterns::Write(U(folder / "c.svc"), set, &table);
    CContourPatterns base(u"Normal", U(folder / "c.svc"), nullptr);
    const CContourWeightsSource source(base);

    std::vector<uint32_t> words;
    for (int y = 0; y < 20; ++y) {
        words.push_back(MakeRLERun(2, 8));
        words.push_back(RLE_LINE_END);
    }
    const CMetricImage bar(Mrw::CRect(0, 0, 10, 20), CRLEImage::FromRunWords(10, 20, words.data(), words.size()), 20, 20);
    // The variant has no flags and brings no distance; the true passed below is what makes the
    // receiver compute one.
    CRecVariant v;
    v.grapheme = a;
    CNormalizedWeightsRecord record2;
    CalculateNormalizedWeights(nullptr, record2, nullptr, &source, &bar, v, true);
    const int distance = source.ComputeMissingDistance(bar, a);
    EXPECT_GE(distance, 0);
    EXPECT_EQ(record2.contour, 100 - table.GetNormalizedDistance(a, distance));
    EXPECT_NE(record2.weight, 0xFFFF);
}

TEST_F(NormalizedWeightsReceiver, CacheWeightWhenNoClassifierCounts) {
    const struct {
        uint32_t flags;
        int cache;
        int weight;
    } cases[] = {{RVF_CEstimate, 30, 60}, {RVF_CEstimate, 49, 98}, {RVF_CEstimate, 50, 100}, {0, 30, 0xFFFF}};
    for (auto k : cases) {
        CRecVariant v;
        // The grapheme b has no record in the three tables, so no classifier counts and the cache
        // weight is reached. Without RVF_CEstimate the 30 in c[0] is ignored.
        v.grapheme = GetGraphemeByName("b");
        v.flags = k.flags;
        v.c[0] = int16_t(k.cache);
        EXPECT_EQ(Run(v).weight, k.weight) << k.cache;
    }
}

}  // namespace
