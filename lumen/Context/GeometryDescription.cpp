#include "lumen/Context/GeometryDescription.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/engine/EngineConstants.h"
#include "platform/Marrow/Exception.h"

namespace Context {
namespace {

constexpr CGlyphLevel Level(const std::array<int32_t, 6>& r) { return {{r[0], r[1], r[2], r[3], r[4], r[5]}}; }

constexpr CGlyphLevel kElements[12] = {
    Level(kContextGeometryRecords[0]), Level(kContextGeometryRecords[1]),  Level(kContextGeometryRecords[2]),
    Level(kContextGeometryRecords[3]), Level(kContextGeometryRecords[4]),  Level(kContextGeometryRecords[5]),
    Level(kContextGeometryRecords[6]), Level(kContextGeometryRecords[7]),  Level(kContextGeometryRecords[8]),
    Level(kContextGeometryRecords[9]), Level(kContextGeometryRecords[10]), Level(kContextGeometryRecords[11]),
};
constexpr CGlyphLevel kTrademark = Level(kGeometryAnalysisRecord);

constexpr const CGeometryTransform* kChain0[] = {&kTransformT0};
constexpr const CGeometryTransform* kChain1[] = {&kTransformTA, &kTransformT1, &kTransformTE};
constexpr const CGeometryTransform* kChain2[] = {&kTransformTA, &kTransformT2, &kTransformTE};

// The two caches; null while not ready. The pointers change only under g_cachesLock.
std::mutex g_cachesLock;
std::unique_ptr<CGeometryCache> g_transformCache, g_differenceCache;

int32_t Clamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Scale of interval x by coefficient c.
SInterval Scale(SInterval c, SInterval x)
{
    const int64_t lo = int64_t(c.lo < 0 ? -int64_t(c.lo) : c.lo) * (c.lo > 0 ? int64_t(x.lo) : -int64_t(x.hi)) / 100;
    const int64_t hi = int64_t(c.hi < 0 ? -int64_t(c.hi) : c.hi) * (c.hi > 0 ? int64_t(x.hi) : -int64_t(x.lo)) / 100;
    return {Clamp(lo), Clamp(hi)};
}

SInterval Component(const CGlyphLevel& v, int k) { return {v.values[2 * k], v.values[2 * k + 1]}; }

const CGlyphLevel* Cached(std::unique_ptr<CGeometryCache>& cache, uintptr_t a, uintptr_t b, auto compute)
{
    std::lock_guard<std::mutex> guard(g_cachesLock);
    if (cache == nullptr) MRW_INTERNAL_ERROR();
    if (const CGlyphLevel* found = cache->Find(a, b)) return found;
    return cache->Insert(a, b, compute());
}

bool Measured(int16_t v) { return v != kNotMeasured; }

bool SameChain(std::span<const CGeometryTransform* const> a, std::span<const CGeometryTransform* const> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

template <class Test>
bool Some(const CGeometryList& list, Test test)
{
    return std::any_of(list.begin(), list.end(), [&](const CTranslationGeometry* d) { return test(*d); });
}
template <class Test>
bool All(const CGeometryList& list, Test test)
{
    return std::all_of(list.begin(), list.end(), [&](const CTranslationGeometry* d) { return test(*d); });
}

}  // namespace

// T0 and TA resolve the capital term with a capital height of 1.3 to 5 small-letter heights.
constexpr CGeometryTransform kTransformT0{{{{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {100, 100}, {130, 500}}, {{0, 0}, {0, 0}, {0, 0}}}};
constexpr CGeometryTransform kTransformTA{{{{100, 100}, {0, 0}, {0, 0}}, {{0, 0}, {100, 100}, {130, 500}}, {{0, 0}, {0, 0}, {0, 0}}}};
constexpr CGeometryTransform kTransformT1{{{{100, 100}, {0, 0}, {0, 0}}, {{-50, -20}, {50, 100}, {0, 0}}, {{0, 0}, {0, 0}, {50, 100}}}};
constexpr CGeometryTransform kTransformT2{{{{100, 100}, {0, 0}, {0, 0}}, {{50, 100}, {50, 100}, {0, 0}}, {{0, 0}, {0, 0}, {50, 100}}}};
constexpr CGeometryTransform kTransformTE{{{{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {100, 100}, {0, 0}}, {{0, 0}, {0, 0}, {100, 100}}}};

const CGlyphLevel& GeometryElement(int index)
{
    if (index < 0 || index >= 12) MRW_INTERNAL_ERROR();
    return kElements[index];
}

const CGlyphLevel& TrademarkElement() { return kTrademark; }

std::span<const CGeometryTransform* const> TransformChain(int verticalClass)
{
    switch (verticalClass) {
    case 0: return kChain0;
    case 1: return kChain1;
    case 2: return kChain2;
    default: MRW_INTERNAL_ERROR();
    }
    return {};
}

CGlyphLevel Transform(const CGeometryTransform& m, const CGlyphLevel& v) noexcept
{
    CGlyphLevel out{};
    for (int k = 0; k < 3; ++k) {
        int64_t lo = 0, hi = 0;
        for (int j = 0; j < 3; ++j) {
            const SInterval s = Scale(Component(v, j), m.rows[k][j]);
            lo += s.lo;
            hi += s.hi;
        }
        out.values[2 * k] = Clamp(lo);
        out.values[2 * k + 1] = Clamp(hi);
    }
    return out;
}

CGlyphLevel Subtract(const CGlyphLevel& x, const CGlyphLevel& y) noexcept
{
    CGlyphLevel out{};
    for (int k = 0; k < 3; ++k) {
        out.values[2 * k] = Clamp(int64_t(x.values[2 * k]) - y.values[2 * k + 1]);
        out.values[2 * k + 1] = Clamp(int64_t(x.values[2 * k + 1]) - y.values[2 * k]);
    }
    return out;
}

int CGeometryCache::Bucket(uintptr_t a, uintptr_t b) noexcept
{
    // Our rule: the whole 64-bit pointers make the key, so keys that share their low words
    // stay apart.
    return static_cast<int>((std::rotl(uint64_t(a), 16) ^ uint64_t(b)) % kBuckets);
}

const CGlyphLevel* CGeometryCache::Find(uintptr_t a, uintptr_t b) const noexcept
{
    for (int32_t k = m_heads[size_t(Bucket(a, b))]; k >= 0;) {
        const SEntry& e = m_entries[size_t(k)];
        if (e.a == a && e.b == b) return &e.value;
        k = e.next;
    }
    return nullptr;
}

const CGlyphLevel* CGeometryCache::Insert(uintptr_t a, uintptr_t b, const CGlyphLevel& value)
{
    const size_t bucket = size_t(Bucket(a, b));
    const int32_t k = int32_t(m_entries.size());
    SEntry& entry = m_entries.emplace_back(SEntry{a, b, value, -1});
    if (m_tails[bucket] >= 0)
        m_entries[size_t(m_tails[bucket])].next = k;
    else
        m_heads[bucket] = k;
    m_tails[bucket] = k;
    return &entry.value;
}

void InitGeometryCaches()
{
    std::lock_guard<std::mutex> guard(g_cachesLock);
    if (g_transformCache != nullptr || g_differenceCache != nullptr) MRW_INTERNAL_ERROR();
    g_transformCache = std::make_unique<CGeometryCache>();
    g_differenceCache = std::make_unique<CGeometryCache>();
}

void FreeGeometryCaches() noexcept
{
    std::lock_guard<std::mutex> guard(g_cachesLock);
    g_transformCache.reset();
    g_differenceCache.reset();
}

bool GeometryCachesReady() noexcept
{
    std::lock_guard<std::mutex> guard(g_cachesLock);
    return g_transformCache != nullptr;
}

const CGlyphLevel* Transformed(const CGlyphLevel* element, const CGeometryTransform* transform)
{
    if (element == nullptr || transform == nullptr) MRW_INTERNAL_ERROR();
    return Cached(g_transformCache, reinterpret_cast<uintptr_t>(element), reinterpret_cast<uintptr_t>(transform),
                  [&] { return Transform(*transform, *element); });
}

const CGlyphLevel* Difference(const CGlyphLevel* x, const CGlyphLevel* y)
{
    if (x == nullptr || y == nullptr) MRW_INTERNAL_ERROR();
    return Cached(g_differenceCache, reinterpret_cast<uintptr_t>(x), reinterpret_cast<uintptr_t>(y),
                  [&] { return Subtract(*x, *y); });
}

const CGlyphLevel* Chained(const CGlyphLevel* element, std::span<const CGeometryTransform* const> chain)
{
    for (const CGeometryTransform* t : chain) element = Transformed(element, t);
    return element;
}

SGeometryMeasures MeasuresOf(const CFragmentInfo& info) noexcept
{
    SGeometryMeasures m;
    if ((info.flagsA & CFragmentInfo::FA_HasPicture) == 0) return m;
    m.m[0] = std::min<int16_t>(info.ascent, kNotMeasured - 1);
    m.m[1] = std::min<int16_t>(info.descent, kNotMeasured - 1);
    m.upperEdge = std::min<int16_t>(info.top, kNotMeasured - 1);
    m.lowerEdge = std::min<int16_t>(info.bottom, kNotMeasured - 1);
    return m;
}

int32_t RangePenalty(int m, int s, int w, const CGlyphLevel& v)
{
    const int64_t t = std::max<int64_t>(s < 10 ? 100 : 200, 10 * int64_t(s));
    const int64_t M = 100 * int64_t(m);
    const int64_t L = int64_t(v.values[2]) * s;
    const int64_t H = int64_t(v.values[3]) * s;
    if (M > H + t) return Clamp((M - H - t) * w / 100);
    if (M < L - t) return Clamp((L - t - M) * w / 100);
    return 0;
}

void AdjustMeasurements(int verticalClass, const CTranslationGeometry& d, int grapheme, SGeometryMeasures& m)
{
    const CGlyphLevel& e9 = kElements[9];
    int a = 0;
    if (verticalClass == 0) {
        if (*d.levels[2] == e9)
            a = m.m[1];
        else if (Measured(m.m[3]) && *d.levels[3] == e9)
            a = m.m[3];
    }
    if (m.lowerFixed != 0 && a >= 1) a = 0;
    int id = 0;
    if (FindGraphemeByName("O1", id) && grapheme == id) {
        if (!Measured(m.m[2])) m.m[2] = m.m[0];
        if (!Measured(m.m[3])) m.m[3] = m.m[1];
    }
    // Our rule: an unmeasured top stays unmeasured.
    auto shift = [&](int16_t& v) {
        if (Measured(v)) v = static_cast<int16_t>(std::clamp<int>(v + a, INT16_MIN, kNotMeasured - 1));
    };
    shift(m.m[0]);
    shift(m.m[2]);
}

namespace {

// The chain's result, through the caches or computed on the spot.
CGlyphLevel ChainedValue(const CGlyphLevel* e, std::span<const CGeometryTransform* const> chain, bool cached)
{
    if (cached) return *Chained(e, chain);
    CGlyphLevel v = *e;
    for (const CGeometryTransform* t : chain) v = Transform(*t, v);
    return v;
}

int32_t PenaltyOf(int verticalClass, const CTranslationGeometry& d, const SGeometryMeasures& m, int s, bool cached)
{
    const auto chain = TransformChain(verticalClass);
    int64_t top = RangePenalty(m.m[0], s, 50, ChainedValue(d.levels[0], chain, cached));
    if (Measured(m.m[2])) top += RangePenalty(m.m[2], s, 25, ChainedValue(d.levels[1], chain, cached));
    int64_t bottom = RangePenalty(m.m[1], s, 50, ChainedValue(d.levels[2], chain, cached));
    if (Measured(m.m[3])) bottom += RangePenalty(m.m[3], s, 25, ChainedValue(d.levels[3], chain, cached));
    if (m.lowerFixed == 0) bottom = std::max<int64_t>(bottom / 2, std::min<int64_t>(bottom, s));
    return Clamp(top + bottom);
}

}  // namespace

int32_t DescriptionPenalty(int verticalClass, const CTranslationGeometry& d, const SGeometryMeasures& m, int s)
{
    return PenaltyOf(verticalClass, d, m, s, true);
}

int GraphemeGeometryPenalty(int grapheme, const std::vector<int16_t>& reference)
{
    return GraphemeGeometryPenalty(grapheme, reference, GetGlobalTranslationTable());
}

int GraphemeGeometryPenalty(int grapheme, const std::vector<int16_t>& reference, const CTranslationTable& table)
{
    if (reference.size() < 3 || reference[0] < 1) MRW_INTERNAL_ERROR();
    const bool cached = GeometryCachesReady();
    const CTranslationTable::CEntry& entry = table.Get(grapheme);
    int32_t best = INT32_MAX;
    for (int i = 0; i < entry.count; ++i) {
        const CTranslationGeometry& d = entry.translations[i]->Geometry();
        SGeometryMeasures m;
        m.m[0] = reference[1];
        m.m[1] = reference[2];
        if (reference.size() > 3) m.m[2] = reference[3];
        if (reference.size() > 4) m.m[3] = reference[4];
        AdjustMeasurements(0, d, grapheme, m);
        best = std::min(best, PenaltyOf(0, d, m, reference[0], cached));
    }
    return best == INT32_MAX ? 0 : std::max(0, best);
}

int32_t PairPenalty(int classA, const CTranslationGeometry& dA, const SGeometryMeasures& a, int classB,
                    const CTranslationGeometry& dB, const SGeometryMeasures& b, int s)
{
    const auto ca = TransformChain(classA), cb = TransformChain(classB);
    const int up = int(b.upperEdge) - a.upperEdge, low = int(a.lowerEdge) - b.lowerEdge;
    int64_t p1 = 0, p2 = 0;
    if (SameChain(ca, cb)) {
        // Both normal is the case of the chain [T0].
        p1 = RangePenalty(up, s, 50, *Chained(Difference(dA.levels[0], dB.levels[0]), ca));
        p2 = RangePenalty(low, s, 50, *Chained(Difference(dA.levels[2], dB.levels[2]), ca));
    } else {
        p1 = RangePenalty(up, s, 50, *Difference(Chained(dA.levels[0], ca), Chained(dB.levels[0], cb)));
        p2 = RangePenalty(low, s, 50, *Difference(Chained(dA.levels[2], ca), Chained(dB.levels[2], cb)));
    }
    return Clamp(p1 + p2);
}

int32_t MinPairPenalty(int classA, const CGeometryList& listA, const SGeometryMeasures& a, int classB,
                       const CGeometryList& listB, const SGeometryMeasures& b, int s)
{
    if (listA.empty() || listB.empty()) return 0;
    int32_t best = INT32_MAX;
    for (const CTranslationGeometry* x : listA)
        for (const CTranslationGeometry* y : listB) best = std::min(best, PairPenalty(classA, *x, a, classB, *y, b, s));
    return best;
}

bool SomeTopIs(const CGeometryList& l, const CGlyphLevel& e)
{
    return Some(l, [&](const CTranslationGeometry& d) { return *d.levels[0] == e; });
}
bool AllTopsAre(const CGeometryList& l, const CGlyphLevel& e)
{
    return All(l, [&](const CTranslationGeometry& d) { return *d.levels[0] == e; });
}
bool AllTopsAreEither(const CGeometryList& l, const CGlyphLevel& e, const CGlyphLevel& f)
{
    return All(l, [&](const CTranslationGeometry& d) { return *d.levels[0] == e || *d.levels[0] == f; });
}
bool AllSecondTopsAre(const CGeometryList& l, const CGlyphLevel& e)
{
    return All(l, [&](const CTranslationGeometry& d) { return *d.levels[1] == e; });
}
bool AllSecondTopsAreEither(const CGeometryList& l, const CGlyphLevel& e, const CGlyphLevel& f)
{
    return All(l, [&](const CTranslationGeometry& d) { return *d.levels[1] == e || *d.levels[1] == f; });
}
bool AllBottomsAre(const CGeometryList& l, const CGlyphLevel& e)
{
    return All(l, [&](const CTranslationGeometry& d) { return *d.levels[2] == e; });
}
bool AllSecondBottomsAre(const CGeometryList& l, const CGlyphLevel& e)
{
    return All(l, [&](const CTranslationGeometry& d) { return *d.levels[3] == e; });
}

}  // namespace Context
