#include "lumen/VidOvide/classifiers/OmnifontDifPatterns.h"

#include <algorithm>
#include <tuple>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"

namespace {

// Identifiers, body and descriptor count.
constexpr int kMinEntry = 8 + CDiffPatternBody::kStoredSize + 2;

bool Less(const CPatternId& a, const CPatternId& b) {
    return std::tie(a.grapheme, a.number) < std::tie(b.grapheme, b.number);
}

// The order of the array: first grapheme, then second grapheme.
bool PairLess(const COmnifontDifPattern& p, const CPatternId& first, const CPatternId& second) {
    return std::tie(p.first.grapheme, p.second.grapheme) < std::tie(first.grapheme, second.grapheme);
}

}  // namespace

bool PatternListAccepts(const CPatternList* list, const CPatternId& id) {
    if (!list) return true;
    if (id.number == -1) return list->GetGraphemeInclusion(id.grapheme) != CPatternList::NoPattern;
    return list->IncludesPattern(id);
}

COmnifontDifPatterns::COmnifontDifPatterns(const COmnifontDifPatterns& other)
    : m_patterns(other.m_patterns), m_descriptors(other.m_descriptors) {}

COmnifontDifPatterns& COmnifontDifPatterns::operator=(const COmnifontDifPatterns& other) {
    if (this != &other) {
        m_patterns = other.m_patterns;
        m_descriptors = other.m_descriptors;
        DropIndex();
    }
    return *this;
}

void COmnifontDifPatterns::Load(Mrw::CArchive& archive, int32_t count, const CPatternList* list) {
    MRW_ASSERT(count >= 0);
    const int32_t total = archive.ReadInt<int32_t>();
    archive.Check(total >= 0);
    archive.CheckCount(uint64_t(total), sizeof(CFeatureDescriptor));
    archive.CheckCount(uint64_t(count), kMinEntry);
    std::vector<COmnifontDifPattern> patterns;
    std::vector<CFeatureDescriptor> descriptors;
    descriptors.reserve(size_t(total));
    for (int32_t e = 0; e < count; ++e) {
        COmnifontDifPattern p;
        CPatternId* ids[2] = {&p.first, &p.second};
        for (CPatternId* id : ids) {
            id->grapheme = archive.ReadInt<int16_t>();
            id->number = archive.ReadInt<int16_t>();
            archive.Check(id->number >= -1);
        }
        p.body.Read(archive);
        const int n = ReadDescriptorCount(archive);
        const bool known = IsDefinedGrapheme(p.first.grapheme) && IsDefinedGrapheme(p.second.grapheme);
        if (known) archive.Check(Less(p.first, p.second));
        const bool kept = known && PatternListAccepts(list, p.first) && PatternListAccepts(list, p.second);
        p.firstDescriptor = int32_t(descriptors.size());
        p.descriptorCount = n;
        for (int i = 0; i < n; ++i) {
            const CFeatureDescriptor d = ReadDescriptor(archive);
            if (kept) descriptors.push_back(d);
        }
        // Positions of descriptors are 16-bit in the pattern model.
        archive.Check(descriptors.size() <= 32767);
        if (!kept) continue;
        // Find relies on the order to end its walk.
        archive.Check(patterns.empty() || !PairLess(p, patterns.back().first, patterns.back().second));
        patterns.push_back(p);
    }
    m_patterns = std::move(patterns);
    m_descriptors = std::move(descriptors);
    DropIndex();
}

void COmnifontDifPatterns::Write(Mrw::CArchive& archive) const {
    archive.WriteInt<int32_t>(int32_t(m_descriptors.size()));
    for (const COmnifontDifPattern& p : m_patterns) {
        for (const CPatternId* id : {&p.first, &p.second}) {
            archive.WriteInt<int16_t>(int16_t(id->grapheme));
            archive.WriteInt<int16_t>(int16_t(id->number));
        }
        p.body.Write(archive);
        MRW_ASSERT(p.descriptorCount <= 32767);
        archive.WriteInt<int16_t>(int16_t(p.descriptorCount));
        for (int i = 0; i < p.descriptorCount; ++i) WriteDescriptor(archive, m_descriptors[size_t(p.firstDescriptor + i)]);
    }
}

void COmnifontDifPatterns::DropIndex() {
    std::lock_guard<std::mutex> lock(m_indexLock);
    m_index = CGraphemeRunIndex();
    m_indexBuilt.store(false, std::memory_order_release);
}

