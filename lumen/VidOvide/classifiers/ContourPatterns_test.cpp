#include "lumen/VidOvide/classifiers/ContourPatterns.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

using namespace classifiers_test;

namespace {

// A record whose 74 positions all hold value, with full weight.
CPatternRecord Record(int grapheme, int value) {
    CPatternRecord r;
    r.Key = uint32_t(grapheme);
    for (uint8_t& c : r.Coded) c = CodePatternValue(value, 7);
    return r;
}

SContourFeatures Features(int value) {
    SContourFeatures f;
    for (uint8_t& v : f.values) v = uint8_t(value);
    f.computed = true;
    return f;
}

CNormalizedWeights Weights(int first) {
    CNormalizedWeights w;
    w.noWeights = false;
    for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = uint16_t(first + 10 * k);
    return w;
}

class ContourPatterns : public testing::Test {
protected:
    ContourPatterns() : set(CContourPatterns::DefaultCurve()) {
        a = GetGraphemeByName("a");
        b = GetGraphemeByName("b");
        // Distances to a query of 10 everywhere: 0, 74, 296 and 666.
        set.SetRecords({Record(b, 12), Record(a, 10), Record(a, 11), Record(a, 13)});
        weights.Set(a, Weights(5));
    }
    std::filesystem::path Write(const char* name, bool withWeights = true, int version = 3) {
        const std::filesystem::path p = folder / name;
        CContourPatterns::Write(U(p), set, withWeights ? &weights : nullptr, version);
        return p;
    }
    std::string LoadError(const std::filesystem::path& p) {
        return ErrorOf([&] { CContourPatterns base(u"Normal", U(p), nullptr); });
    }

    CGridSetPoolUser pool;
    CScratchFolder folder{"contour"};
    CCommonPatternSet set;
    CNormalizedWeightsTable weights;
    int a = 0, b = 0;
};

TEST_F(ContourPatterns, CurveGivesTheWeightOfADistance) {
    const std::pair<int, int> cases[] = {{0, 55}, {60, 55}, {80, 53}, {125, 45}, {460, 0}, {500, 0}};
    for (auto [distance, weight] : cases) EXPECT_EQ(set.WeightOf(distance), weight) << distance;
}

TEST_F(ContourPatterns, VersionsTwoAndThreeLoadAlike) {
    // The patterns folder holds no omnifont file: the base works without its companion.
    CRecognizerPatternsManager::Instance().SetPatternsFolder(U(folder / ""));
    for (int version : {2, 3}) {
        CContourPatterns base(u"Normal", U(Write("v.svc", true, version)), nullptr);
        EXPECT_EQ(base.Set().Records().size(), 4u);
        EXPECT_TRUE(base.GetGridSet().Has(a));
        EXPECT_TRUE(base.GetGridSet().Has(b));
        EXPECT_FALSE(base.HasOmnifontCompanion());
    }
}

TEST_F(ContourPatterns, HeaderFaultsAreRefused) {
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* error;
    } cases[] = {
        {"version 1", 8, 1, "ERR_BAD_ARCHIVE_VERSION"},
        {"version 4", 8, 4, "ERR_BAD_ARCHIVE_VERSION"},
        {"second word", 4, 3, "ERR_BAD_ARCHIVE_VERSION"},
        {"fourth word", 12, 18, "ERR_BAD_ARCHIVE_VERSION"},
        {"vector length", 16, 73, "ERR_BAD_ARCHIVE_VERSION"},
        {"magic", 0, 0x53564351, "ERR_BAD_ARCHIVE"},
        {"record count past the end", 48, 1000, "ERR_BAD_ARCHIVE"},
        {"negative record count", 48, 0xFFFFFFFF, "ERR_BAD_ARCHIVE"},
        {"undefined grapheme", 52, 0, "ERR_BAD_ARCHIVE"},
    };
    const std::vector<uint8_t> good = ReadBytes(Write("good.svc"));
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
        WriteBytes(folder / "bad.svc", bytes);
        EXPECT_EQ(LoadError(folder / "bad.svc"), c.error) << c.what;
    }
    EXPECT_EQ(LoadError(folder / "missing.svc"), "ERR_CANT_OPEN_FILE");
}

