// A language whose letters the pattern files lack: one warning naming it, and hOCR that does
// not claim it; with pattern files that hold its letters, neither.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/TestFiles.h"
#include "host/TestSmallSet.h"

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kPages = LUMEN_HOST_TESTDATA;
using host_test::ReadAll;
using host_test::WriteAll;

// The letters of Russian, upper and lower case.
const char kRussian[] = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";

using SRun = host_test::SLumenRun;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class LanguagePatterns : public testing::Test {
protected:
    // Two module folders: one on the small set (no Cyrillic), one on a set trained on the
    // Russian letters of two Cyrillic faces, validated on two others.
    static void SetUpTestSuite() {
        root = host_test::MakeScratchFolder("language-patterns");
        ASSERT_FALSE(root.empty());
        const fs::path small = root / "small";
        fs::create_directories(small);
        const fs::path smallSet = host_test::BuildSmallSet(small);
        latin = host_test::MakeModuleFolderFor(small, smallSet);

        const fs::path cyrillic = root / "cyrillic";
        const fs::path set = cyrillic / "StandardPatterns";
        fs::create_directories(set);
        const std::string bin = std::string(LUMEN_BUILD_DIR) + "/bin/";
        const std::string common = std::string(" --sizes 12 --lines 6 --workers 2 --characters ") + kRussian;
        const std::string log = " >>" + (cyrillic / "train.log").string() + " 2>&1";
        const std::string training = (cyrillic / "training.lsmp").string();
        const std::string validation = (cyrillic / "validation.lsmp").string();
        const std::string steps[] = {
            bin + "lumen-harvest --out " + training +
                " --faces LiberationSerif-Regular.ttf,LiberationSerif-Italic.ttf" + common,
            bin + "lumen-harvest --out " + validation +
                " --splits validation --faces FreeSerif.ttf,FreeSerifItalic.ttf" + common,
            bin + "lumen-train --workers 2 --train " + training + " --validation " + validation + " --out " +
                set.string(),
        };
        for (const std::string& step : steps)
            ASSERT_EQ(std::system((step + log).c_str()), 0) << step << "\n" << ReadAll(cyrillic / "train.log");
        russian = host_test::MakeModuleFolderFor(cyrillic, set);

        // Two pages in one file, so that a second page of the language is seen to stay quiet.
        PIX* page = pixRead((kPages / "page.tif").c_str());
        ASSERT_NE(page, nullptr);
        twoPages = root / "two-pages.tif";
        ASSERT_EQ(pixWriteTiff(twoPages.c_str(), page, IFF_TIFF_G4, "w"), 0);
        ASSERT_EQ(pixWriteTiff(twoPages.c_str(), page, IFF_TIFF_G4, "a"), 0);
        pixDestroy(&page);
    }
    static void TearDownTestSuite() {
        if (!root.empty()) fs::remove_all(root);
    }

    static SRun Run(const fs::path& module, const std::string& args) {
        return host_test::RunLumen(kLumen, module, args, root);
    }

    static fs::path root, latin, russian, twoPages;
};
fs::path LanguagePatterns::root, LanguagePatterns::latin, LanguagePatterns::russian, LanguagePatterns::twoPages;

TEST_F(LanguagePatterns, LanguageWithoutItsLettersIsWarnedOfOnceAndNotClaimed) {
    const SRun r = Run(latin, "--language Russian --format hocr " + twoPages.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, "warning: the pattern files hold no patterns of"), 1) << r.err;
    EXPECT_NE(r.err.find("of the letters of Russian ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Ж"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("ocr-langs"), std::string::npos);
    EXPECT_EQ(r.out.find(" lang="), std::string::npos);
    EXPECT_NE(r.out.find("ocr_page"), std::string::npos);
}

TEST_F(LanguagePatterns, LanguageWhoseLettersArePresentIsClaimedQuietly) {
    const SRun r = Run(russian, "--language Russian --format hocr " + twoPages.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning: the pattern files hold"), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.out, "<meta name=\"ocr-langs\" content=\"ru\" />"), 1) << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find(" lang=\"ru\""), std::string::npos);
    // The small set holds every English letter: English stays claimed and quiet on it.
    const SRun english = Run(latin, "--language EnglishUnitedStates --format hocr " + twoPages.string());
    ASSERT_EQ(english.status, 0) << english.err;
    EXPECT_EQ(english.err.find("warning: the pattern files hold"), std::string::npos) << english.err;
    EXPECT_NE(english.out.find(" lang=\"en-US\""), std::string::npos);
}

}  // namespace
