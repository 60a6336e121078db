// INI files, and configuration values read from them: defaults, text forms and caching.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <link.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/IniFile.h"
#include "platform/Marrow/Setup.h"
#include "platform/Marrow/TestWarnings.h"

using namespace Mrw;
namespace fs = std::filesystem;

namespace {

// A folder of its own for one test, created by the constructor and removed with everything in it
// by the destructor, so files written under it need no clean-up of their own.
class CTempDir {
public:
    // mkdtemp replaces the six X characters in place and creates the folder under that name, so it
    // needs a writable buffer; the std::string supplies one, where a string literal could not.
    CTempDir() {
        std::string pattern = (fs::temp_directory_path() / "lumen-setup-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    // The error_code overload reports a failed removal through its argument. The throwing overload
    // could end the process here, because an exception may not leave a destructor.
    ~CTempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path operator/(const char* name) const { return m_path / name; }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

CUnicodeString U(const fs::path& p) { return CUnicodeString::FromUtf8(p.string()); }

// Replaces the file through a new inode, as editors do, so the change is seen at once.
void WriteFile(const fs::path& path, std::string_view text) {
    // The temporary name is the target's plus ".new", so both lie in the same folder and the
    // rename stays within one file system.
    fs::path temp = path;
    temp += ".new";
    // The stream is a temporary object: it is flushed and closed at the end of this statement,
    // before the rename puts the file in place. Binary mode keeps "\r\n" and "\n" as given.
    std::ofstream(temp, std::ios::binary) << text;
    fs::rename(temp, path);
}

// A file that can't be opened reads as an empty string, the same as an empty file; tests that care
// about the difference ask fs::exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parses text that must be refused and returns the error for the caller to look at. It also checks
// that a failed parse leaves no sections behind. If the text is accepted, the failure is recorded
// and an empty error returned, so the caller's loop goes on to its next case.
CErrorException ParseError(std::string_view text) {
    CIniFile ini;
    try {
        ini.Parse(text, u"test.ini");
    } catch (const CErrorException& e) {
        EXPECT_TRUE(ini.GetSections().empty());
        return e;
    }
    ADD_FAILURE() << "accepted: " << text;
    return CErrorException({}, {}, {}, {}, {});
}

}  // namespace

TEST(IniFile, ParsesSectionsKeysAndComments) {
    // The text mixes a UTF-8 byte order mark, both line endings, indented lines and a last line
    // without an end. The literal with the umlaut is split before "ber" because a hex escape takes
    // in every hex digit that follows, and b and e are hex digits.
    const std::string text =
        "\xEF\xBB\xBF; comment\r\n"
        "  # another\n"
        "\n"
        "[Lumen\\Logs]\r\n"
        "  DumpGldCutOffs = 1 \n"
        "Empty=\n"
        "spaced key = a = b\n"
        "[Other]\n"
        "key=\xC3\x9C" "ber\n"
        "[ lumen\\logs ]\n"
        "DUMPGLDCUTOFFS=2\n"
        "Later=3";
    CIniFile ini;
    ini.Parse(text, u"test.ini");
    CUnicodeString value;
    EXPECT_TRUE(ini.GetString(u"LUMEN\\LOGS", u"dumpgldcutoffs", value));
    EXPECT_EQ(value, CUnicodeString(u"1"));  // the first of two wins
    // A key with nothing after its "=" is present: the call answers true and gives an empty text,
    // unlike the missing keys further down, which answer false.
    EXPECT_TRUE(ini.GetString(u"Lumen\\Logs", u"Empty", value));
    EXPECT_EQ(value, CUnicodeString());
    // The line is split at its first "=", so a later one belongs to the value: "spaced key = a =
    // b" gives the key "spaced key" and the value "a = b".
    EXPECT_EQ(ini.GetString(u"Lumen\\Logs", u"spaced key", u"-"), CUnicodeString(u"a = b"));
    EXPECT_EQ(ini.GetString(u"Lumen\\Logs", u"Later", u"-"), CUnicodeString(u"3"));
    EXPECT_EQ(ini.GetString(u"Other", u"key", u"-"), CUnicodeString(u"\u00DCber"));
    EXPECT_FALSE(ini.GetString(u"Other", u"Later", value));
    EXPECT_FALSE(ini.GetString(u"Lumen", u"Empty", value));
    EXPECT_EQ(ini.GetString(u"Missing", u"key", u"fallback"), CUnicodeString(u"fallback"));

    // "[ lumen\logs ]" is trimmed and matched without regard to case, so it continues the first
    // section instead of adding a third. The spelling met first is the one listed.
    auto sections = ini.GetSections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0], CUnicodeString(u"Lumen\\Logs"));
    EXPECT_EQ(sections[1], CUnicodeString(u"Other"));
    // Four names from five lines: the repeated DUMPGLDCUTOFFS is not listed again, and Later, from
    // the section's second block, follows the keys of the first.
    auto keys = ini.GetKeys(u"lumen\\logs");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[2], CUnicodeString(u"spaced key"));
    EXPECT_EQ(keys[3], CUnicodeString(u"Later"));
}

