/*
 * Checks the omnifont base against independently computed results: distances against plain sums
 * over the 73 features, weights against the curves, corrections against hand-worked ranges, and
 * the stored form byte for byte. Most cases set up small bases in memory through the setters and
 * then call the comparisons. The storage cases all start from FullBase, turn it into bytes with
 * Stored and read those back with LoadError, while Mutations patches the same bytes at computed
 * offsets. FullBase and those offsets therefore have to change together.
 */
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"

using namespace classifiers_test;
using namespace omnifont_test;

namespace {

// A base of three graphemes with ranges, a differential pattern with a descriptor, size limits
// and normalized weights: every part of the stored form.
std::unique_ptr<COmnifontPatterns> FullBase() {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    auto owned = std::make_unique<COmnifontPatterns>(u"Normal");
    COmnifontPatterns& base = *owned;
    // Four records fix the length of the pattern block at 4 * 78 bytes, which Mutations and
    // UnknownDifGrapheme count on. The fourth record is also the one Mutations patches to get
    // descending and unknown graphemes.
    base.SetPatterns({Record(g[0], 0, 10), Record(g[0], 1, 12), Record(g[1], 0, 20), Record(g[2], 3, 5)});
    base.SetMainCurve({{0, 55}, {100, 30}, {300, 0}});
    base.SetCoefficients({1, 2, 3, 4, 5});
    COmnifontRangeRecord r;
    r.q[0] = {10, 90};
    // Range records are stored by grapheme from 0 up to the last one set, so this makes g[1] + 1
    // records in the file. A record for g[2] would move the position curve and everything behind
    // it.
    base.SetRangeRecord(g[1], r);
    base.SetPositionCurve({{0, 30}, {10, 0}});
    // The first entry holds 7 in its low half (limit A) and 5 in its high half (limit B); the
    // second holds 0 and 32767.
    base.SetSizeLimits({0x00050007u, 0x7FFF0000u});
    CNormalizedWeightsTable weights;
    CNormalizedWeights w;
    w.noWeights = false;
    // Thresholds 10, 20, ... 200. They have to rise: Mutations sets the last one to 0 and expects
    // a refusal.
    for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = int16_t(10 + 10 * k);
    weights.Set(g[0], w);
    base.SetWeights(weights);
    // -1 is the lowest pattern number the loader takes; -2 is refused. The first identifier has to
    // sort before the second, which holds because g[0] is below g[1].
    const int k = base.DifPatterns().Insert(CPatternId(g[0], -1), CPatternId(g[1], 0));
    CDiffPatternBody body;
    body.bias = 7;
    body.divisor = 3;
    body.inactive = 0;
    base.DifPatterns().SetBody(k, body);
    CFeatureDescriptor d;
    d.Right = d.Bottom = 255;
    d.Weight = 2;
    base.DifPatterns().AddDescriptor(k, d);
    // The body is read back instead of reusing the local one, so whatever AddDescriptor may have
    // changed in it is kept and only inactive is set again.
    CDiffPatternBody active = base.DifPatterns().Pattern(k).body;
    active.inactive = 0;
    base.DifPatterns().SetBody(k, active);
    return owned;
}

// One pattern's result. Unlike the distances the base reports, distance here is the full sum, not
// capped at 300.
struct CCandidate {
    int grapheme, number, distance;
};

// Every record's full distance, without pruning, nearest first (stable).
std::vector<CCandidate> BruteForce(const COmnifontPatterns& base, const uint8_t* f) {
    const auto& t = FeatureDistanceTable();
    std::vector<CCandidate> all;
    for (const CPatternRecord& r : base.Patterns()) {
        int d = 0;
        // The upper five bits of a coded feature are the expected value 0..31, the lower three the
        // weight class. With features 0..32, the row 32 - f + q runs from 0 to 63; feature 20
        // against expected 21 gives row 33. At class 7 the terms are squares of the difference: 1
        // for one away, 4 for two, 25 for five.
        for (int k = 0; k < 73; ++k) d += t[32 - f[k] + (r.Coded[k] >> 3)][r.Coded[k] & 7];
        all.push_back({COmnifontPatterns::GraphemeOf(r), COmnifontPatterns::NumberOf(r), d});
    }
    // Equal distances keep the record order. The comparison with CompareAll needs this, since a
    // tie resolved otherwise would change the expected order and which pattern makes the cut of
    // 16.
    std::stable_sort(all.begin(), all.end(), [](const CCandidate& a, const CCandidate& b) { return a.distance < b.distance; });
    return all;
}

int UndefinedGrapheme();

// Damaged copies of a valid file, each with the error it must raise.
std::vector<CMutation> Mutations(const Bytes& valid) {
    // The bytes are taken by value, so each entry damages its own copy of the valid file and has a
    // single cause for its error.
    auto put = [&](size_t at, int32_t v, Bytes b) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    auto put16 = [&](size_t at, int16_t v, Bytes b) {
        std::memcpy(&b[at], &v, 2);
        return b;
    };
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    const int undefined = UndefinedGrapheme();
    // Ten header fields of 4 bytes and the pattern count put the first record at 44; four records
    // of 78 bytes put the main curve at 356.
    const size_t records = 44, curve = records + 4 * 78;
    // The curve takes its count and three points of 8 bytes, so the differential part starts at
    // 384 with its descriptor total, and the entry follows at 388.
    const size_t difs = curve + 4 + 3 * 8;
    const size_t entry = difs + 4;
    // The entry is made of two identifiers (8 bytes), the body (82), the descriptor count (2) and
    // one descriptor (14), which puts the coefficients at 494. A second descriptor in FullBase
    // would shift this and all later offsets.
    const size_t coefficients = entry + 8 + 82 + 2 + 14;
    const size_t ranges = coefficients + 10;
    // Depends on the grapheme ids, as there is one 32-byte record for each id from 0 to g[1]. The
    // position curve then takes 4 + 16 bytes, and the size-limit count comes right after it.
    const size_t position = ranges + 32 * size_t(g[1] + 1);
    // Range checks are probed just outside their bounds where possible: H5 is 131073 against a
    // maximum of 131072, and H7 is 3 and 6 around the accepted 4 and 5. The overflowing segment
    // raises the first y to 2000000000, so a fall of nearly that much times a run of 100 no longer
    // fits 32 bits. The curve x that does not rise is made equal to the first x, 0, which shows
    // that equality is refused too.
    return {
        {"magic", put(0, 342855, valid), "ERR_BAD_ARCHIVE"},
        {"H1 14", put(4, 14, valid), "ERR_BAD_ARCHIVE_VERSION"},
        {"H2 31", put(8, 31, valid), "ERR_BAD_ARCHIVE_VERSION"},
        {"H3 negative", put(12, -1, valid), "ERR_BAD_ARCHIVE"},
        {"H4 negative", put(16, -1, valid), "ERR_BAD_ARCHIVE"},
        {"H4 past the end", put(16, 0x7FFFFFFF, valid), "ERR_BAD_ARCHIVE"},
        {"H5 negative", put(20, -1, valid), "ERR_BAD_ARCHIVE"},
        {"H5 beyond the graphemes", put(20, 131073, valid), "ERR_BAD_ARCHIVE"},
        {"H7 3", put(28, 3, valid), "ERR_BAD_ARCHIVE_VERSION"},
        {"H7 6", put(28, 6, valid), "ERR_BAD_ARCHIVE_VERSION"},
        {"pattern count negative", put(40, -1, valid), "ERR_BAD_ARCHIVE"},
        {"pattern count past the end", put(40, 0x01000000, valid), "ERR_BAD_ARCHIVE"},
        {"descending graphemes", put16(records + 3 * 78, int16_t(g[0]), valid), "ERR_BAD_ARCHIVE"},
        {"unknown grapheme", put16(records + 3 * 78, int16_t(undefined), valid), "ERR_BAD_ARCHIVE"},
        {"negative grapheme", put16(records, -5, valid), "ERR_BAD_ARCHIVE"},
        {"negative pattern number", put16(records + 2, -1, valid), "ERR_BAD_ARCHIVE"},
        {"curve of one point", put(curve, 1, valid), "ERR_BAD_ARCHIVE"},
        {"curve count past the end", put(curve, 0x10000000, valid), "ERR_BAD_ARCHIVE"},
        {"curve x not rising", put(curve + 4 + 8, 0, valid), "ERR_BAD_ARCHIVE"},
        {"curve segment overflowing", put(curve + 4 + 4, 2000000000, valid), "ERR_BAD_ARCHIVE"},
        {"descriptor total past the end", put(difs, 0x10000000, valid), "ERR_BAD_ARCHIVE"},
        {"identifiers out of order", put16(entry, int16_t(g[2]), valid), "ERR_BAD_ARCHIVE"},
        {"number below -1", put16(entry + 2, -2, valid), "ERR_BAD_ARCHIVE"},
        {"divisor 0", put16(entry + 8 + 2, 0, valid), "ERR_BAD_ARCHIVE"},
        {"descriptor count past the end", put16(entry + 8 + 82, 20000, valid), "ERR_BAD_ARCHIVE"},
        {"descriptor kind 12", put16(entry + 8 + 82 + 2 + 6, 12, valid), "ERR_BAD_ARCHIVE"},
        {"position curve of none", put(position, 0, valid), "ERR_BAD_ARCHIVE"},
        {"size limits past the end", put(position + 4 + 16, 1000, valid), "ERR_BAD_ARCHIVE"},
        {"truncated", Bytes(valid.begin(), valid.end() - 3), "ERR_BAD_ARCHIVE"},
        // The last threshold of the one weights record, below the one before it.
        {"weights not rising", put16(valid.size() - 2, 0, valid), "ERR_BAD_ARCHIVE"},
    };
}

int UndefinedGrapheme() {
    // The search takes the smallest undefined id from 1 up, because the callers store it in 16
    // bits.
    int undefined = 1;
    while (IsDefinedGrapheme(undefined)) ++undefined;
    return undefined;
}

// The valid file with the second grapheme of its differential entry undefined.
Bytes UnknownDifGrapheme(Bytes b) {
    const int16_t undefined = int16_t(UndefinedGrapheme());
    // The offset comes to 392: the entry at 388 plus the 4 bytes of its first identifier. It
    // repeats the layout worked out in Mutations and has to follow it.
    std::memcpy(&b[44 + 4 * 78 + 4 + 3 * 8 + 4 + 4], &undefined, 2);
    return b;
}

}  // namespace

