/*
 * Holds a base of raster patterns: loads and writes its file, scores fragments against it and
 * makes filtered copies. LoadFrom reads the sections into locals and replaces the members at the
 * end; Write emits the same sections in the same order, so the two must change together. Recognize
 * turns each record's comparison score into a distance, adds the geometry penalty and only then
 * reads the weight off the curve. GetGraphemeDistance does the same up to the distance for one
 * grapheme, and ComputeMissingDistance feeds it an artificial stick image. Records stay sorted by
 * grapheme throughout, because the index stands on runs of equal graphemes.
 */
#include "lumen/VidOvide/classifiers/RasterPatterns.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/classifiers/TrainedFileCheck.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/images/ThreadScratch.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"

namespace {

// Tags of this file's per-thread scratch (unique across the module).
constexpr int kRecognizeScratch = 1;
// A tag of its own keeps the stick comparison off the storage that Recognize uses in the same
// thread.
constexpr int kMissingDistanceScratch = 2;

// One more than the number of ids, hence the exclusive bound kIndexSize - 1 in Find and the last
// id kIndexSize - 2 in GetGraphemeDistance.
constexpr int kIndexSize = GraphemeIdsCount + 1;
// The division drops a remainder, so the highest ids have a page only while GraphemeIdsCount is a
// multiple of 256.
constexpr int kPages = GraphemeIdsCount / 256;


// Whether a record of the parameters names a valid pattern and its running sums never fall.
bool IsSoundRecord(const uint8_t* record, const CRasterParams& params) {
    // The number -1 is accepted; only lower ones are refused.
    const int grapheme = RasterInt16(record), number = RasterInt16(record + 2);
    if (grapheme < 0 || !IsDefinedGrapheme(grapheme) || number < -1) return false;
    // A row has columns + 1 sums, so x + 1 stays inside it. Equal neighbours are fine and mean a
    // pixel value of 0.
    for (int r = 0; r < params.rows; ++r) {
        const uint8_t* sums = record + RasterRowOffset(params, r);
        for (int x = 0; x < params.columns; ++x)
            if (sums[x + 1] < sums[x]) return false;
    }
    return true;
}

CPatternList ListOfGridSet(const CGridSet& grid) {
    CPatternList list;
    list.Graphemes() = grid;
    return list;
}

// The thresholds argument has no effect on this kind, so it is left unnamed.
Mrw::CPtr<IPatternSet> CreateRasterPatterns(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString& path,
                                           const CContextGraphemeSet* graphemes, const CPatternThresholds*) {
    return LoadPatternSet(new CRasterPatterns(subtype), path, graphemes);
}

// Ties the registration to the lifetime of a static object: the kind is registered when
// g_rasterKind is constructed and removed when it is destroyed. The record is a member, so it
// exists for as long as it is registered.
struct CRasterKindRegistration {
    CPatternsKindRecord record;
    CRasterKindRegistration() { RegisterPatternsKind(u"Raster", record, u"pts", CreateRasterPatterns); }
    ~CRasterKindRegistration() { UnregisterPatternsKind(record); }
};
CRasterKindRegistration g_rasterKind;

// The geometry penalty of q against (min, max).
int64_t Penalty(int64_t q, const std::pair<int32_t, int32_t>& range) {
    // Both bounds are inclusive and the penalty grows with the square of the overshoot: q = 120
    // against (33, 100) costs 20·20 / 2 = 200. An overshoot of 1 costs nothing, as 1 / 2 truncates
    // to 0.
    if (q < range.first) return (range.first - q) * (range.first - q) / 2;
    if (q > range.second) return (q - range.second) * (q - range.second) / 2;
    return 0;
}

}  // namespace

// The table is built on the first call, and the language makes that initialisation happen once
// even with several threads. Names that are not found are skipped, and an id out of range answers
// false. Recognize uses the answer to leave the f value out.
bool IsRasterPunctuation(int grapheme) {
    static const std::vector<bool> set = [] {
        std::vector<bool> s(size_t(GraphemeIdsCount), false);
        const char* names[] = {".", ",", ":", ";", "O", "?", "!", "~", "`", "\"", "+", "-", "=", "+-", "<", ">",
                               "|", "||", "[", "]", "(", ")", "{", "}", "ar_:", "ar_?", "ar_!", ";rev", ",rev",
                               "'", "\"1"};
        for (const char* name : names) {
            int id = 0;
            if (FindGraphemeByName(name, id) && id >= 0 && id < GraphemeIdsCount) s[size_t(id)] = true;
        }
        return s;
    }();
    return grapheme >= 0 && grapheme < GraphemeIdsCount && set[size_t(grapheme)];
}

