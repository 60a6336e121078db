// lumen-dictionaries: builds the dictionary automaton files of the languages of the table from
// this machine's Debian dictionaries and word lists, each with a manifest of its sources.
//
//   lumen-dictionaries [--table FILE] [--hunspell DIR] [--dict DIR] [--reuse DIR] FOLDER [NAME...]
//
// --reuse DIR takes a language's file from DIR instead of building it when DIR's manifest is the
// one this run would write: same packages, versions and licences, and the same bytes of every
// source file (the manifest holds their digest). Same inputs give the same bytes, so the copy is
// the file this machine would build.
//
// Every form our affix reader makes is checked by libhunspell; a form it refuses is dropped and
// counted (forms that only stand inside compounds are kept unchecked, as hunspell refuses them
// alone). Same inputs, same bytes.
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/dictionaries/AffixDictionary.h"
#include "modules/Morphology/Automaton.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

// Turns each selected row of a tab-separated table into one .ldic automaton and one .manifest in
// the output folder. main picks the rows and hands them one by one to Build, which first composes
// the manifest text from the source digest and the package data, because Reuse compares that text
// with an earlier run's. Without a match, Build collects the forms of the affix dictionary and the
// word list, sorts them, feeds them to the automaton builder and parses the result before either
// file is written. Bad rows and missing sources are thrown as exceptions that main reports, ending
// the run.
struct CRow {
    // The order is that of the table's columns. A "-" in hunspell or wordList means the row has no
    // such source; packages holds names separated by spaces.
    std::string file, language, hunspell, wordList, packages;
};

std::vector<CRow> ReadTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    std::vector<CRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, '\t')) f.push_back(field);
        // getline yields no empty field after a final tab, so a row whose fifth field is empty
        // splits into four and is refused, while an empty field in the middle still counts.
        if (f.size() != 5) throw std::runtime_error(path + ": a row has five fields: " + line);
        rows.push_back({f[0], f[1], f[2], f[3], f[4]});
    }
    return rows;
}

std::string Utf8(std::u16string_view w) { return Mrw::CUnicodeString(w).ToUtf8(); }

// The output of a command without a shell (the package names come from our own table).
std::string Run(const std::vector<std::string>& args) {
    std::string command;
    for (const auto& a : args) {
        command += "'";
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens them: it's becomes 'it'\''s'. The quoting also keeps the shell from
        // expanding ${Version} in Manifest's call.
        for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "' ";
    }
    command += "2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    // A pipe that cannot be opened gives the same empty string as a command that prints nothing;
    // unique_ptr does not call pclose on null.
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// The source files of a row.
std::vector<std::string> Sources(const CRow& row, const std::string& hunspellDir, const std::string& dictDir) {
    std::vector<std::string> files;
    if (row.hunspell != "-") {
        files.push_back(hunspellDir + "/" + row.hunspell + ".aff");
        files.push_back(hunspellDir + "/" + row.hunspell + ".dic");
    }
    if (row.wordList != "-") files.push_back(dictDir + "/" + row.wordList);
    return files;
}

// 64-bit FNV-1a over the bytes of the files, each followed by its length.
std::string SourceDigest(const std::vector<std::string>& files) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const char* p, size_t n) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed and would
        // change the high bits of h as well, so the digest would depend on the platform.
        for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
    };
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error(path + ": cannot be opened");
        std::vector<char> buffer(1 << 16);
        uint64_t length = 0;
        // The last read of a file usually comes up short and sets the fail state, so gcount
        // decides whether there are still bytes to mix.
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
            mix(buffer.data(), size_t(in.gcount()));
            length += uint64_t(in.gcount());
        }
        // The length marks where a file ends: "ab" then "c" and "a" then "bc" hold the same bytes
        // in a row but mix different lengths.
        mix(reinterpret_cast<const char*>(&length), sizeof length);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Reuse compares this text byte for byte, so anything that varies between runs, such as a time,