TEST(OmnifontPatterns, FeatureTermsMatchExactRationals) {
    const char* source = std::getenv("LUMEN_SOURCE_DIR");
    // Without the environment variable the data is looked up relative to this source file, three
    // folders above its own.
    const std::filesystem::path root =
        source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path() / "../../..";
    std::ifstream in(root / "testdata/omnifont/feature_terms.txt");
    ASSERT_TRUE(in) << "testdata/omnifont/feature_terms.txt";
    const auto& table = FeatureDistanceTable();
    std::string line;
    int row = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream values(line);
        for (int c = 0; c < 8; ++c) {
            // A row with fewer than eight numbers leaves v at -1, which no squared term equals, so
            // the absent column is reported as a mismatch.
            int v = -1;
            values >> v;
            EXPECT_EQ(table[row][c], v) << "row " << row << " class " << c;
        }
        ++row;
    }
    // Catches a list that ends early, which the comparison by row alone would not notice. 64 rows
    // cover each possible difference between a feature and an expected value.
    EXPECT_EQ(row, 64);
}

TEST(OmnifontPatterns, CurvesKeepTheirEnds) {
    COmnifontPatterns base(u"Normal");
    // A base that has loaded nothing already has usable curves. The main one is flat at 55 up to
    // distance 30, and past its last point it stays at 0 instead of following the slope below
    // zero.
    for (int d = 0; d <= 30; ++d) EXPECT_EQ(base.CurveWeight(d), 55) << d;
    for (int d : {300, 301, 1000, 32767}) EXPECT_EQ(base.CurveWeight(d), 0) << d;
    EXPECT_EQ(base.CurveWeight(55), 53);  // 55 + (50 - 55) * 25 / 50, truncated toward zero
    EXPECT_EQ(base.CurveWeight(195), 15);
    EXPECT_EQ(base.PositionWeight(0), 30);
    EXPECT_EQ(base.PositionWeight(4), 15);
    EXPECT_EQ(base.PositionWeight(8), 0);
}