bool CGeometryRanges::IsUnbounded() const noexcept {
    for (const auto& r : ranges)
        if (r.first != kNoMin || r.second != kNoMax) return false;
    return true;
}

// Scans only the run of the grapheme, so with two records of the same number the earlier one wins.
// An id out of range gives -1, the same as no match.
int CRasterPatternArray::Find(int grapheme, int number) const {
    if (grapheme < 0 || grapheme >= kIndexSize - 1) return -1;
    for (int k = First(grapheme); k < End(grapheme); ++k)
        if (RasterInt16(Record(k) + 2) == number) return k;
    return -1;
}

// Must run after m_bytes is complete, because the runs hold record positions; LoadFrom and Clone
// call it once their copying is done.
void CRasterPatternArray::BuildIndex() {
    const int count = Count();
    m_index = CGraphemeRunIndex::FromRuns(size_t(count), kIndexSize,
                                          [&](size_t k) { return RasterInt16(Record(int(k))); });
    // Records are in grapheme order (checked when read), so every one is indexed.
    MRW_ASSERT(m_index.Tail() == count);
}

// For callers that know the record exists; use Find when the pair may be absent.
const uint8_t* CRasterPatternArray::GetByKey(int grapheme, int number) const {
    const int k = Find(grapheme, number);
    MRW_ASSERT(k >= 0);
    return Record(k);
}

// Maps distance to weight, from 55 at distance 0 down to 0 at 400. It keeps the rules LoadFrom
// sets for a stored curve (at least two points, x strictly rising, y in 0..255), as Write stores
// it when the contents bring no curve.
std::vector<CApproximationPoint> CRasterPatterns::DefaultCurve() {
    return {{0, 55}, {180, 50}, {290, 40}, {370, 30}, {380, 20}, {400, 0}};
}

CRasterPatterns::CRasterPatterns(const Mrw::CUnicodeString& name) : m_name(name), m_curve(DefaultCurve()) {}

void CRasterPatterns::Load(const Mrw::CUnicodeString& fileName, const CPatternList* filter) {
    Mrw::CFile file(fileName, Mrw::CFile::openRead | Mrw::CFile::shareDenyWrite | Mrw::CFile::openNoInherit);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    LoadFrom(archive, filter);
    // Set only after LoadFrom has returned, so a failed load leaves Reload pointing at the file
    // the present contents came from.
    m_fileName = fileName;
}

void CRasterPatterns::Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid) {
    // The cast picks the CPatternList overload; a bare null would fit both.
    if (grid == nullptr) return Load(fileName, static_cast<const CPatternList*>(nullptr));
    const CPatternList list = ListOfGridSet(*grid);
    // The list is a local, which is enough because LoadFrom keeps a copy and not the pointer.
    Load(fileName, &list);
}

