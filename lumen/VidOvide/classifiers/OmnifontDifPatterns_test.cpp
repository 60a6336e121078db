#include "lumen/VidOvide/classifiers/OmnifontDifPatterns.h"

#include <gtest/gtest.h>

#include <thread>

#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/contours/MetricImage.h"

using namespace classifiers_test;
using namespace omnifont_test;

namespace {

CDiffPatternBody Applied(int16_t bias, int16_t divisor, int16_t a1 = 0, int16_t a2 = 0) {
    CDiffPatternBody b;
    b.bias = bias;
    b.divisor = divisor;
    b.a1 = a1;
    b.a2 = a2;
    b.inactive = 0;
    return b;
}

CRecVariant Omnifont(int grapheme, int16_t weight, int16_t distance, int16_t number = 0, uint32_t flags = 0) {
    CRecVariant v;
    v.flags = RVF_OEstimate | flags;
    v.grapheme = grapheme;
    v.weight = weight;
    v.o[0] = weight;
    v.o[1] = distance;
    v.o[2] = number;
    return v;
}

// A base of graphemes g with one pattern each, at value 20, and a table raster companion.
struct CSortFixture {
    std::vector<int> g = SortedIds({"a", "b", "c", "d"});
    COmnifontPatterns base{u"Normal"};
    CTableRaster raster;
    CGraphicImage graph = Graph(10, 10, 10);
    COmnifontImages images{graph};
    std::vector<uint8_t> features = Features(20);

    CSortFixture() {
        std::vector<CPatternRecord> records;
        for (int x : g) records.push_back(Record(x, 0, 20));
        base.SetPatterns(records);
        base.SetRasterCompanion(&raster);
    }
    void Pair(int lower, int upper, int16_t bias) {
        base.DifPatterns().SetBody(base.DifPatterns().Insert(CPatternId(lower, 0), CPatternId(upper, 0)),
                                   Applied(bias, 1));
    }
    std::vector<int> Graphemes(const std::vector<CRecVariant>& v) {
        std::vector<int> out;
        for (const CRecVariant& x : v) out.push_back(x.grapheme);
        return out;
    }
    std::vector<int> Weights(const std::vector<CRecVariant>& v) {
        std::vector<int> out;
        for (const CRecVariant& x : v) out.push_back(x.weight);
        return out;
    }
};

}  // namespace

TEST(OmnifontDifPatterns, FindMatchesNumbersAndWildcards) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    COmnifontDifPatterns difs;
    const int wild = difs.Insert(CPatternId(g[0], 2), CPatternId(g[1], -1));
    const int same = difs.Insert(CPatternId(g[2], 0), CPatternId(g[2], 1));
    EXPECT_EQ(difs.Find(g[0], 2, g[1], 0), wild);
    EXPECT_EQ(difs.Find(g[0], 2, g[1], 7), wild);  // number 2 = -1 answers every number
    EXPECT_EQ(difs.Find(g[0], 3, g[1], 7), -1);
    EXPECT_EQ(difs.Find(g[0], 2, g[2], 0), -1);
    EXPECT_EQ(difs.Find(g[1], 0, g[2], 0), -1);
    EXPECT_EQ(difs.Find(-1, 0, g[2], 0), -1);
    EXPECT_EQ(difs.Find(200000, 0, g[2], 0), -1);
    EXPECT_EQ(difs.Find(g[2], 0, g[2], 1), difs.Find(g[2], 0, g[2], 1));
    EXPECT_GE(difs.Find(g[2], 0, g[2], 1), 0);
    EXPECT_EQ(difs.Find(g[2], 1, g[2], 0), -1);  // stored the other way round: not found
    EXPECT_EQ(same >= 0, true);
    EXPECT_THROW(difs.Insert(CPatternId(g[1], 0), CPatternId(g[0], 0)), Mrw::CInternalError);
    EXPECT_THROW(difs.Insert(CPatternId(g[1], 0), CPatternId(g[1], 0)), Mrw::CInternalError);
}

