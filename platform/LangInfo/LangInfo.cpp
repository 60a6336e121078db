// Languages from the compiled-in table, scripts from ICU's block property.
#include "platform/LangInfo/LangInfo.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/LangInfo/LangInfoData.h"
#include "platform/Marrow/Exception.h"

namespace LangInfo {

namespace {

constexpr int kMaxLanguages = 320;

struct Language {
    bool valid = false;
    Mrw::CUnicodeString name;
    Mrw::CUnicodeString external;
    std::string locale;
    int16_t primary = -1;
};

struct LanguageTable {
    std::vector<Language> byId;
    std::unordered_map<std::string, int16_t> byName;  // UTF-8 names
};

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

[[noreturn]] void BadTable(int lineNumber, const char* what) {
    Mrw::GenerateInternalError(0, Mrw::CUnicodeString::FromUtf8(what),
                               u"languages.txt line " +
                                   Mrw::CUnicodeString::FromAscii(std::to_string(lineNumber)),
                               __FILE__, __LINE__);
}

LanguageTable BuildLanguageTable() {
    LanguageTable table;
    std::string_view text = Internal::LanguagesText();
    std::vector<std::pair<int16_t, std::string>> primaries;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string_view> f = SplitTabs(line);
        if (f.size() != 5) BadTable(lineNumber, "expected five tab-separated fields");
        int id = -1;
        auto [p, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), id);
        if (ec != std::errc() || p != f[0].data() + f[0].size() || id < 0 || id >= kMaxLanguages)
            BadTable(lineNumber, "bad language id");
        if (static_cast<int>(table.byId.size()) <= id) table.byId.resize(id + 1);
        Language& lang = table.byId[id];
        if (lang.valid) BadTable(lineNumber, "language id given twice");
        std::string name(f[1]);
        if (name.empty() || !table.byName.emplace(name, static_cast<int16_t>(id)).second)
            BadTable(lineNumber, "empty or repeated language name");
        lang.valid = true;
        lang.name = Mrw::CUnicodeString::FromUtf8(name);
        lang.external = Mrw::CUnicodeString::FromUtf8(f[4]);
        lang.locale = f[3] == "-" ? std::string() : std::string(f[3]);
        primaries.emplace_back(static_cast<int16_t>(id), std::string(f[2]));
    }
    for (auto& [id, primaryName] : primaries) {
        auto it = table.byName.find(primaryName);
        if (it == table.byName.end())
            Mrw::GenerateInternalError(0, u"Unknown primary language",
                                       Mrw::CUnicodeString::FromUtf8(primaryName), __FILE__,
                                       __LINE__);
        table.byId[id].primary = it->second;
    }
    return table;
}

const LanguageTable& Languages() {
    static const LanguageTable table = BuildLanguageTable();
    return table;
}

const Language* Find(int id) {
    const LanguageTable& t = Languages();
    if (id < 0 || id >= static_cast<int>(t.byId.size()) || !t.byId[id].valid) return nullptr;
    return &t.byId[id];
}

struct Script {
    bool valid = false;
    char16_t first = 0;
    char16_t last = 0;
    Mrw::CUnicodeString name;
    Mrw::CUnicodeString external;
};

struct ScriptTable {
    std::vector<Script> byIndex;
    std::unordered_map<std::string, int> byName;
};

ScriptTable BuildScriptTable() {
    ScriptTable table;
    table.byIndex.resize(UBLOCK_COUNT);
    // Unicode blocks start at a multiple of 16 and end just before one, so one code point in
    // sixteen tells the block of all of them.
    for (UChar32 c = 0; c <= 0xFFFF; c += 16) {
        int block = ublock_getCode(c);
        if (block <= UBLOCK_NO_BLOCK || block >= UBLOCK_COUNT) continue;
        Script& s = table.byIndex[block];
        if (!s.valid) {
            s.valid = true;
            s.first = static_cast<char16_t>(c);
        }
        s.last = static_cast<char16_t>(c + 15);
    }
    for (int i = 0; i < UBLOCK_COUNT; ++i) {
        Script& s = table.byIndex[i];
        if (!s.valid) continue;
        const char* icuName = u_getPropertyValueName(UCHAR_BLOCK, i, U_LONG_PROPERTY_NAME);
        if (!icuName) {
            s.valid = false;
            continue;
        }
        std::string name, external;
        for (const char* p = icuName; *p; ++p) {
            if (*p != '_') name += *p;
            external += *p == '_' ? ' ' : *p;
        }
        s.name = Mrw::CUnicodeString::FromAscii(name);
        s.external = Mrw::CUnicodeString::FromAscii(external);
        table.byName.emplace(name, i);
    }
    return table;
}