void CRasterPatterns::LoadFrom(Mrw::CArchive& archive, const CPatternList* filter) {
    // Word 0 is the magic number, 1 the version, 2 the record count, 3 the geometry count and 4
    // the section flags. Words 5 and 7 go to the stale-file warning.
    int32_t h[10];
    for (int32_t& word : h) word = archive.ReadInt<int32_t>();
    // Comes before the version test, so that a file of another format is not reported as a wrong
    // version of this one.
    archive.Check(h[0] == kMagic && h[2] >= 0 && h[3] >= 0);
    if (h[1] != kVersion || h[6] > 1) archive.ThrowBadVersion();
    WarnIfStaleTrainedFile(archive.Name(), uint32_t(h[5]), uint32_t(h[7]));
    CRasterParams params;
    params.rows = archive.ReadInt<int32_t>();
    params.columns = archive.ReadInt<int32_t>();
    params.third = archive.ReadInt<int32_t>();
    params.checkpoints = archive.ReadInt<int32_t>();
    // At most 32 rows, because checkpoints is a 32-bit mask with one bit a row and is shifted by
    // the row number.
    if (params.rows < 1 || params.rows > 32 || params.columns < 1 || params.columns > 32) archive.ThrowBadVersion();

    // Work on copies, so that a failure leaves this base as it was and a filter that is this
    // base's own (a reload) stays intact.
    const CPatternList* list = nullptr;
    CPatternList filterCopy;
    if (filter) {
        filterCopy = *filter;
        list = &filterCopy;
    }
    CRasterPatternArray patterns;
    patterns.m_size = RasterRecordSize(params);
    const size_t size = size_t(patterns.m_size);
    archive.CheckCount(uint64_t(h[2]), size);
    std::vector<uint8_t> record(size);
    int previous = 0;
    for (int32_t k = 0; k < h[2]; ++k) {
        archive.Read(record.data(), size);
        archive.Check(IsSoundRecord(record.data(), params));
        const int grapheme = RasterInt16(record.data());
        // Sorted by grapheme, filter or not: the index depends on it.
        archive.Check(grapheme >= previous);
        previous = grapheme;
        // Skipping comes after the checks, so a damaged record fails the load even if the filter
        // would have dropped it.
        if (list && !list->IncludesRecord(grapheme, RasterInt16(record.data() + 2))) continue;
        patterns.m_bytes.insert(patterns.m_bytes.end(), record.begin(), record.end());
    }
    patterns.BuildIndex();

    // The position i of a geometry record is its grapheme, so the count may not exceed the number
    // of ids; SetGeometryRanges asserts the same bound.
    archive.Check(h[3] <= GraphemeIdsCount);
    // 48 bytes are one geometry record: six ranges of two int32 bounds.
    archive.CheckCount(uint64_t(h[3]), 48);
    CGeometryTable geometry(kPages);
    bool hasGeometry = false;
    for (int32_t i = 0; i < h[3]; ++i) {
        CGeometryRanges ranges;
        for (auto& r : ranges.ranges) {
            r.first = archive.ReadInt<int32_t>();
            r.second = archive.ReadInt<int32_t>();
            archive.Check(r.first <= r.second);
        }
        // An unbounded record adds no penalty, so it takes up no page. If no bounded one turns up,
        // hasGeometry stays false and the correction is skipped as a whole.
        if (ranges.IsUnbounded()) continue;
        SetGeometryRanges(geometry, i, ranges);
        hasGeometry = true;
    }

    CRasterDiffPatterns pairs;
    // The pairs get the same filter as the records, and the cell count that bounds their pixel
    // indexes, 64 for an 8 by 8 raster.
    if (h[4] & kPairsFlag) pairs.Read(archive, list, params.rows * params.columns);

    const int32_t points = archive.ReadInt<int32_t>();
    archive.Check(points >= 2);
    archive.CheckCount(uint64_t(points), 8);
    std::vector<CApproximationPoint> curve{size_t(points), CApproximationPoint{0, 0}};
    for (size_t i = 0; i < curve.size(); ++i) {
        curve[i].x = archive.ReadInt<int32_t>();
        curve[i].y = archive.ReadInt<int32_t>();
        archive.Check(curve[i].x >= -32768 && curve[i].x <= 32767 && curve[i].y >= 0 && curve[i].y <= 255);
        // Strictly rising x leaves no segment of zero width between two points of the curve.
        if (i > 0) archive.Check(curve[i].x > curve[i - 1].x);
    }

    CNormalizedWeightsTable weights;
    if (h[4] & kWeightsFlag) weights.Read(archive);

    // Reading is finished here, so a format error cannot mix old and new sections.
    m_curve = std::move(curve);
    m_params = params;
    m_patterns = std::move(patterns);
    m_pairs = std::move(pairs);
    m_geometry = std::move(geometry);
    m_hasGeometry = hasGeometry;
    m_weights = std::move(weights);
    // After an unfiltered load m_loadFilter keeps its old value, and this flag is what makes
    // Reload ignore it.
    m_filtered = filter != nullptr;
    if (filter) m_loadFilter = filterCopy;
}

// Passes this base's own filter back in, which works because LoadFrom copies it before use. Needs
// an earlier Load by name.
void CRasterPatterns::Reload() {
    Load(m_fileName, m_filtered ? &m_loadFilter : static_cast<const CPatternList*>(nullptr));
}

