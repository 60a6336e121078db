/*
 * Keeps learned glyph patterns in a list ordered by recent use, matches candidates against it and
 * trains it. Recognition walks from the head, appends a variant for each pattern close enough and
 * moves a strong match to the front; learning strengthens a matching pattern or adds one at the
 * head, making room from the tail when the cache is full. Changes to the list, the patterns and
 * the scales advance a step counter, and while recording is on each step leaves one undo record,
 * which Rollback takes back in reverse. Count, memory, widest pattern and grapheme set are running
 * totals that have to follow the list.
 */
#include "lumen/LineFrag/Cache.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "lumen/LineFrag/CacheCompareCode.h"
#include "lumen/LineFrag/OpenBoundCompareCode.h"
#include "lumen/LineFrag/TrainingTools.h"
#include "lumen/LineFrag/UserPatternItem.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/FloodingAnalyzer.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPattern.h"
#include "platform/Marrow/Exception.h"

namespace {

std::atomic<int> g_liveCaches{0};
// Shared by all caches. Ids start at 1 because 0 in an undo record's predecessorId means that
// there was no predecessor.
std::atomic<int32_t> g_nextPatternId{1};

// Falls back while the static setting object has not been built yet.
int Setting(CStaticObject<Mrw::CCacheSetup<int>>& setup, int fallback) {
    return setup.IsBuilt() ? setup->Get() : fallback;
}

int WeightStep(int kind) {
    static constexpr int kSteps[3] = {25, 50, 100};
    if (kind < 0 || kind > 2) MRW_INTERNAL_ERROR();
    return kSteps[kind];
}

// Weights saturate at 32767, a value that ReinforceVariantPattern no longer lowers. Storing is
// one-way here: false leaves an already stored pattern stored.
void AddWeight(CCachePattern& pattern, int step, bool store) {
    pattern.weight = std::min(32767, pattern.weight + step);
    if (store) pattern.stored = true;
    if (pattern.weight < 0) MRW_INTERNAL_ERROR();
}

}  // namespace

// Interpolates linearly between the points, with integer division. Distance 120 lies between (80,
// 45) and (160, 40): 45 + (-5 * 40) / 80 = 45 - 2 = 43. Beyond 190 the quality turns negative, so
// a distant match yields a variant of negative weight.
int CacheVariantQuality(int d) {
    static constexpr int kPoints[][2] = {{0, 55},    {35, 55},  {70, 50},  {80, 45},  {160, 40},
                                         {170, 30},  {175, 20}, {180, 10}, {190, 0},  {2000, -2000}};
    if (d <= 0) return 55;
    if (d >= 2000) return -2000;
    for (size_t i = 1; i < std::size(kPoints); ++i) {
        const int x0 = kPoints[i - 1][0], y0 = kPoints[i - 1][1];
        const int x1 = kPoints[i][0], y1 = kPoints[i][1];
        if (x1 >= d) return y0 + (y1 - y0) * (d - x0) / (x1 - x0);
    }
    return -2000;
}

// Unpacks what AddCacheVariant packed. The vertical offset sits in the high byte raised by 128, so
// -5 is stored as 123 and comes back as -5.
CCacheMatchInfo CacheMatchInfoOf(const CRecVariant& v) {
    CCacheMatchInfo info;
    info.grapheme = v.grapheme;
    info.patternId = v.cNumber;
    info.distance = v.c[1];
    info.offsetX = v.cState & 0xFF;
    info.offsetY = int(v.cState >> 8) - 128;
    return info;
}

Mrw::CPtr<CCache> CCache::CreateCache() {
    // Numbering restarts only when no cache is alive; otherwise a new cache could give out ids
    // that a living one already uses.
    if (g_liveCaches.load() == 0) g_nextPatternId.store(1);
    return Mrw::CPtr<CCache>(new CCache());
}

CCache::CCache() { g_liveCaches.fetch_add(1); }

CCache::~CCache() {
    m_undo.DeleteAll();
    m_patterns.DeleteAll();
    g_liveCaches.fetch_sub(1);
}

int32_t CCache::NextPatternId() { return g_nextPatternId.fetch_add(1); }

