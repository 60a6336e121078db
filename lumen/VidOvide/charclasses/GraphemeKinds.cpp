// Builders of the constants in the grapheme vocabulary, of language-id sets and of the tables
// searched by language.
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <vector>

#include "lumen/VidOvide/charclasses/GraphemeClasses.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace Lumen {

namespace {

using SValue = CConstantRegistry::SValue;

int32_t Grapheme(const std::string& name) {
    return GetGraphemeByName(ToNameList(name).Ptr());
}

CGraphemeSet GraphemeSet(const std::string& list) {
    CGraphemeSet set;
    set.FromString(ToNameList(list).Ptr());
    return set;
}

CLanguageIdSet Languages(const std::string& list) {
    CLanguageIdSet set;
    set.SetFromNames(ToNameList(list).Ptr());
    return set;
}

// Operands from left to right: the first is copied, each further one united into the running
// result. A list operand is parsed into a temporary whose pages go back to the pool at once.
// A named operand must be built already: a later one is an internal error of the store, and an
// unbuilt set an internal error of the union itself.
SValue BuildGraphemeUnion(CConstantRegistry& registry, const SNameListRecord& record) {
    if (record.fields.size() < 2 || !record.entries.empty())
        BadRecord(record, "a union needs two or more operands");
    CGraphemeSet result;
    bool first = true;
    for (const std::string& op : record.fields) {
        if (op.size() < 2 || (op[0] != '=' && op[0] != ':'))
            BadRecord(record, "an operand must be '=Name' or ':list'");
        CGraphemeSet temporary;
        const CGraphemeSet* operand = &temporary;
        if (op[0] == '=')
            operand = &registry.Get<CGraphemeSet>(op.substr(1));
        else
            temporary = GraphemeSet(op.substr(1));
        if (first)
            result = *operand;
        else
            result.Unite(*operand);
        first = false;
    }
    return CConstantRegistry::Make(std::move(result));
}

SValue BuildClasses(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 1, 1);
    if (record.entries.empty()) BadRecord(record, "a class table needs a class");
    std::vector<std::vector<int>> classes;
    for (const SNameListLine& entry : record.entries)
        classes.push_back(GraphemeListFromString(ToNameList(entry.fields[0]).Ptr()));
    return CConstantRegistry::Make(CGraphemeClasses(classes));
}

SValue BuildLanguageTable(CConstantRegistry& registry, const SNameListRecord& record) {
    CheckTable(record, 2, 5);
    std::vector<CLanguageTable::SRow> rows;
    for (const SNameListLine& entry : record.entries) {
        CLanguageTable::SRow row{Languages(entry.fields[0]), {}};
        if (entry.fields.size() == 2 && entry.fields[1] == "empty") {
            rows.push_back(std::move(row));
            continue;
        }
        for (size_t i = 1; i < entry.fields.size(); ++i) {
            const std::string& f = entry.fields[i];
            if (f.size() < 2 || f[0] != '=')
                BadRecord(record, "a row's list must be '=Name' or empty");
            CConstantRegistry::SValue list = registry.ValueOf(f.substr(1));
            row.lists.push_back({list.value.get(), list.type});
        }
        rows.push_back(std::move(row));
    }
    return CConstantRegistry::Make(CLanguageTable(std::move(rows)));
}

SValue BuildLetterWords(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 2, 2);
    CLetterWords words;
    for (const SNameListLine& entry : record.entries) {
        const std::string& w = entry.fields[0];
        if (w.size() < 2 || w[0] != ':') BadRecord(record, "a letter word must be ':list'");
        words.push_back({UnicodeLangInfo::MakeStringFromNames(ToNameList(w.substr(1)).Ptr()),
                         Languages(entry.fields[1])});
    }
    return CConstantRegistry::Make(std::move(words));
}