// The caller owns the result; the unique_ptr holds it until release, so an exception on the way
// frees it. File name and load filter are not carried over, so a clone has nothing to reload from.
CRasterPatterns* CRasterPatterns::Clone(const CPatternList* filter) const {
    std::unique_ptr<CRasterPatterns> clone(new CRasterPatterns(Mrw::CUnicodeString()));
    clone->m_curve = m_curve;
    clone->m_params = m_params;
    clone->m_geometry = m_geometry;  // pages are shared, never changed once built
    clone->m_hasGeometry = m_hasGeometry;
    // An unrestricted filter counts as none, which saves testing each record.
    if (filter == nullptr || filter->IsUnrestricted()) {
        clone->m_patterns = m_patterns;
        clone->m_weights = m_weights;
        clone->m_pairs = m_pairs;
        return clone.release();
    }
    CRasterPatternArray& patterns = clone->m_patterns;
    // The record size has to be set first, since the copying below and the index both step by it.
    patterns.m_size = m_patterns.m_size;
    // Copying in the old order keeps the graphemes sorted, as BuildIndex asserts.
    for (int k = 0; k < m_patterns.Count(); ++k) {
        const uint8_t* record = m_patterns.Record(k);
        if (filter->IncludesRecord(RasterInt16(record), RasterInt16(record + 2)))
            patterns.m_bytes.insert(patterns.m_bytes.end(), record, record + patterns.m_size);
    }
    patterns.BuildIndex();
    // Graphemes the filter excludes entirely fall back to the default weight; one with only some
    // patterns excluded keeps its own.
    clone->m_weights.SetDefault(m_weights.Default());
    ForEachDefinedGrapheme([&](int g) {
        if (filter->GetGraphemeInclusion(g) != CPatternList::NoPattern) clone->m_weights.Set(g, m_weights.Get(g));
    });
    clone->m_pairs = m_pairs.CopyThrough(filter);
    return clone.release();
}

CRasterPatterns* CRasterPatterns::CloneForGridSet(const CGridSet& grid) const {
    const CPatternList list = ListOfGridSet(grid);
    return Clone(&list);
}

// A grapheme belongs to the set when its run in the index is not empty, so patterns dropped by a
// filter at load time do not count. The result is the argument itself, cleared first.
CGraphemeSet& CRasterPatterns::GetGraphemes(CGraphemeSet& graphemes) const {
    graphemes.Clear();
    ForEachDefinedGrapheme([&](int g) {
        if (m_patterns.First(g) < m_patterns.End(g)) graphemes.Add(g);
    });
    return graphemes;
}

CGridSet CRasterPatterns::GetGridSet() const {
    CGridSet set;
    GetGraphemes(set);
    return set;
}

void CRasterPatterns::SetGeometryRanges(CGeometryTable& table, int grapheme, const CGeometryRanges& ranges) {
    MRW_ASSERT(grapheme >= 0 && grapheme < GraphemeIdsCount);
    // Example: grapheme 600 is on page 2 at position 88, and its presence bit is bit 24 of word 2.
    std::shared_ptr<const CGeometryPage>& slot = table[size_t(grapheme / 256)];
    // A new page starts as default records (unbounded ranges) with an empty presence map.
    auto page = slot ? std::make_shared<CGeometryPage>(*slot) : std::make_shared<CGeometryPage>();
    const int i = grapheme % 256;
    page->records[size_t(i)] = ranges;
    page->present[size_t(i / 32)] |= 1u << (i % 32);
    // The slot gets a changed copy and the old page is left alone, because clones may share it.
    slot = std::move(page);
}

// The presence bit is tested as well as the page, since setting one grapheme creates a page for
// 256 of them. The reference points into this base and must not outlive a reload.
const CGeometryRanges& CRasterPatterns::GetGeometryRanges(int grapheme) const {
    if (grapheme < 0 || grapheme >= GraphemeIdsCount) return m_defaultRanges;
    const CGeometryPage* page = m_geometry[size_t(grapheme / 256)].get();
    const int i = grapheme % 256;
    if (page == nullptr || !((page->present[size_t(i / 32)] >> (i % 32)) & 1)) return m_defaultRanges;
    return page->records[size_t(i)];
}

int CRasterPatterns::WeightOf(int distance) const {
    return Approximate(distance, m_curve.data(), int(m_curve.size()));
}

// With a positive scale, a higher score gives a smaller distance. Scale 2^20, base 100 and score
// 200 give 1000 - (100 + 2·200) = 500. The product is taken in uint32_t because overflow of signed
// integers is undefined. The shift by 20 leaves 12 bits, so the result lies in -2048..2047 and
// fits the 16-bit fields.
int CRasterPatterns::DistanceOf(const uint8_t* record, int32_t score) const {
    // 32-bit signed arithmetic with wrap-around, then an arithmetic shift.
    const uint32_t scale = uint32_t(RasterInt32(record + 4));
    const uint32_t base = uint32_t(int32_t(RasterInt16(record + 8)));
    const uint32_t value = (1000u << 20) - scale * (base + 2u * uint32_t(score));
    return int32_t(value) >> 20;
}