// would make every comparison fail.
std::string Manifest(const CRow& row, const std::string& digest) {
    std::ostringstream m;
    m << "file: " << row.file << ".ldic\n";
    m << "language: " << row.language << "\n";
    m << "sources digest: " << digest << "\n";
    m << "This file is derived from the following Debian packages of the machine that built it, "
         "under their licences; it is not shipped.\n";
    std::stringstream packages(row.packages);
    std::string package;
    // Packages keep the table's order, so reordering them there changes the manifest and forces a
    // rebuild, as does a new package version.
    while (packages >> package) {
        m << "package: " << package << " " << Run({"dpkg-query", "-W", "-f=${Version}", package}) << "\n";
        std::ifstream copyright("/usr/share/doc/" + package + "/copyright");
        std::string line, licences;
        while (std::getline(copyright, line))
            if (line.rfind("License:", 0) == 0 && licences.find(line.substr(8)) == std::string::npos)
                licences += (licences.empty() ? "" : ";") + line.substr(8);
        if (licences.empty())
            m << "licence: as stated in /usr/share/doc/" << package << "/copyright (no License fields)\n";
        else m << "licence:" << licences << "\n";
    }
    return m.str();
}

// A file that cannot be opened gives an empty vector rather than an exception, so for Reuse a
// missing manifest is simply one that differs.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the row's file from reuse when its manifest is manifest; false when it is not.
bool Reuse(const CRow& row, const std::string& manifest, const std::string& reuse, const std::string& out) {
    const std::vector<uint8_t> found = ReadBytes(reuse + "/" + row.file + ".manifest");
    if (found != std::vector<uint8_t>(manifest.begin(), manifest.end())) return false;
    const std::string path = reuse + "/" + row.file + ".ldic";
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // A matching manifest says nothing about the state of the automaton beside it, so that is
    // parsed too; if Parse throws, the row is built anew.
    Morphology::CDictionaryAutomaton check;
    try {
        check.Parse(bytes, Mrw::CUnicodeString::FromUtf8(path));
    } catch (const Mrw::CException&) {
        return false;
    }
    std::error_code error;
    // When both names lead to the same folder the files are already in place and nothing is
    // written. If the comparison fails, equivalent returns false and the copy goes ahead.
    if (std::filesystem::equivalent(reuse, out, error)) return true;
    Morphology::WriteFileAtomically(out + "/" + row.file + ".ldic", bytes);
    Morphology::WriteFileAtomically(out + "/" + row.file + ".manifest", found);
    std::printf("%s: taken from %s\n", row.file.c_str(), reuse.c_str());
    return true;
}

