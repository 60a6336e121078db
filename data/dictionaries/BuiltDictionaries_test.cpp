// The dictionaries the build made from this machine's packages, held against libhunspell reading
// the same sources, and the builder run again on them.
#include <gtest/gtest.h>
#include <hunspell/hunspell.hxx>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "modules/Morphology/Automaton.h"
#include "modules/Morphology/Engine.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/UnicodeString.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuilt = LUMEN_BUILT_DICTIONARIES;
const std::string kHunspell = "/usr/share/hunspell/";

std::string Utf8(std::u16string_view w) { return Mrw::CUnicodeString(w).ToUtf8(); }

std::vector<uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CStored {
    std::u16string word;
    uint8_t flags, tier;
};

// Every word of the automaton with its flags and tier.
std::vector<CStored> Words(const Morphology::CDictionaryAutomaton& a) {
    std::vector<CStored> words;
    std::u16string word;
    struct CFrame {
        int32_t state, next;
    };
    std::vector<CFrame> stack{{a.Root(), 0}};
    while (!stack.empty()) {
        CFrame& top = stack.back();
        if (top.next == 0 && a.IsFinal(top.state)) words.push_back({word, a.Flags(top.state), a.Tier(top.state)});
        if (top.next == a.OutDegree(top.state)) {
            stack.pop_back();
            if (!word.empty()) word.pop_back();
            continue;
        }
        const int i = top.next++;
        word += a.EdgeChar(top.state, i);
        stack.push_back({a.EdgeTarget(top.state, i), 0});
    }
    return words;
}

// Runs the builder with args; its output goes to log.
int RunBuilder(const std::string& args, const fs::path& log) {
    const int raw = std::system(("'" LUMEN_DICTIONARIES_COMMAND "' " + args + " >'" + log.string() + "' 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> b = Bytes(path);
    return std::string(b.begin(), b.end());
}

// A folder of its own for a test, removed with it.
struct CScratch {
    CScratch() : path(fs::temp_directory_path() / ("built_dictionaries_" + std::to_string(getpid()))) {
        fs::create_directories(path);
    }
    ~CScratch() { fs::remove_all(path); }
    fs::path path;
};

// Every language of the table has its file, which the engine serves at level 2, and a manifest
// naming each source package with its version.
TEST(DictionaryBuilder, EveryLanguageOfTheTableIsBuilt) {
    std::ifstream table(LUMEN_DICTIONARY_TABLE);
    ASSERT_TRUE(table);
    Morphology::CEngine engine(kBuilt.string());
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++rows;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        ASSERT_EQ(f.size(), 5u) << line;
        const int16_t id = LangInfo::GetLanguageId(f[1].c_str());
        EXPECT_EQ(engine.GetDictionaryLanguage(id), id) << f[0];
        EXPECT_EQ(engine.GetLanguageSupport(id), 2) << f[0];
        const std::string manifest = ReadText(kBuilt / (f[0] + ".manifest"));
        std::stringstream packages(f[4]);
        for (std::string package; packages >> package;) {
            const size_t at = manifest.find("package: " + package + " ");
            ASSERT_NE(at, std::string::npos) << f[0] << ": " << package;
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(manifest[at + 10 + package.size()]))) << manifest;
        }
    }
    EXPECT_EQ(rows, 7);
}

// Every form an affix rule or the dictionary made is a word for hunspell reading en_US; the
// forms only the word list gives are not checked by the builder, and are counted here.
TEST(DictionaryBuilder, EveryEnglishFormOfTheRulesIsAWordForHunspell) {
    Morphology::CDictionaryAutomaton en;
    en.Load(Mrw::CUnicodeString::FromUtf8((kBuilt / "en.ldic").string()));
    Hunspell speller((kHunspell + "en_US.aff").c_str(), (kHunspell + "en_US.dic").c_str());
    size_t checked = 0, listOnly = 0, listRefused = 0;
    std::vector<std::string> refused;
    for (const CStored& s : Words(en)) {
        const bool accepted = speller.spell(Utf8(s.word));
        if (s.tier == Morphology::kTierWordList) {
            ++listOnly;
            listRefused += !accepted;
            continue;
        }
        ++checked;
        if (!accepted && !(s.flags & Morphology::kMarkOnlyCompound)) refused.push_back(Utf8(s.word));
    }
    EXPECT_GT(checked, 100000u);
    EXPECT_TRUE(refused.empty()) << refused.size() << " refused, the first " << refused.front();
    std::printf("en: %zu forms of the rules, all words for hunspell; %zu of the word list only, %zu of them "
                "refused by hunspell\n",
                checked, listOnly, listRefused);
}

// A fresh build of the same sources gives the same bytes as the build's own.
TEST(DictionaryBuilder, SameSourcesSameBytes) {
    const CScratch scratch;
    const fs::path& dir = scratch.path;
    ASSERT_EQ(RunBuilder("'" + dir.string() + "' en", dir / "log"), 0) << ReadText(dir / "log");
    EXPECT_EQ(Bytes(dir / "en.ldic"), Bytes(kBuilt / "en.ldic"));
    EXPECT_EQ(ReadText(dir / "en.manifest"), ReadText(kBuilt / "en.manifest"));
}