const CGraphemeRunIndex& COmnifontDifPatterns::Index() const {
    if (!m_indexBuilt.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_indexLock);
        if (!m_indexBuilt.load(std::memory_order_relaxed)) {
            // Slot g: the first pattern whose first grapheme is g or more.
            m_index = CGraphemeRunIndex::FromLowerBounds(
                m_patterns.size(), kIndexSlots, [&](size_t k) { return int64_t(m_patterns[k].first.grapheme); });
            // Every pattern's first grapheme lies below the last slot.
            MRW_ASSERT(m_index.Slot(kIndexSlots - 1) == int32_t(m_patterns.size()));
            m_indexBuilt.store(true, std::memory_order_release);
        }
    }
    return m_index;
}

int COmnifontDifPatterns::Find(int grapheme1, int number1, int grapheme2, int number2) const {
    const CGraphemeRunIndex& index = Index();
    if (grapheme1 < 0 || grapheme1 >= kIndexSlots - 1) return -1;
    for (int32_t k = index.First(grapheme1), end = index.End(grapheme1); k < end; ++k) {
        const COmnifontDifPattern& p = m_patterns[size_t(k)];
        if (p.second.grapheme > grapheme2) return -1;
        if (p.second.grapheme < grapheme2) continue;
        if ((p.first.number == -1 || p.first.number == number1) && (p.second.number == -1 || p.second.number == number2))
            return k;
    }
    return -1;
}

int COmnifontDifPatterns::Insert(const CPatternId& first, const CPatternId& second) {
    MRW_ASSERT(Less(first, second));
    auto lo = std::lower_bound(m_patterns.begin(), m_patterns.end(), 0, [&](const COmnifontDifPattern& p, int) {
        return PairLess(p, first, second);
    });
    auto hi = lo;
    for (; hi != m_patterns.end() && hi->first.grapheme == first.grapheme && hi->second.grapheme == second.grapheme; ++hi)
        if (hi->first == first && hi->second == second) return int(hi - m_patterns.begin());
    MRW_ASSERT(m_descriptors.size() <= 32767);
    COmnifontDifPattern p;
    p.first = first;
    p.second = second;
    p.firstDescriptor = hi == m_patterns.end() ? int32_t(m_descriptors.size()) : hi->firstDescriptor;
    const int k = int(hi - m_patterns.begin());
    m_patterns.insert(hi, p);
    DropIndex();
    return k;
}

void COmnifontDifPatterns::ShiftDescriptors(int after, int32_t by) {
    for (size_t j = size_t(after) + 1; j < m_patterns.size(); ++j) m_patterns[j].firstDescriptor += by;
}

void COmnifontDifPatterns::CopyPattern(const COmnifontDifPatterns& source, int position) {
    const COmnifontDifPattern& s = source.Pattern(position);
    const int k = Insert(s.first, s.second);
    COmnifontDifPattern& p = m_patterns[size_t(k)];
    const auto at = m_descriptors.begin() + p.firstDescriptor;
    m_descriptors.erase(at, at + p.descriptorCount);
    const auto from = source.m_descriptors.begin() + s.firstDescriptor;
    m_descriptors.insert(m_descriptors.begin() + p.firstDescriptor, from, from + s.descriptorCount);
    ShiftDescriptors(k, s.descriptorCount - p.descriptorCount);
    p.descriptorCount = s.descriptorCount;
    p.body = s.body;
}

void COmnifontDifPatterns::SetBody(int position, const CDiffPatternBody& body) {
    MRW_ASSERT(position >= 0 && position < Count());
    MRW_ASSERT(!body.IsApplied() || body.divisor >= 1);
    m_patterns[size_t(position)].body = body;
}

void COmnifontDifPatterns::RemoveDescriptors(int position, int first, int count) {
    MRW_ASSERT(position >= 0 && position < Count());
    COmnifontDifPattern& p = m_patterns[size_t(position)];
    MRW_ASSERT(first >= 0 && count >= 0 && first + count <= p.descriptorCount);
    const auto at = m_descriptors.begin() + p.firstDescriptor + first;
    m_descriptors.erase(at, at + count);
    p.descriptorCount -= count;
    p.body.inactive = 1;
    ShiftDescriptors(position, -count);
}

void COmnifontDifPatterns::AddDescriptor(int position, const CFeatureDescriptor& descriptor) {
    MRW_ASSERT(position >= 0 && position < Count());
    MRW_ASSERT(m_descriptors.size() < 32767);
    COmnifontDifPattern& p = m_patterns[size_t(position)];
    m_descriptors.insert(m_descriptors.begin() + p.firstDescriptor + p.descriptorCount, descriptor);
    ++p.descriptorCount;
    p.body.inactive = 1;
    ShiftDescriptors(position, 1);
}