// The one-letter word dictionary: the per-language array is sized to LangInfo's language count,
// every entry empty, before the rows are read.
SValue BuildOneLetterWords(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 2, 2);
    COneLetterWords words(LangInfo::languagesCount);
    for (const SNameListLine& entry : record.entries)
        words.AddRow(Languages(entry.fields[0]),
                     UnicodeLangInfo::MakeStringFromNames(ToNameList(entry.fields[1]).Ptr()));
    return CConstantRegistry::Make(std::move(words));
}

// Records of a grapheme set, a grapheme and a 32-bit value; each is built grapheme first.
SValue BuildGraphemePairs(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 3, 3);
    CGraphemePairs pairs;
    for (const SNameListLine& entry : record.entries) {
        const std::string& v = entry.fields[2];
        int32_t value = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), value);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty())
            BadRecord(record, "a pair's value must be a 32-bit number");
        const int32_t grapheme = Grapheme(entry.fields[1]);
        pairs.push_back({grapheme, GraphemeSet(entry.fields[0]), value});
    }
    return CConstantRegistry::Make(std::move(pairs));
}

// Cut rules in table order: left grapheme (empty for any), left code, right grapheme, right
// code, value. Codes are 0..8; a rule names at least one grapheme.
SValue BuildCutRules(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 5, 5);
    auto number = [&](const std::string& v, int32_t low, int32_t high, const char* what) {
        int32_t value = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), value);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty() || value < low || value > high)
            BadRecord(record, what);
        return value;
    };
    CCutRules rules;
    for (const SNameListLine& entry : record.entries) {
        const std::vector<std::string>& f = entry.fields;
        if (f[0].empty() && f[2].empty()) BadRecord(record, "a cut rule must name a grapheme");
        rules.push_back({f[0].empty() ? 0 : Grapheme(f[0]), number(f[1], 0, 8, "a cut code must be 0..8"),
                         f[2].empty() ? 0 : Grapheme(f[2]), number(f[3], 0, 8, "a cut code must be 0..8"),
                         number(f[4], INT32_MIN, INT32_MAX, "a rule's value must be a 32-bit number")});
    }
    return CConstantRegistry::Make(std::move(rules));
}

// Division rules in table order: the two-letter reading (two names), the merged letter, the two
// pattern names. Every name must name a grapheme.
SValue BuildDivisionRules(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 3, 3);
    CDivisionRuleRows rows;
    for (const SNameListLine& entry : record.entries) {
        const std::vector<int> pair = GraphemeListFromString(ToNameList(entry.fields[0]).Ptr());
        const std::vector<int> patterns = GraphemeListFromString(ToNameList(entry.fields[2]).Ptr());
        if (pair.size() != 2 || patterns.size() != 2)
            BadRecord(record, "a division rule needs two letters and two patterns");
        rows.push_back({{pair[0], pair[1]}, Grapheme(entry.fields[1]), {patterns[0], patterns[1]}});
    }
    return CConstantRegistry::Make(std::move(rows));
}

// Substitution rows in table order: from grapheme, to grapheme, weight (a 32-bit number),
// flags (a 32-bit number in decimal, or hexadecimal after "0x").
SValue BuildSubstitutions(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 4, 4);
    auto number = [&](std::string_view v, int base) {
        int64_t value = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), value, base);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty() || value < INT32_MIN ||
            value > (base == 16 ? int64_t(UINT32_MAX) : int64_t(INT32_MAX)))
            BadRecord(record, "a substitution's weight and flags must be 32-bit numbers");
        return value;
    };
    CGraphemeSubstitutions rows;
    for (const SNameListLine& entry : record.entries) {
        const std::string& f = entry.fields[3];
        const bool hex = f.size() > 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X');
        const int64_t flags = hex ? number(std::string_view(f).substr(2), 16) : number(f, 10);
        if (flags < 0) BadRecord(record, "a substitution's flags must not be negative");
        rows.push_back({Grapheme(entry.fields[0]), Grapheme(entry.fields[1]),
                        static_cast<int32_t>(number(entry.fields[2], 10)), static_cast<uint32_t>(flags)});
    }
    return CConstantRegistry::Make(std::move(rows));
}