// A file is taken over with --reuse only while its sources are the same bytes.
TEST(DictionaryBuilder, ReusesOnlyFilesOfTheSameSources) {
    const CScratch scratch;
    const fs::path& dir = scratch.path;
    for (const char* f : {"fixture.aff", "fixture.dic"})
        fs::copy_file(fs::path(LUMEN_DICTIONARY_TESTDATA) / f, dir / f);
    std::ofstream(dir / "table") << "fx\tEnglishUnitedStates\tfixture\t-\thunspell-en-us\n";
    const std::string common = " --table '" + (dir / "table").string() + "' --hunspell '" + dir.string() + "' ";
    ASSERT_EQ(RunBuilder(common + "'" + (dir / "first").string() + "'", dir / "log"), 0) << ReadText(dir / "log");
    const std::string reuse = common + "--reuse '" + (dir / "first").string() + "' '" + (dir / "second").string() + "'";
    ASSERT_EQ(RunBuilder(reuse, dir / "log"), 0) << ReadText(dir / "log");
    EXPECT_NE(ReadText(dir / "log").find("fx: taken from"), std::string::npos) << ReadText(dir / "log");
    EXPECT_EQ(Bytes(dir / "second/fx.ldic"), Bytes(dir / "first/fx.ldic"));

    // One more stem in the dictionary: built again, with the stem.
    std::ofstream(dir / "fixture.dic", std::ios::app) << "qwxlumen\n";
    ASSERT_EQ(RunBuilder(reuse, dir / "log"), 0) << ReadText(dir / "log");
    EXPECT_EQ(ReadText(dir / "log").find("taken from"), std::string::npos) << ReadText(dir / "log");
    Morphology::CDictionaryAutomaton rebuilt;
    rebuilt.Load(Mrw::CUnicodeString::FromUtf8((dir / "second/fx.ldic").string()));
    EXPECT_GE(rebuilt.Find(u"qwxlumen"), 0);
    EXPECT_NE(ReadText(dir / "second/fx.manifest"), ReadText(dir / "first/fx.manifest"));
}

class CContextLanguage : public Morphology::IContextLanguage {
public:
    explicit CContextLanguage(Mrw::CPtr<Morphology::IDictionary> d) : m_d(std::move(d)) {}
    Morphology::IDictionary* GetDictionary() const override { return m_d.Get(); }
    const Mrw::CUnicodeSet* GetPassoverCharacters() const override { return &m_passover; }
    Mrw::CUnicodeString GetName() const override { return u"German/Standard/German"; }
    void* GetReserved() const override { return nullptr; }

private:
    Mrw::CPtr<Morphology::IDictionary> m_d;
    Mrw::CUnicodeSet m_passover;
};

class CPartsOfWholeMatches : public Morphology::ICheckContextPatternCallback {
public:
    void OnMatch(const Morphology::CMatch& m) override {
        if (m.kind == Morphology::MK_Word) parts.push_back(m.partCount);
    }
    std::vector<int> parts;
};

// Compounds of two and three parts, and joins of words that are none, read by the extended
// check over de.ldic (one alternative a letter) and by hunspell reading de_DE: the same verdict,
// but for a compound of four forms, past the three the walk joins.
TEST(MorphologyEngine, GermanCompoundsAgreeWithHunspell) {
    const char16_t* const words[] = {
        // two parts
        u"Haustür", u"Autobahnbrücke", u"Fensterrahmen", u"Kinderzimmer", u"Wasserflasche", u"Sonnenschirm",
        u"Bahnhofsuhr", u"Zeitungsartikel", u"Apfelbaum", u"Schreibtischlampe", u"Handtuchhalter",
        u"Gartenstuhl", u"Bücherregal", u"Wintermantel", u"Regenwolke", u"Bergsteiger",
        // three parts
        u"Haustürschlüssel", u"Kinderzimmerfenster", u"Wasserflaschendeckel",
        u"Sonnenschirmständer", u"Gartenstuhlkissen", u"Winterreifenwechsel", u"Zeitungspapierstapel",
        u"Bergwandererschuh", u"Apfelbaumblüte",
        // not compounds
        u"Hausxtür", u"Tischzq", u"türHaus", u"Gartenqq", u"Zimmerkinderxx", u"Schlüsselhausz",
        // four forms
        u"Autobahnbrückenbau",
    };
    const std::u16string fourForms = u"Autobahnbrückenbau";
    Morphology::CEngine engine(kBuilt.string());
    const Mrw::CPtr<Morphology::IContextLanguage> german(
        new CContextLanguage(Mrw::CPtr<Morphology::IDictionary>(engine.GetLanguage(LangInfo::GetLanguageId("German")).Get())));
    Hunspell speller((kHunspell + "de_DE.aff").c_str(), (kHunspell + "de_DE.dic").c_str());
    const Mrw::CPtr<Morphology::IMorphology> morphology = engine.CreateMorphology();
    int agree = 0, total = 0;
    for (const char16_t* w : words) {
        const std::u16string word(w);
        std::vector<std::u16string> letters;
        for (char16_t c : word) letters.emplace_back(1, c);
        std::vector<const char16_t*> pointers;
        for (const auto& l : letters) pointers.push_back(l.c_str());
        const Morphology::CComplexLetterWord complex{int32_t(pointers.size()), pointers.data()};
        Morphology::CQuery query;
        query.languages.Add(german.Get());
        query.wordCount = 1;
        query.words = &complex;
        CPartsOfWholeMatches found;
        morphology->CheckContextPatternEx(query, found);
        const bool ours = !found.parts.empty(), theirs = speller.spell(Utf8(word));
        ++total;
        agree += ours == theirs;
        if (word == fourForms) EXPECT_TRUE(!ours && theirs);
        else EXPECT_EQ(ours, theirs) << Utf8(word);
        for (int parts : found.parts) EXPECT_LE(parts, 3) << Utf8(word);
    }
    std::printf("German compounds: %d of %d agree with hunspell\n", agree, total);
}

}  // namespace