// The text type is not looked at: one stored pattern of whatever kind is enough.
bool CCache::HasUsedPatternOfTextType(int) const {
    for (const CCachePattern* p : m_patterns) {
        if (p->stored) return true;
    }
    return false;
}

uint32_t CCache::SetAttributes(uint32_t mask, uint32_t value) {
    // Bit 0 of the mask takes the present step as the clean one. Bit 0 of the value is handled
    // second, so it wins with -1 when both are set.
    if (mask & 1u) m_cleanStep = m_currentStep;
    if (value & 1u) m_cleanStep = -1;
    return 1;
}

// Variants, undo records and user items hold ids rather than pointers, so the pattern may be gone
// by now and callers have to cope with null.
CCachePattern* CCache::FindPatternById(int32_t id) const {
    for (CCachePattern* p : m_patterns) {
        if (p->id == id) return p;
    }
    return nullptr;
}

void CCache::AppendUndoRecord(CCacheUndoRecord* record) {
    // Ownership is taken first, so the record is not leaked if a check below fails.
    std::unique_ptr<CCacheUndoRecord> owned(record);
    if (!m_recording) MRW_INTERNAL_ERROR();
    // Records must carry consecutive steps: after one of step 7 the next has to be made at step 8.
    // Each change therefore appends its record first and then raises m_currentStep exactly once; a
    // change that skipped its record would make the next append fail here.
    if (m_undo.GetTail() != nullptr && m_undo.GetTail()->step != m_currentStep - 1) MRW_INTERNAL_ERROR();
    owned->step = m_currentStep;
    m_undo.AddTail(owned.release());
}

// Takes ownership of the pattern. A null after puts it at the head, which is also how an undo
// restores a former head.
void CCache::InsertPattern(CCachePattern* after, CCachePattern* pattern) {
    if (pattern == nullptr) MRW_INTERNAL_ERROR();
    m_patterns.InsertAfter(after, pattern);
    m_graphemes.Add(pattern->key.grapheme);
    m_count += 1;
    m_memory += pattern->MapBytes();
    if (pattern->IsFullSize()) m_widestFull = std::max(m_widestFull, pattern->MapColumns());
    if (m_recording) {
        auto* r = new CCacheUndoRecord();
        r->kind = CCacheUndoRecord::Added;
        r->patternId = pattern->id;
        AppendUndoRecord(r);
    }
    ++m_currentStep;
}

// The pattern must belong to this cache's list. While recording it lives on inside the undo
// record; otherwise it is destroyed on return, so callers must not touch it afterwards.
void CCache::DeletePattern(CCachePattern* pattern) {
    if (pattern == nullptr || pattern->GetList() != &m_patterns) MRW_INTERNAL_ERROR();
    m_count -= 1;
    m_memory -= pattern->MapBytes();
    const bool widest = pattern->IsFullSize() && pattern->MapColumns() >= m_widestFull;
    // The predecessor has to be read before the pattern is unlinked; its id is the only note of
    // the old place.
    const CCachePattern* prev = pattern->GetPrev();
    const int32_t predecessor = prev ? prev->id : 0;
    std::unique_ptr<CCachePattern> removed(m_patterns.Remove(pattern));
    if (m_recording) {
        auto* r = new CCacheUndoRecord();
        r->kind = CCacheUndoRecord::DeletedOrChanged;
        r->patternId = removed->id;
        r->predecessorId = predecessor;
        r->saved = std::move(removed);
        AppendUndoRecord(r);
    }
    ++m_currentStep;
    // The maximum is searched for again only when the widest pattern left. This runs after the
    // removal, so the departed pattern is not counted.
    if (widest) {
        m_widestFull = 0;
        for (const CCachePattern* p : m_patterns) {
            if (p->IsFullSize()) m_widestFull = std::max(m_widestFull, p->MapColumns());
        }
    }
    // Another pattern may share the grapheme, so it cannot simply be struck from the set.
    RebuildGraphemes();
}

void CCache::RebuildGraphemes() {
    m_graphemes.Clear();
    for (const CCachePattern* p : m_patterns) m_graphemes.Add(p->key.grapheme);
}