const ScriptTable& Scripts() {
    static const ScriptTable table = BuildScriptTable();
    return table;
}

int CountLanguages() { return static_cast<int>(Languages().byId.size()); }

}  // namespace

const int languagesCount = CountLanguages();
const int scriptsCount = UBLOCK_COUNT;

int16_t GetLanguageId(const char* name) {
    if (!name) return -1;
    // Language names are ASCII; a byte above 127 simply matches nothing.
    const LanguageTable& t = Languages();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? -1 : it->second;
}

int16_t GetLanguageId(const Mrw::CUnicodeString& name) {
    const LanguageTable& t = Languages();
    auto it = t.byName.find(name.ToUtf8());
    return it == t.byName.end() ? -1 : it->second;
}

bool IsValidLanguageName(const char* name) { return GetLanguageId(name) >= 0; }
bool IsValidLanguageName(const Mrw::CUnicodeString& name) { return GetLanguageId(name) >= 0; }
bool IsValidLanguageId(int id) { return Find(id) != nullptr; }

Mrw::CUnicodeString GetLanguageName(int16_t id) {
    const Language* l = Find(id);
    return l ? l->name : Mrw::CUnicodeString();
}

Mrw::CUnicodeString GetExternalLanguageName(int16_t id) {
    const Language* l = Find(id);
    return l ? l->external : Mrw::CUnicodeString();
}

int16_t GetPrimaryLanguage(int16_t id) {
    const Language* l = Find(id);
    return l ? l->primary : -1;
}

int16_t GetUserDefaultLanguage() {
    const char* setting = std::getenv("LUMEN_USER_LANGUAGE");
    int16_t id = GetLanguageId(setting);
    return id >= 0 ? id : GetLanguageId("EnglishUnitedStates");
}

bool IsValidUnicodeScript(int script) {
    const ScriptTable& t = Scripts();
    return script >= 0 && script < static_cast<int>(t.byIndex.size()) && t.byIndex[script].valid;
}

bool IsValidUnicodeScriptName(const char* name) { return GetUnicodeScript(name) >= 0; }

int GetUnicodeScript(const char* name) {
    if (!name) return -1;
    const ScriptTable& t = Scripts();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? -1 : it->second;
}

void GetUnicodeScriptSymbolsRange(int script, char16_t& first, char16_t& last) {
    if (!IsValidUnicodeScript(script))
        Mrw::GenerateInternalError(0, u"Invalid script index",
                                   Mrw::CUnicodeString::FromAscii(std::to_string(script)),
                                   __FILE__, __LINE__);
    const Script& s = Scripts().byIndex[script];
    first = s.first;
    last = s.last;
}

Mrw::CUnicodeString GetUnicodeScriptName(int script) {
    return IsValidUnicodeScript(script) ? Scripts().byIndex[script].name : Mrw::CUnicodeString();
}

Mrw::CUnicodeString GetExternalUnicodeScriptName(int script) {
    return IsValidUnicodeScript(script) ? Scripts().byIndex[script].external
                                        : Mrw::CUnicodeString();
}

std::string_view GetLanguageScript(int16_t id) {
    // Asked for every word written: answered from a table made once.
    static const std::vector<std::string> scripts = [] {
        std::vector<std::string> names(kMaxLanguages);
        for (int i = 0; i < kMaxLanguages; ++i) {
            const Language* l = Find(i);
            if (l == nullptr || l->locale.empty()) continue;
            UScriptCode found[8];
            UErrorCode status = U_ZERO_ERROR;
            const int n = uscript_getCode(l->locale.c_str(), found, 8, &status);
            if (U_SUCCESS(status) && n > 0)
                if (const char* name = uscript_getShortName(found[0])) names[size_t(i)] = name;
        }
        return names;
    }();
    return id >= 0 && id < kMaxLanguages ? std::string_view(scripts[size_t(id)]) : std::string_view();
}

const std::string& Internal::GetLanguageLocale(int16_t id) {
    static const std::string none;
    const Language* l = Find(id);
    return l ? l->locale : none;
}

}  // namespace LangInfo
