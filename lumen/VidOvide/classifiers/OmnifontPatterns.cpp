#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/TrainedFileCheck.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/FileSystem.h"

namespace {

constexpr int32_t kH1 = 15, kH2 = 30;
constexpr int kRecordSize = 78;
constexpr int32_t kNoScoreLimit = 2147483646;
constexpr uint32_t kForms = RVF_Plus | RVF_Minus;

int16_t Saturate16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// The graphemes whose position counts seven times in the geometry correction.
const CGraphemeSet* PositionSensitiveGraphemes() {
    const auto& constants = Lumen::ModuleConstants();
    static constexpr const char* kName = "OmnifontPatternsGraphemes1";
    return constants.Has(kName) ? &constants.Get<CGraphemeSet>(kName) : nullptr;
}

// A curve as the base may carry it: two points or more, x strictly rising, and every segment's
// rise times its run within 32 bits, so that the approximation cannot overflow.
bool IsUsableCurve(const std::vector<CApproximationPoint>& points) {
    if (points.size() < 2) return false;
    for (size_t i = 1; i < points.size(); ++i) {
        const int64_t run = int64_t(points[i].x) - points[i - 1].x;
        const int64_t rise = int64_t(points[i].y) - points[i - 1].y;
        if (run <= 0) return false;
        if (rise != 0 && (rise > 0 ? rise : -rise) > std::numeric_limits<int32_t>::max() / run) return false;
    }
    return true;
}

std::vector<CApproximationPoint> ReadCurve(Mrw::CArchive& archive) {
    const int32_t n = archive.ReadInt<int32_t>();
    archive.Check(n >= 0);
    archive.CheckCount(uint64_t(n), 8);
    std::vector<CApproximationPoint> points;
    points.resize(static_cast<size_t>(n));
    for (CApproximationPoint& p : points) {
        p.x = archive.ReadInt<int32_t>();
        p.y = archive.ReadInt<int32_t>();
    }
    archive.Check(IsUsableCurve(points));
    return points;
}

void WriteCurve(Mrw::CArchive& archive, const std::vector<CApproximationPoint>& points) {
    archive.WriteInt<int32_t>(int32_t(points.size()));
    for (const CApproximationPoint& p : points) {
        archive.WriteInt<int32_t>(p.x);
        archive.WriteInt<int32_t>(p.y);
    }
}

// 3·d²/50 for a quantity d outside its range, 0 inside (capped far above any use).
int64_t RangePenalty(int64_t q, const COmnifontRangeRecord::CRange& r) {
    int64_t d = 0;
    if (q < r.minimum) d = int64_t(r.minimum) - q;
    else if (q > r.maximum) d = q - int64_t(r.maximum);
    d = std::min<int64_t>(d, 1000000);
    return 3 * d * d / 50;
}

// The fixed ranges of the raised and the lowered forms.
COmnifontRangeRecord FormRanges(uint32_t form) {
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    COmnifontRangeRecord r;
    if (form & RVF_Plus)
        r.q = {{{33, 100}, {75, hi}, {100, hi}, {lo, -50}}};
    else if (form & RVF_Minus)
        r.q = {{{33, 100}, {-33, 33}, {lo, 50}, {20, hi}}};
    else
        MRW_INTERNAL_ERROR();
    return r;
}

bool HasForm(const CRecVariant& v) { return (v.flags & kForms) != 0; }

// Pairs that are never compared: one without omnifont data, one form against none, or two far
// readings one of which is already weighty.
bool Incomparable(const CRecVariant& a, const CRecVariant& b) {
    if (!(a.flags & RVF_OEstimate) || !(b.flags & RVF_OEstimate)) return true;
    if (HasForm(a) != HasForm(b)) return true;
    return a.o[1] >= COmnifontPatterns::kMaxDistance && b.o[1] >= COmnifontPatterns::kMaxDistance &&
           (a.weight >= 30 || b.weight >= 30);
}

// How much better l's omnifont distance is than u's, -15..15.
int OmnifontMeasure(const CRecVariant& u, const CRecVariant& l) {
    if (!(u.flags & l.flags & RVF_OEstimate)) return 0;
    const int64_t du = u.o[1], dl = l.o[1];
    if (dl < du) return -int(std::min<int64_t>(15, (15 * (du - dl) / std::max<int64_t>(dl, 1)) / 10));
    if (dl > du) return int(std::min<int64_t>(15, (15 * (dl - du) / std::max<int64_t>(du, 1)) / 10));
    return 0;
}

}  // namespace

// ---- construction, loading and writing

std::vector<CApproximationPoint> COmnifontPatterns::DefaultMainCurve() {
    return {{0, 55}, {30, 55}, {80, 50}, {130, 40}, {170, 30}, {190, 20}, {200, 10}, {300, 0}};
}

std::vector<CApproximationPoint> COmnifontPatterns::DefaultPositionCurve() {
    return {{0, 30}, {1, 30}, {3, 20}, {5, 10}, {8, 0}};
}

