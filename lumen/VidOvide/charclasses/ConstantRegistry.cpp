// The store of the start-up constants and the shared helpers of their builders.
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"

#include "lumen/VidOvide/charclasses/ConstantGeneration.h"

#include <atomic>
#include <cstring>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/CodePage.h"

namespace Lumen {

namespace {

Mrw::CUnicodeString U(std::string_view utf8) {
    return Mrw::CUnicodeString::FromUtf8(utf8);
}

// One registration with the grapheme-set page pool, given back when the value goes.
struct SGraphemePoolUser {
    SGraphemePoolUser() { CGraphemeSet::InitAllocator(); }
    ~SGraphemePoolUser() { CGraphemeSet::ReleaseAllocator(); }
    SGraphemePoolUser(const SGraphemePoolUser&) = delete;
    SGraphemePoolUser& operator=(const SGraphemePoolUser&) = delete;
};

// Every change to any registry's index moves this on, so that remembered look-ups of it lapse.
std::atomic<uint64_t> g_indexGeneration{1};

void IndexChanged() noexcept { g_indexGeneration.fetch_add(1, std::memory_order_relaxed); }

bool NeedsGraphemePool(const SNameListUnit& unit) {
    for (const SNameListRecord& record : unit.records)
        if (IsGraphemeKind(record.kind)) return true;
    return false;
}

}  // namespace

uint64_t ConstantsGeneration() noexcept { return g_indexGeneration.load(std::memory_order_relaxed); }

Mrw::CString ToNameList(std::string_view utf8) {
    // Most lists are ASCII, which Windows-1251 keeps byte for byte.
    bool ascii = true;
    for (char c : utf8) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) return Mrw::CString(utf8);
    Mrw::CUnicodeString wide = U(utf8);
    Mrw::CString bytes = Mrw::ToWindows1251(wide);
    if (!(Mrw::FromWindows1251(std::string_view(bytes.Ptr(), bytes.Length())) == wide))
        Mrw::GenerateInternalError(0, u"a name list with a character outside Windows-1251", wide,
                                   __FILE__, __LINE__);
    return bytes;
}

std::string NamelessKey(std::string_view kind, std::string_view list) {
    return std::string(kind) + '\t' + std::string(list);
}

void BadRecord(const SNameListRecord& record, const char* what) {
    std::string where = record.kind + " " + (record.name.empty() ? "(nameless)" : record.name) +
                        ", line " + std::to_string(record.line);
    Mrw::GenerateInternalError(0, U(what), U(where), __FILE__, __LINE__);
}

const std::string& OnlyField(const SNameListRecord& record) {
    if (record.fields.size() != 1 || !record.entries.empty())
        BadRecord(record, "expected one field");
    return record.fields[0];
}

void CheckTable(const SNameListRecord& record, size_t minFields, size_t maxFields) {
    int count = -1;
    if (record.fields.size() != 1 || !Mrw::CString(record.fields[0].c_str()).Value(count) ||
        count < 0)
        BadRecord(record, "a table needs its entry count");
    if (static_cast<size_t>(count) != record.entries.size())
        BadRecord(record, "the entry lines differ from the table's count");
    for (const SNameListLine& entry : record.entries)
        if (entry.fields.size() < minFields || entry.fields.size() > maxFields)
            BadRecord(record, "an entry with the wrong number of fields");
}

CConstantRegistry::CConstantRegistry() = default;

CConstantRegistry::~CConstantRegistry() {
    Clear();
}

void CConstantRegistry::BuildUnit(const SNameListUnit& unit) {
    const TConstantBuilders& builders = ConstantBuilders();
    const size_t before = m_entries.size();
    try {
        BuildRecords(unit, builders);
    } catch (...) {
        // A unit is built whole or not at all: what it built so far goes, last first.
        while (m_entries.size() > before) {
            if (!m_entries.back()->kind.empty()) m_index.erase(m_entries.back()->name);
            m_entries.pop_back();
        }
        IndexChanged();
        throw;
    }
}

void CConstantRegistry::BuildRecords(const SNameListUnit& unit, const TConstantBuilders& builders) {
    if (NeedsGraphemePool(unit)) {
        auto user = std::make_shared<SGraphemePoolUser>();
        m_entries.push_back(std::make_unique<SEntry>(
            SEntry{"", "", unit.label, {user, &typeid(SGraphemePoolUser)}}));
    }
    for (const SNameListRecord& record : unit.records) {
        auto builder = builders.find(record.kind);
        if (builder == builders.end()) BadRecord(record, "unknown kind of constant");
        std::string key =
            record.name.empty()
                ? NamelessKey(record.kind, record.fields.empty() ? "" : record.fields[0])
                : record.name;
        if (Has(key)) BadRecord(record, "a constant of this name is built already");
        SValue value = builder->second(*this, record);
        MRW_ASSERT(value.value && value.type);
        auto entry =
            std::make_unique<SEntry>(SEntry{key, record.kind, unit.label, std::move(value)});
        m_index.emplace(key, entry.get());
        m_entries.push_back(std::move(entry));
        IndexChanged();
    }
}

void CConstantRegistry::Clear() noexcept {
    IndexChanged();
    m_index.clear();
    while (!m_entries.empty()) m_entries.pop_back();
}

const void* CConstantRegistry::Find(std::string_view name, const std::type_info& type) const {
    // Recognition reads the same few constants by literal name for every character: each
    // thread remembers the entry a name's characters led to, by their address. The name is
    // still compared, so a different string at a reused address finds its own entry.
    struct SRemembered {
        const CConstantRegistry* registry = nullptr;
        uint64_t generation = 0;
        const char* data = nullptr;
        const SEntry* entry = nullptr;
    };
    constexpr size_t kSlots = 256;
    thread_local SRemembered remembered[kSlots];
    const uint64_t generation = g_indexGeneration.load(std::memory_order_relaxed);
    SRemembered& slot =
        remembered[((reinterpret_cast<uintptr_t>(name.data()) >> 3) ^ name.size()) & (kSlots - 1)];
    const SEntry* entry = nullptr;
    if (slot.registry == this && slot.generation == generation && slot.data == name.data() &&
        slot.entry->name.size() == name.size() &&
        std::memcmp(slot.entry->name.data(), name.data(), name.size()) == 0) {
        entry = slot.entry;
    } else {
        auto it = m_index.find(name);
        if (it == m_index.end())
            Mrw::GenerateInternalError(0, u"a constant that is not built", U(name), __FILE__, __LINE__);
        entry = it->second;
        slot = {this, generation, name.data(), entry};
    }
    if (*entry->value.type != type)
        Mrw::GenerateInternalError(0, u"a constant read as another type", U(name), __FILE__,
                                   __LINE__);
    return entry->value.value.get();
}

CConstantRegistry::SValue CConstantRegistry::ValueOf(std::string_view name) const {
    auto it = m_index.find(name);
    if (it == m_index.end())
        Mrw::GenerateInternalError(0, u"a constant that is not built", U(name), __FILE__, __LINE__);
    return it->second->value;
}

std::string CConstantRegistry::KindOf(std::string_view name) const {
    auto it = m_index.find(name);
    return it == m_index.end() ? std::string() : it->second->kind;
}

std::string CConstantRegistry::UnitOf(std::string_view name) const {
    auto it = m_index.find(name);
    return it == m_index.end() ? std::string() : it->second->unit;
}

std::vector<std::string> CConstantRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : m_entries)
        if (!entry->kind.empty()) names.push_back(entry->name);
    return names;
}

}  // namespace Lumen