TEST_F(ContourPatterns, TruncatedFilesAreBadArchives) {
    const std::vector<uint8_t> good = ReadBytes(Write("good.svc"));
    for (size_t size : {size_t(0), size_t(20), size_t(48), size_t(100), good.size() - 1}) {
        WriteBytes(folder / "cut.svc", std::vector<uint8_t>(good.begin(), good.begin() + long(size)));
        EXPECT_EQ(LoadError(folder / "cut.svc"), "ERR_BAD_ARCHIVE") << size;
    }
}

TEST_F(ContourPatterns, WeightsTableFaultsAreBadArchives) {
    const std::vector<uint8_t> good = ReadBytes(Write("good.svc"));
    const size_t table = 48 + 4 + 4 * 78 + 4 + 8 * 8;  // the default flag
    ASSERT_EQ(good[table], 1);
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"default flag 2", table, {2}},
        {"table size", table + 1, {0, 0, 1, 0}},
        {"17 page words", table + 5, {17, 0, 0, 0}},
        {"negative page words", table + 5, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.offset));
        WriteBytes(folder / "bad.svc", bytes);
        EXPECT_EQ(LoadError(folder / "bad.svc"), "ERR_BAD_ARCHIVE") << c.what;
    }
}

TEST_F(ContourPatterns, NormalizedWeightsByGrapheme) {
    CContourPatterns base(u"Normal", U(Write("w.svc")), nullptr);
    int out = -1;
    ASSERT_TRUE(base.GetNormalizedWeight(a, 10, out));
    EXPECT_EQ(out, 7);  // 5 + 5 * (10 - 5) / 10
    EXPECT_TRUE(base.GetNormalizedWeight(a, 400, out));
    EXPECT_EQ(out, 100);
    // b's page is present, its slot is not: the default, which has no weights.
    ASSERT_EQ(a / 256, b / 256);
    EXPECT_FALSE(base.GetNormalizedWeight(b, 10, out));
    EXPECT_FALSE(base.GetNormalizedWeight(65536 + 'x', 10, out));
    EXPECT_EQ(base.Weights().Get(a), Weights(5));

    CContourPatterns plain(u"Normal", U(Write("plain.svc", false)), nullptr);
    EXPECT_FALSE(plain.GetNormalizedWeight(a, 10, out));
    EXPECT_TRUE(plain.Weights().Default().noWeights);
}

TEST_F(ContourPatterns, DefaultWeightsAnswerForAbsentCodes) {
    weights.SetDefault(Weights(100));
    CContourPatterns base(u"Normal", U(Write("d.svc")), nullptr);
    int out = -1;
    ASSERT_TRUE(base.GetNormalizedWeight(b, 100, out));
    EXPECT_EQ(out, 5);
}

TEST_F(ContourPatterns, RepeatsOfAGraphemeInARowAreDropped) {
    CContourPatterns base(u"Normal", U(Write("r.svc")), nullptr);
    std::vector<CRecVariant> variants;
    base.Recognize(Features(10), variants, false, nullptr);
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_EQ(variants[0].grapheme, a);
    EXPECT_EQ(variants[1].grapheme, b);
    EXPECT_EQ(variants[2].grapheme, a);
    EXPECT_EQ(variants[0].C[0], 0);
    EXPECT_EQ(variants[0].weight, 55);
    EXPECT_EQ(variants[1].C[0], 296);
    EXPECT_EQ(variants[1].weight, 20);
    EXPECT_EQ(variants[2].C[0], 500);  // 666, capped
    EXPECT_EQ(variants[2].C[1], 0);
    for (const CRecVariant& v : variants) EXPECT_EQ(v.flags, RVF_BigCEstimate);
    EXPECT_THROW(base.Recognize(Features(10), variants, true, nullptr), Mrw::CInternalError);
}

TEST_F(ContourPatterns, EstimateOnlyOnce) {
    CContourPatterns base(u"Normal", U(Write("e.svc")), nullptr);
    CRecVariant v;
    v.grapheme = b;
    base.EstimateVariant(v, Features(12), false, nullptr);
    EXPECT_EQ(v.C[0], 0);
    EXPECT_EQ(v.C[1], 55);
    EXPECT_TRUE(v.flags & RVF_BigCEstimate);
    base.EstimateVariant(v, Features(0), false, nullptr);
    EXPECT_EQ(v.C[0], 0);
    CRecVariant none;
    none.grapheme = GetGraphemeByName("c");
    base.EstimateVariant(none, Features(12), false, nullptr);
    EXPECT_EQ(none.C[0], 500);
}