COmnifontPatterns::COmnifontPatterns(const Mrw::CUnicodeString& name)
    : m_name(name), m_mainCurve(DefaultMainCurve()), m_positionCurve(DefaultPositionCurve()) {
    m_ranges.resize(kRangeSlots / 256);
}

COmnifontPatterns::~COmnifontPatterns() = default;

CPatternRecord COmnifontPatterns::MakeRecord(int grapheme, int number, const uint8_t (&coded)[kFeatures],
                                             uint8_t spare) {
    CPatternRecord r;
    r.Key = uint32_t(uint16_t(grapheme)) | (uint32_t(uint16_t(number)) << 16);
    std::copy(std::begin(coded), std::end(coded), r.Coded);
    r.Coded[kFeatures] = spare;
    return r;
}

void COmnifontPatterns::Load(const Mrw::CUnicodeString& fileName, const CPatternList* list) {
    {
        Mrw::CFile file(fileName, Mrw::CFile::openRead | Mrw::CFile::shareDenyWrite | Mrw::CFile::openNoInherit);
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        LoadFrom(archive, list);
    }
    m_fileName = fileName;
    m_restricted = list != nullptr;
    if (list) m_loadList = *list;
    LinkCompanions(list);
}

void COmnifontPatterns::Reload() {
    const CPatternList list = m_loadList;
    Load(m_fileName, m_restricted ? &list : nullptr);
}

void COmnifontPatterns::LoadFrom(Mrw::CArchive& archive, const CPatternList* list) {
    MRW_ASSERT(archive.IsLoading());
    int32_t h[10];
    for (int32_t& v : h) v = archive.ReadInt<int32_t>();
    archive.Check(h[0] == kMagic && h[3] >= 0 && h[4] >= 0 && h[5] >= 0);
    if (h[1] != kH1 || h[2] != kH2 || h[7] < 4 || h[7] > 5) archive.ThrowBadVersion();
    WarnIfStaleTrainedFile(archive.Name(), uint32_t(h[3]), uint32_t(h[8]));

    const int32_t n = archive.ReadInt<int32_t>();
    archive.Check(n >= 0);
    archive.CheckCount(uint64_t(n), kRecordSize);
    std::vector<CPatternRecord> patterns;
    patterns.reserve(size_t(n));
    int previous = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t grapheme = archive.ReadInt<int16_t>();
        const int16_t number = archive.ReadInt<int16_t>();
        CPatternRecord r;
        r.Key = uint32_t(uint16_t(grapheme)) | (uint32_t(uint16_t(number)) << 16);
        archive.Read(r.Coded, sizeof r.Coded);
        archive.Check(grapheme >= 0 && IsDefinedGrapheme(grapheme) && number >= 0);
        // The grapheme index needs the patterns in grapheme order.
        archive.Check(grapheme >= previous);
        previous = grapheme;
        if (list && !list->IncludesPattern(CPatternId(grapheme, number))) continue;
        patterns.push_back(r);
    }
    std::vector<CApproximationPoint> mainCurve = ReadCurve(archive);
    COmnifontDifPatterns difs;
    difs.Load(archive, h[4], list);
    std::array<int16_t, 5> coefficients{};
    for (int16_t& c : coefficients) c = archive.ReadInt<int16_t>();
    archive.Check(h[5] <= kRangeSlots);
    archive.CheckCount(uint64_t(h[5]), sizeof(COmnifontRangeRecord));
    std::vector<std::pair<int, COmnifontRangeRecord>> ranges;
    for (int32_t g = 0; g < h[5]; ++g) {
        COmnifontRangeRecord r;
        for (auto& q : r.q) {
            q.minimum = archive.ReadInt<int32_t>();
            q.maximum = archive.ReadInt<int32_t>();
        }
        if (!r.IsDefault()) ranges.emplace_back(g, r);
    }
    std::vector<CApproximationPoint> positionCurve = ReadCurve(archive);
    std::vector<uint32_t> limits;
    if (h[6] & kSizeLimitsFlag) {
        const int32_t count = archive.ReadInt<int32_t>();
        archive.Check(count >= 0);
        archive.CheckCount(uint64_t(count), 4);
        limits.resize(size_t(count));
        for (uint32_t& l : limits) l = archive.ReadInt<uint32_t>();
    }
    CNormalizedWeightsTable weights;
    if (h[6] & kWeightsFlag) weights.Read(archive);

    // Everything read: the base takes it over.
    m_patterns = std::move(patterns);
    m_mainCurve = std::move(mainCurve);
    m_difs = difs;
    m_coefficients = coefficients;
    m_ranges.clear();
    m_ranges.resize(kRangeSlots / 256);
    m_hasOwnRanges = false;
    for (const auto& [g, r] : ranges) SetRangeRecord(g, r);
    m_rangeCount = h[5];
    m_positionCurve = std::move(positionCurve);
    m_sizeLimits = std::move(limits);
    m_weights = weights;
    m_flags = uint32_t(h[6]);
    m_keptHeader = {h[3], h[8], h[9]};
    m_layout = h[7];
    BuildIndex();
}