TEST(IniFile, BadLinesAreReportedWithTheirNumber) {
    // With "k=" in front, this value makes a line of MaxLineBytes + 2 bytes, too long by two.
    const std::string longValue(CIniFile::MaxLineBytes, 'a');
    // The text is a std::string so that it can hold a NUL. That case passes its length, 10,
    // because construction from a plain char pointer would stop at the NUL and leave the harmless
    // "k=v".
    struct Case {
        std::string text;
        const char16_t* line;
    } cases[] = {
        {"[S]\nnovalue\n", u"2"},
        {"[S]\n = x\n", u"2"},
        {"key=1\n[S]\n", u"1"},
        {"; fine\n[S\n", u"2"},
        {"[ ]\n", u"1"},
        {"[S]x\n", u"1"},
        {"[S]]\n", u"1"},
        {std::string("[S]\nk=v\0w\n", 10), u"2"},
        {"[S]\nk=" + longValue + "\n", u"2"},
    };
    for (const Case& c : cases) {
        CErrorException e = ParseError(c.text);
        EXPECT_EQ(e.Id(), ERR_BAD_INI_FILE.Id()) << c.text;
        EXPECT_EQ(e.Param(0), CUnicodeString(u"test.ini"));
        EXPECT_EQ(e.Param(1), CUnicodeString(c.line)) << c.text;
    }
    // A line of the longest length is still good.
    CIniFile ini;
    // Dropping two characters makes room for "k=", so the line is exactly MaxLineBytes long; its
    // line end does not count towards the limit.
    ini.Parse("[S]\nk=" + longValue.substr(2) + "\n", u"test.ini");
    EXPECT_EQ(ini.GetString(u"S", u"k", u"").Length(), int(CIniFile::MaxLineBytes) - 2);
}

TEST(IniFile, LoadsFilesAndRefusesBadOnes) {
    CTempDir dir;
    CIniFile ini;
    // A missing file is no error: Load answers false and the object holds nothing.
    EXPECT_FALSE(ini.Load(U(dir / "missing.ini")));
    EXPECT_TRUE(ini.GetSections().empty());

    WriteFile(dir / "good.ini", "[S]\nk=v\n");
    EXPECT_TRUE(ini.Load(U(dir / "good.ini")));
    EXPECT_EQ(ini.GetString(u"s", u"K", u""), CUnicodeString(u"v"));

    // Larger than allowed, though every line is good.
    std::string big = "[S]\n";
    while (big.size() <= CIniFile::MaxFileBytes) big += "; padding padding padding padding\n";
    WriteFile(dir / "big.ini", big);
    try {
        ini.Load(U(dir / "big.ini"));
        ADD_FAILURE() << "loaded a file over the limit";
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Id(), ERR_BAD_INI_FILE.Id());
        // The size is a fault of the whole file and not of one line, so the line number reported
        // is 0.
        EXPECT_EQ(e.Param(1), CUnicodeString(u"0"));
    }
    // The object still held good.ini's section before this load; a refused file must not leave the
    // earlier contents to be taken for its own.
    EXPECT_TRUE(ini.GetSections().empty());

    try {
        ini.Load(U(dir.Path()));
        ADD_FAILURE() << "loaded a folder";
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Id(), ERR_CANT_OPEN_FILE.Id());
    }
}