TEST(OmnifontPatterns, PrunedScansAgreeWithFullSums) {
    // The fixed seed gives the same records and features on each run, so a failing trial number
    // can be repeated.
    std::mt19937 random(34);
    std::vector<CPatternRecord> records;
    std::vector<int> graphemes;
    ForEachDefinedGrapheme(0, 32767, [&](int g) {
        if (graphemes.size() < 40) graphemes.push_back(g);
    });
    for (int g : graphemes)
        for (int n = 0; n < 4; ++n) {
            uint8_t coded[73];
            // Any byte is a valid coded feature: 8q + c with q 0..31 and c 0..7 uses all 256
            // values.
            for (uint8_t& c : coded) c = uint8_t(random() % 256);
            records.push_back(COmnifontPatterns::MakeRecord(g, n, coded));
        }
    COmnifontPatterns base(u"Normal");
    base.SetPatterns(records);
    // The scale of distances suits the curve when features stay near the expected values.
    for (int trial = 0; trial < 300; ++trial) {
        // Starting from one record's expected values, moved by at most 2 and held within 0..32,
        // makes distances below 300 likely; purely random features would seldom give CompareAll
        // anything to return.
        const CPatternRecord& near = records[size_t(random() % records.size())];
        uint8_t f[73];
        for (int k = 0; k < 73; ++k)
            f[k] = uint8_t(std::clamp<int>((near.Coded[k] >> 3) + int(random() % 5) - 2, 0, 32));
        const CGraphicImage graph = Graph(10, 10, 10);
        const std::vector<CCandidate> all = BruteForce(base, f);
        std::vector<CRecVariant> variants;
        base.CompareAll(f, graph, false, variants);
        std::vector<CCandidate> expected;
        // The limits of 16 patterns and 300 apply before repeats are merged, so fewer than 16
        // variants can result even when more patterns are near. Only the previous kept grapheme is
        // compared, so a grapheme may come back later in the list.
        for (size_t i = 0; i < 16 && i < all.size() && all[i].distance < 300; ++i)
            if (expected.empty() || expected.back().grapheme != all[i].grapheme) expected.push_back(all[i]);
        ASSERT_EQ(variants.size(), expected.size()) << trial;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(variants[i].grapheme, expected[i].grapheme);
            EXPECT_EQ(variants[i].o[2], expected[i].number);
            // o[1] carries the distance and o[2] the pattern number. Correction is off in the call
            // above, so the distance can be compared with the plain sum.
            EXPECT_EQ(variants[i].o[1], expected[i].distance);
            EXPECT_EQ(variants[i].weight, base.CurveWeight(expected[i].distance));
            EXPECT_EQ(variants[i].flags, RVF_OEstimate);
        }
        const int g = graphemes[size_t(random() % graphemes.size())];
        // The strict comparison below keeps the first of equal distances, as GetGraphemeDistance
        // must.
        CCandidate best{g, -1, 1 << 30};
        for (const CCandidate& c : all)
            if (c.grapheme == g && c.distance < best.distance) best = c;
        const COmnifontMatch m = base.GetGraphemeDistance(g, f, graph, false);
        // The number has to match even when the best sum is above 300: the cap applies to the
        // reported distance alone, so the search may not give up on a grapheme once its sum passes
        // 300.
        EXPECT_EQ(m.number, best.number);
        EXPECT_EQ(m.distance, std::min(best.distance, 300));
    }
}

