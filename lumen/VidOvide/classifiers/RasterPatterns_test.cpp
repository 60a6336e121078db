/*
 * Builds small raster pattern bases, writes them with CRasterPatterns::Write into a scratch
 * folder, loads them back and checks distances, geometry penalties, filtering, reloading and the
 * refusal of damaged files. The fixture's contents are the shared input: a test changes them
 * first, then writes, then loads, so a change made after Write reaches a base only through another
 * write and load. Blank and all-black fragments keep the expected distances simple enough to work
 * out by hand. The stick image reduction is tested on its own, and the last test trains a base on
 * rendered glyphs and classifies the same glyphs at another size.
 */
#include "lumen/VidOvide/classifiers/RasterPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/StandardImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

using namespace classifiers_test;

namespace {

// The scale multiplies base and score together. At 1 << 20 it leaves both as they are, so base 601
// with a blank fragment (score 0) gives 1000 - 601 = 399.
constexpr int32_t kUnitScale = 1 << 20;  // distance = 1000 - base - 2·score

// An image of w x h, all black.
CRLEImage Block(int w, int h) {
    // Each line is one run over the full width followed by its line end, so h lines take 2·h
    // words.
    std::vector<uint32_t> words;
    for (int y = 0; y < h; ++y) {
        words.push_back(MakeRLERun(0, w));
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(w, h, words.data(), words.size());
}

// A line without ink is still one line-end word, so h lines need h words. Over such a fragment
// every template scores 0 and the distance depends on the base alone.
CRLEImage Empty(int w, int h) {
    const std::vector<uint32_t> words(static_cast<size_t>(h), RLE_LINE_END);
    return CRLEImage::FromRunWords(w, h, words.data(), words.size());
}

// The rectangle starts at 0, 0, so the base line is measured from the top of the image, as the
// geometry quantities need it.
CMetricImage Metric(int w, int h, int baseLine, int letterHeight) {
    return CMetricImage(Mrw::CRect(0, 0, w, h), Block(w, h), baseLine, letterHeight);
}

// The 16 values and 4 thresholds fit the fixture's 4 x 4 grid only; a test with another grid has
// to fill its own. A row holds four equal values and its sum may not pass 255, so value can be at
// most 63.
CRasterPatternSource Pattern(int grapheme, int number, int base, int value = 0, uint8_t patternByte = 7) {
    CRasterPatternSource p;
    p.grapheme = grapheme;
    p.number = number;
    p.scale = kUnitScale;
    p.base = int16_t(base);
    p.patternByte = patternByte;
    p.values.assign(16, uint8_t(value));
    p.thresholds.assign(4, int16_t(-1));
    return p;
}

// File records and the index go by grapheme id, not by name. Sorting makes a < b < c hold as ids,
// whatever the grapheme table assigns, and the byte offsets in the damage test rest on that order.
std::array<int, 3> Sorted(std::array<int, 3> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

class RasterPatterns : public testing::Test {
protected:
    RasterPatterns() {
        // Four rows, four columns, and a checkpoint mask with only row 1 set, so one threshold is
        // stored per record.
        contents.params = {4, 4, 0, 0b0010};
        // a: distances 1000 - 601 = 399 and 400 for a blank fragment; b: 235 and -1000.
        contents.patterns = {Pattern(b, 0, 765), Pattern(a, 0, 601), Pattern(a, 1, 600), Pattern(b, 1, 2000),
                             Pattern(c, 0, 900, 1)};
        // Only a has its own record; b and c fall back to the default. The first thresholds
        // differ, 5 against 100, so a lookup shows which record answered.
        weights.SetDefault(Weights(100));
        weights.Set(a, Weights(5));
        // contents holds a plain pointer to the table, which must therefore live until Write has
        // run. Both are members of the fixture, so it does.
        contents.weights = &weights;
    }
    // Twenty evenly spaced thresholds: first = 5 gives 5, 10, ... 100 and first = 100 gives 100,
    // 200, ... 2000, all within int16.
    static CNormalizedWeights Weights(int first) {
        CNormalizedWeights w;
        w.noWeights = false;
        for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = int16_t(first * (k + 1));
        return w;
    }
    std::filesystem::path Write(const char* name) {
        const std::filesystem::path p = folder / name;
        CRasterPatterns::Write(U(p), contents);
        return p;
    }
    // A new base for every call, so nothing from an earlier load can influence the result. An
    // empty string means that the load succeeded.
    std::string LoadError(const std::filesystem::path& p, const CPatternList* filter = nullptr) {
        return ErrorOf([&] {
            CRasterPatterns base(u"Normal");
            base.Load(U(p), filter);
        });
    }
    std::vector<CRecVariant> Classify(const CRasterPatterns& base, const CMetricImage& image, uint32_t flags = 0,
                                      bool geometry = true) {
        std::vector<CRecVariant> variants;
        base.Recognize(flags, variants, image, Empty(4, 4), geometry);
        return variants;
    }
    // r[2] holds the pattern number and r[1] the distance. The pointer goes into the caller's
    // vector and lasts only until that vector grows or is destroyed.
    const CRecVariant* FindVariant(const std::vector<CRecVariant>& variants, int grapheme, int number) {
        for (const CRecVariant& v : variants)
            if (v.grapheme == grapheme && v.r[2] == number) return &v;
        return nullptr;
    }

    // Members are initialized in the order they are declared, so ids has to stand before a, b and
    // c, which read it.
    std::array<int, 3> ids = Sorted({GetGraphemeByName("a"), GetGraphemeByName("b"), GetGraphemeByName("c")});
    int a = ids[0], b = ids[1], c = ids[2];
    CGridSetPoolUser pool;
    CScratchFolder folder{"raster"};
    CRasterBaseContents contents;
    CNormalizedWeightsTable weights;
};

TEST_F(RasterPatterns, WrittenBaseLoadsBack) {
    CRasterPatterns base(u"Normal");
    // Load has one overload for a pattern list and one for a grid set, both taking a pointer. A
    // bare nullptr would be ambiguous, hence the cast here and in the other tests.
    base.Load(U(Write("base.pts")), static_cast<const CPatternList*>(nullptr));
    EXPECT_EQ(base.Params(), contents.params);
    EXPECT_EQ(base.Patterns().RecordSize(), RasterRecordSize(contents.params));
    EXPECT_EQ(base.Patterns().Count(), 5);
    // The fixture lists b before a. Finding (a, 1) directly after a's first record shows that the
    // writer sorted by grapheme and kept a's two patterns together.
    EXPECT_EQ(base.Patterns().Find(a, 1), base.Patterns().First(a) + 1);
    EXPECT_EQ(base.Patterns().Find(a, 2), -1);
    EXPECT_EQ(ErrorOf([&] { base.Patterns().GetByKey(a, 2); }), "internal");
    CGraphemeSet graphemes;
    base.GetGraphemes(graphemes);
    EXPECT_TRUE(graphemes.IsBuilt());
    EXPECT_EQ(graphemes.ToString(), CGridSet(base.GetGridSet()).ToString());
    int count = 0;
    for (int g = graphemes.GetFirst(); g >= 0; g = graphemes.GetNext(g)) ++count;
    EXPECT_EQ(count, 3);
    // contents.curve was left empty, which makes the writer store the default curve.
    EXPECT_EQ(base.Curve().size(), CRasterPatterns::DefaultCurve().size());
    // A distance equal to the first threshold of the record in use normalizes to 5: 5 under a's
    // own record, 100 under the default one that b uses.
    EXPECT_EQ(base.GetNormalizedDistance(a, 5), 5);
    EXPECT_EQ(base.GetNormalizedDistance(b, 100), 5);  // the default record
}

TEST_F(RasterPatterns, DistancesBecomeWeightedVariants) {
    CRasterPatterns base(u"Normal");
    const int dot = GetGraphemeByName(".");
    // Base 700 puts the dot at distance 300, near enough to become a variant. Its pattern byte 9
    // is stored, but must not show up in the result.
    contents.patterns.push_back(Pattern(dot, 0, 700, 0, 9));
    base.Load(U(Write("base.pts")), static_cast<const CPatternList*>(nullptr));
    std::vector<CRecVariant> variants;
    variants.push_back(CRecVariant());  // an earlier variant stays as it was
    // Geometry is off, so the form bit 0x8000 is only carried into the flags and r[1] stays the
    // plain raster distance.
    base.Recognize(0x8000, variants, Metric(4, 4, 4, 4), Empty(4, 4), false);
    ASSERT_EQ(variants.size(), 6u);  // five new: (a, 1) at 400 is no match
    EXPECT_EQ(variants[0].flags, 0u);
    const struct {
        int grapheme, number, distance, weight;
    } expected[] = {{a, 0, 399, 1}, {b, 0, 235, 45}, {b, 1, -1000, 55}, {c, 0, 100, 53}, {dot, 0, 300, 39}};
    for (auto k : expected) {
        const CRecVariant* v = FindVariant(variants, k.grapheme, k.number);
        ASSERT_NE(v, nullptr) << k.grapheme;
        EXPECT_EQ(v->r[1], k.distance);
        EXPECT_EQ(v->weight, k.weight);
        EXPECT_EQ(v->r[0], k.weight);
        EXPECT_EQ(v->merged, 0u);
        EXPECT_TRUE(v->flags & 0x8000u);
        EXPECT_TRUE(v->flags & RVF_REstimate);
        // Punctuation carries no pattern byte.
        EXPECT_EQ(bool(v->flags & RVF_FValue), k.grapheme != dot);
        if (k.grapheme != dot) { EXPECT_EQ(v->f, 7); }
    }
    EXPECT_EQ(FindVariant(variants, a, 1), nullptr);
}

TEST_F(RasterPatterns, TemplateSumUnderTheFragment) {
    // c's template is 1 everywhere: a black 4 x 4 fragment scores 16, distance 900... - 32.
    CRasterPatterns base(u"Normal");
    // The mask must be cleared before Write because it is stored in the file and decides which
    // thresholds the records hold. With no checkpoint rows, the distance here rests on the sum
    // over the 16 black cells alone: 1000 - 900 - 32 = 68.
    contents.params.checkpoints = 0;
    base.Load(U(Write("base.pts")), static_cast<const CPatternList*>(nullptr));
    std::vector<CRecVariant> variants;
    base.Recognize(0, variants, Metric(4, 4, 4, 4), Block(4, 4), false);
    const CRecVariant* v = FindVariant(variants, c, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->r[1], 1000 - 900 - 2 * 16);
}

TEST_F(RasterPatterns, GeometryCorrection) {
    // h 20, w 10, base line 15, letter height 20: Q = 100, 25, 75, 25, 50, 50.
    const CMetricImage image = Metric(10, 20, 15, 20);
    {
        CRasterPatterns base(u"Normal");
        base.Load(U(Write("plain.pts")), static_cast<const CPatternList*>(nullptr));
        CRecVariant v;
        v.grapheme = a;
        v.r[1] = 1000;  // no table: unchanged and not capped
        base.AddGeometryCorrection(image, &v, 1);
        EXPECT_EQ(v.r[1], 1000);
    }
    CGeometryRanges ranges;
    // A quantity outside its range by d costs d² / 2 in whole numbers, and range 5 counts double.
    // For a that makes 50 + 100 + 12 = 162, so 100 becomes 262, 200 becomes 362, and 300 would
    // become 462 but stops at 400.
    ranges.ranges[0] = {0, 90};    // Q0 100: (10)² / 2 = 50
    ranges.ranges[5] = {60, 70};   // Q5 50: twice (10)² / 2 = 100
    ranges.ranges[4] = {55, 60};   // Q4 50: 25 / 2 = 12
    // Only a gets ranges, but that is enough to switch the correction on for the whole base. b
    // then goes through the unbounded default record and the tables chosen by the form bits.
    contents.geometry = {{a, ranges}};
    CRasterPatterns base(u"Normal");
    base.Load(U(Write("geometry.pts")), static_cast<const CPatternList*>(nullptr));
    const struct {
        int grapheme;
        uint32_t flags;
        int distance, corrected;
    } cases[] = {
        {a, 0, 100, 262},
        {a, 0, 200, 362},
        {a, 0, 300, 400},      // capped
        {b, 0, 100, 100},      // the default record
        // Form bit 15, table A: Q1 25 below 75 (1250), Q2 75 below 100 (312), Q3 25 above -50
        // (2812): far past 400.
        {b, 0x8000, 10, 400},
        // Form bit 14, table B for a: Q0 in 33..100, Q1 in -33..33, Q2 75 above 50 (312),
        // Q3 25 in 20..; range 4 (0, 60): 0; range 5: 100.
        {a, 0x4000, 0, 400},
        {b, 0x4000, -312, 0},  // Q2 312, the rest within B or unbounded
    };
    for (auto k : cases) {
        CRecVariant v;
        v.grapheme = k.grapheme;
        v.flags = k.flags;
        v.r[1] = int16_t(k.distance);
        base.AddGeometryCorrection(image, &v, 1);
        EXPECT_EQ(v.r[1], k.corrected) << k.grapheme << " " << k.flags << " " << k.distance;
    }
    CRecVariant v;
    v.grapheme = a;
    // The quantities are percentages of the letter height, so a height of 0 has to raise the error
    // before any division.
    EXPECT_EQ(ErrorOf([&] { base.AddGeometryCorrection(Metric(10, 20, 15, 0), &v, 1); }), "ERR_DIVIDE_ZERO");
    // A huge image against narrow ranges: the squares stay exact and the distance is capped.
    v.r[1] = 0;
    // With letter height 1, Q0 is 100·30000 = 3000000, which is 2999910 above a's maximum of 90.
    // The square is about 9·10^12, far beyond 32 bits, so the sum has to be kept in 64 bits until
    // it is capped.
    base.AddGeometryCorrection(CMetricImage(Mrw::CRect(0, 0, 30000, 30000), Block(30000, 1), 100000, 1), &v, 1);
    EXPECT_EQ(v.r[1], 400);
}

TEST_F(RasterPatterns, DistanceOfOneGrapheme) {
    contents.patterns.push_back(Pattern(b, 2, 2000));  // ties with (b, 1): the first wins
    CRasterPatterns base(u"Normal");
    base.Load(U(Write("base.pts")), static_cast<const CPatternList*>(nullptr));
    // The two codes differ only in early exit. An exact distance needs the full sum of each
    // pattern, so GetGraphemeDistance accepts full and refuses early, as checked below.
    CRasterCompareCode full, early;
    CRasterCompareCode::Prepare(Empty(4, 4), base.Params(), false, full);
    CRasterCompareCode::Prepare(Empty(4, 4), base.Params(), true, early);
    const CMetricImage image = Metric(4, 4, 4, 4);
    EXPECT_EQ(base.GetGraphemeDistance(image, full, b, 0), std::make_pair(1, -1000));
    EXPECT_EQ(base.GetGraphemeDistance(image, full, a, 0), std::make_pair(0, 399));
    const int none = GetGraphemeByName("d");
    EXPECT_EQ(ErrorOf([&] { base.GetGraphemeDistance(image, full, none, 0); }), "internal");
    // 131072 is the first number past the grapheme ids, which end at 131071. It must be caught as
    // an internal error instead of being used as an index.
    EXPECT_EQ(ErrorOf([&] { base.GetGraphemeDistance(image, full, 131072, 0); }), "internal");
    EXPECT_EQ(ErrorOf([&] { base.GetGraphemeDistance(image, early, a, 0); }), "internal");
    // The missing distance of the normalized weights goes through the stick image.
    EXPECT_EQ(base.ComputeMissingDistance(Metric(1, 1, 1, 1), c), 1000 - 900 - 2 * 16);
}

TEST_F(RasterPatterns, FilterAndClone) {
    CPatternList list;
    // Taken together the list lets through all of a except (a, 1), and of b only (b, 1). That
    // leaves two of the five records, and c drops out entirely.
    list.Graphemes().Add(a);
    list.AddExcludedPattern({a, 1});
    list.AddSinglePattern({b, 1});
    const std::filesystem::path p = Write("base.pts");
    CRasterPatterns loaded(u"Normal");
    loaded.Load(U(p), &list);
    CRasterPatterns full(u"Normal");
    full.Load(U(p), static_cast<const CPatternList*>(nullptr));
    // Clone hands over a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<CRasterPatterns> clone(full.Clone(&list));
    // Filtering while reading and filtering a complete base must give the same records, so both
    // results go through the same checks.
    for (const CRasterPatterns* base : {&loaded, clone.get()}) {
        EXPECT_EQ(base->Patterns().Count(), 2);
        EXPECT_GE(base->Patterns().Find(a, 0), 0);
        EXPECT_EQ(base->Patterns().Find(a, 1), -1);
        EXPECT_GE(base->Patterns().Find(b, 1), 0);
        EXPECT_EQ(base->Patterns().Find(c, 0), -1);
        CGraphemeSet graphemes;
        base->GetGraphemes(graphemes);
        EXPECT_TRUE(graphemes.Has(a) && graphemes.Has(b) && !graphemes.Has(c));
    }
    // The clone's weights: graphemes the list holds something of, with the source's records.
    EXPECT_TRUE(clone->GetNormalizedWeightsTable().Has(a));
    // The source table has no record of its own for b, only the default. The clone holds an entry
    // for b all the same, and 100 still normalizes to 5 through it.
    EXPECT_TRUE(clone->GetNormalizedWeightsTable().Has(b));
    EXPECT_FALSE(clone->GetNormalizedWeightsTable().Has(c));
    EXPECT_EQ(clone->GetNormalizedDistance(b, 100), 5);
    EXPECT_TRUE(clone->Name().IsEmpty());
    CRasterCompareCode code;
    CRasterCompareCode::Prepare(Empty(4, 4), clone->Params(), false, code);
    // The clone keeps the source's parameters, so the code is valid for it. The error comes from
    // c, which has no patterns left.
    EXPECT_EQ(ErrorOf([&] { clone->GetGraphemeDistance(Metric(4, 4, 4, 4), code, c, 0); }), "internal");
    // An unrestricted list copies everything.
    CPatternList all;
    all.Graphemes().AddAll();
    std::unique_ptr<CRasterPatterns> whole(full.Clone(&all));
    EXPECT_EQ(whole->Patterns().Count(), 5);
    // A grid set is a list of whole graphemes.
    CGridSet grid;
    grid.Clear();
    grid.Add(c);
    std::unique_ptr<CRasterPatterns> onlyC(full.CloneForGridSet(grid));
    EXPECT_EQ(onlyC->Patterns().Count(), 1);
}

TEST_F(RasterPatterns, RegisteredAsTheRasterKind) {
    const CPatternsKindRecord* kind = FindPatternsKind(u"Raster");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->extension, Mrw::CUnicodeString(u"pts"));
    const std::filesystem::path p = Write("k.pts");
    Mrw::CPtr<IPatternSet> loaded = kind->create(u"Normal", U(p), nullptr, nullptr);
    // base is a borrowed pointer to the object that loaded owns. Reload refills that same object,
    // so the pointer can still be used afterwards.
    auto* base = dynamic_cast<CRasterPatterns*>(loaded.Get());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Patterns().Count(), 5);
    // The fixture's first entry is (b, 0), so that is the only one left. The restricted load
    // further down asks for b and finds one record; it relies on this entry being first.
    contents.patterns.resize(1);
    CRasterPatterns::Write(U(p), contents);
    loaded->Reload();
    EXPECT_EQ(base->Patterns().Count(), 1);
    CContextGraphemeSet only;
    only.Add(b);
    Mrw::CPtr<IPatternSet> restricted = kind->create(u"Normal", U(p), &only, nullptr);
    EXPECT_EQ(dynamic_cast<CRasterPatterns*>(restricted.Get())->Patterns().Count(), 1);
}

// Offsets of the written fixture: header 40, parameters 16, five records of S = 36 (4 rows of
// 5 sums, a checkpoint after row 1), no geometry, the curve, the weights.
TEST_F(RasterPatterns, DamagedFilesAreRefused) {
    // 15 is the last pixel index of a 4 x 4 grid, so the good file sits right at the limit and
    // changing this byte to 16 goes just past it.
    contents.pairs = {{{a, 0}, CRasterPairRecord{{b, 0}, 1, 1, 1, 0, {{15, -1}}}}};
    // Geometry record i belongs to grapheme i, so ranges for a alone still write a + 1 records.
    // This is why the pair section starts 48·(a + 1) bytes after the geometry.
    contents.geometry = {{a, CGeometryRanges{}}};
    contents.geometry[0].second.ranges[0] = {10, 20};
    const std::vector<uint8_t> good = ReadBytes(Write("good.pts"));
    const size_t S = size_t(RasterRecordSize(contents.params));
    ASSERT_EQ(S, 36u);
    // With S = 36 the five records take 180 bytes, so the geometry starts at 56 + 180 = 236.
    const size_t records = 56, geometry = records + 5 * S, pairs = geometry + 48 * size_t(a + 1);
    // Works on a copy, so every case differs from the good file only in the bytes it names.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> m = good;
        for (size_t i = 0; i < bytes.size(); ++i) m[at + i] = bytes[i];
        return m;
    };
    // Little-endian, as the file stores its numbers: -1 becomes four bytes of 0xFF.
    auto i32 = [](int32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    };
    // The pair section takes 4 + 14 + 4 + 8 = 30 bytes. The curve count follows, then the default
    // curve's six points at 8 bytes each, 48 in all, then the weights. A change to the fixture's
    // pair or to the default curve moves these offsets. The first entry is used again at the end
    // of the test.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"magic 0", with(0, i32(0)), "ERR_BAD_ARCHIVE"},
        {"version 6", with(4, i32(6)), "ERR_BAD_ARCHIVE_VERSION"},
        {"h6 2", with(24, i32(2)), "ERR_BAD_ARCHIVE_VERSION"},
        {"R 0", with(40, i32(0)), "ERR_BAD_ARCHIVE_VERSION"},
        {"C 33", with(44, i32(33)), "ERR_BAD_ARCHIVE_VERSION"},
        {"negative record count", with(8, i32(-1)), "ERR_BAD_ARCHIVE"},
        {"record count past the end", with(8, i32(1 << 20)), "ERR_BAD_ARCHIVE"},
        {"negative geometry count", with(12, i32(-1)), "ERR_BAD_ARCHIVE"},
        {"geometry count past the ids", with(12, i32(131073)), "ERR_BAD_ARCHIVE"},
        {"geometry count past the end", with(12, i32(131072)), "ERR_BAD_ARCHIVE"},
        {"descending graphemes", with(records + S, {0, 0}), "ERR_BAD_ARCHIVE"},
        {"undefined grapheme", with(records, {0xFF, 0x7F}), "ERR_BAD_ARCHIVE"},
        {"negative grapheme", with(records, {0x00, 0x80}), "ERR_BAD_ARCHIVE"},
        {"pattern number -2", with(records + 2, {0xFE, 0xFF}), "ERR_BAD_ARCHIVE"},
        {"falling row sums", with(4 * S + records + 11 + 1, {200}), "ERR_BAD_ARCHIVE"},
        {"minimum above maximum", with(geometry + 48 * size_t(a), i32(30)), "ERR_BAD_ARCHIVE"},
        {"pair byte count past the end", with(pairs, i32(1 << 24)), "ERR_BAD_ARCHIVE"},
        {"pixel index past R·C", with(pairs + 4 + 12, {16}), "ERR_BAD_ARCHIVE"},
        {"curve count negative", with(pairs + 4 + 14 + 4 + 8, i32(-1)), "ERR_BAD_ARCHIVE"},
        {"curve count 1", with(pairs + 4 + 14 + 4 + 8, i32(1)), "ERR_BAD_ARCHIVE"},
        {"curve count past the end", with(pairs + 4 + 14 + 4 + 8, i32(1 << 28)), "ERR_BAD_ARCHIVE"},
        {"curve not rising", with(pairs + 4 + 14 + 4 + 8 + 4 + 8, i32(0)), "ERR_BAD_ARCHIVE"},
        {"weights flag 5", with(pairs + 4 + 14 + 4 + 8 + 4 + 48, {5}), "ERR_BAD_ARCHIVE"},
    };
    // The undamaged file has to load first; otherwise the errors below could come from the fixture
    // instead of the changed bytes.
    EXPECT_EQ(LoadError(folder / "good.pts"), "");
    for (const auto& k : cases) {
        WriteBytes(folder / "bad.pts", k.bytes);
        EXPECT_EQ(LoadError(folder / "bad.pts"), k.error) << k.what;
        // The filter keeps only a, while some of the damage sits in records it would skip, such as
        // the row sums of c. The errors must be the same, so skipped records have to be checked
        // too.
        CPatternList list;
        list.Graphemes().Add(a);
        EXPECT_EQ(LoadError(folder / "bad.pts", &list), k.error) << k.what << " (filtered)";
    }
    // Every truncation is refused cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        WriteBytes(folder / "short.pts", std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
        ASSERT_EQ(LoadError(folder / "short.pts"), "ERR_BAD_ARCHIVE") << n;
    }
    // A failed load keeps what the base held.
    CRasterPatterns base(u"Normal");
    base.Load(U(folder / "good.pts"), static_cast<const CPatternList*>(nullptr));
    WriteBytes(folder / "bad.pts", cases[0].bytes);
    EXPECT_EQ(ErrorOf([&] { base.Load(U(folder / "bad.pts"), static_cast<const CPatternList*>(nullptr)); }),
              "ERR_BAD_ARCHIVE");
    EXPECT_EQ(base.Patterns().Count(), 5);
}