TEST(OmnifontDifPatterns, IndexIsBuiltOnceAcrossThreads) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    COmnifontDifPatterns difs;
    difs.Insert(CPatternId(g[0], 0), CPatternId(g[2], -1));
    const int bc = difs.Insert(CPatternId(g[1], -1), CPatternId(g[2], 4));
    std::vector<int> found(8, -2);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < found.size(); ++t) threads.emplace_back([&, t] { found[t] = difs.Find(g[1], 9, g[2], 4); });
    for (std::thread& t : threads) t.join();
    for (int k : found) EXPECT_EQ(k, bc);
}

TEST(OmnifontDifPatterns, InsertKeepsOrderAndDescriptorRuns) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    COmnifontDifPatterns difs;
    CFeatureDescriptor d;
    d.Weight = 1;
    const int bc = difs.Insert(CPatternId(g[1], 0), CPatternId(g[2], 0));
    difs.AddDescriptor(bc, d);
    difs.AddDescriptor(bc, d);
    d.Weight = 2;
    const int ab = difs.Insert(CPatternId(g[0], 0), CPatternId(g[1], 0));
    EXPECT_EQ(ab, 0);
    difs.AddDescriptor(ab, d);
    EXPECT_EQ(difs.Insert(CPatternId(g[1], 0), CPatternId(g[2], 0)), 1);  // exists
    ASSERT_EQ(difs.Count(), 2);
    EXPECT_EQ(difs.Pattern(1).firstDescriptor, 1);
    EXPECT_EQ(difs.Pattern(1).descriptorCount, 2);
    EXPECT_EQ(difs.Descriptors()[0].Weight, 2);
    EXPECT_FALSE(difs.Pattern(1).body.IsApplied());
    difs.RemoveDescriptors(0, 0, 1);
    EXPECT_EQ(difs.Pattern(1).firstDescriptor, 0);
    EXPECT_THROW(difs.RemoveDescriptors(1, 1, 2), Mrw::CInternalError);

    COmnifontDifPatterns copy;
    copy.CopyPattern(difs, 1);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Pattern(0).descriptorCount, 2);
    EXPECT_EQ(copy.Descriptors().size(), 2u);
}

TEST(OmnifontDifPatterns, LoadKeepsWhatTheListAccepts) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    COmnifontDifPatterns difs;
    CFeatureDescriptor d;
    difs.SetBody(difs.Insert(CPatternId(g[0], -1), CPatternId(g[1], 3)), Applied(1, 1));
    difs.AddDescriptor(0, d);
    difs.SetBody(difs.Insert(CPatternId(g[1], 0), CPatternId(g[2], 0)), Applied(2, 1));
    difs.AddDescriptor(1, d);
    Bytes stored;
    {
        Mrw::CMemoryFile file(stored);
        Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
        difs.Write(archive);
        archive.Close();
    }
    auto load = [&](const CPatternList* list) {
        COmnifontDifPatterns out;
        Mrw::CMemoryFile file(stored.data(), stored.size());
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        out.Load(archive, 2, list);
        return out;
    };
    EXPECT_EQ(load(nullptr).Count(), 2);
    CPatternList list;
    list.Graphemes().Add(g[0]);
    list.AddSinglePattern(CPatternId(g[1], 3));
    list.Validate();
    const COmnifontDifPatterns kept = load(&list);
    ASSERT_EQ(kept.Count(), 1);  // a as a whole and b 3; b 0 is not listed
    EXPECT_EQ(kept.Pattern(0).second, CPatternId(g[1], 3));
    EXPECT_EQ(kept.Descriptors().size(), 1u);
    EXPECT_EQ(kept.Find(g[0], 5, g[1], 3), 0);
}