TEST_F(ContourPatterns, DoubtfulAnswers) {
    CContourPatterns base(u"Normal", U(Write("q.svc")), nullptr);
    CRecVariant v;
    v.grapheme = a;
    v.weight = 52;
    EXPECT_TRUE(base.IsDoubtful({}, 10, 10));
    EXPECT_FALSE(base.IsDoubtful({v}, 10, 10));
    EXPECT_TRUE(base.IsDoubtful({v}, 10, 30));  // three times as high as wide
    EXPECT_TRUE(base.IsDoubtful({v}, 30, 10));
    EXPECT_FALSE(base.IsDoubtful({v}, 10, 29));
    v.weight = 49;
    EXPECT_TRUE(base.IsDoubtful({v}, 10, 10));
    // A grapheme of the doubtful set needs 54.
    v.grapheme = GetGraphemeByName("W");
    v.weight = 53;
    EXPECT_TRUE(base.IsDoubtful({v}, 10, 10));
    v.weight = 54;
    EXPECT_FALSE(base.IsDoubtful({v}, 10, 10));
}

TEST_F(ContourPatterns, GridSetRestrictsLoadAndCopy) {
    CGridSet onlyB;
    onlyB.Clear();
    onlyB.Add(b);
    CContourPatterns restricted(u"Normal", U(Write("g.svc")), &onlyB);
    EXPECT_EQ(restricted.Set().Records().size(), 1u);
    EXPECT_FALSE(restricted.GetGridSet().Has(a));

    CContourPatterns full(u"Normal", U(Write("g.svc")), nullptr);
    std::unique_ptr<CContourPatterns> copy(full.CloneForGridSet(onlyB));
    EXPECT_EQ(copy->Set().Records().size(), 1u);
    EXPECT_FALSE(copy->Weights().Has(a));
    EXPECT_TRUE(copy->Weights().Has(b));  // admitted: it takes the default into its slot
    CGridSet all;
    all.Clear();
    all.AddAll();
    std::unique_ptr<CContourPatterns> whole(full.CloneForGridSet(all));
    EXPECT_EQ(whole->Set().Records().size(), 4u);
    EXPECT_EQ(whole->Weights().Get(a), Weights(5));
    EXPECT_FALSE(whole->Weights().Has(b));
}

TEST_F(ContourPatterns, CurvesMustFallWithinTheirBounds) {
    using P = std::vector<CApproximationPoint>;
    EXPECT_TRUE(IsValidPointTable(CContourPatterns::DefaultCurve(), 0, INT32_MAX));
    EXPECT_FALSE(IsValidPointTable(P{{0, 55}}, 0, INT32_MAX));
    EXPECT_FALSE(IsValidPointTable(P{{0, 56}, {10, 0}}, 0, INT32_MAX));
    EXPECT_FALSE(IsValidPointTable(P{{0, 10}, {10, 20}}, 0, INT32_MAX));
    EXPECT_FALSE(IsValidPointTable(P{{-1, 10}, {10, 0}}, 0, INT32_MAX));
    EXPECT_TRUE(IsValidPointTable(P{{0, 10}, {10, 20}}, 100, 0));
}

TEST_F(ContourPatterns, RegisteredAsTheContourKind) {
    const CPatternsKindRecord* kind = FindPatternsKind(u"Contour");
    ASSERT_NE(kind, nullptr);
    const std::filesystem::path p = Write("k.svc");
    Mrw::CPtr<IPatternSet> loaded = kind->create(u"Normal", U(p), nullptr, nullptr);
    ASSERT_FALSE(loaded.IsNull());
    auto* base = dynamic_cast<CContourPatterns*>(loaded.Get());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Set().Records().size(), 4u);
    set.SetRecords({Record(a, 10)});
    CContourPatterns::Write(U(p), set, nullptr);
    loaded->Reload();
    EXPECT_EQ(base->Set().Records().size(), 1u);
}

}  // namespace
