// Builders of the constants in the LangInfo vocabulary, of language ids and of plain texts.
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"

#include <charconv>

#include "lumen/VidOvide/charclasses/WordTables.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace Lumen {

namespace {

using SValue = CConstantRegistry::SValue;
using Mrw::CUnicodeSet;
using Mrw::CUnicodeString;

CUnicodeString Names(const std::string& list) {
    return UnicodeLangInfo::MakeStringFromNames(ToNameList(list).Ptr());
}

CUnicodeSet NameSet(const std::string& list) {
    return UnicodeLangInfo::MakeSetFromNames(ToNameList(list).Ptr());
}

char16_t Character(const std::string& list) {
    return UnicodeLangInfo::GetCharacter(ToNameList(list).Ptr());
}

CUnicodeSet TextSet(const std::string& text) { return CUnicodeSet(CUnicodeString::FromUtf8(text)); }

CUnicodeString Text(const std::string& text) { return CUnicodeString::FromUtf8(text); }

// What LangInfo answers is stored as it is (-1 for a name it does not know).
int16_t Language(const std::string& list) {
    return LangInfo::GetLanguageId(ToNameList(list).Ptr());
}

// An entry field of a word table: ":list" of LangInfo names or "'text" literal.
CUnicodeString WordField(const SNameListRecord& record, const std::string& field) {
    if (!field.empty() && field[0] == ':') return Names(field.substr(1));
    if (!field.empty() && field[0] == '\'') return CUnicodeString::FromUtf8(field.substr(1));
    BadRecord(record, "a word entry must start with ':' or '''");
}

SValue BuildCharacterUnion(CConstantRegistry& registry, const SNameListRecord& record) {
    if (record.fields.size() < 2 || !record.entries.empty())
        BadRecord(record, "a union needs two or more operands");
    CUnicodeSet result;
    for (const std::string& op : record.fields) {
        if (op.empty()) BadRecord(record, "an empty operand");
        if (op[0] == '=')
            result |= registry.Get<CUnicodeSet>(op.substr(1));
        else if (op[0] == ':')
            result |= NameSet(op.substr(1));
        else if (op == "*Letters")
            result |= UnicodeLangInfo::Letters;
        else
            BadRecord(record, "an operand must start with '=', ':' or be *Letters");
    }
    return CConstantRegistry::Make(std::move(result));
}

SValue BuildCodeUnits(CConstantRegistry&, const SNameListRecord& record) {
    CUnicodeString text;
    const std::string& field = OnlyField(record);
    size_t pos = 0;
    while (pos < field.size()) {
        size_t end = field.find(' ', pos);
        if (end == std::string::npos) end = field.size();
        unsigned value = 0;
        auto r = std::from_chars(field.data() + pos, field.data() + end, value, 16);
        if (r.ec != std::errc() || r.ptr != field.data() + end || value > 0xFFFF || end == pos)
            BadRecord(record, "a code unit must be four hexadecimal digits");
        char16_t unit = static_cast<char16_t>(value);
        text += CUnicodeString(&unit, 1);
        pos = end + 1;
    }
    return CConstantRegistry::Make(std::move(text));
}

SValue BuildSuffixes(CConstantRegistry& registry, const SNameListRecord& record) {
    CheckTable(record, 3, 3);
    CSuffixTable table;
    for (const SNameListLine& entry : record.entries) {
        SNumberSuffix suffix;
        suffix.text = WordField(record, entry.fields[0]);
        if (suffix.text.IsEmpty()) BadRecord(record, "an empty suffix would end the table early");
        if (entry.fields[1] != "-")
            suffix.lastDigits = &registry.Get<CUnicodeSet>("SuffixDigits" + entry.fields[1]);
        int flags = -1;
        if (!Mrw::CString(entry.fields[2].c_str()).Value(flags) || flags < 0 || flags > 31)
            BadRecord(record, "suffix flags must be a number 0..31");
        suffix.flags = static_cast<uint32_t>(flags);
        table.push_back(std::move(suffix));
    }
    table.push_back({});
    return CConstantRegistry::Make(std::move(table));
}

SValue BuildWords(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 1, 1);
    CWordList words;
    for (const SNameListLine& entry : record.entries) {
        words.push_back(WordField(record, entry.fields[0]));
        if (words.back().IsEmpty()) BadRecord(record, "an empty word would end the list early");
    }
    words.emplace_back();
    return CConstantRegistry::Make(std::move(words));
}

