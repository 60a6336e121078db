// The variant lists of one fragment: the growable CRecResult and the eight-slot
// CShortRecResult. Both keep at most one variant per identity (grapheme and minus and plus
// marks) and order their entries by weight, highest first. Values owned by one recognition
// call; nothing is locked.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/VidOvide/results/RecVariant.h"

class CGraphemeSet;
class CShortRecResult;

class CRecResult {
public:
    static constexpr int InlineCapacity = 32;

    CRecResult() noexcept = default;
    CRecResult(const CRecResult& source);
    CRecResult& operator=(const CRecResult& source);
    // The list becomes a copy of the short list's entries.
    CRecResult& operator=(const CShortRecResult& source);
    ~CRecResult() = default;

    int Count() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }
    // An index outside 0..Count()-1 is an internal error.
    CRecVariant& operator[](int index);
    const CRecVariant& operator[](int index) const;

    // Appends at the end.
    void Add(const CRecVariant& variant);
    void InsertAt(int index, const CRecVariant& variant);
    void RemoveAt(int index);
    void RemoveAll() noexcept { m_count = 0; }

    // By weight, highest first; on equal weights the closer entry by the first estimate both
    // carry goes first (IsCloserByEstimates); otherwise the earlier entry stays first.
    void Sort();
    // Keeps a stronger or equal entry of v's identity (answering its index); otherwise drops the
    // weaker one and inserts v after every entry of equal or greater weight, answering its place.
    int Insert(const CRecVariant& v);
    // Sorts, merges each later variant of an entry's identity into it, and cuts the list at the
    // first variant below minimumWeight.
    void Clean(int minimumWeight);
    // The first min(Count(), 8) entries.
    void CopyTo(CShortRecResult& target) const;

private:
    CRecVariant* Data() noexcept { return m_heap ? m_heap.get() : m_inline; }
    const CRecVariant* Data() const noexcept { return m_heap ? m_heap.get() : m_inline; }
    void Reserve(int count);

    int m_count = 0;
    int m_capacity = InlineCapacity;
    CRecVariant m_inline[InlineCapacity];
    std::unique_ptr<CRecVariant[]> m_heap;
};

class CShortRecResult {
public:
    static constexpr int Capacity = 8;

    int Count() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }
    CRecVariant& operator[](int index);
    const CRecVariant& operator[](int index) const;

    // Inserts by weight within eight slots. A stronger or equal entry of v's identity stays
    // and v is dropped; a weaker one is replaced by v at v's rank and merged into it; a new
    // identity goes after every entry of equal or greater weight, pushing out the eighth entry,
    // unless all eight are at least as strong.
    void Insert(const CRecVariant& v);
    void RemoveAt(int index);
    void RemoveAll() noexcept { m_count = 0; }
    // The first entry of the grapheme, whatever its marks; -1 or null when none.
    int FindIndex(int grapheme) const noexcept;
    const CRecVariant* Find(int grapheme) const noexcept;
    bool HasAnyOf(const CGraphemeSet& set) const noexcept;
    // Adds amount to every weight (16-bit arithmetic, as the weights are stored).
    void AddToWeights(int16_t amount) noexcept;

private:
    friend class CRecResult;
    int32_t m_count = 0;
    CRecVariant m_variants[Capacity];
};