void COmnifontPatterns::LinkCompanions(const CPatternList* list) {
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    m_partProxy = nullptr;
    m_rasterProxy = nullptr;
    if (m_name != Mrw::CUnicodeString(u"Part") && FindPatternsKind(u"Omnifont"))
        m_partProxy = manager.GetProxy(u"Omnifont", u"Part");
    const std::u16string name(m_name.View());
    if (!FindPatternsKind(u"Raster") || !SubstitutePatternSubtype(u"Raster", name.c_str())) return;
    if (!list) {
        m_rasterProxy = manager.GetProxy(u"Raster", m_name);
        return;
    }
    CGraphemeSet graphemes;
    list->CollectGridSet(graphemes, true);
    CContextGraphemeSet set;
    for (int g = graphemes.GetFirst(); g >= 0; g = graphemes.GetNext(g)) set.Add(g);
    m_rasterProxy = manager.GetProxy(u"Raster", m_name, &set);
}

void COmnifontPatterns::BuildIndex() {
    m_index = CGraphemeRunIndex::FromLowerBounds(m_patterns.size(), kIndexSlots,
                                                 [&](size_t k) { return int64_t(GraphemeOf(m_patterns[k])); });
    MRW_ASSERT(m_index.Slot(kIndexSlots - 1) == int32_t(m_patterns.size()));
    m_graphemes.Clear();
    for (const CPatternRecord& r : m_patterns) m_graphemes.Add(GraphemeOf(r));
    m_scanOrder = CFeatureOrder(m_patterns.data(), m_patterns.size(), kFeatures);
    m_scan.clear();
    m_scan.reserve(m_patterns.size());
    for (const CPatternRecord& r : m_patterns) m_scan.push_back(m_scanOrder.Rearranged(r));
}

void COmnifontPatterns::WriteTo(Mrw::CArchive& archive) const {
    const int32_t h[10] = {kMagic,          kH1,          kH2,           m_keptHeader[0], m_difs.Count(),
                           m_rangeCount,    int32_t(m_flags), m_layout, m_keptHeader[1], m_keptHeader[2]};
    for (int32_t v : h) archive.WriteInt<int32_t>(v);
    archive.WriteInt<int32_t>(int32_t(m_patterns.size()));
    for (const CPatternRecord& r : m_patterns) {
        archive.WriteInt<int16_t>(int16_t(GraphemeOf(r)));
        archive.WriteInt<int16_t>(int16_t(NumberOf(r)));
        archive.Write(r.Coded, sizeof r.Coded);
    }
    WriteCurve(archive, m_mainCurve);
    m_difs.Write(archive);
    for (int16_t c : m_coefficients) archive.WriteInt<int16_t>(c);
    for (int g = 0; g < m_rangeCount; ++g)
        for (const auto& q : GetRangeRecord(g).q) {
            archive.WriteInt<int32_t>(q.minimum);
            archive.WriteInt<int32_t>(q.maximum);
        }
    WriteCurve(archive, m_positionCurve);
    if (m_flags & kSizeLimitsFlag) {
        archive.WriteInt<int32_t>(int32_t(m_sizeLimits.size()));
        for (uint32_t l : m_sizeLimits) archive.WriteInt<uint32_t>(l);
    }
    if (m_flags & kWeightsFlag) m_weights.Write(archive);
}

void COmnifontPatterns::Write(const Mrw::CUnicodeString& fileName) const {
    WriteArchiveFile(fileName, [this](Mrw::CArchive& archive) { WriteTo(archive); });
}

void COmnifontPatterns::SetPatterns(std::vector<CPatternRecord> records) {
    for (const CPatternRecord& r : records) MRW_ASSERT(IsDefinedGrapheme(GraphemeOf(r)) && NumberOf(r) >= 0);
    std::stable_sort(records.begin(), records.end(),
                     [](const CPatternRecord& a, const CPatternRecord& b) { return GraphemeOf(a) < GraphemeOf(b); });
    m_patterns = std::move(records);
    BuildIndex();
}

void COmnifontPatterns::SetMainCurve(std::vector<CApproximationPoint> curve) {
    MRW_ASSERT(IsUsableCurve(curve));
    m_mainCurve = std::move(curve);
}

void COmnifontPatterns::SetPositionCurve(std::vector<CApproximationPoint> curve) {
    MRW_ASSERT(IsUsableCurve(curve));
    m_positionCurve = std::move(curve);
}

void COmnifontPatterns::SetSizeLimits(std::vector<uint32_t> limits, bool stored) {
    m_sizeLimits = std::move(limits);
    m_flags = stored ? m_flags | kSizeLimitsFlag : m_flags & ~kSizeLimitsFlag;
}

void COmnifontPatterns::SetWeights(const CNormalizedWeightsTable& weights, bool stored) {
    m_weights = weights;
    m_flags = stored ? m_flags | kWeightsFlag : m_flags & ~kWeightsFlag;
}