TEST(OmnifontPatterns, CompareAllKeepsOneVariantPerRunOfAGrapheme) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    const CGraphicImage graph = Graph(10, 10, 10);
    std::vector<CRecVariant> variants;
    COmnifontPatterns far(u"Normal");
    // 73 features each one away at full weight: 73 < 300; five away: 73 * 25 >= 300.
    far.SetPatterns({Record(g[0], 0, 15), Record(g[1], 0, 25)});
    far.CompareAll(Features(20).data(), graph, false, variants);
    EXPECT_TRUE(variants.empty());

    COmnifontPatterns adjacent(u"Normal");
    // In order of distance the two patterns of a are neighbours, so the second is dropped although
    // it is below 300.
    adjacent.SetPatterns({Record(g[0], 0, 20), Record(g[0], 1, 21), Record(g[1], 0, 22)});
    adjacent.CompareAll(Features(20).data(), graph, false, variants);
    ASSERT_EQ(variants.size(), 2u);  // a (0), a (73) merged, then b (292)
    EXPECT_EQ(variants[0].grapheme, g[0]);
    EXPECT_EQ(variants[0].o[1], 0);
    EXPECT_EQ(variants[1].grapheme, g[1]);
    EXPECT_EQ(variants[1].o[1], 292);

    // CompareAll appends; without this the two variants from before would be counted as well.
    variants.clear();
    COmnifontPatterns separated(u"Normal");
    // The expected values 21 and 22 have changed places, so b at 73 now lies between a at 0 and a
    // at 292, and both patterns of a are kept.
    separated.SetPatterns({Record(g[0], 0, 20), Record(g[0], 1, 22), Record(g[1], 0, 21)});
    separated.CompareAll(Features(20).data(), graph, false, variants);
    ASSERT_EQ(variants.size(), 3u);  // a, b, a
    EXPECT_EQ(variants[2].grapheme, g[0]);
    EXPECT_EQ(variants[2].o[2], 1);
}