// Glue rule rows in table order: left, right and glued grapheme names, flags (decimal, or
// hexadecimal after "0x"), first and second penalty (32-bit signed). The names are kept as text.
SValue BuildGlueRules(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 6, 6);
    auto number = [&](std::string_view v, int base, int64_t low, int64_t high) {
        int64_t value = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), value, base);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty() || value < low || value > high)
            BadRecord(record, "a glue rule's flags and penalties must be 32-bit numbers");
        return value;
    };
    CGlueRuleRows rows;
    for (const SNameListLine& entry : record.entries) {
        const std::vector<std::string>& f = entry.fields;
        if (f[0].empty() || f[1].empty() || f[2].empty()) BadRecord(record, "a glue rule names three graphemes");
        const bool hex = f[3].size() > 2 && f[3][0] == '0' && (f[3][1] == 'x' || f[3][1] == 'X');
        const int64_t flags = hex ? number(std::string_view(f[3]).substr(2), 16, 0, UINT32_MAX)
                                  : number(f[3], 10, 0, UINT32_MAX);
        rows.push_back({f[0], f[1], f[2], static_cast<uint32_t>(flags),
                        static_cast<int32_t>(number(f[4], 10, INT32_MIN, INT32_MAX)),
                        static_cast<int32_t>(number(f[5], 10, INT32_MIN, INT32_MAX))});
    }
    return CConstantRegistry::Make(std::move(rows));
}

SValue BuildReadings(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 2, 2);
    CGraphemeReadings readings;
    for (const SNameListLine& entry : record.entries)
        readings.push_back({Grapheme(entry.fields[0]),
                            UnicodeLangInfo::MakeSetFromNames(ToNameList(entry.fields[1]).Ptr())});
    return CConstantRegistry::Make(std::move(readings));
}

// An operand field "=Name": the name.
std::string OperandName(const SNameListRecord& record, const std::string& field) {
    if (field.size() < 2 || field[0] != '=') BadRecord(record, "an operand must be '=Name'");
    return field.substr(1);
}

int IdField(const SNameListRecord& record, const std::string& field) {
    int value = -1;
    auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size() || value < 0 ||
        value >= GraphemeIdsCount)
        BadRecord(record, "a grapheme id must be a number 0..131071");
    return value;
}

// Every defined grapheme of the ids first..last.
SValue BuildDefinedGraphemes(CConstantRegistry&, const SNameListRecord& record) {
    if (record.fields.size() != 2 || !record.entries.empty())
        BadRecord(record, "expected the first and last id");
    const int first = IdField(record, record.fields[0]), last = IdField(record, record.fields[1]);
    CGraphemeSet set;
    set.Clear();
    ForEachDefinedGrapheme(first, last, [&](int id) { set.Add(id); });
    return CConstantRegistry::Make(std::move(set));
}