void CCache::MoveToFront(CCachePattern* pattern) {
    CCachePattern* prev = pattern->GetPrev();
    // Already in front: no record and no step, so repeated hits on the same pattern cost nothing.
    if (prev == nullptr) return;
    if (m_recording) {
        auto* r = new CCacheUndoRecord();
        r->kind = CCacheUndoRecord::MovedToFront;
        r->patternId = pattern->id;
        r->predecessorId = prev->id;
        AppendUndoRecord(r);
    }
    ++m_currentStep;
    m_patterns.Remove(pattern);
    m_patterns.AddHead(pattern);
}

// Must run before the pattern is altered, because the copy saved here is what an undo puts back.
// The undo deletes the live pattern and inserts the copy, so pointers to it do not survive a
// rollback.
void CCache::RecordChange(const CCachePattern& pattern) {
    if (m_recording) {
        auto* r = new CCacheUndoRecord();
        r->kind = CCacheUndoRecord::DeletedOrChanged;
        r->patternId = pattern.id;
        r->saved.reset(CCachePattern::CopyPattern(pattern));
        const CCachePattern* prev = pattern.GetPrev();
        r->predecessorId = prev ? prev->id : 0;
        AppendUndoRecord(r);
    }
    ++m_currentStep;
}

void CCache::ModifyPattern(CCachePattern& pattern) {
    RecordChange(pattern);
    pattern.letterCase = LetterCaseOfText(pattern.key.name);
}

void CCache::ModifyPattern(CCachePattern& pattern, const CCachePatternKey& key) {
    RecordChange(pattern);
    pattern.SetKey(key);
    if (!pattern.key.name.empty()) pattern.letterCase = LetterCaseOfText(pattern.key.name);
}

void CCache::GetItems(Mrw::CArray<Mrw::CPtr<IUserPatternItem>>& items) {
    for (CCachePattern* p = m_patterns.GetHead(); p != nullptr; p = p->GetNext()) {
        // An item carries the cache and an id, not the pattern itself. DeleteItem looks the id up
        // again and ignores one whose pattern has gone.
        items.Add(Mrw::CPtr<IUserPatternItem>(new CUserPatternItem(*this, p->id)));
    }
}

void CCache::DeleteItem(IUserPatternItem* item) {
    if (item == nullptr) return;
    if (CCachePattern* p = FindPatternById(item->GetId())) DeletePattern(p);
}

// Returns the former state so that a caller can restore it. Switching off discards all records,
// after which earlier steps can no longer be reached.
bool CCache::SetUndoRecording(bool enable) {
    const bool previous = m_recording;
    m_recording = enable;
    if (!enable) m_undo.DeleteAll();
    return previous;
}

// Undoes records from the newest back to the given step. With records 9, 10 and 11 and the counter
// at 12, Rollback(10) undoes 11, then 10, and ends at step 10. Asking for the current step changes
// nothing.
void CCache::Rollback(int32_t step) {
    const bool recording = m_recording;
    // Undoing goes through InsertPattern and DeletePattern, which would otherwise record their own
    // work.
    m_recording = false;
    while (m_undo.GetTail() != nullptr && m_undo.GetTail()->step >= step) {
        std::unique_ptr<CCacheUndoRecord> record(m_undo.Remove(m_undo.GetTail()));
        UndoRecord(*record);
        // Those calls also advance the counter, so it is set back from each record.
        m_currentStep = record->step;
    }
    m_recording = recording;
    // Fails if the records do not reach back to exactly the wanted step.
    if (m_currentStep != step) MRW_INTERNAL_ERROR();
}

