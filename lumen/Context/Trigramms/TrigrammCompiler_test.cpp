#include "lumen/Context/Trigramms/TrigrammCompiler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>

#include "lumen/Context/Trigramms/TestEngine_test.h"
#include "lumen/Context/Trigramms/TestFiles_test.h"
#include "platform/Marrow/Exception.h"

using namespace TrigrammTest;
using namespace Trigramms;

namespace {

class TrigramCompiler : public CEngineSuite {
protected:
    std::filesystem::path dir = TempDir("trigram_compiler");
    void TearDown() override { std::filesystem::remove_all(dir); }
};

// The language the engine serves a language name with.
int16_t Id(const char* name) { return CMorphologyHolder::GetLanguage(LangInfo::GetLanguageId(name))->GetLanguageId(); }

}  // namespace

TEST_F(TrigramCompiler, EveryBuiltLanguageFitsAndReadsBack) {
    int compiled = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LUMEN_BUILT_DICTIONARIES)) {
        if (entry.path().extension() != ".ldic") continue;
        // The engine knows the file's language; find it by the dictionary's stem.
        int16_t language = -1;
        for (int id = 0; id < LangInfo::languagesCount && language < 0; ++id) {
            if (!LangInfo::IsValidLanguageId(id)) continue;
            Mrw::CUnicodeString path;
            CMorphologyHolder::GetLanguage(static_cast<int16_t>(id))->GetFilePath(path);
            if (std::filesystem::path(path.ToUtf8()) == entry.path())
                language = CMorphologyHolder::GetLanguage(static_cast<int16_t>(id))->GetLanguageId();
        }
        ASSERT_GE(language, 0) << entry.path();
        const auto file = dir / entry.path().stem().concat(".amt");
        auto compiler = std::make_unique<CTrigrammCompiler>(language);
        compiler->Compile(Name(file));
        CLanguageDataView view(Name(file), language);
        std::printf("%s: N = %d, %d representatives before merging\n", entry.path().stem().c_str(),
                    view.Representatives(), compiler->RepresentativeCount());
        EXPECT_LE(view.Representatives(), 80);
        EXPECT_GT(view.Representatives(), 10);
        EXPECT_FALSE(LanguageDataNeedsCompiling(Name(file), language));
        ++compiled;
    }
    EXPECT_GE(compiled, 7);
}

TEST_F(TrigramCompiler, ClassesRenumberingAndGraphemeStrings) {
    auto compiler = std::make_unique<CTrigrammCompiler>(Id("English"));
    const CTrigrammList lists[3] = {{CTrigramm(u"abc"), CTrigramm(u"abd"), CTrigramm(u"abc")},
                                    {CTrigramm(u"bcb")},
                                    {CTrigramm(u"cbc")}};
    const SLanguageData d = compiler->CompileLists(lists);
    auto final = [&](char16_t c) { return d.characters[c]; };
    // Case partners form one class; letters of one class share a number.
    EXPECT_EQ(compiler->RepresentativeOf(u'a'), compiler->RepresentativeOf(u'A'));
    EXPECT_NE(compiler->RepresentativeOf(u'a'), 0);
    // d behaves as c nowhere else but after "ab": only the widening tells them apart...
    EXPECT_NE(compiler->RepresentativeOf(u'c'), compiler->RepresentativeOf(u'd'));
    // ... and e, which takes part in no trigram of the lists, differs from both.
    EXPECT_NE(final(u'e'), final(u'c'));
    EXPECT_EQ(final(u'x'), final(u'q'));  // two letters the lists never name: one number
    EXPECT_EQ(final(0), 0);
    EXPECT_LE(d.representatives, 80);
    const int n = d.representatives;
    auto has = [&](const std::vector<uint8_t>& set, const char16_t* t) {
        return HasTrigram(set.data(), n, final(t[0]), final(t[1]), final(t[2]));
    };
    EXPECT_TRUE(has(d.initial, u"abc"));
    EXPECT_TRUE(has(d.initial, u"ABC"));  // the case partners read alike
    EXPECT_FALSE(has(d.initial, u"bcb"));
    EXPECT_TRUE(has(d.general, u"bcb"));
    EXPECT_TRUE(has(d.general, u"abc"));  // the initial and final sets are in the general one
    EXPECT_TRUE(has(d.general, u"cbc"));
    EXPECT_FALSE(has(d.final, u"abc"));
    EXPECT_FALSE(has(d.general, u"ccc"));
    // A letter, a joining punctuation mark, a letter: admissible everywhere it may stand.
    EXPECT_TRUE(has(d.general, u"a/b"));
    EXPECT_TRUE(has(d.initial, u"a/b"));
    // Grapheme "a" spells the representative of 'a'.
    const int ga = GraphemeOf(u"a");
    ASSERT_LT(size_t(ga), d.grid.size());
    ASSERT_NE(d.grid[ga], NoGridString);
    EXPECT_EQ(d.pool[d.grid[ga]], final(u'a'));
    EXPECT_EQ(d.pool[d.grid[ga] + 1], 0);
    for (size_t g = 0x4000; g < std::min<size_t>(d.grid.size(), 0x4400); ++g) EXPECT_EQ(d.grid[g], NoGridString);
    EXPECT_THROW(compiler->OnTrigramm(u"abc", 3), Mrw::CInternalError);
}

TEST_F(TrigramCompiler, FailedCompileKeepsOldFile) {
    const auto file = dir / "en.amt";
    {
        auto compiler = std::make_unique<CTrigrammCompiler>(Id("English"));
        compiler->Compile(Name(file));
    }
    const Bytes old = ReadBytes(file);
    CLanguageDataView reader(Name(file), Id("English"));
    const int a = reader.Characters()[u'a'], b = reader.Characters()[u'n'], c = reader.Characters()[u'd'];
    const bool before = HasTrigram(reader.GeneralSet(), reader.Representatives(), a, b, c);
    EXPECT_TRUE(before);

    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = limit;
    small.rlim_cur = rlim_t(old.size() / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        auto compiler = std::make_unique<CTrigrammCompiler>(Id("English"));
        compiler->Compile(Name(file));
    } catch (const Mrw::CException&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(HasTrigram(reader.GeneralSet(), reader.Representatives(), a, b, c), before);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}