COmnifontPatterns* COmnifontPatterns::Clone(const CPatternList* list) const {
    // The "Part" base is shared whole by every other base: it is never restricted.
    if (list) MRW_ASSERT(m_name != Mrw::CUnicodeString(u"Part"));
    const bool whole = !list || list->IsUnrestricted();
    auto clone = std::make_unique<COmnifontPatterns>(m_name);
    clone->m_fileName = m_fileName;
    clone->m_mainCurve = m_mainCurve;
    clone->m_positionCurve = m_positionCurve;
    clone->m_coefficients = m_coefficients;
    for (size_t p = 0; p < m_ranges.size(); ++p)
        if (m_ranges[p]) clone->m_ranges[p] = std::make_unique<CRangePage>(*m_ranges[p]);
    clone->m_hasOwnRanges = m_hasOwnRanges;
    clone->m_rangeCount = m_rangeCount;
    clone->m_partProxy = m_partProxy;
    clone->m_rasterOverride = m_rasterOverride;
    // The size limits go with the clone: without them every limit test would fail on it.
    clone->m_sizeLimits = m_sizeLimits;
    clone->m_flags = m_flags;
    clone->m_keptHeader = m_keptHeader;
    clone->m_layout = m_layout;
    if (list) {
        clone->m_restricted = true;
        clone->m_loadList = *list;
    }
    std::vector<CPatternRecord> patterns;
    for (const CPatternRecord& r : m_patterns)
        if (whole || list->IncludesPattern(CPatternId(GraphemeOf(r), NumberOf(r)))) patterns.push_back(r);
    clone->m_patterns = std::move(patterns);
    clone->BuildIndex();
    if (whole) {
        clone->m_difs = m_difs;
        clone->m_weights = m_weights;
        clone->m_rasterProxy = m_rasterProxy;
        return clone.release();
    }
    for (int k = 0; k < m_difs.Count(); ++k) {
        const COmnifontDifPattern& p = m_difs.Pattern(k);
        if (PatternListAccepts(list, p.first) && PatternListAccepts(list, p.second)) clone->m_difs.CopyPattern(m_difs, k);
    }
    ForEachDefinedGrapheme([&](int g) {
        if (list->GetGraphemeInclusion(g) != CPatternList::NoPattern) clone->m_weights.Set(g, m_weights.Get(g));
    });
    if (m_rasterProxy) {
        // Proxies make no restricted copies: the manager gives a proxy of the restricted set.
        CGraphemeSet graphemes;
        list->CollectGridSet(graphemes, true);
        CContextGraphemeSet set;
        for (int g = graphemes.GetFirst(); g >= 0; g = graphemes.GetNext(g)) set.Add(g);
        clone->m_rasterProxy = CRecognizerPatternsManager::Instance().GetProxy(u"Raster", m_name, &set);
    }
    return clone.release();
}

void COmnifontPatterns::GetGraphemes(CGraphemeSet& set) const {
    MRW_ASSERT(m_graphemes.IsBuilt());
    set = m_graphemes;
}

// ---- companions

const COmnifontPatterns* COmnifontPatterns::PartBase() const {
    if (!m_partProxy) return nullptr;
    Mrw::CPtr<IPatternSet> set = m_partProxy->GetPatterns();
    Mrw::CPtr<Mrw::IObject> body = set->GetBody();
    return dynamic_cast<const COmnifontPatterns*>(body.Get());
}

namespace {

// The set behind the raster companion's proxy, or null while there is none or its file is
// absent: the proxy itself takes a missing file for an internal error, while a session may
// well be read with an omnifont file alone.
Mrw::CPtr<IPatternSet> RasterCompanionSet(const Mrw::CPtr<CRecognizerPatternsProxy>& proxy) {
    if (!proxy) return nullptr;
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    if (!Mrw::FileSystem::Exists(manager.GetPatternFilePath(proxy->GetKind()))) return nullptr;
    return proxy->GetPatterns();
}

}  // namespace

const CRasterPatterns* COmnifontPatterns::RasterBase() const {
    Mrw::CPtr<IPatternSet> set = RasterCompanionSet(m_rasterProxy);
    if (!set) return nullptr;
    Mrw::CPtr<Mrw::IObject> body = set->GetBody();
    return dynamic_cast<const CRasterPatterns*>(body.Get());
}

namespace {

// The raster pattern base as companion: the fragment's compare code is prepared once per
// sort, without early exit, and the best pattern of a grapheme gives the raster data.
class CRasterBaseCompanion : public IOmnifontRasterCompanion {
public:
    explicit CRasterBaseCompanion(const CRasterPatterns& base) : m_base(base) {}
    ~CRasterBaseCompanion() override { CRasterCompareCode::Release(m_code); }

