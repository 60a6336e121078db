#include "lumen/VidOvide/features/DistanceKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/Marrow/Exception.h"

namespace {

// The weights of the classes as doubles, for a reference that multiplies instead of looking up.
constexpr double kWeights[8] = {0, 1.0 / 16, 1.0 / 10, 5.0 / 32, 1.0 / 4, 2.0 / 5, 5.0 / 8, 1};

int64_t FullDistance(const std::vector<uint8_t>& query, const CPatternRecord& r) {
    int64_t sum = 0;
    for (size_t i = 0; i < query.size(); ++i) {
        const int d = (r.Coded[i] >> 3) - query[i];
        sum += int64_t(std::floor(d * d * kWeights[r.Coded[i] & 7] + 1e-9));
    }
    return sum;
}

// Random records; a narrow value range makes many equal distances.
std::vector<CPatternRecord> RandomRecords(std::mt19937& rng, int count, int maxValue) {
    std::vector<CPatternRecord> records(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        records[k].Key = uint32_t(k) * 7 + 1;
        for (uint8_t& b : records[k].Coded) b = CodePatternValue(int(rng() % (maxValue + 1)), int(rng() % 8));
    }
    return records;
}

std::vector<uint8_t> RandomQuery(std::mt19937& rng, int length, int maxValue) {
    std::vector<uint8_t> q(static_cast<size_t>(length));
    for (uint8_t& v : q) v = uint8_t(rng() % (maxValue + 1));
    return q;
}

void FillBest(CBestPattern (&best)[BestPatternCount], int32_t limit) {
    for (CBestPattern& b : best) b = {0xFFFFFFFFu, limit};
}

}  // namespace

TEST(DistanceKernel, TableRows) {
    const auto& t = FeatureDistanceTable();
    const int32_t row0[8] = {0, 64, 102, 160, 256, 409, 640, 1024};
    for (int w = 0; w < 8; ++w) {
        EXPECT_EQ(t[0][w], row0[w]) << w;
        EXPECT_EQ(t[32][w], 0) << w;
    }
    const int32_t three[8] = {0, 0, 0, 1, 2, 3, 5, 9};
    for (int w = 0; w < 8; ++w) {
        EXPECT_EQ(t[32 + 3][w], three[w]);
        EXPECT_EQ(t[32 - 3][w], three[w]);
    }
    EXPECT_EQ(t[31][7], 1);
    EXPECT_EQ(t[31][6], 0);
    EXPECT_EQ(t[1][7], 961);
    EXPECT_EQ(t[63][7], 961);
    // Every entry is the floor of d * d * c[w], with c read as a double.
    for (int r = 0; r < 64; ++r)
        for (int w = 0; w < 8; ++w)
            EXPECT_EQ(t[r][w], int32_t(std::floor((r - 32) * (r - 32) * kWeights[w] + 1e-9))) << r << " " << w;
}

TEST(DistanceKernel, EqualRecordsAndFreePositions) {
    std::mt19937 rng(3);
    for (int length : {73, 74}) {
        const auto q = RandomQuery(rng, length, 30);
        CPatternRecord r{};
        for (int i = 0; i < 74; ++i) r.Coded[i] = CodePatternValue(i < length ? q[i] : 31, 7);
        const CFeatureQuery query(q.data(), length);
        EXPECT_EQ(query.Distance(r, 0x7FFFFFFF), 0);
        // Weight class 0 ignores any difference.
        for (int i = 0; i < 74; ++i) r.Coded[i] = CodePatternValue(31 - (i < length ? q[i] : 0), 0);
        EXPECT_EQ(query.Distance(r, 0x7FFFFFFF), 0);
        int32_t limit = 0x7FFFFFFF;
        EXPECT_EQ(FindNearestPattern(query, &r, 1, limit), &r);
        EXPECT_EQ(limit, 0);
    }
    // A 73-position query never reads the spare byte.
    std::vector<uint8_t> zeros(73, 0);
    CPatternRecord r{};
    r.Coded[73] = CodePatternValue(31, 7);
    EXPECT_EQ(CFeatureQuery(zeros.data(), 73).Distance(r, 0x7FFFFFFF), 0);
    zeros.push_back(0);
    EXPECT_EQ(CFeatureQuery(zeros.data(), 74).Distance(r, 0x7FFFFFFF), 961);
}