TEST(IniFile, WritesBackInPlaceKeepingComments) {
    CTempDir dir;
    const fs::path path = dir / "edit.ini";
    WriteFile(path,
              "; settings\n"
              "[Lumen\\Training]\n"
              "PatternsIsReportView = false   \n"
              "; about the colour\n"
              "TrainingTrackerColor=0x00C000\n"
              "\n"
              "[Lumen\\Control]\n"
              "UseCache=1\n");
    CIniFile ini(U(path));
    // The key is found without regard to case and keeps the file's spelling. Its line is written
    // anew as key=value, which drops the spaces around "=" and after the old value.
    ini.SetString(u"lumen\\training", u"patternsisreportview", u"true");
    // A new key goes after the last key of its section and before the blank line, so the gap to
    // the next section stays where it was.
    ini.SetString(u"Lumen\\Training", u"TrainingTrackerHandleSize", u"7");
    ini.SetString(u"Lumen\\Control", u"UseSuperThin", u"false");
    // A section that does not exist yet is added at the end, after a blank line. The empty value
    // is written out as "DumpGldCutOffs=", so the key reads back as present.
    ini.SetString(u"Lumen\\Logs", u"DumpGldCutOffs", u"");
    ini.Save(U(path));
    EXPECT_EQ(ReadFile(path),
              "; settings\n"
              "[Lumen\\Training]\n"
              "PatternsIsReportView=true\n"
              "; about the colour\n"
              "TrainingTrackerColor=0x00C000\n"
              "TrainingTrackerHandleSize=7\n"
              "\n"
              "[Lumen\\Control]\n"
              "UseCache=1\n"
              "UseSuperThin=false\n"
              "\n"
              "[Lumen\\Logs]\n"
              "DumpGldCutOffs=\n");
    // The folder holds edit.ini and nothing else: a temporary file left by Save or by WriteFile
    // would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    // What Save wrote reads back the same, and an unchanged text round-trips exactly.
    CIniFile again(U(path));
    EXPECT_EQ(again.ToText(), ReadFile(path));
    EXPECT_EQ(again.GetString(u"Lumen\\Logs", u"DumpGldCutOffs", u"-"), CUnicodeString());

    // Text that would not read back as written is refused.
    EXPECT_THROW(ini.SetString(u"S", u"k", u"two\nlines"), CInternalError);
    // Written out, this would be "k=v=x", which reads back as the key "k" with the value "v=x".
    EXPECT_THROW(ini.SetString(u"S", u"k=v", u"x"), CInternalError);
    EXPECT_THROW(ini.SetString(u"S]", u"k", u"x"), CInternalError);
    // Spaces around a value are trimmed on reading, so the leading one would be lost.
    EXPECT_THROW(ini.SetString(u"S", u"k", u" padded"), CInternalError);
    EXPECT_THROW(ini.SetString(u"S", u"", u"x"), CInternalError);
}

TEST(IniFile, FailedSaveLeavesNoTrace) {
    CTempDir dir;
    CIniFile ini;
    ini.SetString(u"S", u"k", u"v");
    try {
        ini.Save(U(dir / "no-such-folder/x.ini"));
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Id(), ERR_CANT_OPEN_FILE.Id());
    }
    // A folder in the way of the rename: the old name stays as it was, the temporary goes.
    fs::create_directory(dir / "taken.ini");
    fs::path inside = dir / "taken.ini";
    inside /= "keep";
    WriteFile(inside, "x");
    EXPECT_THROW(ini.Save(U(dir / "taken.ini")), CErrorException);
    EXPECT_TRUE(fs::is_directory(dir / "taken.ini"));
    // The iterator does not go into subfolders, so the file inside taken.ini is not counted. The
    // one entry is the folder itself; a temporary file left by the failed Save would be a second.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// A settings file kept elsewhere and linked in stays linked: the file it names is rewritten.
TEST(IniFile, SaveThroughLinkKeepsLink) {
    CTempDir dir;
    WriteFile(dir / "real.ini", "[S]\nk=old\n");
    // The target is relative and is resolved from the link's own folder, not from the working
    // directory of the test.
    fs::create_symlink("real.ini", dir / "link.ini");
    CIniFile ini(U(dir / "link.ini"));
    ini.SetString(u"S", u"k", u"new");
    ini.Save(U(dir / "link.ini"));
    // A rename onto the link's own name would replace the link with a regular file and leave
    // real.ini with the old value. Both checks are needed to rule that out.
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadFile(dir / "real.ini"), "[S]\nk=new\n");
}