TEST(OmnifontDifPatterns, DistanceOfThePatternWithMeasures) {
    CSortFixture f;
    const int a = f.g[0], b = f.g[1];
    // S = a0 + a1·m_o + a2·m_r + Σ b·f, times 100 over the divisor.
    CDiffPatternBody body = Applied(-50, 3, 2, 5);
    body.b[0] = 1;
    body.b[72] = -2;
    f.base.DifPatterns().SetBody(f.base.DifPatterns().Insert(CPatternId(a, 0), CPatternId(b, -1)), body);
    CRecVariant va = Omnifont(a, 40, 100);
    CRecVariant vb = Omnifont(b, 40, 40, 9);
    va.flags |= RVF_REstimate;
    vb.flags |= RVF_REstimate;
    f.raster.relations[{b, a}] = 1024;  // m_r = 1024·15/2048 = 7
    // m_o(U = b, L = a): dl 100 > du 40: min(15, (15·60/40)/10) = 2.
    const int32_t s = -50 + 2 * 2 + 5 * 7 + 20 * 1 + 20 * -2;
    EXPECT_EQ(f.base.GetDifDistance(va, vb, f.features.data(), f.images), s * 100 / 3);
    EXPECT_EQ(f.base.GetDifDistance(vb, va, f.features.data(), f.images), -(s * 100 / 3));

    // No distance: no pattern, inactive, a form bit on one side only, two far weighty readings.
    const int32_t none = COmnifontPatterns::kNoDistance;
    EXPECT_EQ(f.base.GetDifDistance(va, Omnifont(f.g[2], 40, 40), f.features.data(), f.images), none);
    CRecVariant plus = vb;
    plus.flags |= RVF_Plus;
    EXPECT_EQ(f.base.GetDifDistance(va, plus, f.features.data(), f.images), none);
    CRecVariant bothPlus = va;
    bothPlus.flags |= RVF_Plus;
    EXPECT_NE(f.base.GetDifDistance(bothPlus, plus, f.features.data(), f.images), none);
    EXPECT_EQ(f.base.GetDifDistance(Omnifont(a, 30, 300), Omnifont(b, 0, 300), f.features.data(), f.images), none);
    EXPECT_NE(f.base.GetDifDistance(Omnifont(a, 29, 300), Omnifont(b, 29, 300), f.features.data(), f.images), none);
    CRecVariant bare;
    bare.grapheme = b;
    EXPECT_EQ(f.base.GetDifDistance(va, bare, f.features.data(), f.images), none);
    body.inactive = 1;
    f.base.DifPatterns().SetBody(0, body);
    EXPECT_EQ(f.base.GetDifDistance(va, vb, f.features.data(), f.images), none);
}