    void PrepareCompare(const COmnifontImages& images) override {
        m_metric = images.metric;
        m_prepared = images.raster && images.metric && !images.raster->IsEmpty();
        if (m_prepared) CRasterCompareCode::Prepare(*images.raster, m_base.Params(), false, m_code);
    }
    bool HasGraphemePatterns(int grapheme) const override {
        const CRasterPatternArray& patterns = m_base.Patterns();
        return m_prepared && grapheme >= 0 && grapheme < GraphemeIdsCount &&
               patterns.First(grapheme) < patterns.End(grapheme);
    }
    void FillRasterData(CRecVariant& v, const COmnifontImages&) override {
        MRW_ASSERT(m_prepared);
        const auto [number, distance] = m_base.GetGraphemeDistance(*m_metric, m_code, v.grapheme, v.flags & kForms);
        v.r[1] = int16_t(distance);
        v.r[2] = int16_t(number);
        v.r[0] = int16_t(m_base.WeightOf(distance));
        if (const uint8_t* record = m_base.Patterns().GetByKey(v.grapheme, number)) v.f = record[10];
        v.flags |= RVF_REstimate | RVF_FValue;
    }
    int GetRelation(const CRecVariant& u, const CRecVariant& l, const COmnifontImages&) override {
        return CRasterPatterns::GetRelation(u, l);
    }

private:
    const CRasterPatterns& m_base;
    CRasterCompareCode m_code;
    const CMetricImage* m_metric = nullptr;
    bool m_prepared = false;
};

}  // namespace

std::unique_ptr<IOmnifontRasterCompanion> MakeRasterBaseCompanion(const CRasterPatterns& base) {
    return std::make_unique<CRasterBaseCompanion>(base);
}

IOmnifontRasterCompanion* COmnifontPatterns::RasterCompanion(std::unique_ptr<IOmnifontRasterCompanion>& holder) const {
    if (m_rasterOverride) return m_rasterOverride;
    // The patterns manager keeps the set alive while the proxy exists.
    Mrw::CPtr<IPatternSet> set = RasterCompanionSet(m_rasterProxy);
    if (!set) return nullptr;
    Mrw::CPtr<Mrw::IObject> body = set->GetBody();
    if (auto* companion = dynamic_cast<IOmnifontRasterCompanion*>(body.Get())) return companion;
    const auto* raster = dynamic_cast<const CRasterPatterns*>(body.Get());
    if (!raster) return nullptr;
    holder = MakeRasterBaseCompanion(*raster);
    return holder.get();
}

// ---- ranges and limits

const COmnifontRangeRecord& COmnifontPatterns::GetRangeRecord(int grapheme) const {
    static const COmnifontRangeRecord kDefault;
    MRW_ASSERT(grapheme >= 0 && grapheme < kRangeSlots);
    const CRangePage* page = m_ranges[size_t(grapheme / 256)].get();
    return page && page->present[size_t(grapheme % 256)] ? page->records[size_t(grapheme % 256)] : kDefault;
}

void COmnifontPatterns::SetRangeRecord(int grapheme, const COmnifontRangeRecord& record) {
    MRW_ASSERT(grapheme >= 0 && grapheme < kRangeSlots);
    std::unique_ptr<CRangePage>& page = m_ranges[size_t(grapheme / 256)];
    if (!page) page = std::make_unique<CRangePage>();
    page->records[size_t(grapheme % 256)] = record;
    page->present.set(size_t(grapheme % 256));
    m_hasOwnRanges = true;
    m_rangeCount = std::max(m_rangeCount, grapheme + 1);
}

bool COmnifontPatterns::IsWithinLimits(int index, int16_t first, int16_t second) const {
    MRW_ASSERT(index >= 0);
    if (size_t(index) >= m_sizeLimits.size()) return false;
    const uint32_t entry = m_sizeLimits[size_t(index)];
    const int16_t limitA = int16_t(entry & 0xFFFF), limitB = int16_t(entry >> 16);
    return first <= limitB && second <= limitA;
}

bool COmnifontPatterns::GetNormalizedDistance(int grapheme, int rawDistance, int& out) const {
    const CNormalizedWeights& entry = m_weights.Get(grapheme);
    if (entry.noWeights) return false;
    out = entry.GetNormalizedDistance(rawDistance);
    return true;
}

// ---- comparisons

int32_t COmnifontPatterns::CurveWeight(int32_t distance) const {
    return Approximate(distance, m_mainCurve.data(), int(m_mainCurve.size()));
}

int32_t COmnifontPatterns::PositionWeight(int32_t distance) const {
    return Approximate(distance, m_positionCurve.data(), int(m_positionCurve.size()));
}

bool COmnifontPatterns::HasPatterns(int grapheme) const {
    if (grapheme < 0 || grapheme >= kIndexSlots - 1 || !m_index.IsBuilt()) return false;
    return m_index.First(grapheme) < m_index.End(grapheme);
}

int32_t COmnifontPatterns::Penalties(int grapheme, const COmnifontRangeRecord& ranges,
                                     const CGraphicImage& graph) const {
    const int64_t H = graph.ReferenceHeight;
    MRW_ASSERT(H > 0);
    const int64_t h = graph.Image.IsEmpty() ? 0 : graph.Image.GetHeight();
    const int64_t y = graph.ReferenceRow;
    const int64_t q[4] = {100 * h / H, 100 * ((2 * y - h) / 2) / H, 100 * y / H, 100 * (h - y) / H};
    int64_t p[4];
    for (int i = 0; i < 4; ++i) p[i] = RangePenalty(q[i], ranges.q[size_t(i)]);
    const CGraphemeSet* sensitive = PositionSensitiveGraphemes();
    const int64_t m = sensitive && sensitive->Has(grapheme) ? 7 : 1;
    return int32_t(std::min<int64_t>(p[0] + m * (p[1] + p[2] + p[3]), 32767));
}

