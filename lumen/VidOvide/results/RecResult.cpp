#include "lumen/VidOvide/results/RecResult.h"

#include <algorithm>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace {

bool Before(const CRecVariant& a, const CRecVariant& b) {
    if (a.weight != b.weight) return a.weight > b.weight;
    return IsCloserByEstimates(a, b);
}

}  // namespace

CRecResult::CRecResult(const CRecResult& source) { *this = source; }

CRecResult& CRecResult::operator=(const CRecResult& source) {
    if (this == &source) return *this;
    m_count = 0;
    Reserve(source.m_count);
    std::copy_n(source.Data(), source.m_count, Data());
    m_count = source.m_count;
    return *this;
}

CRecResult& CRecResult::operator=(const CShortRecResult& source) {
    m_count = 0;
    std::copy_n(source.m_variants, source.m_count, Data());
    m_count = source.m_count;
    return *this;
}

CRecVariant& CRecResult::operator[](int index) {
    if (index < 0 || index >= m_count) MRW_INTERNAL_ERROR();
    return Data()[index];
}

const CRecVariant& CRecResult::operator[](int index) const {
    if (index < 0 || index >= m_count) MRW_INTERNAL_ERROR();
    return Data()[index];
}

void CRecResult::Reserve(int count) {
    if (count <= m_capacity) return;
    int capacity = m_capacity + std::max(m_capacity / 2, InlineCapacity);
    capacity = std::max(capacity, count);
    auto heap = std::make_unique<CRecVariant[]>(static_cast<size_t>(capacity));
    std::copy_n(Data(), m_count, heap.get());
    m_heap = std::move(heap);
    m_capacity = capacity;
}

void CRecResult::Add(const CRecVariant& variant) { InsertAt(m_count, variant); }

void CRecResult::InsertAt(int index, const CRecVariant& variant) {
    if (index < 0 || index > m_count) MRW_INTERNAL_ERROR();
    CRecVariant copy = variant;  // the argument may lie in this list
    Reserve(m_count + 1);
    CRecVariant* data = Data();
    std::move_backward(data + index, data + m_count, data + m_count + 1);
    data[index] = copy;
    ++m_count;
}

void CRecResult::RemoveAt(int index) {
    if (index < 0 || index >= m_count) MRW_INTERNAL_ERROR();
    CRecVariant* data = Data();
    std::move(data + index + 1, data + m_count, data + index);
    --m_count;
}

void CRecResult::Sort() {
    // A stable insertion sort of indices, then every record moves once along the cycles of
    // the permutation.
    std::vector<int> order(static_cast<size_t>(m_count));
    CRecVariant* data = Data();
    for (int i = 0; i < m_count; ++i) {
        int k = i;
        while (k > 0 && Before(data[i], data[order[k - 1]])) {
            order[k] = order[k - 1];
            --k;
        }
        order[k] = i;
    }
    // order[k] is the old place of the record that goes to place k.
    std::vector<bool> done(static_cast<size_t>(m_count), false);
    for (int start = 0; start < m_count; ++start) {
        if (done[start] || order[start] == start) continue;
        CRecVariant first = data[start];
        int k = start;
        while (order[k] != start) {
            data[k] = data[order[k]];
            done[k] = true;
            k = order[k];
        }
        data[k] = first;
        done[k] = true;
    }
}

int CRecResult::Insert(const CRecVariant& v) {
    CRecVariant copy = v;
    CRecVariant* data = Data();
    for (int i = 0; i < m_count; ++i) {
        if (!data[i].SameIdentity(copy)) continue;
        if (data[i].weight >= copy.weight) return i;
        RemoveAt(i);
        break;
    }
    data = Data();
    int place = 0;
    while (place < m_count && data[place].weight >= copy.weight) ++place;
    InsertAt(place, copy);
    return place;
}

void CRecResult::Clean(int minimumWeight) {
    Sort();
    CRecVariant* data = Data();
    for (int i = 0; i < m_count; ++i) data[i].merged = 0;
    for (int i = 0; i < m_count; ++i) {
        if (data[i].merged) continue;
        for (int k = i + 1; k < m_count; ++k) {
            if (data[k].merged || !data[k].SameIdentity(data[i])) continue;
            data[i].MergeEstimatesFrom(data[k]);
            data[k].merged = 1;
        }
    }
    int kept = 0;
    for (int i = 0; i < m_count; ++i) {
        if (data[i].weight < minimumWeight) break;
        if (data[i].merged) continue;
        if (kept != i) data[kept] = data[i];
        ++kept;
    }
    m_count = kept;
}

void CRecResult::CopyTo(CShortRecResult& target) const {
    target.m_count = std::min(m_count, CShortRecResult::Capacity);
    std::copy_n(Data(), target.m_count, target.m_variants);
}

CRecVariant& CShortRecResult::operator[](int index) {
    if (index < 0 || index >= m_count) MRW_INTERNAL_ERROR();
    return m_variants[index];
}

const CRecVariant& CShortRecResult::operator[](int index) const {
    if (index < 0 || index >= m_count) MRW_INTERNAL_ERROR();
    return m_variants[index];
}

void CShortRecResult::RemoveAt(int index) {
    if (index < 0 || index >= m_count) MRW_INTERNAL_ERROR();
    std::move(m_variants + index + 1, m_variants + m_count, m_variants + index);
    --m_count;
}

void CShortRecResult::Insert(const CRecVariant& v) {
    CRecVariant copy = v;
    int found = -1;
    for (int i = 0; i < m_count; ++i)
        if (m_variants[i].SameIdentity(copy)) {
            found = i;
            break;
        }
    if (found >= 0 && m_variants[found].weight >= copy.weight) return;
    CRecVariant old;
    if (found >= 0) {
        old = m_variants[found];
        RemoveAt(found);
    }
    int place = 0;
    while (place < m_count && m_variants[place].weight >= copy.weight) ++place;
    if (place == Capacity) return;  // eight entries, none weaker
    if (m_count == Capacity) m_count = Capacity - 1;
    std::move_backward(m_variants + place, m_variants + m_count, m_variants + m_count + 1);
    m_variants[place] = copy;
    ++m_count;
    if (found >= 0) m_variants[place].MergeEstimatesFrom(old);
}

int CShortRecResult::FindIndex(int grapheme) const noexcept {
    for (int i = 0; i < m_count; ++i)
        if (m_variants[i].grapheme == grapheme) return i;
    return -1;
}

const CRecVariant* CShortRecResult::Find(int grapheme) const noexcept {
    int i = FindIndex(grapheme);
    return i < 0 ? nullptr : &m_variants[i];
}

bool CShortRecResult::HasAnyOf(const CGraphemeSet& set) const noexcept {
    for (int i = 0; i < m_count; ++i)
        if (set.Has(m_variants[i].grapheme)) return true;
    return false;
}

void CShortRecResult::AddToWeights(int16_t amount) noexcept {
    for (int i = 0; i < m_count; ++i)
        m_variants[i].weight = static_cast<int16_t>(m_variants[i].weight + amount);
}