TEST(DistanceKernel, MatchesABruteForceStableSort) {
    std::mt19937 rng(17);
    for (int iter = 0; iter < 60; ++iter) {
        const int length = iter % 2 ? 73 : 74;
        const int maxValue = iter % 3 == 0 ? 2 : 31;  // narrow values: many ties
        const auto records = RandomRecords(rng, 300, maxValue);
        const auto q = RandomQuery(rng, length, std::min(maxValue, 30));
        const CFeatureQuery query(q.data(), length);

        std::vector<int64_t> full;
        for (const auto& r : records) full.push_back(FullDistance(q, r));
        std::vector<int64_t> sorted = full;
        std::sort(sorted.begin(), sorted.end());
        // A limit that lets part of the records through, or every one.
        const int32_t limit = iter % 4 == 0 ? 0x7FFFFFFF : int32_t(sorted[sorted.size() / 10]) + 1;

        // Nearest: the first record of least distance below the limit.
        int expected = -1;
        for (size_t k = 0; k < full.size(); ++k)
            if (full[k] < limit && (expected < 0 || full[k] < full[size_t(expected)])) expected = int(k);
        int32_t got = limit;
        const CPatternRecord* nearest = FindNearestPattern(query, records.data(), int(records.size()), got);
        ASSERT_EQ(nearest, &records[size_t(expected)]) << iter;
        EXPECT_EQ(got, full[size_t(expected)]);

        // 16 best over two calls: the list carries over, as for patterns stored in two blocks.
        CBestPattern best[BestPatternCount];
        FillBest(best, limit);
        FindNearestPatterns(query, records.data(), 120, best);
        FindBestPatterns(query, records.data() + 120, int(records.size()) - 120, best);
        std::vector<int> order;
        for (size_t k = 0; k < full.size(); ++k)
            if (full[k] < limit) order.push_back(int(k));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return full[size_t(a)] < full[size_t(b)]; });
        for (int e = 0; e < BestPatternCount; ++e) {
            if (e < int(order.size())) {
                EXPECT_EQ(best[e].Key, records[size_t(order[size_t(e)])].Key) << iter << " entry " << e;
                EXPECT_EQ(best[e].Distance, full[size_t(order[size_t(e)])]) << iter << " entry " << e;
            } else {
                EXPECT_EQ(best[e].Key, 0xFFFFFFFFu);
                EXPECT_EQ(best[e].Distance, limit);
            }
        }
    }
}

TEST(DistanceKernel, BestListKeepsEqualDistancesInRecordOrder) {
    // Distances 500, 200 and 500 against a list filled with 1000.
    std::vector<uint8_t> q(73, 0);
    CPatternRecord records[3] = {};
    const int distance[3] = {500, 200, 500};
    for (int k = 0; k < 3; ++k) {
        records[k].Key = uint32_t(k + 1);
        // 500 = 400 + 100 (differences 20 and 10 at full weight); 200 = 196 + 4.
        const int a = distance[k] == 500 ? 20 : 14, b = distance[k] == 500 ? 10 : 2;
        records[k].Coded[0] = CodePatternValue(a, 7);
        records[k].Coded[1] = CodePatternValue(b, 7);
        for (int i = 2; i < 74; ++i) records[k].Coded[i] = CodePatternValue(0, 7);
    }
    const CFeatureQuery query(q.data(), 73);
    CBestPattern best[BestPatternCount];
    FillBest(best, 1000);
    FindBestPatterns(query, records, 3, best);
    EXPECT_EQ(best[0].Key, 2u);
    EXPECT_EQ(best[0].Distance, 200);
    EXPECT_EQ(best[1].Key, 1u);
    EXPECT_EQ(best[1].Distance, 500);
    EXPECT_EQ(best[2].Key, 3u);
    EXPECT_EQ(best[2].Distance, 500);
    for (int e = 3; e < BestPatternCount; ++e) EXPECT_EQ(best[e].Distance, 1000) << e;

    // The nearest of two equal records is the first.
    int32_t limit = 0x7FFFFFFF;
    EXPECT_EQ(FindNearestPattern(query, records, 3, limit), &records[1]);
    limit = 0x7FFFFFFF;
    EXPECT_EQ(FindNearestPattern(query, records, 1, limit), &records[0]);
    EXPECT_EQ(FindNearestPattern(query, records + 2, 1, limit), nullptr);  // 500 is not below 500
    EXPECT_EQ(limit, 500);
}