void CCache::UndoRecord(CCacheUndoRecord& record) {
    switch (record.kind) {
    case CCacheUndoRecord::Added:
        if (CCachePattern* p = FindPatternById(record.patternId)) DeletePattern(p);
        return;
    case CCacheUndoRecord::DeletedOrChanged: {
        if (!record.saved) MRW_INTERNAL_ERROR();
        // For a change the altered pattern is still in the list and must make way for the saved
        // copy; for a deletion nothing is found.
        if (CCachePattern* p = FindPatternById(record.patternId)) DeletePattern(p);
        CCachePattern* after = nullptr;
        if (record.predecessorId != 0) {
            after = FindPatternById(record.predecessorId);
            if (after == nullptr) MRW_INTERNAL_ERROR();
        }
        InsertPattern(after, record.saved.release());
        return;
    }
    case CCacheUndoRecord::MovedToFront: {
        // Relies on strict reverse order: with all later steps undone, the pattern that was moved
        // is the head again. It goes back behind its old predecessor.
        CCachePattern* head = m_patterns.GetHead();
        CCachePattern* after = FindPatternById(record.predecessorId);
        if (head == nullptr || after == nullptr || after == head) MRW_INTERNAL_ERROR();
        m_patterns.Remove(head);
        m_patterns.InsertAfter(after, head);
        return;
    }
    case CCacheUndoRecord::ScaleAdded: {
        auto it = std::find(m_scales.begin(), m_scales.end(), record.value);
        if (it == m_scales.end()) MRW_INTERNAL_ERROR();
        m_scales.erase(it);
        return;
    }
    case CCacheUndoRecord::ScaleRemoved:
        if (std::find(m_scales.begin(), m_scales.end(), record.value) != m_scales.end()) MRW_INTERNAL_ERROR();
        // The value returns at the end rather than in its old place, which does no harm since
        // scales are looked up by value only.
        m_scales.push_back(record.value);
        return;
    default:
        MRW_INTERNAL_ERROR();
    }
}

// The tolerance is a twentieth of the value, rounded down: 100 accepts scales from 95 to 105,
// while below 20 only an exact match counts. An entry of -1 admits every scale, and an empty list
// admits none.
bool CCache::IsScaleAllowed(int value) const {
    if (value < 1) MRW_INTERNAL_ERROR();
    for (int32_t v : m_scales) {
        if (v == -1 || std::abs(value - v) <= value / 20) return true;
    }
    return false;
}

void CCache::AddScale(int value) {
    if (value != -1 && value < 1) MRW_INTERNAL_ERROR();
    const auto has = [this](int v) { return std::find(m_scales.begin(), m_scales.end(), v) != m_scales.end(); };
    // A scale already present, or covered by -1, takes no step and leaves no record.
    if (has(value) || has(-1)) return;
    if (m_recording) {
        auto* r = new CCacheUndoRecord();
        r->kind = CCacheUndoRecord::ScaleAdded;
        r->value = value;
        AppendUndoRecord(r);
    }
    ++m_currentStep;
    m_scales.push_back(value);
}

void CCache::RemoveScale(int value) {
    if (value != -1 && value < 1) MRW_INTERNAL_ERROR();
    auto it = std::find(m_scales.begin(), m_scales.end(), value);
    // Unlike a repeated AddScale, removing a scale that is not there is an error.
    if (it == m_scales.end()) MRW_INTERNAL_ERROR();
    if (m_recording) {
        auto* r = new CCacheUndoRecord();
        r->kind = CCacheUndoRecord::ScaleRemoved;
        r->value = value;
        AppendUndoRecord(r);
    }
    ++m_currentStep;
    m_scales.erase(it);
}

// Within the normal limits the answer is no without a walk. Beyond them stored patterns are left
// out, and the average weight of the rest picks the limit. With the defaults, 260 patterns of
// which 30 are stored leave 230: at an average weight of 160 that exceeds 200 and the cache is
// full, while at 90 the count limit is 400 and only memory could fill it.
bool CCache::IsFull() const {
    int64_t n = m_count, m = m_memory, weights = 0;
    const int maxCount = Setting(setupMaxCachePatternsCount, 200);
    const int maxMemory = Setting(setupMaxCacheMemorySize, 409600);
    if (n <= maxCount && m <= maxMemory) return false;
    for (const CCachePattern* p : m_patterns) {
        if (p->stored) {
            n -= 1;
            m -= p->MapBytes();
        } else {
            weights += p->weight;
        }
    }
    // If every pattern is stored, n is 0; the test keeps it from being a divisor.
    const bool wellTrained = n > 0 && weights / n >= 150;
    const int countLimit = wellTrained ? maxCount : Setting(setupMaxBadCachePatternsCount, 400);
    const int memoryLimit = wellTrained ? maxMemory : Setting(setupMaxBadCacheMemorySize, 819200);
    return n > countLimit || m > memoryLimit;
}