void CRasterPatterns::Recognize(uint32_t flags, std::vector<CRecVariant>& variants, const CMetricImage& image,
                                const CRLEImage& fragment, bool geometry) const {
    // One context a thread, so that its storage is reused from one fragment to the next.
    CRasterCompareCode& code = ThreadScratch<CRasterCompareCode, kRecognizeScratch>();
    CRasterCompareCode::Prepare(fragment, m_params, true, code);
    // Readings already in the list stay as they are; correction and weighting start at this
    // position.
    const size_t first = variants.size();
    // The readings are gathered apart and appended at once, so that the list grows once.
    std::vector<CRecVariant>& found = ThreadScratch<std::vector<CRecVariant>, kRecognizeScratch>();
    found.clear();
    for (int k = 0; k < m_patterns.Count(); ++k) {
        const uint8_t* record = m_patterns.Record(k);
        const int distance = DistanceOf(record, code.Compare(record));
        // Applies to the distance before the geometry correction. A reading that the correction
        // pushes to kNoMatch later stays in the list.
        if (distance >= kNoMatch) continue;
        CRecVariant v;
        v.flags = flags | RVF_REstimate;
        v.grapheme = RasterInt16(record);
        v.r[2] = RasterInt16(record + 2);
        v.r[1] = int16_t(distance);
        v.merged = 0;
        if (!IsRasterPunctuation(v.grapheme)) {
            v.f = record[10];
            v.flags |= RVF_FValue;
        }
        found.push_back(v);
    }
    variants.insert(variants.end(), found.begin(), found.end());
    // Must come before the weights, which are read off the corrected distance.
    if (geometry && variants.size() > first)
        AddGeometryCorrection(image, variants.data() + first, int(variants.size() - first));
    for (size_t i = first; i < variants.size(); ++i) {
        const int weight = WeightOf(variants[i].r[1]);
        variants[i].weight = int16_t(weight);
        variants[i].r[0] = int16_t(weight);
    }
    CRasterCompareCode::Release(code);
}

// Returns the number of the closest record and its corrected distance. The grapheme must have at
// least one record. The correction can wait until after the loop because it depends on the
// grapheme and flags, not on the record, and so would not change which one is closest.
std::pair<int, int> CRasterPatterns::GetGraphemeDistance(const CMetricImage& image, const CRasterCompareCode& code,
                                                         int grapheme, uint32_t flags) const {
    MRW_ASSERT(grapheme >= 0 && grapheme <= kIndexSize - 2);
    MRW_ASSERT(m_patterns.First(grapheme) < m_patterns.End(grapheme));
    MRW_ASSERT(!code.EarlyExit() && code.Params() == m_params);
    int bestNumber = 0, best = 0;
    for (int k = m_patterns.First(grapheme); k < m_patterns.End(grapheme); ++k) {
        const uint8_t* record = m_patterns.Record(k);
        const int distance = DistanceOf(record, code.Compare(record));
        // The first record sets the start value, as the initial 0 is itself a possible distance.
        // On a tie the earlier record stays.
        if (k == m_patterns.First(grapheme) || distance < best) {
            best = distance;
            bestNumber = RasterInt16(record + 2);
        }
    }
    CRecVariant v;
    // The caller's flags travel along because RVF_Plus and RVF_Minus choose the ranges in the
    // correction.
    v.flags = flags | RVF_REstimate;
    v.grapheme = grapheme;
    // The distance travels in a variant's 16-bit field: far distances are no match anyway.
    v.r[1] = int16_t(std::clamp(best, -32768, 32767));
    AddGeometryCorrection(image, &v, 1);
    return {bestNumber, v.r[1]};
}

