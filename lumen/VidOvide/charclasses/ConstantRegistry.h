// The module-wide constants built at start-up from the name lists of data/constants: the store
// that holds them by name, and the builders of every kind of constant.
//
// A constant is built once, in the order of its unit's lines, and read-only afterwards; reading
// needs no lock. Destruction runs in the reverse order of construction. Every failure of a
// build is an internal error: an unknown kind, a name built twice, an operand not built yet, a
// table whose entry count differs from its header, a name that does not resolve in the
// vocabulary of its list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "lumen/VidOvide/charclasses/NameListFile.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/String.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace Lumen {

// A list field (UTF-8 in the data files) as the 8-bit Windows-1251 text that the name-list
// operations take. A character that Windows-1251 lacks is an internal error.
Mrw::CString ToNameList(std::string_view utf8);

class CConstantRegistry {
public:
    CConstantRegistry();
    ~CConstantRegistry();
    CConstantRegistry(const CConstantRegistry&) = delete;
    CConstantRegistry& operator=(const CConstantRegistry&) = delete;

    // Builds the constants of one unit in line order. A unit with constants of the grapheme
    // vocabulary first registers as a user of the grapheme-set page pool, and unregisters when
    // its constants are destroyed. When a build fails, the constants the unit built so far are
    // destroyed again (last first) before the error propagates.
    void BuildUnit(const SNameListUnit& unit);
    // Destroys every constant, the last built first.
    void Clear() noexcept;

    // The value of a named constant (or of a nameless one by "kind<TAB>list"). A name that is
    // not built, or a value of another type, is an internal error.
    template <class T>
    const T& Get(std::string_view name) const {
        return *static_cast<const T*>(Find(name, typeid(T)));
    }
    template <class T>
    T& GetMutable(std::string_view name) {
        return *static_cast<T*>(const_cast<void*>(Find(name, typeid(T))));
    }
    bool Has(std::string_view name) const { return m_index.find(name) != m_index.end(); }
    // The kind and the unit label of a built constant; empty when it is not built.
    std::string KindOf(std::string_view name) const;
    std::string UnitOf(std::string_view name) const;
    // The names in build order.
    std::vector<std::string> Names() const;

    // The builder of one kind: it turns a record into a value, reading earlier constants
    // through the registry. Returns the value, owned by the registry from then on.
    struct SValue {
        std::shared_ptr<void> value;
        const std::type_info* type = nullptr;
    };
    // The value and type of a named constant whatever its type; not built is an internal error.
    SValue ValueOf(std::string_view name) const;
    using TBuilder = std::function<SValue(CConstantRegistry&, const SNameListRecord&)>;

    template <class T>
    static SValue Make(T&& value) {
        using V = std::decay_t<T>;
        return {std::make_shared<V>(std::forward<T>(value)), &typeid(V)};
    }

private:
    struct SEntry {
        std::string name, kind, unit;  // an empty kind: the pool registration of a unit
        SValue value;
    };
    const void* Find(std::string_view name, const std::type_info& type) const;
    void BuildRecords(const SNameListUnit& unit,
                      const std::map<std::string, TBuilder, std::less<>>& builders);

    // Hashed, and searched by view without making a string: recognition reads constants by
    // name many times a page.
    struct SNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::vector<std::unique_ptr<SEntry>> m_entries;
    std::unordered_map<std::string, SEntry*, SNameHash, std::equal_to<>> m_index;
};

// The builders of every kind, by kind name (ConstantKinds.cpp gathers them).
using TConstantBuilders = std::map<std::string, CConstantRegistry::TBuilder, std::less<>>;
const TConstantBuilders& ConstantBuilders();
// The kinds of the LangInfo vocabulary, of language names and of plain texts.
void AddCharacterKinds(TConstantBuilders& builders);
// The kinds of the grapheme vocabulary.
void AddGraphemeKinds(TConstantBuilders& builders);

// Whether the constants of a kind hold grapheme sets (and so need the grapheme-set pool).
bool IsGraphemeKind(std::string_view kind);

// The key of a nameless constant: its kind and its list.
std::string NamelessKey(std::string_view kind, std::string_view list);

// Record helpers for builders: each checks the shape of the record and reports a mismatch as an
// internal error naming the constant.
[[noreturn]] void BadRecord(const SNameListRecord& record, const char* what);
// The single field of a one-field record.
const std::string& OnlyField(const SNameListRecord& record);
// The header count of a table record, checked against its entry lines; each entry must have
// between minFields and maxFields fields.
void CheckTable(const SNameListRecord& record, size_t minFields, size_t maxFields);
// The builder of a one-field record: the constant Convert makes of the field.
template <auto Convert>
CConstantRegistry::SValue BuildFromOnlyField(CConstantRegistry&, const SNameListRecord& record) {
    return CConstantRegistry::Make(Convert(OnlyField(record)));
}

}  // namespace Lumen
