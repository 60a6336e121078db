#include "lumen/VidOvide/classifiers/CommonPatternSet.h"

#include <algorithm>
#include <climits>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"

namespace {

bool IsPatternGrapheme(uint32_t key) {
    return key < uint32_t(GraphemeIdsCount) && IsDefinedGrapheme(int(key));
}

}  // namespace

bool IsValidPointTable(const std::vector<CApproximationPoint>& points, int32_t first, int32_t second) {
    if (points.size() < 2) return false;
    const bool falling = first < second;
    const int32_t low = falling ? first : second, high = falling ? second : first;
    for (size_t i = 0; i < points.size(); ++i) {
        const CApproximationPoint& p = points[i];
        if (p.x < low || p.x > high || p.y > 55) return false;
        if (i == 0) continue;
        if (p.x <= points[i - 1].x) return false;
        if (falling ? p.y > points[i - 1].y : p.y < points[i - 1].y) return false;
    }
    return true;
}

CCommonPatternSet::CCommonPatternSet(std::vector<CApproximationPoint> curve) : m_curve(std::move(curve)) {}

void CCommonPatternSet::Read(Mrw::CArchive& archive, const CGridSet* grid) {
    const int32_t count = archive.ReadInt<int32_t>();
    archive.Check(count >= 0);
    archive.CheckCount(uint64_t(count), sizeof(CPatternRecord));
    std::vector<CPatternRecord> records;
    records.reserve(size_t(count));
    uint32_t previous = 0;
    for (int32_t i = 0; i < count; ++i) {
        CPatternRecord r;
        archive.Read(&r, sizeof r);
        archive.Check(IsPatternGrapheme(r.Key) && r.Key >= previous);
        previous = r.Key;
        if (grid == nullptr || grid->Admits(int(r.Key))) records.push_back(r);
    }
    const int32_t points = archive.ReadInt<int32_t>();
    archive.Check(points >= 2 && points <= kMaxPoints);
    std::vector<CApproximationPoint> curve(static_cast<size_t>(points));
    for (CApproximationPoint& p : curve) {
        p.x = archive.ReadInt<int32_t>();
        p.y = archive.ReadInt<int32_t>();
    }
    archive.Check(IsValidPointTable(curve, 0, INT32_MAX));
    m_records = std::move(records);
    m_curve = std::move(curve);
    BuildIndex();
}

void CCommonPatternSet::Write(Mrw::CArchive& archive) const {
    archive.WriteInt<int32_t>(int32_t(m_records.size()));
    for (const CPatternRecord& r : m_records) archive.Write(&r, sizeof r);
    archive.WriteInt<int32_t>(int32_t(m_curve.size()));
    for (const CApproximationPoint& p : m_curve) {
        archive.WriteInt<int32_t>(p.x);
        archive.WriteInt<int32_t>(p.y);
    }
}

void CCommonPatternSet::SetRecords(std::vector<CPatternRecord> records) {
    for (const CPatternRecord& r : records) MRW_ASSERT(IsPatternGrapheme(r.Key));
    std::stable_sort(records.begin(), records.end(),
                     [](const CPatternRecord& a, const CPatternRecord& b) { return a.Key < b.Key; });
    m_records = std::move(records);
    BuildIndex();
}

CCommonPatternSet CCommonPatternSet::CopyForGridSet(const CGridSet& grid) const {
    MRW_ASSERT(IsValidPointTable(m_curve, 0, INT32_MAX));
    CCommonPatternSet copy(m_curve);
    std::vector<CPatternRecord> kept;
    for (const CPatternRecord& r : m_records)
        if (grid.Admits(int(r.Key))) kept.push_back(r);
    copy.m_records = std::move(kept);
    copy.BuildIndex();
    return copy;
}

const CGridSet& CCommonPatternSet::GetGridSet() const {
    MRW_ASSERT(m_grid.IsBuilt());
    return m_grid;
}

int32_t CCommonPatternSet::WeightOf(int32_t distance) const {
    return ApproximatePiecewiseLinear(distance, m_curve.data(), int(m_curve.size()));
}

void CCommonPatternSet::BuildIndex() {
    m_index = CGraphemeRunIndex::FromRuns(m_records.size(), GraphemeIdsCount + 1,
                                          [&](size_t k) { return int64_t(m_records[k].Key); });
    m_grid.Clear();
    for (int g = 0; g < GraphemeIdsCount && size_t(g) < m_index.HeldSlots(); ++g)
        if (m_index.First(g) != m_index.End(g)) m_grid.Add(g);
}

int32_t CCommonPatternSet::ItemDistance(const CFeatureQuery& query, int32_t grapheme) const {
    if (grapheme < 0 || grapheme >= GraphemeIdsCount || !m_index.IsBuilt()) return kMaxDistance;
    const int32_t first = m_index.First(grapheme), end = m_index.End(grapheme);
    int32_t limit = INT32_MAX;
    if (FindNearestPattern(query, m_records.data() + first, end - first, limit) == nullptr)
        return kMaxDistance;
    return std::min(limit, int32_t(kMaxDistance));
}

std::vector<CPatternMatch> CCommonPatternSet::FindNearest(const CFeatureQuery& query) const {
    CBestPattern best[BestPatternCount];
    for (CBestPattern& b : best) b = CBestPattern{0, INT32_MAX};
    FindNearestPatterns(query, m_records.data(), int(m_records.size()), best);
    std::vector<CPatternMatch> out;
    for (const CBestPattern& b : best) {
        if (b.Distance == INT32_MAX) break;
        out.push_back(CPatternMatch{int32_t(b.Key), b.Distance});
    }
    return out;
}