void CRasterPatterns::AddGeometryCorrection(const CMetricImage& image, CRecVariant* variants, int count) const {
    // Without a bounded range in the base nothing is added, not even by the fixed tables for
    // RVF_Plus and RVF_Minus.
    if (!m_hasGeometry || count <= 0) return;
    const CRLEImage& raster = image.GetImage();
    // An empty raster has no size of its own, so the rectangle of the image stands in.
    const int64_t h = raster.IsEmpty() ? image.GetRect().Height() : raster.GetHeight();
    const int64_t w = raster.IsEmpty() ? image.GetRect().Width() : raster.GetWidth();
    const int64_t b = image.GetBaseLine();
    const int64_t L = image.GetLineHeight();
    // Both are divisors below; negative values are refused with the same error as zero.
    if (L <= 0 || h <= 0) Mrw::GenerateCheck(Mrw::ERR_DIVIDE_ZERO);
    // Integer divisions truncate toward zero, as in 32 bits; 64 bits keep the squares exact.
    const int64_t q[6] = {100 * h / L, 100 * ((2 * b - h) / 2) / L, 100 * b / L, 100 * (h - b) / L, 100 * w / L,
                          100 * w / h};
    constexpr int32_t lo = CGeometryRanges::kNoMin, hi = CGeometryRanges::kNoMax;
    static const std::pair<int32_t, int32_t> tableA[4] = {{33, 100}, {75, hi}, {100, hi}, {lo, -50}};
    static const std::pair<int32_t, int32_t> tableB[4] = {{33, 100}, {-33, 33}, {lo, 50}, {20, hi}};
    for (int i = 0; i < count; ++i) {
        CRecVariant& v = variants[i];
        // A copy, because the tables may overwrite ranges and the stored page is shared.
        CGeometryRanges ranges = GetGeometryRanges(v.grapheme);
        // RVF_Plus wins if both flags are set. A table replaces the first four ranges; the fifth
        // keeps its upper bound with a lower bound of 0, and the sixth stays the grapheme's own.
        const std::pair<int32_t, int32_t>* form = (v.flags & RVF_Plus) ? tableA : (v.flags & RVF_Minus) ? tableB : nullptr;
        if (form) {
            for (int k = 0; k < 4; ++k) ranges.ranges[size_t(k)] = form[k];
            ranges.ranges[4] = {0, ranges.ranges[4].second};
        }
        int64_t distance = v.r[1];
        // Width against height counts twice: 66 against a minimum of 70 costs 4·4 / 2 = 8, so 16
        // is added.
        distance += 2 * Penalty(q[5], ranges.ranges[5]);
        for (int k = 0; k < 5; ++k) distance += Penalty(q[k], ranges.ranges[size_t(k)]);
        // The sum is capped while still in 64 bits, since large penalties would not fit the 16-bit
        // field.
        v.r[1] = int16_t(distance >= kNoMatch ? kNoMatch : distance);
    }
}

int CRasterPatterns::ComputeMissingDistance(const CMetricImage& image, int grapheme) const {
    const CRLEImage stick = BuildStickImage(image, m_params);
    CRasterCompareCode& code = ThreadScratch<CRasterCompareCode, kMissingDistanceScratch>();
    // Prepared with false where Recognize passes true, as GetGraphemeDistance asserts that early
    // exit is off: it has to report the distance even when it is no match.
    CRasterCompareCode::Prepare(stick, m_params, false, code);
    const int distance = GetGraphemeDistance(image, code, grapheme, 0).second;
    CRasterCompareCode::Release(code);
    return distance;
}