TEST_F(RasterPatterns, StickImageOfAMetricImage) {
    const CRasterParams params{16, 12, 0, 0};
    // An image with white margins: the stick image is of its ink, on the base's grid.
    std::vector<uint32_t> words;
    for (int y = 0; y < 30; ++y) {
        if (y >= 5 && y < 25) words.push_back(MakeRLERun(8, 12));
        words.push_back(RLE_LINE_END);
    }
    const CRLEImage bar = CRLEImage::FromRunWords(20, 30, words.data(), words.size());
    const CRLEImage stick = BuildStickImage(CMetricImage(Mrw::CRect(0, 0, 20, 30), bar, 25, 20), params);
    EXPECT_EQ(stick.GetHeight(), params.rows);
    EXPECT_EQ(stick.GetWidth(), params.columns);
    EXPECT_GT(stick.GetBlackPixelCount(), 0);
    const Mrw::CRect box = stick.GetBlackBox();
    EXPECT_EQ(box.Width(), params.columns);  // the bar's height fills the grid's lines
    // No ink: empty lines on the grid.
    const CRLEImage none = BuildStickImage(CMetricImage(Mrw::CRect(0, 0, 5, 5), Empty(5, 5), 5, 5), params);
    EXPECT_EQ(none.GetHeight(), params.rows);
    EXPECT_EQ(none.GetBlackPixelCount(), 0);

    // Stick images are kept for a while: asking again gives the same image, another grid its
    // own, and an image written after the first question is reduced again, never answered
    // from what it was.
    const CMetricImage metric(Mrw::CRect(0, 0, 20, 30), bar, 25, 20);
    EXPECT_TRUE(BuildStickImage(metric, params).IsEqual(stick));
    // The same image with rows and columns exchanged: an answer kept for the 16 x 12 grid would
    // have the wrong height here.
    const CRasterParams other{12, 16, 0, 0};
    EXPECT_EQ(BuildStickImage(metric, other).GetHeight(), other.rows);
    CRLEImage written = bar;
    const std::vector<uint32_t> emptyLines(30, RLE_LINE_END);
    // The image has 50 run words: 10 for the margin lines and 40 for the 20 inked ones.
    // Overwriting the first 30 with line ends closes all 30 lines empty, so the later words no
    // longer matter.
    std::copy(emptyLines.begin(), emptyLines.end(), written.GetWritableRunData());
    EXPECT_EQ(BuildStickImage(CMetricImage(Mrw::CRect(0, 0, 20, 30), written, 25, 20), params).GetBlackPixelCount(), 0);
    // written began as a copy of bar. Writing into it must change neither bar nor the stick image
    // that metric gets.
    EXPECT_TRUE(BuildStickImage(metric, params).IsEqual(stick));
    for (int i = 0; i < 8; ++i) {  // enough other images to push the first one out
        // Each turn builds a new image from the same words, so the pixels are equal but the image
        // is another one.
        const CRLEImage image = CRLEImage::FromRunWords(20, 30, words.data(), words.size());
        EXPECT_TRUE(BuildStickImage(CMetricImage(Mrw::CRect(0, 0, 20, 30), image, 25, 20), params).IsEqual(stick));
    }
    EXPECT_TRUE(BuildStickImage(metric, params).IsEqual(stick));
}