TEST(DistanceKernel, LimitsThatFindNothing) {
    std::vector<uint8_t> q(74, 5);
    CPatternRecord r{};
    for (uint8_t& b : r.Coded) b = CodePatternValue(5, 7);
    const CFeatureQuery query(q.data(), 74);
    int32_t limit = 0;
    EXPECT_EQ(FindNearestPattern(query, &r, 1, limit), nullptr);  // distance 0 is not below 0
    EXPECT_EQ(limit, 0);
    limit = 10;
    EXPECT_EQ(FindNearestPattern(query, nullptr, 0, limit), nullptr);  // count 0 reads nothing
    EXPECT_EQ(limit, 10);
    CBestPattern best[BestPatternCount];
    FillBest(best, 0);
    FindBestPatterns(query, &r, 1, best);
    EXPECT_EQ(best[0].Key, 0xFFFFFFFFu);
}

TEST(DistanceKernel, BadQueriesAreInternalErrors) {
    std::vector<uint8_t> q(74, 0);
    EXPECT_THROW(CFeatureQuery(q.data(), 72), Mrw::CInternalError);
    EXPECT_THROW(CFeatureQuery(q.data(), 75), Mrw::CInternalError);
    q[10] = 33;
    EXPECT_THROW(CFeatureQuery(q.data(), 73), Mrw::CInternalError);
}

TEST(DistanceKernel, RearrangedPositionsGiveTheSameSearches) {
    std::mt19937 rng(29);
    for (int iter = 0; iter < 40; ++iter) {
        const int length = iter % 2 ? 73 : 74;
        const int maxValue = iter % 3 == 0 ? 2 : 31;
        auto records = RandomRecords(rng, 300, maxValue);
        // A position that weighs nothing in any record goes last, and so does one where every
        // record holds the same value; one that weighs fully and spreads goes first.
        for (auto& r : records) {
            r.Coded[5] = CodePatternValue(r.Coded[5] >> 3, 0);
            r.Coded[40] = CodePatternValue(iter % 2 ? 31 : (r.Coded[40] >> 3), 7);
        }
        const CFeatureOrder order(records.data(), records.size(), length);
        std::vector<bool> seen(size_t(length), false);
        for (int i = 0; i < length; ++i) {
            ASSERT_LT(order.Positions()[i], length);
            EXPECT_FALSE(seen[order.Positions()[i]]);
            seen[order.Positions()[i]] = true;
        }
        if (iter % 2 == 0) {
            EXPECT_EQ(order.Positions()[0], 40);
            EXPECT_EQ(order.Positions()[length - 1], 5);
        } else {
            EXPECT_EQ(order.Positions()[length - 2], 5);  // equal weights keep their places
            EXPECT_EQ(order.Positions()[length - 1], 40);
        }

        std::vector<CPatternRecord> scan;
        for (const auto& r : records) scan.push_back(order.Rearranged(r));
        if (length == 73) EXPECT_EQ(scan[0].Coded[73], records[0].Coded[73]);  // the spare byte stays
        const auto q = RandomQuery(rng, length, std::min(maxValue, 30));
        const CFeatureQuery plain(q.data(), length), ordered(q.data(), length, order.Positions());
        for (size_t k = 0; k < records.size(); ++k)
            EXPECT_EQ(plain.Distance(records[k], 0x7FFFFFFF), ordered.Distance(scan[k], 0x7FFFFFFF));

        for (const int32_t limit : {0x7FFFFFFF, 2000, 1}) {
            int32_t a = limit, b = limit;
            const CPatternRecord* p = FindNearestPattern(plain, records.data(), int(records.size()), a);
            const CPatternRecord* o = FindNearestPattern(ordered, scan.data(), int(scan.size()), b);
            EXPECT_EQ(a, b);
            EXPECT_EQ(p ? p - records.data() : -1, o ? o - scan.data() : -1);
            CBestPattern bestPlain[BestPatternCount], bestOrdered[BestPatternCount];
            FillBest(bestPlain, limit);
            FillBest(bestOrdered, limit);
            FindNearestPatterns(plain, records.data(), int(records.size()), bestPlain);
            FindNearestPatterns(ordered, scan.data(), int(scan.size()), bestOrdered);
            for (int e = 0; e < BestPatternCount; ++e) {
                EXPECT_EQ(bestPlain[e].Key, bestOrdered[e].Key) << iter << " entry " << e;
                EXPECT_EQ(bestPlain[e].Distance, bestOrdered[e].Distance) << iter << " entry " << e;
            }
        }
    }
}