// Removes at most one pattern. The first pass looks only at the last quarter of the list, 50 of
// 200 patterns, for an unstored one of weight 50 or less. The second takes the least recently used
// unstored pattern of any weight. If all are stored nothing goes and the cache grows past its
// limits.
void CCache::Evict() {
    int budget = m_count / 4;
    for (CCachePattern* p = m_patterns.GetTail(); p != nullptr && budget > 0; p = p->GetPrev(), --budget) {
        if (!p->stored && p->weight < 51) {
            DeletePattern(p);
            return;
        }
    }
    for (CCachePattern* p = m_patterns.GetTail(); p != nullptr; p = p->GetPrev()) {
        if (!p->stored) {
            DeletePattern(p);
            return;
        }
    }
}

CCachePattern* CCache::AddNewPattern(const CCachePatternKey& key, const CMetricImage& candidate,
                                     const CCandidateGray* gray, int grayLevel) {
    // Room is made before the new pattern exists, so the newcomer cannot be the one evicted.
    if (IsFull()) Evict();
    std::unique_ptr<CCachePattern> p(CCachePattern::CreateEmptyPattern(NextPatternId()));
    p->InitFromCandidate(candidate, gray, key, grayLevel);
    CCachePattern* raw = p.release();
    InsertPattern(nullptr, raw);
    return raw;
}

// The variant's weight is the pattern's weight, counted up to 100, times the quality of the
// distance: weight 80 at distance 70 gives 80 * 50 / 100 = 40. Training beyond 100 thus adds
// nothing here. Id, distance and offsets travel along, so that learning can later find the pattern
// and align a sample with it.
void CCache::AddCacheVariant(std::vector<CRecVariant>& variants, int distance,
                             const CCachePattern& pattern, int offsetX, int offsetY) const {
    CRecVariant v;
    v.flags = 0x41u | (pattern.key.position == 1 ? 0x4000u : pattern.key.position == 2 ? 0x8000u : 0u);
    v.grapheme = pattern.key.grapheme;
    const int weight = std::min(pattern.weight, 100) * CacheVariantQuality(distance) / 100;
    v.weight = int16_t(weight);
    v.c[0] = int16_t(weight);
    v.c[1] = int16_t(std::min(distance, 32767));
    v.cNumber = pattern.id;
    v.cState = uint16_t((offsetX & 0xFF) | ((std::clamp(offsetY + 128, 0, 255)) << 8));
    v.f = uint8_t(pattern.grayCount == 0 ? 255 : pattern.graySum / pattern.grayCount);
    v.packed = (v.packed & ~7u) | (uint32_t(pattern.letterCase) & 7u);
    variants.push_back(v);
}

// The size checks come first and spare the costlier match. 2147483647 means not comparable and
// fails every threshold of the callers. A distance over the limit is still returned, but adds no
// variant.
int32_t CCache::ComparePattern(const CCacheCompareCode& code, CCachePattern& pattern, int limit,
                               std::vector<CRecVariant>& variants) {
    if (!SizePrecheck(code, pattern)) return 2147483647;
    const int32_t size = SizeDistance(code, pattern);
    if (size > limit) return 2147483647;
    int x = 0, y = 0;
    const int32_t distance = size + MatchDistance(code, pattern, x, y);
    if (distance <= limit) AddCacheVariant(variants, distance, pattern, x, y);
    return distance;
}

int32_t CCache::CompareOpenBoundPattern(const COpenBoundCompareCode& code, CCachePattern& pattern,
                                        std::vector<CRecVariant>& variants) {
    // The pattern may be at most a quarter wider than the image: for an image 100 wide, 125 passes
    // and 126 does not.
    if (!pattern.IsFullSize() || int64_t(pattern.mapWidth) * 4 > int64_t(code.image.GetWidth()) * 5) {
        return 2147483647;
    }
    int x = 0, y = 0;
    const int32_t distance = OpenBoundMatchDistance(code, pattern, x, y);
    if (distance <= kRecognizeLimit) AddCacheVariant(variants, distance, pattern, x, y);
    return distance;
}

