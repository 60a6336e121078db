// Builders of the constants in the grapheme vocabulary, of language-id sets and of the tables
// searched by language.
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"

#include "lumen/VidOvide/charclasses/GraphemeClasses.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace Lumen {

namespace {

using SValue = CConstantRegistry::SValue;

int32_t Grapheme(const std::string& name) { return GetGraphemeByName(ToNameList(name).Ptr()); }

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
            if (f.size() < 2 || f[0] != '=') BadRecord(record, "a row's list must be '=Name' or empty");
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

SValue BuildReadings(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 2, 2);
    CGraphemeReadings readings;
    for (const SNameListLine& entry : record.entries)
        readings.push_back({Grapheme(entry.fields[0]),
                            UnicodeLangInfo::MakeSetFromNames(ToNameList(entry.fields[1]).Ptr())});
    return CConstantRegistry::Make(std::move(readings));
}

}  // namespace

void AddGraphemeKinds(TConstantBuilders& b) {
    b["grapheme"] = [](CConstantRegistry&, const SNameListRecord& r) {
        return CConstantRegistry::Make(Grapheme(OnlyField(r)));
    };
    b["graphemes"] = [](CConstantRegistry&, const SNameListRecord& r) {
        return CConstantRegistry::Make(GraphemeSet(OnlyField(r)));
    };
    b["languages"] = [](CConstantRegistry&, const SNameListRecord& r) {
        return CConstantRegistry::Make(Languages(OnlyField(r)));
    };
    b["graphemeunion"] = BuildGraphemeUnion;
    b["classes"] = BuildClasses;
    b["languagetable"] = BuildLanguageTable;
    b["letterwords"] = BuildLetterWords;
    b["readings"] = BuildReadings;
}

bool IsGraphemeKind(std::string_view kind) {
    for (std::string_view k : {"grapheme", "graphemes", "graphemeunion", "classes", "readings", "cjkgraphemes",
                               "cjkgroup", "definedgraphemes", "nameprefixes", "accentextension", "heightextension"})
        if (kind == k) return true;
    return false;
}

}  // namespace Lumen