// Configuration values read from a file of the test's own.
class ConfigTest : public ::testing::Test {
protected:
    // The file does not exist yet, so a test that writes nothing starts with a missing file and
    // sees the defaults.
    void SetUp() override { SetConfigurationFile(U(m_path)); }
    // This runs before the members are destroyed, so the store has let go of the path by the time
    // m_dir removes the folder.
    void TearDown() override { SetConfigurationFile({}); }
    void Write(std::string_view text) { WriteFile(m_path, text); }

    // Must stay ahead of m_path: members are initialised in the order of their declaration, and
    // m_path is built from this one.
    CTempDir m_dir;
    fs::path m_path = m_dir / "lumen.ini";
    CWarnings m_warnings;
};

TEST_F(ConfigTest, TextFormsDefaultsAndMalformedValues) {
    // One text and what it means to each of the three types. An empty column stands for a
    // malformed text, which must give the default and exactly one warning; a filled one must give
    // no warning.
    struct Row {
        const char* text;  // null: absent
        std::optional<int> integer, boolean, colour;  // nullopt: malformed
    };
    // Defaults: 128, false (0), 0xC0C0C0.
    const int D = 128, F = 0, G = 0xC0C0C0;
    // Some texts suit one type and not another: 16777216 fits an int but is one above 0xFFFFFF, so
    // only the colour refuses it. In "1,2,3" red is the lowest byte: 1 + 2 * 256 + 3 * 65536 =
    // 0x030201. An absent or empty text gives the default without a warning.
    const Row rows[] = {
        {nullptr, D, F, G},
        {"", D, F, G},
        {"42", 42, 1, 42},
        {"-7", -7, 1, {}},
        {"+9", 9, 1, 9},
        {"0x1F", 31, 1, 31},
        {"-0x10", -16, 1, {}},
        {"0", 0, 0, 0},
        {"-2147483648", INT_MIN, 1, {}},
        {"2147483647", INT_MAX, 1, {}},
        {"2147483648", {}, {}, {}},
        {"0x80000000", {}, {}, {}},
        {"12abc", {}, {}, {}},
        {"0x", {}, {}, {}},
        {"- 1", {}, {}, {}},
        {"\xD9\xA1\xD9\xA2", {}, {}, {}},  // Arabic-Indic digits
        {"true", {}, 1, {}},
        {"Yes", {}, 1, {}},
        {"ON", {}, 1, {}},
        {"false", {}, 0, {}},
        {"No", {}, 0, {}},
        {"off", {}, 0, {}},
        {"maybe", {}, {}, {}},
        {"0x0000FF", 255, 1, 0x0000FF},
        {"12632256", 12632256, 1, 0xC0C0C0},
        {"16777215", 16777215, 1, 0xFFFFFF},
        {"16777216", 16777216, 1, {}},
        {"255,0,0", {}, {}, 0x0000FF},
        {" 0 , 192 ,0", {}, {}, 0x00C000},
        {"1,2,3", {}, {}, 0x030201},
        {"256,0,0", {}, {}, {}},
        {"1,2", {}, {}, {}},
        {"1,2,3,4", {}, {}, {}},
        {"1,,3", {}, {}, {}},
        {"-1,2,3", {}, {}, {}},
    };
    std::string file = "[Lumen\\Test]\n";
    // The key is the row's index, so one file serves the whole table. The row with a null text
    // writes no line, which leaves its key out of the store.
    for (size_t i = 0; i < std::size(rows); ++i)
        if (rows[i].text) file += "K" + std::to_string(i) + "=" + rows[i].text + "\n";
    Write(file);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const CUnicodeString name = CUnicodeString::FromAscii("K" + std::to_string(i));
        const std::string what = row.text ? row.text : "(absent)";
        // Three values of different types share one name, so the same stored text goes through
        // each type's parser. They are made anew for each row, so the colour's cache is empty at
        // its Get.
        CSetup<int> integer(u"Lumen\\Test", name, D);
        CSetup<bool> boolean(u"Lumen\\Test", name, false);
        CCacheSetupColor colour(u"Lumen\\Test", name, G);
        size_t before = m_warnings.texts.size();
        EXPECT_EQ(integer.Get(), row.integer.value_or(D)) << what;
        EXPECT_EQ(m_warnings.texts.size() - before, row.integer ? 0u : 1u) << what;
        before = m_warnings.texts.size();
        EXPECT_EQ(boolean.Get(), row.boolean.value_or(F) != 0) << what;
        EXPECT_EQ(m_warnings.texts.size() - before, row.boolean ? 0u : 1u) << what;
        before = m_warnings.texts.size();
        EXPECT_EQ(colour.Get(), row.colour.value_or(G)) << what;
        EXPECT_EQ(m_warnings.texts.size() - before, row.colour ? 0u : 1u) << what;
    }
    // A warning names the value, the text and the default.
    CSetup<int> bad(u"Lumen\\Test", u"K12", D);
    bad.Get();
    const CUnicodeString& warning = m_warnings.texts.back();
    EXPECT_NE(warning.Find(u"K12"), -1);
    EXPECT_NE(warning.Find(u"Lumen\\Test"), -1);
    EXPECT_NE(warning.Find(u"12abc"), -1);
    EXPECT_NE(warning.Find(u"128"), -1);
}