TEST(OmnifontPatterns, GraphemeDistanceTakesTheFirstBestAndCorrects) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    COmnifontPatterns base(u"Normal");
    // 21 and 19 are each one away from 20. Giving the first record the higher number 4 shows that
    // record order decides a tie, not the pattern number.
    base.SetPatterns({Record(g[0], 4, 21), Record(g[0], 2, 19), Record(g[1], 0, 0)});
    const CGraphicImage graph = Graph(50, 50, 100);
    const COmnifontMatch a = base.GetGraphemeDistance(g[0], Features(20).data(), graph, true);
    EXPECT_EQ(a.number, 4);  // both at 73: the first wins
    EXPECT_EQ(a.distance, 73);
    EXPECT_EQ(base.GetGraphemeDistance(g[1], Features(20).data(), graph, false).distance, 300);
    const COmnifontMatch none = base.GetGraphemeDistance(g[2], Features(20).data(), graph, false);
    EXPECT_EQ(none.number, -1);
    EXPECT_EQ(none.distance, 300);
    EXPECT_THROW(base.GetGraphemeDistance(131072, Features(20).data(), graph, false), Mrw::CInternalError);

    // Q1 = 50 against 0..10: 3 * 40² / 50 = 96 more; uncapped above 300.
    COmnifontRangeRecord r;
    r.q[0] = {0, 10};
    // The pattern of g[1] is far off (73 * 400), so its distance is capped at 300 first and the 96
    // is added to that. A cap after the addition would hide the correction.
    base.SetRangeRecord(g[1], r);
    EXPECT_EQ(base.GetGraphemeDistance(g[1], Features(20).data(), graph, true).distance, 396);
    // g[0] has no record of its own, so its distance stays as it was although the base now holds
    // ranges.
    EXPECT_EQ(base.GetGraphemeDistance(g[0], Features(20).data(), graph, true).distance, 73);

    CRecVariant v;
    v.grapheme = g[1];
    base.FillOmnifontData(v, Features(20).data(), graph);
    EXPECT_EQ(v.flags, RVF_OEstimate);
    EXPECT_EQ(v.o[1], 396);
    EXPECT_EQ(v.o[0], 0);
    CRecVariant raised;
    raised.grapheme = g[1];
    raised.flags = RVF_Plus;
    base.FillOmnifontData(raised, Features(20).data(), graph);
    EXPECT_EQ(raised.o[1], 300);  // a form bit: no correction
    // The omnifont flag is already set, so the changed value shows whether the second call
    // computes again: it would return to 300.
    raised.o[1] = 5;
    base.FillOmnifontData(raised, Features(20).data(), graph);
    EXPECT_EQ(raised.o[1], 5);  // data present: left alone
    CRecVariant other;
    other.grapheme = g[2];
    base.FillOmnifontData(other, Features(20).data(), graph);
    // No pattern means no flag, so later steps can tell this variant from one that has a distance.
    EXPECT_EQ(other.flags, 0u);
}

TEST(OmnifontPatterns, PositionDistanceUsesTheLastThreeFeatures) {
    const std::vector<int> g = SortedIds({"a", "b"});
    uint8_t near[73], far[73];
    // The first 70 features expect 0 but receive 21. Were they counted they would add 70 * 441, so
    // the small distance below proves they are left out.
    for (int k = 0; k < 73; ++k) near[k] = far[k] = CodePatternValue(0, 7);
    // Against feature 21 the pattern near gives 3 * 1 = 3 and far gives 3 * 16 = 48. far is stored
    // first, so the result cannot come from mere record order.
    for (int k = 70; k < 73; ++k) near[k] = CodePatternValue(20, 7), far[k] = CodePatternValue(25, 7);
    COmnifontPatterns base(u"Normal");
    base.SetPatterns({COmnifontPatterns::MakeRecord(g[0], 0, far), COmnifontPatterns::MakeRecord(g[0], 1, near)});
    const COmnifontMatch m = base.GetPositionDistance(g[0], Features(21).data(), Graph(10, 10, 10));
    EXPECT_EQ(m.number, 1);
    EXPECT_EQ(m.distance, 3);
    // A grapheme without patterns is an error here, whereas GetGraphemeDistance answers with
    // number -1.
    EXPECT_THROW(base.GetPositionDistance(g[1], Features(21).data(), Graph(10, 10, 10)), Mrw::CInternalError);
}