void CCache::PromoteOpenBoundMatch(const COpenBoundCompareCode& code, std::vector<CRecVariant>& variants,
                                   const CGraphemeSet& allowed, int imageClass,
                                   const CGraphemeSet* skipped) {
    for (CCachePattern* p = m_patterns.GetHead(); p != nullptr; p = p->GetNext()) {
        if (!allowed.Has(p->key.grapheme) || p->key.imageClass != imageClass) continue;
        if (skipped != nullptr && skipped->Has(p->key.grapheme)) continue;
        const int32_t d = CompareOpenBoundPattern(code, *p, variants);
        if (d < 51 && p->weight >= 100) {
            MoveToFront(p);
            // The walk has to end here: the pattern is now the head, and going on from it would
            // visit the earlier patterns again.
            return;
        }
    }
}

// Returns the index of the heaviest variant added by this call, or -1 if there is none; entries
// the caller already had are not considered. On equal weight the first one wins, which is the
// pattern nearer the front. A match at distance 50 or less with a weight of at least 100 ends the
// search, so patterns behind it are never compared.
int CCache::RecognizeWithCache(std::vector<CRecVariant>& variants, const CMetricImage& candidate,
                               const CGraphemeSet& allowed, int imageClass) {
    if (m_count == 0) return -1;
    const CCacheCompareCode code = BuildCompareCode(candidate);
    const size_t first = variants.size();
    for (CCachePattern* p = m_patterns.GetHead(); p != nullptr; p = p->GetNext()) {
        if (!allowed.Has(p->key.grapheme) || p->key.imageClass != imageClass) continue;
        const int32_t d = ComparePattern(code, *p, kRecognizeLimit, variants);
        if (d <= 50 && p->weight >= 100) {
            MoveToFront(p);
            break;
        }
    }
    int best = -1;
    for (size_t i = first; i < variants.size(); ++i) {
        if (best < 0 || variants[i].weight > variants[size_t(best)].weight) best = int(i);
    }
    return best;
}

// True only if the variant's own pattern was strengthened; on false, Learn goes on to
// LearnByMatch.
bool CCache::ReinforceVariantPattern(CCachePatternKey& key, const CMetricImage& candidate,
                                     const CRecVariant& top, int step, bool store, int grayLevel,
                                     const CCandidateGray* gray) {
    // Only a cache variant names a pattern.
    if (!(top.flags & RVF_CEstimate)) return false;
    const CCacheMatchInfo match = CacheMatchInfoOf(top);
    CCachePattern* p = FindPatternById(match.patternId);
    // The pattern may have been deleted or given another key since the variant was made.
    if (p == nullptr || p->key.grapheme != match.grapheme) return false;
    const bool agrees = p->key.grapheme == key.grapheme && p->key.position == key.position &&
                        p->key.imageClass == key.imageClass;
    if (agrees) {
        // The caller's key takes on name and style even if the distance test below then returns
        // false, so LearnByMatch searches with the adopted style.
        key.name = p->key.name;
        key.styleFlags = p->key.styleFlags;
    }
    if (match.distance >= 20) return false;
    // Recorded ahead of both branches, so that the penalty and the added sample can each be
    // undone.
    RecordChange(*p);
    if (!agrees) {
        // A close pattern that misled loses weight. A stored one never drops below 25, while an
        // unstored one is deleted once negative: from 50 with step 25 it goes to 25, then 0, and
        // the third time it is removed.
        if (p->weight != 32767) p->weight -= step;
        if (p->stored && p->weight <= 25) p->weight = 25;
        if (p->weight < 0) DeletePattern(p);
        return false;
    }
    AddWeight(*p, step, store);
    p->AddSample(candidate, gray, match.offsetX, match.offsetY, false, &key.name, grayLevel);
    return true;
}

