#include "lumen/VidOvide/classifiers/ImageBase.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Diagnostics.h"

namespace {

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint32_t Now() {
    const std::time_t t = std::time(nullptr);
    return t > 0 ? uint32_t(t) : 1;
}

// Root fields.
constexpr uint32_t kRootFormat = 0x04, kClassFirst = 0x14, kClassLast = 0x18, kEntryCount = 0x1C,
                   kEntryArray = 0x20, kEntryCapacity = 0x24;
// Class fields.
constexpr uint32_t kClassFlags = 0x08, kClassCount = 0x0C, kClassTime = 0x10, kClassMagicAt = 0x14;

CMappedBase::CList& ListAt(uint8_t* p) { return *reinterpret_cast<CMappedBase::CList*>(p); }

}  // namespace

CImageBase::CImageBase(const Mrw::CUnicodeString& fileName, int mode, bool readOnly,
                       const CImageBaseFormatSupport& format)
    : m_format(format) {
    Open(fileName, mode, readOnly);
}

CImageBase::~CImageBase() {
    try {
        Close();
    } catch (const Mrw::CException& e) {
        Mrw::Warning(e);
    }
}

void CImageBase::Bad() const { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE, GetFileName()); }

void CImageBase::OnCreate() {
    const uint32_t root = ReserveSpace(kRootSize);
    uint8_t* r = GetRecord(root);
    std::memset(r, 0, kRootSize);
    Store32(r, kRootMagic);
    Store32(r + kRootFormat, uint32_t(m_format.FormatId()));
    SetRoot(root);
}

void CImageBase::OnOpen() {
    const uint32_t root = GetRoot();
    if (!IsRecord(root, kRootSize)) Bad();
    const uint8_t* r = View() + root;
    if (Load32(r) != kRootMagic || Load32(r + kRootFormat) != uint32_t(m_format.FormatId())) Bad();
    // The class list: every record whole, its name ending within the file, no cycle.
    m_names.clear();
    const uint32_t most = (DataEnd() - DataStart()) / (kClassSize + 4) + 1;
    uint32_t count = 0, previous = 0;
    for (uint32_t c = Load32(r + kClassFirst); c != 0;) {
        if (++count > most || !IsRecord(c, kClassSize + 2)) Bad();
        const uint8_t* k = View() + c;
        if (Load32(k + kClassMagicAt) != kClassMagic || Load32(k + kClassTime) == 0 || Load32(k) != previous) Bad();
        std::u16string name;
        for (uint32_t at = c + kClassSize;; at += 2) {
            if (uint64_t(at) + 2 > DataEnd()) Bad();
            char16_t unit;
            std::memcpy(&unit, View() + at, 2);
            if (unit == 0) break;
            name.push_back(unit);
        }
        m_names.emplace(std::move(name), c);
        previous = c;
        c = Load32(k + 4);
    }
    if (Load32(r + kClassLast) != previous) Bad();
    // The entry array.
    const int32_t entries = int32_t(Load32(r + kEntryCount));
    const int32_t capacity = int32_t(Load32(r + kEntryCapacity));
    const uint32_t array = Load32(r + kEntryArray);
    if (entries < 0 || capacity < 0 || entries > capacity) Bad();
    if (array == 0) {
        if (entries != 0) Bad();
        return;
    }
    if (!IsRecord(array, uint32_t(capacity) * kEntrySize) || uint64_t(capacity) * kEntrySize > DataEnd()) Bad();
    const CEntry* e = reinterpret_cast<const CEntry*>(View() + array);
    for (int32_t i = 0; i < entries; ++i) {
        if (e[i].magic != kEntryMagic || e[i].count < 0) Bad();
        if (i > 0 && e[i].grapheme <= e[i - 1].grapheme) Bad();
        if ((e[i].first == 0) != (e[i].last == 0)) Bad();
    }
}

uint8_t* CImageBase::Root() const { return GetRecord(GetRoot()); }

uint8_t* CImageBase::Class(uint32_t offset) const {
    MRW_ASSERT(IsRecord(offset, kClassSize));
    uint8_t* k = GetRecord(offset);
    MRW_ASSERT(Load32(k + kClassTime) != 0);
    MRW_ASSERT(Load32(k + kClassMagicAt) == kClassMagic);
    return k;
}

CImageBase::CEntry* CImageBase::Entries() const {
    const uint32_t array = Load32(Root() + kEntryArray);
    return array ? reinterpret_cast<CEntry*>(GetRecord(array)) : nullptr;
}

uint32_t CImageBase::FindOrAddClass(const Mrw::CUnicodeString& name, bool markA, bool markB) {
    MRW_ASSERT(!(markA && markB));
    const auto it = m_names.find(std::u16string(name.View()));
    if (it == m_names.end()) return AddClass(name, markA, markB);
    if (markA || markB) {
        const uint32_t flags = GetClassFlags(it->second);
        if (flags == 0)
            SetClassFlags(it->second, markA, markB);
        else if (bool(flags & 1) != markA)
            SetClassFlags(it->second, false, false);
    }
    return it->second;
}