constexpr int kGrid = 16;
const CRasterParams kParams{kGrid, kGrid, StandardImageFlags::kRatioRules, 0};

struct SGlyph {
    CMetricImage image;
    std::vector<uint8_t> stick;  // R·C, 1 for black
    std::array<int64_t, 6> q{};
};

// Renders one character and cuts its ink box out of the page, so the image has no margins and the
// base line counts from the top of the ink. The q values have to follow the same formulas as the
// geometry correction, because the ranges in the file are made from them.
SGlyph Render(LumenRender::CRenderer& renderer, const char* font, double size, char c) {
    LumenRender::SRenderRequest r;
    r.text = std::string(1, c);
    r.fontPath = font;
    r.font.sizePt = size;
    LumenRender::SRenderResult out;
    renderer.Render(r, out);
    const LumenRender::SLineTruth& line = out.truth.blocks.at(0).lines.at(0);
    const Mrw::CRect ink = line.clusters.at(0).ink;
    const CRLEImage page = LumenRender::ToRLEImage(out.bits);
    SGlyph g;
    g.image = CMetricImage(ink, page.CropToRect(ink), line.baseline - ink.top, line.capHeight);
    const std::vector<uint8_t> bytes = MakeByteImage(BuildStickImage(g.image, kParams));
    for (uint8_t b : bytes) g.stick.push_back(b ? 1 : 0);
    const int64_t h = ink.Height(), w = ink.Width(), b = line.baseline - ink.top, L = line.capHeight;
    // Whole-number divisions in this order, as in the geometry test: h 20, b 15, L 20, w 10 give
    // 100, 25, 75, 25, 50, 50. L and h must not be 0, so the glyph needs visible ink.
    g.q = {100 * h / L, 100 * ((2 * b - h) / 2) / L, 100 * b / L, 100 * (h - b) / L, 100 * w / L, 100 * w / h};
    return g;
}