// Compares only patterns that agree in grapheme, position, image class and style; the name is not
// part of the test. The closest one absorbs the sample, and failing that a new pattern is made.
void CCache::LearnByMatch(const CCachePatternKey& key, const CMetricImage& candidate, int step,
                          bool store, int grayLevel, const CCandidateGray* gray) {
    std::vector<CRecVariant> variants;
    {
        const CCacheCompareCode code = BuildCompareCode(candidate);
        for (CCachePattern* p = m_patterns.GetHead(); p != nullptr; p = p->GetNext()) {
            if (p->key.grapheme != key.grapheme || p->key.position != key.position ||
                p->key.imageClass != key.imageClass || p->key.styleFlags != key.styleFlags) {
                continue;
            }
            const int32_t d = ComparePattern(code, *p, kLearnLimit, variants);
            if (d <= 50 && p->weight >= 100) {
                MoveToFront(p);
                break;
            }
        }
    }
    const CRecVariant* closest = nullptr;
    for (const CRecVariant& v : variants) {
        if (closest == nullptr || v.c[1] < closest->c[1]) closest = &v;
    }
    // The limit itself is excluded here although ComparePattern still admits it, so a match at
    // exactly kLearnLimit leads to a new pattern.
    if (closest != nullptr && closest->c[1] < kLearnLimit) {
        const CCacheMatchInfo match = CacheMatchInfoOf(*closest);
        CCachePattern* p = FindPatternById(match.patternId);
        if (p == nullptr) MRW_INTERNAL_ERROR();
        RecordChange(*p);
        p->AddSample(candidate, gray, match.offsetX, match.offsetY, match.distance > 62, &key.name, grayLevel);
        AddWeight(*p, step, store);
        return;
    }
    CCachePattern* p = AddNewPattern(key, candidate, gray, grayLevel);
    // Needs no RecordChange: undoing the insertion removes the pattern together with this weight.
    AddWeight(*p, step, store);
}

// Tries the recognized variant first and falls back to a search by key. When the variant proved
// wrong, both happen: its pattern is weakened and the right one is taught. A key with grapheme 0
// is never learned by search.
void CCache::Learn(const CCachePatternKey& keyIn, const CMetricImage& candidate,
                   const CRecVariant* top, int kind, int grayLevel, const CCandidateGray* gray) {
    const int step = WeightStep(kind);
    const bool store = kind == 2;
    // A copy, because ReinforceVariantPattern may write into it.
    CCachePatternKey key = keyIn;
    if (top != nullptr && top->grapheme != 0 &&
        ReinforceVariantPattern(key, candidate, *top, step, store, grayLevel, gray)) {
        return;
    }
    if (key.grapheme != 0) LearnByMatch(key, candidate, step, store, grayLevel, gray);
}

void CCache::ReplaceContent(std::vector<std::unique_ptr<CCachePattern>> patterns,
                            std::vector<int32_t> scales) {
    // The old records name patterns that are about to vanish. Dropping them also lets recording
    // resume at whatever step the counter holds.
    m_undo.DeleteAll();
    m_patterns.DeleteAll();
    m_count = m_memory = m_widestFull = 0;
    for (auto& p : patterns) {
        CCachePattern* raw = p.release();
        // Appended at the tail to keep the given order, and without InsertPattern, which would
        // record and count a step for each pattern.
        m_patterns.AddTail(raw);
        m_count += 1;
        m_memory += raw->MapBytes();
        if (raw->IsFullSize()) m_widestFull = std::max(m_widestFull, raw->MapColumns());
    }
    RebuildGraphemes();
    m_scales = std::move(scales);
    ++m_currentStep;
    m_cleanStep = m_currentStep;
}