uint32_t CImageBase::AddClass(const Mrw::CUnicodeString& name, bool markA, bool markB) {
    const std::u16string_view units = name.View();
    MRW_ASSERT(units.find(u'\0') == units.npos);
    const uint32_t offset = ReserveSpace(uint32_t(2 * units.size() + 38));
    uint8_t* k = GetRecord(offset);
    std::memset(k, 0, kClassSize);
    Store32(k + kClassTime, Now());
    Store32(k + kClassMagicAt, kClassMagic);
    std::memcpy(k + kClassSize, units.data(), 2 * units.size());
    std::memset(k + kClassSize + 2 * units.size(), 0, 2);
    SetClassFlags(offset, markA, markB);
    AddTail(ListAt(Root() + kClassFirst), offset);
    m_names.emplace(std::u16string(units), offset);
    return offset;
}

Mrw::CUnicodeString CImageBase::GetClassName(uint32_t classOffset) const {
    Class(classOffset);
    for (const auto& [name, offset] : m_names)
        if (offset == classOffset) return Mrw::CUnicodeString(std::u16string_view(name));
    MRW_INTERNAL_ERROR();
}

uint32_t CImageBase::GetClassFlags(uint32_t classOffset) const { return Load32(Class(classOffset) + kClassFlags); }

int32_t CImageBase::GetClassImageCount(uint32_t classOffset) const {
    return int32_t(Load32(Class(classOffset) + kClassCount));
}

void CImageBase::SetClassFlags(uint32_t classOffset, bool markA, bool markB) {
    MRW_ASSERT(!(markA && markB));
    uint8_t* k = Class(classOffset);
    uint32_t flags = Load32(k + kClassFlags) & ~3u;
    if (markA) flags |= 1;
    if (markB) flags |= 2;
    Store32(k + kClassFlags, flags);
    SetModified();
}

std::vector<uint32_t> CImageBase::Classes() const {
    std::vector<uint32_t> out;
    for (uint32_t c = Load32(Root() + kClassFirst); c != 0; c = Load32(Class(c) + 4)) {
        MRW_ASSERT(out.size() <= m_names.size());
        out.push_back(c);
    }
    return out;
}

const uint8_t* CImageBase::ImageData(uint32_t record, size_t& length) const {
    if (!IsRecord(record, 8)) Bad();
    length = DataEnd() - record - 8;
    return GetRecord(record) + 8;
}

uint32_t CImageBase::IndexOf(uint32_t record) const {
    size_t length = 0;
    const uint8_t* data = ImageData(record, length);
    if (!m_format.Validate(data, length)) Bad();
    return m_format.Fields(data, length).index;
}

bool CImageBase::FindEntry(int32_t g, int32_t& position) const {
    const CEntry* e = Entries();
    int32_t low = 0, high = EntryCount();
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (e[middle].grapheme < g)
            low = middle + 1;
        else
            high = middle;
    }
    position = low;
    return e && low < EntryCount() && e[low].grapheme == g;
}

int32_t CImageBase::EntryCount() const { return int32_t(Load32(Root() + kEntryCount)); }

CImageBase::CEntry CImageBase::GetEntry(int32_t position) const {
    MRW_ASSERT(position >= 0 && position < EntryCount());
    const CEntry entry = Entries()[position];
    MRW_ASSERT(entry.magic == kEntryMagic);
    return entry;
}

std::vector<uint32_t> CImageBase::Images(int32_t g) const {
    std::vector<uint32_t> out;
    int32_t position = 0;
    if (!FindEntry(g, position)) return out;
    const CEntry entry = GetEntry(position);
    uint32_t previous = 0;
    for (uint32_t r = entry.first; r != 0;) {
        // The walk is bounded by the stored count: a longer list is a cycle.
        if (int32_t(out.size()) >= entry.count) Bad();
        size_t length = 0;
        const uint8_t* data = ImageData(r, length);
        if (!m_format.Validate(data, length) || m_format.Fields(data, length).grapheme != g) Bad();
        const CLinks& links = *reinterpret_cast<const CLinks*>(GetRecord(r));
        if (links.previous != previous) Bad();
        out.push_back(r);
        previous = r;
        r = links.next;
    }
    if (previous != entry.last || int32_t(out.size()) != entry.count) Bad();
    return out;
}

void CImageBase::FillIndexCache(int32_t g) {
    if (m_cacheGrapheme == g && !m_cache.empty()) return;
    m_cache.assign(kNoIndex, 0);
    m_cacheGrapheme = -1;
    for (uint32_t r : Images(g)) {
        const uint32_t i = IndexOf(r);
        if (i < kNoIndex) m_cache[i] = r;
    }
    m_cacheGrapheme = g;
}