TEST_F(ConfigTest, TextValueKeepsWhatTheStoreHolds) {
    Write("[Lumen\\Structural]\nNoStructSubstitutionPenaltyArcs=a, b\nEmpty=\n");
    CSetup<CUnicodeString> arcs(u"Lumen\\Structural", u"NoStructSubstitutionPenaltyArcs", u"def");
    CSetup<CUnicodeString> empty(u"Lumen\\Structural", u"Empty", u"def");
    CSetup<CUnicodeString> absent(u"Lumen\\Structural", u"Absent", u"def");
    EXPECT_EQ(arcs.Get(), CUnicodeString(u"a, b"));
    // For text, a stored empty value counts as the value. A bool or an int would take its default
    // here, as the row with the empty text above shows.
    EXPECT_EQ(empty.Get(), CUnicodeString());
    EXPECT_EQ(absent.Get(), CUnicodeString(u"def"));
    // GetString gives the store's text and knows nothing of the default: an absent value reads as
    // empty here, while Get answers "def".
    EXPECT_EQ(absent.GetString(), CUnicodeString());
    EXPECT_EQ(absent.GetDefaultString(), CUnicodeString(u"def"));
    absent.Set(u"x,y");
    EXPECT_EQ(absent.Get(), CUnicodeString(u"x,y"));
    EXPECT_TRUE(m_warnings.texts.empty());
}

TEST_F(ConfigTest, CachedValueIsNotFetchedAgainUntilReset) {
    Write("[Lumen\\Cache]\nMaxCachePatternsCount=5\n");
    CCacheSetup<int> cached(u"Lumen\\Cache", u"MaxCachePatternsCount", 200);
    CSetup<int> plain(u"Lumen\\Cache", u"MaxCachePatternsCount", 200);
    // This key is not in the file at first, which shows that a default is cached like a stored
    // value: the first Get keeps 409600, and the 1 written later is not seen until the reset.
    CCacheSetup<int> absent(u"Lumen\\Cache", u"MaxCacheMemorySize", 409600);
    EXPECT_FALSE(cached.IsCached());
    EXPECT_EQ(cached.Get(), 5);
    EXPECT_EQ(absent.Get(), 409600);
    EXPECT_TRUE(cached.IsCached());

    Write("[Lumen\\Cache]\nMaxCachePatternsCount=66\nMaxCacheMemorySize=1\n");
    EXPECT_EQ(cached.Get(), 5);
    EXPECT_EQ(absent.Get(), 409600);
    EXPECT_EQ(plain.Get(), 66);  // the plain value fetches every time

    // The reset only marks the caches as empty; the file's new values are fetched by the Get calls
    // that follow.
    ResetConfigurationCache();
    EXPECT_FALSE(cached.IsCached());
    EXPECT_EQ(cached.Get(), 66);
    EXPECT_EQ(absent.Get(), 1);
}