int32_t COmnifontPatterns::GeometryCorrection(int grapheme, const CGraphicImage& graph) const {
    if (!m_hasOwnRanges) return 0;
    return Penalties(grapheme, GetRangeRecord(grapheme), graph);
}

void COmnifontPatterns::ReviseResults(CPatternMatch* results, int count, CRecognizerImage& image) const {
    MRW_ASSERT(count >= 0 && (count == 0 || results != nullptr));
    if (count == 0) return;
    const CGraphicImage& graph = image.GetGraphicImage();
    for (int i = 0; i < count; ++i) {
        const int64_t d = int64_t(results[i].distance) + GeometryCorrection(results[i].grapheme, graph);
        results[i].distance = int32_t(std::min<int64_t>(d, 32767));
    }
}

int32_t COmnifontPatterns::EstimateClass(int32_t grapheme, CRecognizerImage& image) const {
    return GeometryCorrection(grapheme, image.GetGraphicImage());
}

int32_t COmnifontPatterns::StyledCorrection(int grapheme, uint32_t form, const CGraphicImage& graph) const {
    return Penalties(grapheme, FormRanges(form), graph);
}

void COmnifontPatterns::TransformFeaturesForStyle(const uint8_t* features, uint32_t style, uint8_t* out) {
    MRW_ASSERT(style == RVF_Plus || style == RVF_Minus);
    std::copy(features, features + kFeatures, out);
    // Bottom on the base line, full letter height: the values of an upright character.
    out[71] = 15;
    out[72] = 30;
}

COmnifontMatch COmnifontPatterns::GetGraphemeDistance(int grapheme, const uint8_t* features,
                                                      const CGraphicImage& graph, bool correction) const {
    MRW_ASSERT(grapheme >= 0 && grapheme < kIndexSlots - 1 && m_index.IsBuilt());
    const int32_t first = m_index.First(grapheme), end = m_index.End(grapheme);
    COmnifontMatch match;
    if (first < end) {
        const CFeatureQuery query(features, kFeatures, m_scanOrder.Positions());
        int32_t limit = kNoDistance;
        const CPatternRecord* best = FindNearestPattern(query, m_scan.data() + first, end - first, limit);
        MRW_ASSERT(best != nullptr);
        match.number = NumberOf(*best);
        match.distance = std::min(limit, kMaxDistance);
    }
    if (correction) match.distance = std::min(match.distance + GeometryCorrection(grapheme, graph), 32767);
    return match;
}

void COmnifontPatterns::AppendCandidates(const uint8_t* features, uint32_t flags,
                                         std::vector<CRecVariant>& variants) const {
    CBestPattern best[kCandidates];
    for (CBestPattern& b : best) b = {0, kMaxDistance};
    const CFeatureQuery query(features, kFeatures, m_scanOrder.Positions());
    FindNearestPatterns(query, m_scan.data(), int(m_scan.size()), best);
    int previous = -1;
    for (const CBestPattern& b : best) {
        if (b.Distance >= kMaxDistance) break;
        const int grapheme = int(int16_t(b.Key & 0xFFFF));
        if (grapheme == previous) continue;
        previous = grapheme;
        CRecVariant v;
        v.flags = flags | RVF_OEstimate;
        v.grapheme = grapheme;
        v.o[1] = int16_t(b.Distance);
        v.o[2] = int16_t(b.Key >> 16);
        variants.push_back(v);
    }
}

void COmnifontPatterns::CompareAll(const uint8_t* features, const CGraphicImage& graph, bool correction,
                                   std::vector<CRecVariant>& variants) const {
    const size_t start = variants.size();
    AppendCandidates(features, 0, variants);
    for (size_t i = start; i < variants.size(); ++i) {
        CRecVariant& v = variants[i];
        if (correction) v.o[1] = int16_t(std::min(v.o[1] + GeometryCorrection(v.grapheme, graph), kMaxDistance));
        v.o[0] = v.weight = Saturate16(CurveWeight(v.o[1]));
    }
}

void COmnifontPatterns::CompareAllStyled(const uint8_t* features, const CGraphicImage& graph, uint32_t style,
                                         bool correction, std::vector<CRecVariant>& variants) const {
    if (style == 0) return CompareAll(features, graph, correction, variants);
    uint8_t styled[kFeatures];
    TransformFeaturesForStyle(features, style, styled);
    const size_t start = variants.size();
    AppendCandidates(styled, style, variants);
    if (correction && start < variants.size()) {
        const uint32_t form = variants[start].flags & kForms;
        for (size_t i = start; i < variants.size(); ++i) {
            CRecVariant& v = variants[i];
            v.o[1] = int16_t(std::min(v.o[1] + StyledCorrection(v.grapheme, form, graph), kMaxDistance));
        }
    }
    for (size_t i = start; i < variants.size(); ++i) variants[i].o[0] = variants[i].weight = Saturate16(CurveWeight(variants[i].o[1]));
}