uint32_t CImageBase::GetFreeIndex(int32_t g, int32_t wanted) {
    MRW_ASSERT(wanted >= -1);
    if (wanted >= int32_t(kNoIndex)) wanted = -1;
    int32_t position = 0;
    if (!FindEntry(g, position) || GetEntry(position).last == 0) return wanted == -1 ? 0 : uint32_t(wanted);
    const uint32_t last = IndexOf(GetEntry(position).last);
    if (wanted == -1 && last + 1 < kNoIndex) return last + 1;
    if (wanted != -1 && uint32_t(wanted) > last) return uint32_t(wanted);
    FillIndexCache(g);
    if (wanted != -1 && m_cache[size_t(wanted)] == 0) return uint32_t(wanted);
    for (uint32_t i = 0; i < kNoIndex; ++i)
        if (m_cache[i] == 0) return i;
    return kNoIndex;
}

uint32_t CImageBase::FindPredecessor(int32_t g, uint32_t index) {
    int32_t position = 0;
    if (!FindEntry(g, position) || GetEntry(position).last == 0) return 0;
    const uint32_t last = GetEntry(position).last;
    if (index == kNoIndex || index > IndexOf(last)) return last;
    if (index > kNoIndex) {
        // Beyond the index cache (a layout that stores 32-bit indices): walk the list.
        uint32_t before = 0;
        for (uint32_t r : Images(g)) {
            const uint32_t i = IndexOf(r);
            MRW_ASSERT(i != index);
            if (i > index) break;
            before = r;
        }
        return before;
    }
    FillIndexCache(g);
    MRW_ASSERT(m_cache[index] == 0);
    for (uint32_t i = index; i-- > 0;)
        if (m_cache[i] != 0) return m_cache[i];
    return 0;
}

int32_t CImageBase::AddEntry(int32_t g) {
    int32_t count = EntryCount();
    int32_t capacity = int32_t(Load32(Root() + kEntryCapacity));
    if (count == capacity) {
        // Drop the entries whose image lists are empty first.
        CEntry* e = Entries();
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i) {
            MRW_ASSERT((e[i].first == 0) == (e[i].last == 0));
            if (e[i].first != 0) e[kept++] = e[i];
        }
        count = kept;
        Store32(Root() + kEntryCount, uint32_t(count));
        if (m_cacheGrapheme >= 0) m_cacheGrapheme = -1;
    }
    if (count == capacity) {
        const int32_t grown = std::max(count + 1, 2 * count);
        MRW_ASSERT(grown > capacity);
        const uint32_t array = ReserveSpace(uint32_t(grown) * kEntrySize);
        // Reserving may have moved the view: read the old array afterwards.
        const uint32_t old = Load32(Root() + kEntryArray);
        if (old != 0) std::memcpy(GetRecord(array), GetRecord(old), size_t(count) * kEntrySize);
        Store32(Root() + kEntryArray, array);
        Store32(Root() + kEntryCapacity, uint32_t(grown));
    }
    int32_t position = 0;
    MRW_ASSERT(!FindEntry(g, position));
    CEntry* e = Entries();
    MRW_ASSERT(position == 0 || e[position - 1].grapheme < g);
    MRW_ASSERT(position == count || e[position].grapheme > g);
    std::memmove(e + position + 1, e + position, size_t(count - position) * kEntrySize);
    e[position] = CEntry{0, 0, g, 0, Now(), kEntryMagic, {0, 0, 0}};
    Store32(Root() + kEntryCount, uint32_t(count + 1));
    SetModified();
    return position;
}

uint32_t CImageBase::AddImage(const uint8_t* data, size_t size) {
    MRW_ASSERT(data != nullptr && size <= UINT32_MAX - 16);
    MRW_ASSERT(m_format.Validate(data, size));
    const CImageRecordFields f = m_format.Fields(data, size);
    Class(f.classOffset);
    const uint32_t record = ReserveSpace(uint32_t(size) + 8);
    uint8_t* r = GetRecord(record);
    std::memset(r, 0, 8);
    std::memcpy(r + 8, data, size);

    int32_t position = 0;
    if (!FindEntry(f.grapheme, position)) position = AddEntry(f.grapheme);
    const uint32_t predecessor = FindPredecessor(f.grapheme, f.index);
    CEntry& entry = Entries()[position];
    CList& list = *reinterpret_cast<CList*>(reinterpret_cast<uint8_t*>(&entry));
    if (predecessor == 0)
        AddHead(list, record);
    else
        InsertAfter(list, predecessor, record);
    entry.count += 1;
    entry.time = Now();
    uint8_t* k = Class(f.classOffset);
    Store32(k + kClassCount, Load32(k + kClassCount) + 1);
    Store32(k + kClassTime, entry.time);
    if (m_cacheGrapheme == f.grapheme && f.index < kNoIndex) m_cache[f.index] = record;
    return record;
}