// A base written from rendered glyphs classifies clean renderings of the same glyphs at another
// size: templates are the mean stick images of each glyph over three sizes, one pattern per
// face, with the glyph's geometry ranges; the test glyph's best variant must be its own.
TEST_F(RasterPatterns, RenderedGlyphsClassifyAtAnotherSize) {
    const std::string glyphs = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
    // The test size lies between two training sizes but is none of them, so no test glyph is a
    // rendering the templates were made from.
    const double trainSizes[] = {9, 12, 16}, testSize = 14;
    LumenRender::CRenderer renderer;

    CRasterBaseContents rendered;
    rendered.params = kParams;
    std::map<int, CGeometryRanges> geometry;
    for (int f = 0; f < 2; ++f)
        for (char c : glyphs) {
            const int grapheme = GetGraphemeByName(std::string(1, c).c_str());
            std::vector<double> mean(size_t(kGrid * kGrid), 0.0);
            for (double size : trainSizes) {
                const SGlyph g = Render(renderer, fonts[f], size, c);
                // Each stick pixel is 0 or 1 and there are three sizes, so the mean is 0, 1/3, 2/3
                // or 1, up to rounding.
                for (size_t i = 0; i < mean.size(); ++i) mean[i] += g.stick[i] / 3.0;
                auto [it, fresh] = geometry.try_emplace(grapheme);
                for (size_t k = 0; k < 6; ++k) {
                    auto& range = it->second.ranges[k];
                    // A new entry is unbounded on both sides, and min and max could never narrow
                    // that. The first sample must therefore replace it before the later ones widen
                    // it.
                    if (fresh && size == trainSizes[0] && f == 0) range = {int32_t(g.q[k]), int32_t(g.q[k])};
                    range.first = std::min<int32_t>(range.first, int32_t(g.q[k]));
                    range.second = std::max<int32_t>(range.second, int32_t(g.q[k]));
                }
            }
            // Values 15·p; with k = 15 the distance is 3·(Σp² - 2Σ_F p) + 400, the fragment's
            // own ink |F| being the same for every template and so left out of the ranking.
            CRasterPatternSource p;
            p.grapheme = grapheme;
            p.number = f;
            int squares = 0;
            for (double m : mean) {
                // The means turn into 0, 5, 10 or 15. With 15 as the largest value, a row of 16
                // cells sums to at most 240, within the limit of 255 for a row.
                const int v = int(std::lround(15 * m));
                p.values.push_back(uint8_t(v));
                squares += v * v;
            }
            p.scale = int32_t(3 * (1 << 20) / 15);
            // Scale 3/15 applies to base and score: 1000 - 0.2·(3000 - 15·Σp² + 30·Σ_F p) gives
            // the formula above. squares is at most 256·225 = 57600, so the base stays between
            // -840 and 3000 and fits int16.
            p.base = int16_t(3000 - squares / 15);
            p.thresholds.assign(kGrid, 0);
            rendered.patterns.push_back(p);
        }
    for (auto& [grapheme, ranges] : geometry) {
        // The ranges hold only what three sizes showed, and rounding to whole pixels shifts the
        // quantities at another size. Six points on each side absorb that: 70..74 becomes 64..80.
        for (auto& r : ranges.ranges) r = {r.first - 6, r.second + 6};
        rendered.geometry.push_back({grapheme, ranges});
    }
    CRasterPatterns::Write(U(folder / "rendered.pts"), rendered);
    CRasterPatterns base(u"Normal");
    base.Load(U(folder / "rendered.pts"), static_cast<const CPatternList*>(nullptr));

    int right = 0, total = 0;
    std::string wrong;
    for (int f = 0; f < 2; ++f)
        for (char c : glyphs) {
            const SGlyph g = Render(renderer, fonts[f], testSize, c);
            std::vector<CRecVariant> variants;
            // The fragment is reduced on the grid of the loaded base, as the templates were.
            // Geometry is on because the normalized raster says little about a glyph's size in the
            // line, which is needed to tell c from C.
            base.Recognize(0, variants, g.image, BuildStickImage(g.image, base.Params()), true);
            ++total;
            // No pattern came nearer than 400. This counts as a wrong answer, and it must be
            // handled before min_element, whose result may not be dereferenced for an empty list.
            if (variants.empty()) {
                wrong += c;
                continue;
            }
            // The higher weight wins. Weights are whole numbers, so different distances can share
            // one, and then the smaller distance decides.
            const CRecVariant& best = *std::min_element(variants.begin(), variants.end(), [](const auto& x, const auto& y) {
                return x.weight != y.weight ? x.weight > y.weight : x.r[1] < y.r[1];
            });
            if (best.grapheme == GetGraphemeByName(std::string(1, c).c_str()))
                ++right;
            else
                wrong += c;
        }
    // 62 glyphs in two faces make 124 tests. 97 percent of that is 120.28, so at least 121 must be
    // right and three may fail.
    EXPECT_GE(right * 100, 97 * total) << right << " of " << total << "; wrong: " << wrong;
    RecordProperty("right", right);
    RecordProperty("total", total);
    std::printf("rendered glyphs right first: %d of %d (%s)\n", right, total, wrong.c_str());
}

}  // namespace