SValue BuildPunctuation(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 1, 1);
    CPunctuationSet set;
    for (const SNameListLine& entry : record.entries) set.Add(Names(entry.fields[0]));
    return CConstantRegistry::Make(std::move(set));
}

SValue BuildNeighbours(CConstantRegistry& registry, const SNameListRecord& record) {
    CheckTable(record, 2, 2);
    std::vector<CPunctuationNeighbours::SRow> rows;
    for (const SNameListLine& entry : record.entries)
        rows.push_back({Character(entry.fields[0]), NameSet(entry.fields[1])});
    return CConstantRegistry::Make(CPunctuationNeighbours(
        std::move(rows), UnicodeLangInfo::GetCharacter("blt"),
        &registry.Get<CUnicodeSet>("BulletSymbolCharacters")));
}

SValue BuildSetPairs(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 2, 2);
    CBracketPairs pairs;
    for (const SNameListLine& entry : record.entries)
        pairs.push_back({NameSet(entry.fields[0]), NameSet(entry.fields[1])});
    return CConstantRegistry::Make(std::move(pairs));
}

// Pairs of characters, each entry the names of the first and the second.
SValue BuildCharacterPairs(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 2, 2);
    CCharacterPairs pairs;
    for (const SNameListLine& entry : record.entries)
        pairs.emplace_back(Character(entry.fields[0]), Character(entry.fields[1]));
    return CConstantRegistry::Make(std::move(pairs));
}

// Every code unit of the named scripts; a name that is no script or an empty range is an
// internal error.
SValue BuildScripts(CConstantRegistry&, const SNameListRecord& record) {
    CheckTable(record, 1, 1);
    CUnicodeSet set;
    for (const SNameListLine& entry : record.entries) {
        const char* name = entry.fields[0].c_str();
        if (!LangInfo::IsValidUnicodeScriptName(name)) BadRecord(record, "an unknown script name");
        char16_t first = 0, last = 0;
        LangInfo::GetUnicodeScriptSymbolsRange(LangInfo::GetUnicodeScript(name), first, last);
        if (first > last) BadRecord(record, "a script with an empty range");
        set.AddRange(first, last);
    }
    return CConstantRegistry::Make(std::move(set));
}

SValue BuildSetList(CConstantRegistry& registry, const SNameListRecord& record) {
    CheckTable(record, 1, 1);
    CConstantList names;
    for (const SNameListLine& entry : record.entries) {
        const std::string& f = entry.fields[0];
        if (f.size() < 2 || f[0] != '=') BadRecord(record, "a list entry must be '=Name'");
        if (!registry.Has(f.substr(1))) BadRecord(record, "a list entry names a constant not built yet");
        names.push_back(f.substr(1));
    }
    return CConstantRegistry::Make(std::move(names));
}

}  // namespace

void AddCharacterKinds(TConstantBuilders& b) {
    b["character"] = BuildFromOnlyField<Character>;
    b["string"] = BuildFromOnlyField<Names>;
    b["characters"] = BuildFromOnlyField<NameSet>;
    b["textset"] = BuildFromOnlyField<TextSet>;
    b["text"] = BuildFromOnlyField<Text>;
    b["language"] = BuildFromOnlyField<Language>;
    b["emptycharacters"] = [](CConstantRegistry&, const SNameListRecord& r) {
        int count = -1;
        if (!Mrw::CString(OnlyField(r).c_str()).Value(count) || count < 0)
            BadRecord(r, "a count of empty sets must be a number");
        return CConstantRegistry::Make(CCharacterSetArray(static_cast<size_t>(count)));
    };
    b["characterunion"] = BuildCharacterUnion;
    b["codeunits"] = BuildCodeUnits;
    b["suffixes"] = BuildSuffixes;
    b["words"] = BuildWords;
    b["punctuation"] = BuildPunctuation;
    b["neighbours"] = BuildNeighbours;
    b["setpairs"] = BuildSetPairs;
    b["characterpairs"] = BuildCharacterPairs;
    b["scripts"] = BuildScripts;
    b["setlist"] = BuildSetList;
}

}  // namespace Lumen