void COmnifontPatterns::FillOmnifontData(CRecVariant& variant, const uint8_t* features,
                                         const CGraphicImage& graph) const {
    if ((variant.flags & RVF_OEstimate) || !HasPatterns(variant.grapheme)) return;
    const COmnifontMatch m = GetGraphemeDistance(variant.grapheme, features, graph, !HasForm(variant));
    variant.o[1] = int16_t(m.distance);
    variant.o[2] = int16_t(m.number);
    variant.o[0] = Saturate16(CurveWeight(m.distance));
    variant.flags |= RVF_OEstimate;
}

COmnifontMatch COmnifontPatterns::GetPositionDistance(int grapheme, const uint8_t* features,
                                                      const CGraphicImage& graph) const {
    MRW_ASSERT(HasPatterns(grapheme));
    const auto& table = FeatureDistanceTable();
    COmnifontMatch match{kNoDistance, -1};
    for (int32_t k = m_index.First(grapheme), end = m_index.End(grapheme); k < end; ++k) {
        const CPatternRecord& r = m_patterns[size_t(k)];
        int32_t d = 0;
        for (int f = 70; f < 73; ++f) {
            MRW_ASSERT(features[f] <= 32);
            d += table[32 - features[f] + (r.Coded[f] >> 3)][r.Coded[f] & 7];
        }
        if (d < match.distance) match = {d, NumberOf(r)};
    }
    match.distance = std::min(match.distance, 32767);
    match.distance = std::min(match.distance + GeometryCorrection(grapheme, graph), 32767);
    return match;
}

// ---- differential patterns

namespace {

// The raster base's relation of u to l on the scale of the omnifont measure, -15..15; 0 unless
// both have raster data.
int RasterMeasure(const CRecVariant& u, const CRecVariant& l, const COmnifontImages& images,
                  IOmnifontRasterCompanion* raster) {
    if (!raster || !(u.flags & l.flags & RVF_REstimate)) return 0;
    return std::clamp(raster->GetRelation(u, l, images), -2048, 2048) * 15 / 2048;
}

}  // namespace

int32_t COmnifontPatterns::GetDifDistance(const CRecVariant& a, const CRecVariant& b, const uint8_t* features,
                                          const COmnifontImages& images) const {
    std::unique_ptr<IOmnifontRasterCompanion> holder;
    return DifDistance(a, b, features, images, RasterCompanion(holder));
}

int32_t COmnifontPatterns::DifDistance(const CRecVariant& a, const CRecVariant& b, const uint8_t* features,
                                       const COmnifontImages& images, IOmnifontRasterCompanion* raster) const {
    if (Incomparable(a, b)) return kNoDistance;
    const bool aIsL = a.grapheme <= b.grapheme;
    const CRecVariant& L = aIsL ? a : b;
    const CRecVariant& U = aIsL ? b : a;
    const int k = m_difs.Find(L.grapheme, L.o[2], U.grapheme, U.o[2]);
    if (k < 0) return kNoDistance;
    const COmnifontDifPattern& p = m_difs.Pattern(k);
    if (!p.body.IsApplied()) return kNoDistance;
    int64_t s = p.body.LinearScore(features);
    s += int64_t(p.body.a1) * OmnifontMeasure(U, L) + int64_t(p.body.a2) * RasterMeasure(U, L, images, raster);
    auto* rating = const_cast<COmnifontPatterns*>(PartBase());
    s += DescriptorScore(m_difs.Descriptors().data() + p.firstDescriptor, p.descriptorCount, images.graph, rating,
                         images.option);
    MRW_ASSERT(p.body.divisor >= 1);
    const int64_t d = std::clamp<int64_t>(s * 100 / p.body.divisor, -kNoScoreLimit, kNoScoreLimit);
    return int32_t(aIsL ? d : -d);
}

void COmnifontPatterns::CompleteVariant(CRecVariant& v, const uint8_t* features, const COmnifontImages& images,
                                        IOmnifontRasterCompanion* raster) const {
    FillOmnifontData(v, features, images.graph);
    if (raster && !(v.flags & RVF_REstimate) && raster->HasGraphemePatterns(v.grapheme))
        raster->FillRasterData(v, images);
}