TEST(OmnifontPatterns, CorrectionsByRanges) {
    const int a = GetGraphemeByName("a");
    const int dot = GetGraphemeByName(".");  // position-sensitive: the last three count 7 times
    COmnifontPatterns base(u"Normal");
    EXPECT_EQ(base.GeometryCorrection(a, Graph(50, 50, 100)), 0);  // no grapheme has a record
    COmnifontRangeRecord r;
    // Only the second quantity is bounded; the other three keep their default limits and add
    // nothing.
    r.q[1] = {0, 0};
    base.SetRangeRecord(GetGraphemeByName("b"), r);
    EXPECT_EQ(base.GeometryCorrection(a, Graph(50, 50, 100)), 0);  // a has none of its own
    base.SetRangeRecord(a, r);
    base.SetRangeRecord(dot, r);
    // Q2 = 100 * ((2y - h) / 2) / H = 25: 3 * 625 / 50 = 37.
    EXPECT_EQ(base.GeometryCorrection(a, Graph(50, 50, 100)), 37);
    // The factor applies to the truncated term: 7 * 37 = 259, where 7 * 37.5 would give 262.
    EXPECT_EQ(base.GeometryCorrection(dot, Graph(50, 50, 100)), 7 * 37);
    // (2y - h) / 2 truncates toward zero: h 51, y 0 gives -25.
    EXPECT_EQ(base.GeometryCorrection(a, Graph(51, 0, 100)), 37);

    // Graph takes h, y and H in this order. The four quantities in the notes below follow from
    // them as 100h/H, 100((2y - h)/2)/H, 100y/H and 100(h - y)/H; h 50, y 150, H 100 give 50, 125,
    // 150 and -100. Each one outside its range by d adds 3d²/50, truncated separately before the
    // sum.
    struct Case {
        uint32_t form;
        int h, y, H, grapheme, correction;
    } cases[] = {
        {RVF_Plus, 50, 150, 100, a, 0},        // Q 50, 125, 150, -100: inside every range
        {RVF_Plus, 50, 50, 100, a, 450},       // Q2 25, Q3 50, Q4 0: 150 each
        {RVF_Plus, 50, 50, 100, dot, 3150},    // the same, seven times
        {RVF_Plus, 150, 250, 100, a, 150},     // Q1 150: 3 * 50² / 50
        {RVF_Plus, 20, 150, 100, a, 10},       // Q1 20: 3 * 13² / 50 = 10.14
        {RVF_Minus, 50, 20, 100, a, 0},        // Q 50, -5, 20, 30
        {RVF_Minus, 20, 100, 100, a, 954},     // Q 20, 90, 100, -80: 10 + 194 + 150 + 600
        {RVF_Minus, 100, 0, 100, a, 6},        // Q2 -50: 3 * 17² / 50 = 17.34 -> 17? see below
    };
    // Last case: Q1 100 inside, Q2 -50 (17 below -33: 17), Q3 0 inside, Q4 100 inside.
    cases[7].correction = 3 * 17 * 17 / 50;
    for (const Case& c : cases)
        EXPECT_EQ(base.StyledCorrection(c.grapheme, c.form, Graph(c.h, c.y, c.H)), c.correction)
            << c.form << " h " << c.h << " y " << c.y;
    EXPECT_THROW(base.StyledCorrection(a, 0, Graph(10, 10, 10)), Mrw::CInternalError);
}

TEST(OmnifontPatterns, StyledComparisonMarksAndCorrectsItsVariants) {
    const std::vector<int> g = SortedIds({"a", "b"});
    COmnifontPatterns base(u"Normal");
    base.SetPatterns({Record(g[0], 0, 20), Record(g[1], 0, 21)});
    // One variant is there beforehand, so a size of 3 and checks from index 1 show that the call
    // appends.
    std::vector<CRecVariant> variants(1);
    // Raised form, h 50, y 50, H 100: 450 more, capped at 300.
    base.CompareAllStyled(Features(20).data(), Graph(50, 50, 100), RVF_Plus, true, variants);
    ASSERT_EQ(variants.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(variants[i].flags, RVF_Plus | RVF_OEstimate);
        // The limit of 300 for candidates is tested before the correction. Their distances of 125
        // and 188 pass it, so both stay in the list at the cap, with weight 0.
        EXPECT_EQ(variants[i].o[1], 300);
        EXPECT_EQ(variants[i].weight, 0);
    }
    variants.clear();
    base.CompareAllStyled(Features(20).data(), Graph(50, 150, 100), RVF_Minus, false, variants);
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0].flags, RVF_Minus | RVF_OEstimate);
    // The transformed features hold 15 and 30 in the last two places.
    EXPECT_EQ(variants[0].o[1], 25 + 100);
    EXPECT_EQ(variants[0].weight, base.CurveWeight(125));
    variants.clear();
    base.CompareAllStyled(Features(20).data(), Graph(50, 150, 100), 0, false, variants);
    EXPECT_EQ(variants[0].flags, RVF_OEstimate);
    EXPECT_EQ(variants[0].o[1], 0);
    // Both form bits together are no valid style; only one of them or 0 is accepted.
    EXPECT_THROW(base.CompareAllStyled(Features(20).data(), Graph(5, 5, 5), 0xC000, false, variants), Mrw::CInternalError);
}