// Scales the picture by 2^exponent and its measures alike, the ascent becoming the base line and
// the height the letter height. Faulty image data is reported through bad, whereas an exponent
// above 1 is the caller's error.
CMetricImage MeasureTrainingImage(const ITrainingImage& image, int exponent) {
    const auto bad = [](const char* what) { Mrw::GenerateCheck(ERR_LU_BAD_RLE_IMAGE, Mrw::CUnicodeString::FromUtf8(what)); };
    const int width = image.GetWidth(), height = image.GetHeight();
    if (width < 1 || width > 32766 || height < 1 || height > 32766) bad("training image size");
    // The ascent is the image's reference length; its picture starts at the image's column 0.
    const int ascent = image.GetReferenceLength();
    if (ascent < 0 || ascent > height) bad("training image ascent");
    if (exponent > 1) MRW_INTERNAL_ERROR();
    // Pictures are shrunk by at most 2^8; a taller one cannot be brought to the cache's size.
    if (exponent < -8) bad("training image height");
    // Shrinking rounds down: with exponent -2, both 100 and 101 become 25.
    const auto scaled = [exponent](int v) { return exponent >= 0 ? v * (1 << exponent) : v / (1 << -exponent); };
    const CRLEImage* source = image.GetRLEImage();
    if (source == nullptr || source->IsEmpty()) bad("training image without a bilevel picture");
    const CRLEImage picture = exponent == 0 ? *source : source->ScaleByPowerOfTwo(exponent);
    // A shrunk picture may round its size either way.
    const int slack = exponent < 0 ? 1 : 0;
    if (picture.IsEmpty() || std::abs(picture.GetWidth() - scaled(width)) > slack ||
        std::abs(picture.GetHeight() - scaled(height)) > slack) {
        bad("training image unlike its size");
    }
    return CMetricImage(Mrw::CRect(0, 0, picture.GetWidth(), picture.GetHeight()), picture, scaled(ascent),
                        scaled(height));
}

namespace {

// A trained picture flooded twice by one pixel: the pieces of a broken glyph run together and
// one-row bumps go. Each flood grows the picture by a row at the bottom and a column at the
// right, so the base line moves down with its ink.
CMetricImage FloodTwice(const CMetricImage& candidate) {
    CFloodingAnalyzer flood;
    flood.image = candidate.GetImage();
    int baseLine = candidate.GetBaseLine();
    for (int pass = 0; pass < 2; ++pass) {
        // The analyzer is reused for the second pass on its own output, so its flag is cleared
        // each time.
        flood.flooded = false;
        flood.Flood();
        baseLine += flood.distance;
    }
    const Mrw::CRect& r = candidate.GetRect();
    return CMetricImage(Mrw::CRect(r.left, r.top, r.left + flood.image.GetWidth(), r.top + flood.image.GetHeight()),
                        flood.image, baseLine, candidate.GetLetterHeight());
}

}  // namespace

// Every image of the set is learned under the same key, so similar ones merge into one pattern.
// Null entries are skipped.
void CCache::AddPatterns(ITrainingImages* images, const Mrw::CUnicodeString& name, uint32_t options) {
    if ((options & USER_PATTERN_SUBSCRIPT) && (options & USER_PATTERN_SUPERSCRIPT)) MRW_INTERNAL_ERROR();
    if (images == nullptr) return;
    CCachePatternKey key;
    key.position = (options & USER_PATTERN_SUBSCRIPT) ? 1 : (options & USER_PATTERN_SUPERSCRIPT) ? 2 : 0;
    key.imageClass = 0;
    // Bold is 1 and not bold is 2, with 4 added for italic: plain gives 2, bold italic 5.
    key.styleFlags = ((options & USER_PATTERN_BOLD) ? 1 : 2) | ((options & USER_PATTERN_ITALIC) ? 4 : 0);
    key.name.assign(name.Ptr(), size_t(name.Length()));
    if (name.IsEmpty() || !LineFrag::ValidatePatternName(name, key)) key.grapheme = GetGraphemeByName("UNKNOWN");
    for (int i = 0; i < images->GetCount(); ++i) {
        const Mrw::CPtr<ITrainingImage> item = images->GetAt(i);
        if (!item) continue;
        int h = item->GetHeight();
        // Heights under 15 are doubled, 15 to 59 are kept, and taller ones are halved until below
        // 60: 240 goes to 120, 60 and 30, so e = -3. From a height of 15360 on e falls below -8,
        // which MeasureTrainingImage rejects.
        int e = 1;
        if (h >= 15) {
            e = 0;
            for (; h >= 60; h /= 2) --e;
        }
        CMetricImage candidate = MeasureTrainingImage(*item, e);
        if (options & USER_PATTERN_CLEAN_IMAGE) candidate = FloodTwice(candidate);
        // Kind 2 gives the largest step, 100, and marks the pattern as stored, which exempts it
        // from Evict. Without a recognized variant the search by key starts at once.
        Learn(key, candidate, nullptr, 2, 255);
    }
}