void COmnifontPatterns::SortByDifPatterns(const uint8_t* features, const COmnifontImages& images,
                                          std::vector<CRecVariant>& variants) const {
    std::unique_ptr<IOmnifontRasterCompanion> holder;
    IOmnifontRasterCompanion* raster = RasterCompanion(holder);
    MRW_ASSERT(raster != nullptr);
    const size_t n = variants.size();
    if (n < 2) return;
    int32_t w0 = variants[0].weight;

    raster->PrepareCompare(images);
    int32_t best = -1;
    for (size_t i = n; i-- > 0;) {
        CompleteVariant(variants[i], features, images, raster);
        if (variants[i].flags & RVF_OEstimate) best = std::max<int32_t>(best, variants[i].o[0]);
    }
    if (!(((variants[0].flags & RVF_CEstimate) == 0 || best >= 40) && (w0 < 40 || best >= 20))) {
        for (size_t i = 1; i < n; ++i)
            variants[i].weight = Saturate16(std::min<int32_t>(variants[i].weight, variants[i - 1].weight - 1));
        return;
    }

    // Work values travel with their variants.
    std::vector<int32_t> work(n, kNoDistance);
    for (size_t i = n - 1; i-- > 0;) {
        size_t j = i + 1;
        int32_t passed = kNoDistance;
        for (; j < n; ++j) {
            const CRecVariant& x = variants[i];
            const CRecVariant& p = variants[j];
            if (Incomparable(x, p)) {
                work[j] = kNoDistance;
                break;
            }
            const int32_t d = DifDistance(x, p, features, images, raster);
            if (d == kNoDistance) {
                const auto& c = m_coefficients;
                int64_t score = int64_t(c[0]) * OmnifontMeasure(p, x) + c[4] + int64_t(c[1]) * RasterMeasure(p, x, images, raster) +
                                int64_t(c[2]) * (x.o[0] - p.o[0]);
                if (x.flags & p.flags & RVF_REstimate) score += int64_t(c[3]) * (x.r[0] - p.r[0]);
                if (score >= 0) {
                    work[j] = kNoDistance;
                    break;
                }
                passed = kNoDistance;
            } else if (d >= 0) {
                work[j] = d;
                break;
            } else {
                passed = -d;
            }
        }
        if (j > i + 1) {
            std::rotate(variants.begin() + long(i), variants.begin() + long(i) + 1, variants.begin() + long(j));
            std::rotate(work.begin() + long(i), work.begin() + long(i) + 1, work.begin() + long(j));
            work[j - 1] = passed;
        }
    }

    if (variants[0].flags & RVF_OEstimate) w0 = std::max<int32_t>(w0, variants[0].o[0]);
    // Weight gaps on the differences of neighbours, so that lowering one weight lowers those
    // after it as well: equal weights without work values become W0, W0 - 1, W0 - 2, ...
    std::vector<int32_t> steps(n, 0);
    for (size_t i = 0; i + 1 < n; ++i) {
        int32_t step = int32_t(variants[i].weight) - variants[i + 1].weight;
        const int32_t g = work[i + 1];
        if (g != kNoDistance) {
            step = std::max(step, std::min(g / 60, 8));
        } else if (step < 0) {
            step = 4;
        }
        steps[i + 1] = step == 0 ? 1 : step;
    }
    int32_t weight = w0;
    for (size_t i = 0; i < n; ++i) {
        weight -= steps[i];
        variants[i].weight = Saturate16(weight);
    }
}

int COmnifontPatterns::GetScaledDistance(CRecVariant a, CRecVariant b, const uint8_t* features,
                                         const COmnifontImages& images, uint8_t fallback) const {
    std::unique_ptr<IOmnifontRasterCompanion> holder;
    IOmnifontRasterCompanion* raster = RasterCompanion(holder);
    if (raster) raster->PrepareCompare(images);
    CompleteVariant(a, features, images, raster);
    CompleteVariant(b, features, images, raster);
    const int32_t d = DifDistance(a, b, features, images, raster);
    if (d == kNoDistance) return fallback;
    return (std::clamp(d, -1500, 1500) + 1500) * 30 / 3000;
}

bool COmnifontPatterns::RateCutOut(const CGraphicImage& cutOut, const CImageFeatures& features, int parameter1,
                                   int parameter2, int option, int& difference) {
    if (!HasPatterns(parameter1) || !HasPatterns(parameter2)) return false;
    CRecVariant a, b;
    a.grapheme = parameter1;
    b.grapheme = parameter2;
    FillOmnifontData(a, features.Values, cutOut);
    FillOmnifontData(b, features.Values, cutOut);
    const int32_t d = GetDifDistance(a, b, features.Values, COmnifontImages{cutOut, nullptr, nullptr, option});
    if (d == kNoDistance) return false;
    difference = d;
    return true;
}

// ---- registration

namespace {

Mrw::CPtr<IPatternSet> CreateOmnifontPatterns(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString& path,
                                              const CContextGraphemeSet* graphemes, const CPatternThresholds*) {
    Mrw::CPtr<COmnifontPatterns> base(new COmnifontPatterns(subtype));
    if (!graphemes) {
        base->Load(path, nullptr);
        return Mrw::CPtr<IPatternSet>(base.Get());
    }
    CPatternList list;
    list.Graphemes().Clear();
    for (int g = 0; g < CContextGraphemeSet::kLimit; ++g)
        if (graphemes->Has(g)) list.Graphemes().Add(g);
    base->Load(path, &list);
    return Mrw::CPtr<IPatternSet>(base.Get());
}

struct COmnifontKindRegistration {
    CPatternsKindRecord record;
    COmnifontKindRegistration() { RegisterPatternsKind(u"Omnifont", record, u"pat", CreateOmnifontPatterns); }
    ~COmnifontKindRegistration() { UnregisterPatternsKind(record); }
};
COmnifontKindRegistration g_omnifontKind;

}  // namespace
