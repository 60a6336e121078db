// Geometry descriptions: where the top and the bottom of a character may lie, in per cent of
// the line's small-letter height, and the penalties of measured fragments against them.
//
// An element is a CGlyphLevel of three intervals (lo0, hi0, lo1, hi1, lo2, hi2): the side (100
// for a top, -100 for a bottom), the position, and the weight of the capital term. A
// description is a CTranslationGeometry: top, second top, bottom, second bottom. Elements are
// compared by value. Interval arithmetic divides by 100 truncating toward zero.
//
// Derived elements (transformed, differences) are kept in two process-wide caches, keyed by the
// full pointers of their operands and guarded by one lock; they are made ready by the session
// step of the geometry caches and stay valid until that step is undone.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/results/TranslationGeometries.h"

struct CFragmentInfo;

namespace Context {

struct SInterval {
    int32_t lo, hi;
};
// Three rows of three intervals.
struct CGeometryTransform {
    SInterval rows[3][3];
};

// The fixed elements E0..E11 and the trademark top.
const CGlyphLevel& GeometryElement(int index);  // 0..11, internal error otherwise
const CGlyphLevel& TrademarkElement();

extern const CGeometryTransform kTransformT0, kTransformTA, kTransformT1, kTransformT2, kTransformTE;
// The transforms of a vertical class, applied in order: 0 [T0], 1 [TA, T1, TE], 2 [TA, T2, TE];
// any other class is an internal error.
std::span<const CGeometryTransform* const> TransformChain(int verticalClass);

// The plain arithmetic, without caches.
CGlyphLevel Transform(const CGeometryTransform& m, const CGlyphLevel& v) noexcept;
CGlyphLevel Subtract(const CGlyphLevel& x, const CGlyphLevel& y) noexcept;

// A cache of derived elements over pairs of full pointers, 12289 buckets.
class CGeometryCache {
public:
    static constexpr int kBuckets = 12289;
    CGeometryCache() : m_heads(kBuckets, -1), m_tails(kBuckets, -1) {}
    // The element stored for the key, or null. The caller holds the lock.
    const CGlyphLevel* Find(uintptr_t a, uintptr_t b) const noexcept;
    // Stores value for the key (without a search) and answers the stored copy, valid while the
    // cache lives.
    const CGlyphLevel* Insert(uintptr_t a, uintptr_t b, const CGlyphLevel& value);
    static int Bucket(uintptr_t a, uintptr_t b) noexcept;
    std::mutex& Lock() noexcept { return m_lock; }

private:
    // Entries stay where they were made; a bucket chains its entries in the order they came.
    struct SEntry {
        uintptr_t a, b;
        CGlyphLevel value;
        int32_t next;
    };
    std::vector<int32_t> m_heads, m_tails;  // per bucket: first and last entry, -1 for none
    std::deque<SEntry> m_entries;
    std::mutex m_lock;
};

// The session step's functions: making the caches ready twice, or using them when they are not,
// is an internal error; freeing caches that are not there does nothing.
void InitGeometryCaches();
void FreeGeometryCaches() noexcept;
bool GeometryCachesReady() noexcept;

// Cached Transform and Subtract; the answers live until FreeGeometryCaches.
const CGlyphLevel* Transformed(const CGlyphLevel* element, const CGeometryTransform* transform);
const CGlyphLevel* Difference(const CGlyphLevel* x, const CGlyphLevel* y);
// The element after every transform of the chain, in order.
const CGlyphLevel* Chained(const CGlyphLevel* element, std::span<const CGeometryTransform* const> chain);

// Measurements of a fragment in pixels; kNotMeasured where there is none.
constexpr int16_t kNotMeasured = 0x7FFF;
struct SGeometryMeasures {
    int16_t m[4] = {kNotMeasured, kNotMeasured, kNotMeasured, kNotMeasured};  // top, bottom, second top, second bottom
    uint8_t lowerFixed = 0;
    int16_t upperEdge = kNotMeasured, lowerEdge = kNotMeasured;
};

// An arc's measurements as its finished description gives them: m0 the ascent, m1 the descent,
// the edges its top and bottom rows in line coordinates. Nothing of ours measures a second top
// or bottom (their fields read 0) nor fixes the bottom yet: those read as not measured and 0.
// An arc without a picture has no measurement at all.
SGeometryMeasures MeasuresOf(const CFragmentInfo& info) noexcept;

// The penalty of measurement m (pixels) against component 1 of v at scale s with weight w.
int32_t RangePenalty(int m, int s, int w, const CGlyphLevel& v);
// Moves the tops by the base-line offset that the description's bottom lets the fragment have.
void AdjustMeasurements(int verticalClass, const CTranslationGeometry& d, int grapheme, SGeometryMeasures& m);
int32_t DescriptionPenalty(int verticalClass, const CTranslationGeometry& d, const SGeometryMeasures& m, int s);
// The penalty of two neighbouring fragments whose descriptions must agree with their edges.
int32_t PairPenalty(int classA, const CTranslationGeometry& dA, const SGeometryMeasures& a, int classB,
                    const CTranslationGeometry& dB, const SGeometryMeasures& b, int s);
// The least PairPenalty over both lists; 0 when either is empty.
int32_t MinPairPenalty(int classA, const CGeometryList& listA, const SGeometryMeasures& a, int classB,
                       const CGeometryList& listB, const SGeometryMeasures& b, int s);

// The geometric penalty of a grapheme against a reference of a rendered or measured line:
// reference[0] the small-letter height in pixels (the scale), [1] the top above the base line,
// [2] the bottom below it, and optionally [3] a second top and [4] a second bottom. The least
// DescriptionPenalty of the grapheme's translations in the global table, for the normal
// vertical class; 0 for a grapheme without translations. Works with or without the caches.
// Fewer than three values or a scale below 1 is an internal error.
int GraphemeGeometryPenalty(int grapheme, const std::vector<int16_t>& reference);
// The same over the translations of table.
int GraphemeGeometryPenalty(int grapheme, const std::vector<int16_t>& reference, const CTranslationTable& table);

// Comparisons over a list, by element value ("some" is false and "all" true on an empty list).
bool SomeTopIs(const CGeometryList& list, const CGlyphLevel& e);
bool AllTopsAre(const CGeometryList& list, const CGlyphLevel& e);
bool AllTopsAreEither(const CGeometryList& list, const CGlyphLevel& e, const CGlyphLevel& f);
bool AllSecondTopsAre(const CGeometryList& list, const CGlyphLevel& e);
bool AllSecondTopsAreEither(const CGeometryList& list, const CGlyphLevel& e, const CGlyphLevel& f);
bool AllBottomsAre(const CGeometryList& list, const CGlyphLevel& e);
bool AllSecondBottomsAre(const CGeometryList& list, const CGlyphLevel& e);

}  // namespace Context