TEST(OmnifontPatterns, SizeLimits) {
    COmnifontPatterns base(u"Normal");
    base.SetSizeLimits({0x00050007u});  // limit A 7, limit B 5
    // The arguments go to the halves crosswise: first is held against B (5) and second against A
    // (7). A value equal to its limit passes.
    EXPECT_TRUE(base.IsWithinLimits(0, 5, 7));
    EXPECT_FALSE(base.IsWithinLimits(0, 6, 7));
    EXPECT_FALSE(base.IsWithinLimits(0, 5, 8));
    EXPECT_FALSE(base.IsWithinLimits(1, 0, 0));  // index equal to the size
    EXPECT_THROW(base.IsWithinLimits(-1, 0, 0), Mrw::CInternalError);
}

TEST(OmnifontPatterns, WrittenFileReadsBackByteExact) {
    const auto base = FullBase();
    const Bytes stored = Stored(*base);
    COmnifontPatterns again(u"Normal");
    ASSERT_EQ(LoadError(stored, again), "");
    // Comparing whole files also covers fields without a getter check below, such as the header
    // values kept from loading.
    EXPECT_EQ(Stored(again), stored);
    EXPECT_EQ(again.Patterns().size(), 4u);
    EXPECT_EQ(again.DifPatterns().Count(), 1);
    EXPECT_EQ(again.DifPatterns().Descriptors().size(), 1u);
    EXPECT_EQ(again.SizeLimits().size(), 2u);
    EXPECT_EQ(again.Coefficients()[4], 5);
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    EXPECT_EQ(again.GetRangeRecord(g[1]).q[0].maximum, 90);
    // g[0] lies below g[1], so a record for it is in the file, but with the default limits.
    EXPECT_TRUE(again.GetRangeRecord(g[0]).IsDefault());
    EXPECT_TRUE(again.Weights().Has(g[0]));
    CGraphemeSet set;
    again.GetGraphemes(set);
    EXPECT_TRUE(set.Has(g[0]) && set.Has(g[1]) && set.Has(g[2]));
    // Clone hands over a raw pointer that the caller owns, hence the unique_ptr around it.
    EXPECT_EQ(Stored(*std::unique_ptr<COmnifontPatterns>(again.Clone(nullptr))), stored);

    CScratchFolder folder("omnifont");
    base->Write(U(folder / "Omnifont.pat"));
    EXPECT_EQ(ReadBytes(folder / "Omnifont.pat"), stored);
}

TEST(OmnifontPatterns, MutatedFilesAreRefused) {
    const Bytes valid = Stored(*FullBase());
    for (const CMutation& c : Mutations(valid)) {
        COmnifontPatterns base(u"Normal");
        // The base is filled first, so the comparison after the failed load can show that no part
        // of the damaged file replaced its contents.
        ASSERT_EQ(LoadError(valid, base), "");
        EXPECT_EQ(LoadError(c.bytes, base), c.error) << c.name;
        EXPECT_EQ(Stored(base), valid) << c.name << ": the base kept what it held";
    }
    // An unknown grapheme in a differential entry drops the entry, it is no error.
    COmnifontPatterns base(u"Normal");
    ASSERT_EQ(LoadError(UnknownDifGrapheme(valid), base), "");
    EXPECT_EQ(base.DifPatterns().Count(), 0);
    // The descriptors of a dropped entry go with it; none may stay behind without a pattern.
    EXPECT_TRUE(base.DifPatterns().Descriptors().empty());
}

TEST(OmnifontPatterns, ErrorsNameTheFile) {
    Bytes bytes = Stored(*FullBase());
    // Byte 28 is the low byte of H7, so the layout becomes 3. The archive is built by hand here
    // because the file name has to be set for the error to report it.
    bytes[28] = 3;
    COmnifontPatterns base(u"Normal");
    try {
        Mrw::CMemoryFile file(bytes.data(), bytes.size());
        file.SetFileName(u"omnifont.pat");
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        base.LoadFrom(archive, nullptr);
        FAIL();
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id().ToUtf8(), "ERR_BAD_ARCHIVE_VERSION");
        EXPECT_EQ(e.Param(0).ToUtf8(), "omnifont.pat");
    }
}