TEST(OmnifontDifPatterns, OmnifontMeasureByTable) {
    CSortFixture f;
    const int a = f.g[0], b = f.g[1];
    f.base.DifPatterns().SetBody(f.base.DifPatterns().Insert(CPatternId(a, -1), CPatternId(b, -1)), Applied(0, 1, 1));
    struct Case {
        int16_t du, dl;  // U = b, L = a
        int measure;
    } cases[] = {
        {100, 100, 0}, {100, 40, -2}, {40, 100, 2}, {300, 0, -15}, {0, 300, 15}, {0, 1, 1}, {1, 0, -1}, {50, 45, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.base.GetDifDistance(Omnifont(a, 10, c.dl), Omnifont(b, 10, c.du), f.features.data(), f.images),
                  c.measure * 100)
            << c.du << " " << c.dl;
}

TEST(OmnifontDifPatterns, SortWithoutPatternsSpacesEqualWeights) {
    CSortFixture f;
    // Equal readings, no pattern, the fallback keeps the order (c4 = 0): no work values.
    std::vector<CRecVariant> v = {Omnifont(f.g[0], 50, 0), Omnifont(f.g[1], 50, 0), Omnifont(f.g[2], 50, 0),
                                  Omnifont(f.g[3], 50, 0)};
    f.base.SortByDifPatterns(f.features.data(), f.images, v);
    EXPECT_EQ(f.Graphemes(v), (std::vector<int>{f.g[0], f.g[1], f.g[2], f.g[3]}));
    EXPECT_EQ(f.Weights(v), (std::vector<int>{50, 49, 48, 47}));
    EXPECT_EQ(f.raster.prepared, 1);

    std::vector<CRecVariant> one = {Omnifont(f.g[0], 50, 0)};
    f.base.SortByDifPatterns(f.features.data(), f.images, one);
    EXPECT_EQ(one[0].weight, 50);
    COmnifontPatterns bare(u"Normal");
    EXPECT_THROW(bare.SortByDifPatterns(f.features.data(), f.images, v), Mrw::CInternalError);
}

TEST(OmnifontDifPatterns, SortMovesTheBetterReadingUpAndSpacesByWork) {
    CSortFixture f;
    const int a = f.g[0], b = f.g[1], c = f.g[2];
    f.Pair(a, b, -9);  // d(a, b) = -900: b is the better reading
    f.Pair(a, c, 4);   // d(a, c) = 400: a is better than c
    std::vector<CRecVariant> v = {Omnifont(a, 50, 0), Omnifont(b, 50, 0), Omnifont(c, 50, 0)};
    // From the end: b against c has no pattern, fallback keeps b first. a against b: -900, a
    // passes b; a against c: 400, stop. Order b a c; a's work 900, c's work 400.
    f.base.SortByDifPatterns(f.features.data(), f.images, v);
    EXPECT_EQ(f.Graphemes(v), (std::vector<int>{b, a, c}));
    // Gaps min(900/60, 8) = 8 and min(400/60, 8) = 6 below W0 = 50.
    EXPECT_EQ(f.Weights(v), (std::vector<int>{50, 42, 36}));
}

TEST(OmnifontDifPatterns, FormBitPairsAreNeverCompared) {
    CSortFixture f;
    const int a = f.g[0], b = f.g[1];
    f.Pair(a, b, -9);  // would move b up if the pair were compared
    std::vector<CRecVariant> v = {Omnifont(a, 50, 0), Omnifont(b, 50, 0, 0, RVF_Plus)};
    f.base.SortByDifPatterns(f.features.data(), f.images, v);
    EXPECT_EQ(f.Graphemes(v), (std::vector<int>{a, b}));
    EXPECT_EQ(f.Weights(v), (std::vector<int>{50, 49}));
}

TEST(OmnifontDifPatterns, SortIsSkippedForTrustedCacheAnswers) {
    CSortFixture f;
    f.Pair(f.g[0], f.g[1], -9);
    // First variant with cache data and omnifont weights below 40.
    std::vector<CRecVariant> v = {Omnifont(f.g[0], 60, 150, 0, RVF_CEstimate), Omnifont(f.g[1], 70, 150)};
    v[0].o[0] = v[1].o[0] = 30;
    f.base.SortByDifPatterns(f.features.data(), f.images, v);
    EXPECT_EQ(f.Graphemes(v), (std::vector<int>{f.g[0], f.g[1]}));
    EXPECT_EQ(f.Weights(v), (std::vector<int>{60, 59}));
}

TEST(OmnifontDifPatterns, SortCompletesRasterDataAndUsesTheFallbackCoefficients) {
    CSortFixture f;
    const int a = f.g[0], b = f.g[1];
    f.raster.weights = {{a, 10}, {b, 90}};
    f.base.SetCoefficients({0, 0, 0, 1, 0});  // only the raster weights decide
    std::vector<CRecVariant> v = {Omnifont(a, 50, 0), Omnifont(b, 50, 0)};
    f.base.SortByDifPatterns(f.features.data(), f.images, v);
    EXPECT_EQ(f.Graphemes(v), (std::vector<int>{b, a}));
    EXPECT_TRUE(v[0].flags & RVF_REstimate);
    EXPECT_EQ(v[0].r[0], 90);
    EXPECT_EQ(f.Weights(v), (std::vector<int>{50, 49}));
}

TEST(OmnifontDifPatterns, ScaledDistance) {
    CSortFixture f;
    const int a = f.g[0], b = f.g[1], c = f.g[2];
    f.Pair(a, b, 0);
    f.Pair(a, c, 20);  // 2000, clamped to 1500
    CRecVariant va, vb, vc, vd;
    va.grapheme = a;
    vb.grapheme = b;
    vc.grapheme = c;
    vd.grapheme = f.g[3];
    EXPECT_EQ(f.base.GetScaledDistance(va, vb, f.features.data(), f.images, 99), 15);
    EXPECT_EQ(f.base.GetScaledDistance(va, vc, f.features.data(), f.images, 99), 30);
    EXPECT_EQ(f.base.GetScaledDistance(vc, va, f.features.data(), f.images, 99), 0);
    EXPECT_EQ(f.base.GetScaledDistance(va, vd, f.features.data(), f.images, 99), 99);
    EXPECT_EQ(va.flags, 0u);  // the caller's variants are not touched
}

TEST(OmnifontDifPatterns, SortTakesRasterDataFromTheRasterBase) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    CScratchFolder folder("omnifont_raster");
    COmnifontPatterns omnifont(u"Normal");
    omnifont.SetPatterns({Record(g[0], 0, 20), Record(g[1], 0, 20), Record(g[2], 0, 20)});
    omnifont.Write(U(folder / "Omnifont.pat"));
    CRasterBaseContents raster;
    raster.params = {4, 4, 0, 0};
    for (int x : {g[0], g[1]}) {
        CRasterPatternSource p;
        p.grapheme = x;
        p.number = 3;
        p.scale = 1 << 20;
        p.base = int16_t(x == g[0] ? 600 : 700);
        p.patternByte = 9;
        p.values.assign(16, 0);
        p.thresholds.assign(4, int16_t(-1));
        raster.patterns.push_back(p);
    }
    CRasterPatterns::Write(U(folder / "Raster.pts"), raster);

    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    manager.SetPatternsFolder(U(folder / ""));
    CContextGraphemeSet graphemes;
    for (int x : g) graphemes.Add(x);
    manager.Update(graphemes);
    {
        Mrw::CPtr<IPatternSet> set = manager.GetPatterns(0, u"Omnifont");
        ASSERT_TRUE(set);
        auto* base = dynamic_cast<COmnifontPatterns*>(set->GetBody().Get());
        ASSERT_NE(base, nullptr);
        std::unique_ptr<IOmnifontRasterCompanion> holder;
        ASSERT_NE(base->RasterCompanion(holder), nullptr);

        std::vector<uint32_t> block;
        for (int y = 0; y < 4; ++y) block.insert(block.end(), {0x00040000u, 0xFFFF7FFFu});
        const CRLEImage fragment = CRLEImage::FromRunWords(4, 4, block.data(), block.size());
        const CMetricImage metric(Mrw::CRect(0, 0, 4, 4), fragment, 4, 4);
        const CGraphicImage graph = Graph(4, 4, 4);
        std::vector<CRecVariant> v(3);
        for (int i = 0; i < 3; ++i) {
            v[size_t(i)].grapheme = g[size_t(i)];
            v[size_t(i)].weight = int16_t(50 - i);
        }
        base->SortByDifPatterns(Features(20).data(), COmnifontImages{graph, &fragment, &metric}, v);
        ASSERT_EQ(v.size(), 3u);
        Mrw::CPtr<IPatternSet> rasterSet = manager.GetPatterns(0, u"Raster");
        ASSERT_TRUE(rasterSet);
        const auto* rasterBase = dynamic_cast<const CRasterPatterns*>(rasterSet->GetBody().Get());
        ASSERT_NE(rasterBase, nullptr);
        for (const CRecVariant& x : v) {
            EXPECT_TRUE(x.flags & RVF_OEstimate);
            if (x.grapheme == g[2]) {
                EXPECT_FALSE(x.flags & RVF_REstimate);  // no raster pattern
                continue;
            }
            ASSERT_TRUE(x.flags & RVF_REstimate);
            EXPECT_EQ(x.r[2], 3);
            EXPECT_EQ(x.f, 9);
            EXPECT_EQ(x.r[1], x.grapheme == g[0] ? 400 : 300);  // 1000 - base - 2 * 0
            EXPECT_EQ(x.r[0], rasterBase->WeightOf(x.r[1]));
        }
    }
    manager.Empty();
}
