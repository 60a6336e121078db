/*
 * Runs the trigram manager against a real engine whose dictionary folder holds only English, and
 * follows one data file from missing to compiled, outdated and damaged. The suite set-up redirects
 * the engine to a temporary folder, while each test gets its own manager and a sink that records
 * warnings. One test checks file handling and the single warning; the other checks which sets of
 * dictionaries lead to a checker.
 */
#include "lumen/Context/Trigramms/TrigrammManager.h"

#include <gtest/gtest.h>

#include "lumen/Context/Trigramms/TestEngine_test.h"
#include "lumen/Context/Trigramms/TestFiles_test.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Diagnostics.h"

using namespace TrigrammTest;
using namespace Trigramms;

namespace {

class CStandard final : public IStandardDictionaryDescription {
public:
    explicit CStandard(int16_t language) : m_language(language) {}
    int GetType() const override { return DICTIONARY_STANDARD; }
    int GetWeight() const override { return 100; }
    int16_t GetLanguageIdentifier() const override { return m_language; }

private:
    int16_t m_language;
};

class CUser final : public IUserDictionaryDescription {
public:
    int GetType() const override { return DICTIONARY_USER; }
    int GetWeight() const override { return 100; }
    void GetFileName(Mrw::CUnicodeString& name) const override { name = u"words.txt"; }
};

// Collects warnings so that a test can count them; a question gets its default answer back.
class CWarnings final : public Mrw::IDiagnosticSink {
public:
    void OnWarning(const Mrw::CUnicodeString& text) override { warnings.push_back(text.ToUtf8()); }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int answer) override { return answer; }
    std::vector<std::string> warnings;
};

// A dictionary folder of the test's own holding the English dictionary only; the engine is
// made over it for the test.
class TrigramManager : public CEngineSuite {
protected:
    static void SetUpTestSuite() {
        CEngineSuite::SetUpTestSuite();
        s_dir = TempDir("trigram_manager");
        std::filesystem::copy_file(std::filesystem::path(LUMEN_BUILT_DICTIONARIES) / "en.ldic", s_dir / "en.ldic");
        // The folder has to be changed before the first test asks the engine for a language.
        g_dictionaryFolder = s_dir.string();
    }
    static void TearDownTestSuite() {
        g_dictionaryFolder = LUMEN_BUILT_DICTIONARIES;
        std::filesystem::remove_all(s_dir);
        CEngineSuite::TearDownTestSuite();
    }
    void SetUp() override { m_previous = Mrw::SetDiagnosticSink(&m_warnings); }
    // The manager lets go of its checkers before the file is removed, and without en.amt the next
    // test starts from nothing. The sink is a member of the fixture, so the former one must be
    // back before the fixture dies.
    void TearDown() override {
        manager.Clear();
        std::filesystem::remove(s_dir / "en.amt");
        Mrw::SetDiagnosticSink(m_previous);
    }
    static int16_t Served(const char* name) {
        return CMorphologyHolder::GetLanguage(LangInfo::GetLanguageId(name))->GetLanguageId();
    }

    // A manager of the test's own instead of Instance(), so no checker or remembered warning
    // passes from one test to the next.
    CTrigrammManager manager;
    CWarnings m_warnings;
    Mrw::IDiagnosticSink* m_previous = nullptr;
    static inline std::filesystem::path s_dir;
};

}  // namespace

TEST_F(TrigramManager, MissingFileWarnsOnceThenCompileAllWritesAndLoads) {
    const int16_t en = Served("English");
    EXPECT_EQ(manager.GetCheckerForLanguage(en), nullptr);
    // The second request fails like the first but adds no warning.
    EXPECT_EQ(manager.GetCheckerForLanguage(en), nullptr);
    ASSERT_EQ(m_warnings.warnings.size(), 1u);
    int16_t id = LangInfo::GetLanguageId("English");
    EXPECT_EQ(CTrigrammManager::GetFileName(id), Name(s_dir / "en.amt"));
    EXPECT_EQ(id, en);
    EXPECT_TRUE(CTrigrammManager::NeedsCompiling(Name(s_dir / "en.amt"), en));

    manager.CompileAll();
    ASSERT_TRUE(std::filesystem::exists(s_dir / "en.amt"));
    EXPECT_FALSE(CTrigrammManager::NeedsCompiling(Name(s_dir / "en.amt"), en));
    const CTrigrammChecker* checker = manager.GetCheckerForLanguage(en);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(manager.GetCheckerForLanguage(en), checker);
    EXPECT_EQ(manager.GetCheckerForLanguage(LangInfo::GetLanguageId("English")), checker);  // mapped to en
    // Two entries are the dictionary and its data file, so compiling left no temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s_dir), std::filesystem::directory_iterator()), 2);

    // An up-to-date file is left alone; one of another build is compiled again.
    const auto written = std::filesystem::last_write_time(s_dir / "en.amt");
    manager.CompileAll();
    EXPECT_EQ(std::filesystem::last_write_time(s_dir / "en.amt"), written);
    Bytes other = ReadBytes(s_dir / "en.amt");
    // The place to change is read from the file itself: 24 bytes past the offset stored at byte
    // 24. The altered value alone makes the file count as out of date.
    Put32(other, Get32(other, 24) + 24, 1125);
    WriteBytes(s_dir / "en.amt", other);
    EXPECT_TRUE(CTrigrammManager::NeedsCompiling(Name(s_dir / "en.amt"), en));
    manager.CompileAll();
    EXPECT_FALSE(CTrigrammManager::NeedsCompiling(Name(s_dir / "en.amt"), en));

    // After Clear the next request opens the file again: a damaged one now gives none.
    manager.Clear();
    Bytes damaged = ReadBytes(s_dir / "en.amt");
    // One flipped bit is enough for the file to be refused.
    damaged[Get32(damaged, 24)] ^= 1;
    WriteBytes(s_dir / "en.amt", damaged);
    m_warnings.warnings.clear();
    EXPECT_EQ(manager.GetCheckerForLanguage(en), nullptr);
    // English was already warned about at the start of the test, so this warning appears only
    // because Clear also forgets the warned languages.
    EXPECT_EQ(m_warnings.warnings.size(), 1u);
    EXPECT_TRUE(CTrigrammManager::NeedsCompiling(Name(s_dir / "en.amt"), en));
}

TEST_F(TrigramManager, RecognitionLanguagesWithOneStandardDictionary) {
    manager.CompileAll();
    const int16_t en = Served("English");
    // German has no dictionary in this folder, but its id is never looked up: two standard
    // dictionaries end GetChecker first.
    const CStandard english(en), german(LangInfo::GetLanguageId("German"));
    const CUser user;
    const Mrw::CUnicodeSet none, passover(Mrw::CUnicodeString(u"'"));
    // The user dictionary stands first to show that it is passed over and does not hide the
    // standard one behind it.
    const IDictionaryDescription* one[] = {&user, &english};
    const IDictionaryDescription* two[] = {&english, &german};
    const IDictionaryDescription* users[] = {&user};
    const CTrigrammChecker* checker = manager.GetChecker(&none, one);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->Language(), en);
    EXPECT_EQ(manager.GetChecker(nullptr, one), checker);
    EXPECT_EQ(manager.GetChecker(&passover, one), nullptr);
    EXPECT_EQ(manager.GetChecker(&none, two), nullptr);
    EXPECT_EQ(manager.GetChecker(&none, users), nullptr);
    EXPECT_EQ(manager.GetChecker(&none, {}), nullptr);
}