// Every defined grapheme whose text is one character of a character set; with named, each id
// first passed through ToNamedGrapheme (the group that "@CJK" names).
SValue BuildCharacterGraphemes(CConstantRegistry& registry, const SNameListRecord& record,
                               bool named) {
    const Mrw::CUnicodeSet& characters =
        registry.Get<Mrw::CUnicodeSet>(OperandName(record, OnlyField(record)));
    CGraphemeSet set;
    set.Clear();
    // Below the character graphemes only catalog rows have a character.
    ForEachDefinedGrapheme(0, FirstCharacterGrapheme - 1, [&](int id) {
        char16_t c = 0;
        if (GetGraphemeCharacter(id, c) && characters.Has(c))
            set.Add(named ? ToNamedGrapheme(id) : id);
    });
    // A character grapheme's character is its own code unit, unless a catalog row takes that
    // unit as a key (then its text is its code form, and it has no character); so every member
    // here is its own named grapheme. The defined ideographs are many: they go in a word of
    // ids at a time.
    std::vector<uint64_t> words(GraphemeIdsCount / 64);
    const unsigned long long* defined = DefinedGraphemeWords();
    const unsigned long long* keyUnits = SingleKeyUnitWords();
    constexpr int kFirstWord = FirstCharacterGrapheme / 64;
    for (int w = kFirstWord; w < GraphemeIdsCount / 64; ++w) {
        uint64_t bits = defined[w] & ~keyUnits[w - kFirstWord];
        if (w == kFirstWord) bits &= ~uint64_t{1};  // the unit 0 is no character
        for (uint64_t rest = bits; rest != 0; rest &= rest - 1) {
            const int bit = std::countr_zero(rest);
            if (!characters.Has(static_cast<char16_t>((w - kFirstWord) * 64 + bit)))
                bits &= ~(uint64_t{1} << bit);
        }
        words[static_cast<size_t>(w)] = bits;
    }
    set.UniteBits(words.data(), words.size());
    return CConstantRegistry::Make(std::move(set));
}

// Every defined grapheme whose name begins with one of the fields.
SValue BuildNamePrefixes(CConstantRegistry&, const SNameListRecord& record) {
    if (record.fields.empty() || !record.entries.empty())
        BadRecord(record, "expected one or more prefixes");
    std::vector<Mrw::CUnicodeString> prefixes;
    for (const std::string& f : record.fields) prefixes.push_back(Mrw::CUnicodeString::FromUtf8(f));
    // Ids without a catalog row are named by their code form, which only a prefix of "G+"
    // or one that starts with "G+" can match; otherwise no code form need be made.
    bool codeForms = false;
    for (const Mrw::CUnicodeString& prefix : prefixes)
        codeForms |= std::u16string_view(u"G+").starts_with(prefix.View()) ||
                     prefix.View().starts_with(u"G+");
    CGraphemeSet set;
    set.Clear();
    ForEachDefinedGrapheme([&](int id) {
        std::u16string_view name;
        Mrw::CUnicodeString code;
        if (!GetCatalogName(id, name)) {
            if (!codeForms) return;
            code = FormatGraphemeCode(id);
            name = code.View();
        }
        for (const Mrw::CUnicodeString& prefix : prefixes)
            if (name.starts_with(prefix.View())) {
                set.Add(id);
                break;
            }
    });
    return CConstantRegistry::Make(std::move(set));
}

// The accented graphemes of the grid accent table, in ascending order, each with its base,
// kind (1..64) and flags word.
template <class F>
void ForEachAccented(F visit) {
    const CGridAccentTable& table = GetAccentTable();
    ForEachDefinedGrapheme(0, table.Size() - 1, [&](int id) {
        const CGridAccentTable::CEntry& e = table[id];
        if (IsAccentAbove(e.kind) || IsAccentBelow(e.kind)) visit(id, e);
    });
}

// Adds graphemes to sets, counting those that were not in them yet.
struct CCountingAdder {
    int added = 0;
    void operator()(CGraphemeSet& set, int id) {
        if (set.Has(id)) return;
        set.Add(id);
        ++added;
    }
};