TEST_F(ConfigTest, SetUpdatesCacheAndStore) {
    Write("; kept\n[Lumen\\Training]\nPatternsIsReportView=no\n");
    CCacheSetup<bool> view(u"Lumen\\Training", u"PatternsIsReportView", false);
    CCacheSetupColor colour(u"Lumen\\Training", u"PatternImageBorderColor", 0xC0C0C0);
    EXPECT_FALSE(view.Get());
    view.Set(true);
    colour.Set(0x0000FF);
    // Another writer changes the file: the cache still answers what was set.
    CIniFile stored(U(m_path));
    EXPECT_EQ(stored.GetString(u"Lumen\\Training", u"PatternsIsReportView", u""),
              CUnicodeString(u"true"));
    EXPECT_EQ(stored.GetString(u"Lumen\\Training", u"PatternImageBorderColor", u""),
              CUnicodeString(u"0x0000FF"));
    EXPECT_EQ(ReadFile(m_path).substr(0, 7), "; kept\n");
    // The new text leaves the colour out altogether, so after the reset it falls back to its
    // default, 0xC0C0C0, while view takes the stored false.
    Write("[Lumen\\Training]\nPatternsIsReportView=false\n");
    EXPECT_TRUE(view.Get());
    EXPECT_EQ(colour.Get(), 0x0000FF);
    ResetConfigurationCache();
    EXPECT_FALSE(view.Get());
    EXPECT_EQ(colour.Get(), 0xC0C0C0);
    EXPECT_EQ(view.GetDefaultString(), CUnicodeString(u"false"));
}

TEST_F(ConfigTest, MissingFileIsCreatedOnWrite) {
    CSetup<int> value(u"Lumen\\Control", u"LastPatternsTestBuild", -1);
    EXPECT_EQ(value.Get(), -1);
    // Reading a value must not create the file; the first Set does.
    EXPECT_FALSE(fs::exists(m_path));
    value.Set(17);
    EXPECT_EQ(ReadFile(m_path), "[Lumen\\Control]\nLastPatternsTestBuild=17\n");
    EXPECT_EQ(value.Get(), 17);
}

TEST_F(ConfigTest, BadFileGivesDefaultsAndIsNotOverwritten) {
    const std::string text = "[Lumen\\Control]\nUseCache=false\nnot a line\n";
    Write(text);
    // The default is the opposite of the file's well-formed second line, so a Get of true proves
    // that nothing is taken from a bad file, not even the lines before the bad one.
    CSetup<bool> useCache(u"Lumen\\Control", u"UseCache", true);
    EXPECT_TRUE(useCache.Get());
    EXPECT_TRUE(useCache.Get());
    ASSERT_EQ(m_warnings.texts.size(), 1u);  // once for the file, not at every read
    EXPECT_NE(m_warnings.texts[0].Find(u"line 3"), -1);
    EXPECT_THROW(useCache.Set(false), CErrorException);
    EXPECT_EQ(ReadFile(m_path), text);

    // No reset is needed: the new file has another identity, so the store reads it again, and a
    // plain CSetup asks the store at every Get.
    Write("[Lumen\\Control]\nUseCache=false\n");
    EXPECT_FALSE(useCache.Get());
}

// A host's values come ahead of the file's, from memory: the file is neither read for them
// nor written, and once they are removed the file's own values count again.
TEST_F(ConfigTest, OverriddenValuesComeAheadOfTheFile) {
    const std::string text = "[Lumen\\Control]\nLinesExtractionOnly=false\nUseCache=false\n";
    Write(text);
    CSetup<bool> linesOnly(u"Lumen\\Control", u"LinesExtractionOnly", false);
    CSetup<bool> useCache(u"Lumen\\Control", u"UseCache", true);
    EXPECT_FALSE(linesOnly.Get());
    // Section and name are given in lower case to show that they match as they do in the file;
    // "yes" goes through the same parser as a stored text.
    SetConfigurationOverride(u"lumen\\control", u"linesextractiononly", u"yes");
    EXPECT_TRUE(linesOnly.Get());
    SetConfigurationOverride(u"Lumen\\Control", u"LinesExtractionOnly", u"true");  // the last counts
    EXPECT_TRUE(linesOnly.Get());
    EXPECT_FALSE(useCache.Get());  // the rest still from the file
    EXPECT_EQ(ReadFile(m_path), text);
    // One removal is enough after two calls that set the value, since the second replaced the
    // first although it was spelled differently.
    RemoveConfigurationOverride(u"Lumen\\Control", u"LinesExtractionOnly");
    RemoveConfigurationOverride(u"Lumen\\Control", u"LinesExtractionOnly");  // not set: nothing
    EXPECT_FALSE(linesOnly.Get());
    // A bad file does not take the host's value away.
    Write("[Lumen\\Control\nnot a line\n");
    SetConfigurationOverride(u"Lumen\\Control", u"LinesExtractionOnly", u"true");
    EXPECT_TRUE(linesOnly.Get());
    RemoveConfigurationOverride(u"Lumen\\Control", u"LinesExtractionOnly");
    // With the override gone, the bad file holds nothing, so this is the default.
    EXPECT_FALSE(linesOnly.Get());
    // Only a lower bound is checked: each change of an override makes the store read its file
    // again, and the bad file may then be reported once more.
    EXPECT_TRUE(m_warnings.texts.size() >= 1u);
}