TEST(OmnifontPatterns, RestrictedLoadAndClone) {
    const std::vector<int> g = SortedIds({"a", "b", "c"});
    const Bytes stored = Stored(*FullBase());
    CPatternList list;
    list.Graphemes().Add(g[0]);
    // Only pattern 0 of b is asked for, while a is taken whole. The differential entry refers to
    // any pattern -1 of a and pattern 0 of b, so both of its sides stay accepted.
    list.AddSinglePattern(CPatternId(g[1], 0));
    list.Validate();
    COmnifontPatterns loaded(u"Normal");
    ASSERT_EQ(LoadError(stored, loaded, &list), "");
    EXPECT_EQ(loaded.Patterns().size(), 3u);  // a 0, a 1, b 0
    EXPECT_EQ(loaded.DifPatterns().Count(), 1);

    COmnifontPatterns full(u"Normal");
    ASSERT_EQ(LoadError(stored, full), "");
    CPatternList onlyB;
    onlyB.Graphemes().Add(g[1]);
    std::unique_ptr<COmnifontPatterns> clone(full.Clone(&onlyB));
    ASSERT_EQ(clone->Patterns().size(), 1u);
    EXPECT_EQ(COmnifontPatterns::GraphemeOf(clone->Patterns()[0]), g[1]);
    EXPECT_EQ(clone->DifPatterns().Count(), 0);  // a is not accepted
    // Size limits are indexed by entry and not by grapheme, so they are copied whole even for a
    // list of one grapheme.
    EXPECT_EQ(clone->SizeLimits(), full.SizeLimits());
    EXPECT_TRUE(clone->IsWithinLimits(0, 5, 7));
    EXPECT_EQ(clone->GetRangeRecord(g[1]).q[0].maximum, 90);
    // Normalized weights: a record for b (the source's default), none for a, no default.
    EXPECT_TRUE(clone->Weights().Has(g[1]));
    EXPECT_FALSE(clone->Weights().Has(g[0]));
    EXPECT_TRUE(clone->Weights().Default().noWeights);

    CPatternList both;
    both.Graphemes().Add(g[0]);
    both.Graphemes().Add(g[1]);
    std::unique_ptr<COmnifontPatterns> withDif(full.Clone(&both));
    ASSERT_EQ(withDif->DifPatterns().Count(), 1);
    EXPECT_EQ(withDif->DifPatterns().Descriptors().size(), 1u);
    EXPECT_TRUE(withDif->Weights().Has(g[0]));

    COmnifontPatterns part(u"Part");
    ASSERT_EQ(LoadError(stored, part), "");
    EXPECT_THROW(part.Clone(&onlyB), Mrw::CInternalError);
    // Without a list even the "Part" base may be copied; the caller deletes the result.
    EXPECT_NO_THROW(delete part.Clone(nullptr));
}

TEST(OmnifontPatterns, KindLoadsThroughThePatternsManager) {
    const CPatternsKindRecord* kind = FindPatternsKind(u"Omnifont");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->extension.ToUtf8(), "pat");
    CScratchFolder folder("omnifont_manager");
    FullBase()->Write(U(folder / "Omnifont.pat"));
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    manager.SetPatternsFolder(U(folder / ""));
    CContextGraphemeSet graphemes;
    for (int g : SortedIds({"a", "b", "c"})) graphemes.Add(g);
    manager.Update(graphemes);
    {
        Mrw::CPtr<IPatternSet> set = manager.GetPatterns(0, u"Omnifont", &kOmnifontSessionThresholds);
        ASSERT_TRUE(set);
        auto* base = dynamic_cast<COmnifontPatterns*>(set->GetBody().Get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->Name().ToUtf8(), "Normal");
        EXPECT_EQ(base->Patterns().size(), 4u);
        // The "Part" base comes from the same file through its proxy.
        const COmnifontPatterns* part = base->PartBase();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->Name().ToUtf8(), "Part");
        // The chain ends here: a "Part" base has no further "Part" base, so following the links
        // cannot go round in a circle.
        EXPECT_EQ(part->PartBase(), nullptr);
        // No raster file beside it: no raster companion, rather than an internal error.
        std::unique_ptr<IOmnifontRasterCompanion> holder;
        EXPECT_EQ(base->RasterBase(), nullptr);
        EXPECT_EQ(base->RasterCompanion(holder), nullptr);
        EXPECT_EQ(part->RasterBase(), nullptr);
    }
    // The manager is a single shared instance, so it is emptied to keep this folder's patterns
    // from later tests. The block above has ended by then and released its pattern set and adapter
    // holder.
    manager.Empty();
}

TEST(OmnifontPatterns, FuzzSeedsWrittenOnRequest) {
    const Bytes valid = Stored(*FullBase());
    // The seeds are the same damaged files as in the refusal test, plus one that loads with its
    // differential entry dropped. When writing was not requested the test counts as skipped, not
    // passed.
    if (!WriteFuzzSeeds("omnifont", valid, Mutations(valid), {{"unknown-dif-grapheme", UnknownDifGrapheme(valid)}}))
        GTEST_SKIP() << "set LUMEN_WRITE_FUZZ_SEEDS to write the seeds";
}