// Invalid contents fail an assertion. The data goes to a second file that is renamed at the end,
// so a failure while writing leaves the existing file as it was.
void CRasterPatterns::Write(const Mrw::CUnicodeString& fileName, const CRasterBaseContents& contents) {
    const CRasterParams& params = contents.params;
    MRW_ASSERT(params.rows >= 1 && params.rows <= 32 && params.columns >= 1 && params.columns <= 32);
    const int size = RasterRecordSize(params);
    std::vector<const CRasterPatternSource*> order;
    for (const CRasterPatternSource& p : contents.patterns) order.push_back(&p);
    // LoadFrom refuses falling graphemes. The stable sort also keeps the given order within a
    // grapheme, which decides the record Find returns for a repeated number.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* x, const auto* y) { return x->grapheme < y->grapheme; });
    int geometryCount = 0;
    for (const auto& [g, ranges] : contents.geometry) {
        MRW_ASSERT(g >= 0 && g < GraphemeIdsCount);
        // Geometry is stored by position from 0 up to the highest grapheme given. With only
        // grapheme 65 that makes 66 records, 65 of them default ones that LoadFrom skips if
        // unbounded.
        geometryCount = std::max(geometryCount, g + 1);
    }
    std::vector<CGeometryRanges> geometry(static_cast<size_t>(geometryCount));
    for (const auto& [g, ranges] : contents.geometry) geometry[size_t(g)] = ranges;
    const CRasterDiffPatterns pairs = CRasterDiffPatterns::Build(contents.pairs);
    const std::vector<CApproximationPoint> curve = contents.curve.empty() ? DefaultCurve() : contents.curve;

    // The same directory as the target, so the rename does not have to cross file systems.
    Mrw::CUnicodeString temporary = fileName;
    temporary += u".tmp";
    {
        Mrw::CFile file(temporary, Mrw::CFile::openWrite | Mrw::CFile::shareExclusive | Mrw::CFile::openCreate |
                                       Mrw::CFile::openNoInherit);
        Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
        const uint32_t flags = (contents.pairs.empty() ? 0 : kPairsFlag) | (contents.weights ? kWeightsFlag : 0);
        const int32_t header[10] = {kMagic, kVersion, int32_t(order.size()), geometryCount, int32_t(flags), 0, 0, 0, 0, 0};
        for (int32_t word : header) archive.WriteInt<int32_t>(word);
        archive.WriteInt<int32_t>(params.rows);
        archive.WriteInt<int32_t>(params.columns);
        archive.WriteInt<int32_t>(params.third);
        archive.WriteInt<int32_t>(params.checkpoints);
        std::vector<uint8_t> record(static_cast<size_t>(size));
        for (const CRasterPatternSource* p : order) {
            MRW_ASSERT(p->values.size() == size_t(params.rows) * size_t(params.columns));
            MRW_ASSERT(p->thresholds.empty() || p->thresholds.size() == size_t(params.rows));
            // The buffer is reused for each pattern; clearing it also supplies the 0 that starts
            // each row's sums and removes old checkpoint values.
            std::fill(record.begin(), record.end(), 0);
            auto put16 = [&](size_t at, int v) {
                record[at] = uint8_t(v & 0xFF);
                record[at + 1] = uint8_t((v >> 8) & 0xFF);
            };
            put16(0, p->grapheme);
            put16(2, p->number);
            // Two halves, low one first, form the little-endian 32-bit scale that DistanceOf reads
            // at offset 4.
            put16(4, p->scale & 0xFFFF);
            put16(6, (p->scale >> 16) & 0xFFFF);
            put16(8, p->base);
            record[10] = p->patternByte;
            for (int r = 0; r < params.rows; ++r) {
                const size_t at = size_t(RasterRowOffset(params, r));
                // Pixel values 3, 0, 5 are stored as the sums 0, 3, 3, 8. A sum is one byte, so
                // the values of a row may total 255 at most.
                int sum = 0;
                for (int x = 0; x < params.columns; ++x) {
                    sum += p->values[size_t(r) * size_t(params.columns) + size_t(x)];
                    MRW_ASSERT(sum <= 255);
                    record[at + size_t(x) + 1] = uint8_t(sum);
                }
                // Only rows whose bit is set in the mask have a threshold in the record; without
                // given thresholds it is 0.
                if ((uint32_t(params.checkpoints) >> r) & 1)
                    put16(size_t(RasterCheckpointOffset(params, r)), p->thresholds.empty() ? 0 : p->thresholds[size_t(r)]);
            }
            archive.Write(record.data(), record.size());
        }
        for (const CGeometryRanges& ranges : geometry)
            for (const auto& r : ranges.ranges) {
                archive.WriteInt<int32_t>(r.first);
                archive.WriteInt<int32_t>(r.second);
            }
        // The flag, not the table, decides whether the section is there, as LoadFrom looks only at
        // the header.
        if (flags & kPairsFlag) pairs.Write(archive);
        archive.WriteInt<int32_t>(int32_t(curve.size()));
        for (const CApproximationPoint& p : curve) {
            archive.WriteInt<int32_t>(p.x);
            archive.WriteInt<int32_t>(p.y);
        }
        if (contents.weights) contents.weights->Write(archive);
        // The archive is closed before the file it writes to, and both before the rename outside
        // the block.
        archive.Close();
        file.Flush();
        file.Close();
    }
    // If the rename fails, the error is raised and the temporary file stays on disk.
    if (std::rename(temporary.ToUtf8().c_str(), fileName.ToUtf8().c_str()) != 0) Mrw::GenerateCheckLastError();
}