// Widens grapheme sets built before it with the accented forms of their members. Fields: the
// list of the sets that take an accented form of a member, the vertical strokes, the i-comma
// set, the bowl set and the dot-and-bar set. The value is the number of graphemes added.
SValue BuildAccentExtension(CConstantRegistry& registry, const SNameListRecord& record) {
    if (record.fields.size() != 5 || !record.entries.empty())
        BadRecord(record, "expected five operands");
    std::vector<std::string> names;
    for (const std::string& f : record.fields) names.push_back(OperandName(record, f));
    std::vector<CGraphemeSet*> sets;
    for (const std::string& name : registry.Get<CConstantList>(names[0]))
        sets.push_back(&registry.GetMutable<CGraphemeSet>(name));
    const CGraphemeSet& strokes = registry.Get<CGraphemeSet>(names[1]);
    CGraphemeSet& iComma = registry.GetMutable<CGraphemeSet>(names[2]);
    CGraphemeSet& bowls = registry.GetMutable<CGraphemeSet>(names[3]);
    CGraphemeSet& dotsAndBars = registry.GetMutable<CGraphemeSet>(names[4]);
    CCountingAdder add;
    ForEachAccented([&](int id, const CGridAccentTable::CEntry& e) {
        for (CGraphemeSet* set : sets)
            if (set->Has(e.base)) add(*set, id);
        if (IsAccentAbove(e.kind) && strokes.Has(e.base)) add(iComma, id);
        if (e.kind == 59 || e.kind == 60 || e.kind == 61 || (e.extra & 1) != 0)
            add(bowls, id);
        else
            add(dotsAndBars, id);
    });
    return CConstantRegistry::Make(add.added);
}

// Widens the tall and descender sets: a mark above makes a grapheme tall, and a descender when
// its base has one; a mark below makes it a descender, and tall when its base is tall.
SValue BuildHeightExtension(CConstantRegistry& registry, const SNameListRecord& record) {
    if (record.fields.size() != 2 || !record.entries.empty())
        BadRecord(record, "expected two operands");
    CGraphemeSet& tall = registry.GetMutable<CGraphemeSet>(OperandName(record, record.fields[0]));
    CGraphemeSet& descenders =
        registry.GetMutable<CGraphemeSet>(OperandName(record, record.fields[1]));
    CCountingAdder add;
    ForEachAccented([&](int id, const CGridAccentTable::CEntry& e) {
        if (IsAccentAbove(e.kind)) {
            add(tall, id);
            if (descenders.Has(e.base)) add(descenders, id);
        } else {
            add(descenders, id);
            if (tall.Has(e.base)) add(tall, id);
        }
    });
    return CConstantRegistry::Make(add.added);
}

}  // namespace

void AddGraphemeKinds(TConstantBuilders& b) {
    b["grapheme"] = BuildFromOnlyField<Grapheme>;
    b["graphemes"] = BuildFromOnlyField<GraphemeSet>;
    b["languages"] = BuildFromOnlyField<Languages>;
    b["graphemeunion"] = BuildGraphemeUnion;
    b["classes"] = BuildClasses;
    b["languagetable"] = BuildLanguageTable;
    b["letterwords"] = BuildLetterWords;
    b["readings"] = BuildReadings;
    b["oneletterwords"] = BuildOneLetterWords;
    b["graphemepairs"] = BuildGraphemePairs;
    b["cutrules"] = BuildCutRules;
    b["divisionrules"] = BuildDivisionRules;
    b["substitutions"] = BuildSubstitutions;
    b["gluerules"] = BuildGlueRules;
    b["definedgraphemes"] = BuildDefinedGraphemes;
    b["cjkgraphemes"] = [](CConstantRegistry& c, const SNameListRecord& r) {
        return BuildCharacterGraphemes(c, r, false);
    };
    b["cjkgroup"] = [](CConstantRegistry& c, const SNameListRecord& r) {
        return BuildCharacterGraphemes(c, r, true);
    };
    b["nameprefixes"] = BuildNamePrefixes;
    b["accentextension"] = BuildAccentExtension;
    b["heightextension"] = BuildHeightExtension;
}

bool IsGraphemeKind(std::string_view kind) {
    for (std::string_view k :
         {"grapheme", "graphemes", "graphemeunion", "classes", "readings", "graphemepairs", "cutrules", "divisionrules",
          "substitutions", "cjkgraphemes", "cjkgroup", "definedgraphemes", "nameprefixes", "accentextension", "heightextension"})
        if (kind == k) return true;
    return false;
}

}  // namespace Lumen