// A FIFO would wait for a writer and a device might never end; neither is opened, and a file
// above the limit is not read either: each gives the defaults with one warning naming why.
TEST_F(ConfigTest, FileThatIsNotRegularOrTooLargeIsNotRead) {
    ASSERT_EQ(mkfifo((m_dir / "fifo.ini").c_str(), 0644), 0);
    // The setting at the top is well formed and differs from the default, so a Get of true shows
    // that the file was not read even in part; the long comment line takes it over the limit.
    WriteFile(m_dir / "large.ini", "[Lumen\\Control]\nUseCache=false\n; " + std::string(CIniFile::MaxFileBytes, 'x') + "\n");
    const std::pair<fs::path, const char16_t*> cases[] = {
        {m_dir / "fifo.ini", u"is not a regular file"},
        {"/dev/zero", u"is not a regular file"},
        {m_dir / "large.ini", u"is larger than"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        // The list is emptied for each case, so the count of one below covers this path alone,
        // over two Get calls.
        m_warnings.texts.clear();
        SetConfigurationFile(U(path));
        CSetup<bool> useCache(u"Lumen\\Control", u"UseCache", true);
        EXPECT_TRUE(useCache.Get());
        EXPECT_TRUE(useCache.Get());
        ASSERT_EQ(m_warnings.texts.size(), 1u);
        EXPECT_NE(m_warnings.texts[0].Find(reason), -1);
    }
}

TEST_F(ConfigTest, FileComesFromOverrideEnvironmentOrLibraryFolder) {
    EXPECT_EQ(GetConfigurationFile(), U(m_path));
    const char* saved = std::getenv("LUMEN_CONFIG");
    // A copy is kept because the pointer from getenv may no longer be valid after setenv or
    // unsetenv changes the variable.
    const std::string savedText = saved ? saved : "";

    ::setenv("LUMEN_CONFIG", (m_dir / "from-env.ini").c_str(), 1);
    SetConfigurationFile(U(m_path));
    EXPECT_EQ(GetConfigurationFile(), U(m_path));  // an explicit file comes first
    SetConfigurationFile({});
    EXPECT_EQ(GetConfigurationFile(), U(m_dir / "from-env.ini"));

    ::unsetenv("LUMEN_CONFIG");
    // The store looks at the environment again only after a reset; without this it could still
    // answer with from-env.ini.
    ResetConfigurationCache();
    // The loader's own record of where this library lives.
    // Found by an address inside it: the name it was loaded under carries its version.
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&SetConfigurationFile), &info), 0);
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so no second copy is
    // brought in. The handle still counts as a reference, which dlclose gives back.
    void* lib = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    char origin[PATH_MAX] = {};
    ASSERT_EQ(::dlinfo(lib, RTLD_DI_ORIGIN, origin), 0);
    ::dlclose(lib);
    // canonical resolves symbolic links in the loader's folder, since the store's path is expected
    // in that resolved form.
    EXPECT_EQ(fs::path(GetConfigurationFile().ToUtf8()),
              fs::canonical(origin) / "lumen.ini");

    // If the variable was not set at the start there is nothing to put back: unsetenv has already
    // left it that way.
    if (saved) ::setenv("LUMEN_CONFIG", savedText.c_str(), 1);
}
