// The feature distance kernel. The sum is checked against the limit after every second
// position and after the last one; as every term is non-negative the outcome equals that of
// the full sum compared once.
#include "lumen/VidOvide/features/DistanceKernel.h"

#include <algorithm>
#include <numeric>

#include "platform/Marrow/Exception.h"

namespace {

struct CTable {
    int32_t rows[64][8];
    constexpr CTable() : rows() {
        // c[w] as numerator / denominator.
        constexpr int num[8] = {0, 1, 1, 5, 1, 2, 5, 1};
        constexpr int den[8] = {1, 16, 10, 32, 4, 5, 8, 1};
        for (int r = 0; r < 64; ++r)
            for (int w = 0; w < 8; ++w) rows[r][w] = (r - 32) * (r - 32) * num[w] / den[w];
    }
};
constexpr CTable kTable;

template <int L>
inline int32_t DistanceOf(const int32_t* const* rows, const uint8_t* coded, int32_t limit) {
    int32_t sum = 0;
    int i = 0;
    // Unrolled whole: every position's row pointer and record byte sit at a constant offset.
#pragma GCC unroll 40
    for (; i + 1 < L; i += 2) {
        sum += rows[i][coded[i]] + rows[i + 1][coded[i + 1]];
        if (sum >= limit) return sum;
    }
    if (i < L) sum += rows[i][coded[i]];
    return sum;
}

template <int L>
const CPatternRecord* Nearest(const int32_t* const* rows, const CPatternRecord* r, int count, int32_t& limit) {
    const CPatternRecord* best = nullptr;
    for (int k = 0; k < count; ++k) {
        const int32_t d = DistanceOf<L>(rows, r[k].Coded, limit);
        if (d < limit) {
            limit = d;
            best = &r[k];
        }
    }
    return best;
}

template <int L>
void Best(const int32_t* const* rows, const CPatternRecord* r, int count, CBestPattern* best) {
    for (int k = 0; k < count; ++k) {
        const int32_t d = DistanceOf<L>(rows, r[k].Coded, best[BestPatternCount - 1].Distance);
        if (d >= best[BestPatternCount - 1].Distance) continue;
        int pos = 0;
        for (int step = 8; step > 0; step /= 2)
            if (best[pos + step - 1].Distance <= d) pos += step;
        for (int j = BestPatternCount - 1; j > pos; --j) best[j] = best[j - 1];
        best[pos] = {r[k].Key, d};
    }
}

}  // namespace

const int32_t (&FeatureDistanceTable())[64][8] { return kTable.rows; }

CFeatureQuery::CFeatureQuery(const uint8_t* values, int length) : m_length(length) {
    MRW_ASSERT(length == 73 || length == 74);
    for (int i = 0; i < length; ++i) {
        MRW_ASSERT(values[i] <= 32);
        // Entry b of the row is table row 32 - f + (b >> 3), column b & 7.
        m_rows[i] = &kTable.rows[32 - values[i]][0];
    }
    for (int i = length; i < 74; ++i) m_rows[i] = nullptr;
}

CFeatureQuery::CFeatureQuery(const uint8_t* values, int length, const uint8_t* order) : m_length(length) {
    MRW_ASSERT(length == 73 || length == 74);
    for (int i = 0; i < length; ++i) {
        MRW_ASSERT(order[i] < length && values[order[i]] <= 32);
        m_rows[i] = &kTable.rows[32 - values[order[i]]][0];
    }
    for (int i = length; i < 74; ++i) m_rows[i] = nullptr;
}

CFeatureOrder::CFeatureOrder() { std::iota(m_positions, m_positions + 74, uint8_t(0)); }

CFeatureOrder::CFeatureOrder(const CPatternRecord* records, size_t count, int length) : CFeatureOrder() {
    MRW_ASSERT(length == 73 || length == 74);
    m_length = length;
    int64_t weight[74] = {};
    for (int i = 0; i < length; ++i) {
        // Queries are taken to spread as the records' own values do.
        int64_t values[32] = {}, codes[256] = {};
        for (size_t k = 0; k < count; ++k) {
            ++values[records[k].Coded[i] >> 3];
            ++codes[records[k].Coded[i]];
        }
        for (int f = 0; f < 32; ++f) {
            if (values[f] == 0) continue;
            for (int b = 0; b < 256; ++b)
                if (codes[b] != 0) weight[i] += values[f] * codes[b] * kTable.rows[32 - f + (b >> 3)][b & 7];
        }
    }
    std::stable_sort(m_positions, m_positions + length, [&](uint8_t a, uint8_t b) { return weight[a] > weight[b]; });
}

CPatternRecord CFeatureOrder::Rearranged(const CPatternRecord& record) const {
    CPatternRecord out = record;
    for (int i = 0; i < m_length; ++i) out.Coded[i] = record.Coded[m_positions[i]];
    return out;
}

int32_t CFeatureQuery::Distance(const CPatternRecord& record, int32_t limit) const {
    return m_length == 73 ? DistanceOf<73>(m_rows, record.Coded, limit)
                          : DistanceOf<74>(m_rows, record.Coded, limit);
}

const CPatternRecord* FindNearestPattern(const CFeatureQuery& q, const CPatternRecord* records, int count,
                                         int32_t& limit) {
    if (count <= 0) return nullptr;
    return q.Length() == 73 ? Nearest<73>(q.Rows(), records, count, limit)
                            : Nearest<74>(q.Rows(), records, count, limit);
}

void FindNearestPatterns(const CFeatureQuery& q, const CPatternRecord* records, int count,
                         CBestPattern (&best)[BestPatternCount]) {
    const int32_t* const* rows = q.Rows();
    if (q.Length() == 73) Best<73>(rows, records, count, best);
    else Best<74>(rows, records, count, best);
}