void Build(const CRow& row, const std::string& hunspellDir, const std::string& dictDir, const std::string& reuse,
           const std::string& out) {
    const auto start = std::chrono::steady_clock::now();
    // The digest reads every source, so a missing one ends the run here even if the reuse folder
    // holds the finished file.
    const std::string manifest = Manifest(row, SourceDigest(Sources(row, hunspellDir, dictDir)));
    if (!reuse.empty() && Reuse(row, manifest, reuse, out)) return;
    Morphology::CDictionaryHeader header;
    header.languageId = LangInfo::GetLanguageId(row.language.c_str());
    if (!LangInfo::IsValidLanguageId(header.languageId))
        throw std::runtime_error(row.file + ": unknown language " + row.language);
    // The variants of the language, which the file serves when they have no file of their own.
    for (int id = 0; id < LangInfo::languagesCount; ++id)
        if (LangInfo::IsValidLanguageId(id) && id != header.languageId &&
            LangInfo::GetPrimaryLanguage(int16_t(id)) == LangInfo::GetPrimaryLanguage(header.languageId))
            header.served.push_back(int16_t(id));
    const Mrw::CUnicodeSet alphabet = UnicodeLangInfo::GetLanguageAlphabet(header.languageId);
    // c is wider than char16_t so that the loop can pass 0xFFFF and end. The characters are
    // appended in ascending order, without code 0.
    for (uint32_t c = 1; c <= 0xFFFF; ++c)
        if (alphabet.Has(char16_t(c))) header.alphabet += char16_t(c);
    std::vector<Dictionaries::CForm> forms;
    size_t made = 0, dropped = 0;
    int longIconv = 0;
    if (row.hunspell != "-") {
        header.source = Morphology::kSourceAffix;
        const std::string aff = hunspellDir + "/" + row.hunspell + ".aff", dic = hunspellDir + "/" + row.hunspell + ".dic";
        Dictionaries::CAffixDictionary affixes;
        affixes.ReadAffixes(aff);
        Hunspell speller(aff.c_str(), dic.c_str());
        // made counts a form before the check, so made - dropped forms reach the list from this
        // source.
        affixes.ExpandWords(dic, [&](const Dictionaries::CForm& form) {
            ++made;
            if (!(form.marks & Morphology::kMarkOnlyCompound) && !speller.spell(Utf8(form.word))) {
                ++dropped;
                return;
            }
            forms.push_back(form);
        });
        header.iconv = affixes.IconvPairs();
        std::sort(header.iconv.begin(), header.iconv.end());
        // Sorting puts pairs with the same first part side by side, ordered by the second, and the
        // smallest second stays: of (a, c) and (a, b), only (a, b) is kept.
        header.iconv.erase(std::unique(header.iconv.begin(), header.iconv.end(),
                                       [](auto& a, auto& b) { return a.first == b.first; }),
                           header.iconv.end());
        header.ignore = affixes.Ignore();
        std::sort(header.ignore.begin(), header.ignore.end());
        header.ignore.erase(std::unique(header.ignore.begin(), header.ignore.end()), header.ignore.end());
        longIconv = affixes.LongIconvPairs();
    }
    size_t listed = 0;
    if (row.wordList != "-") {
        const std::string path = dictDir + "/" + row.wordList;
        std::ifstream in(path);
        if (!in) throw std::runtime_error(path + ": cannot be opened");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            // Listed words skip the hunspell check and carry no marks; the tier tells them from
            // the affix forms.
            forms.push_back({std::u16string(Mrw::CUnicodeString::FromUtf8(line).View()), 0, Morphology::kTierWordList});
            ++listed;
        }
    }
    // A word found in both sources, or made several times, now stands in adjacent entries, each
    // passed to Add with its own marks and tier.
    std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.word < b.word; });
    Morphology::CAutomatonBuilder builder;
    for (const auto& f : forms) builder.Add(f.word, f.marks, f.tier);
    const size_t words = builder.WordCount();
    const std::vector<uint8_t> bytes = builder.Finish(header);
    Morphology::CDictionaryAutomaton check;
    // Parsing comes before both writes, so a result that Parse rejects with an exception replaces
    // no earlier file. The manifest goes last, once the automaton it describes has been written.
    check.Parse(bytes, Mrw::CUnicodeString::FromUtf8(row.file));
    Morphology::WriteFileAtomically(out + "/" + row.file + ".ldic", bytes);
    Morphology::WriteFileAtomically(out + "/" + row.file + ".manifest",
                                    std::vector<uint8_t>(manifest.begin(), manifest.end()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu forms made, %zu dropped by hunspell, %zu listed words, %zu distinct, %d states, %zu bytes, "
                "%d longer ICONV pairs left out, %.1f s\n",
                row.file.c_str(), made, dropped, listed, words, check.StateCount(), bytes.size(), longIconv, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::string table = LUMEN_DICTIONARY_TABLE, hunspellDir = "/usr/share/hunspell", dictDir = "/usr/share/dict", reuse;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The conditional below yields one of the four strings itself, not a copy, so the
        // assignment sets that option; a repeated option keeps its last value.
        if ((a == "--table" || a == "--hunspell" || a == "--dict" || a == "--reuse") && i + 1 < argc)
            (a == "--table" ? table : a == "--hunspell" ? hunspellDir : a == "--dict" ? dictDir : reuse) = argv[++i];
        else positional.push_back(a);
    }
    if (positional.empty()) {
        std::fprintf(stderr, "usage: lumen-dictionaries [--table FILE] [--hunspell DIR] [--dict DIR] [--reuse DIR] FOLDER "
                             "[NAME...]\n");
        return 2;
    }
    try {
        const std::vector<CRow> rows = ReadTable(table);
        // Names are checked before the folder is created, so one misspelt name stops the run
        // before any row is built.
        for (auto name = positional.begin() + 1; name != positional.end(); ++name)
            if (std::none_of(rows.begin(), rows.end(), [&](const CRow& r) { return r.file == *name; }))
                throw std::runtime_error(*name + ": not a dictionary of " + table);
        std::filesystem::create_directories(positional[0]);
        // Rows are built in table order whatever the order of the names, and a name given twice
        // builds once. Files of rows finished before a failure stay.
        for (const CRow& row : rows) {
            if (positional.size() > 1 &&
                std::find(positional.begin() + 1, positional.end(), row.file) == positional.end())
                continue;
            Build(row, hunspellDir, dictDir, reuse, positional[0]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumen-dictionaries: %s\n", e.what());
        return 1;
    }
    return 0;
}
