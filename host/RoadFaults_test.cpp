// Faults of the recognition road, read through the built lumen with the small trained set: pages
// that once read memory outside a histogram, and pages whose lines without gaps stopped the
// whole page (and every page after it) with an internal error.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kRepro = fs::path(LUMEN_SOURCE) / "testdata/repro";
const fs::path kPages = LUMEN_HOST_TESTDATA;

using host_test::ReadAll;

struct SRun {
    int status = -1;
    std::string out, err;
};

int Letters(const std::string& text) {
    return int(std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; }));
}

// One module folder with the small trained set for the whole suite: training takes seconds.
class RoadFaults : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = host_test::MakeScratchFolder("road-faults");
        if (s_folder.empty()) return;
        s_module = host_test::MakeTrainedModuleFolder(s_folder, LUMEN_SOURCE, LUMEN_BUILD_DIR, s_log);
    }
    static void TearDownTestSuite() {
        if (!s_folder.empty()) fs::remove_all(s_folder);
        s_folder.clear();
        s_module.clear();
    }
    void SetUp() override {
        ASSERT_FALSE(s_folder.empty());
        ASSERT_FALSE(s_module.empty()) << s_log;
        dir = s_folder / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
    }

    // lumen -q IMAGE OUT with the trained module; OUT's text comes back as out.
    SRun Read(const fs::path& image) const {
        const fs::path out = dir / "out.txt";
        fs::remove(out);
        const std::string command = "LD_LIBRARY_PATH=" + s_module.string() + " " + kLumen + " -q " + image.string() +
                                    " " + out.string() + " 2>" + (dir / "stderr").string();
        const int raw = std::system(command.c_str());
        SRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(dir / "stderr");
        return r;
    }

    fs::path dir;
    static fs::path s_folder, s_module;
    static std::string s_log;
};

fs::path RoadFaults::s_folder, RoadFaults::s_module;
std::string RoadFaults::s_log;

// Pages with crooked gaps between the space candidates (rules drawn through the last line; a
// damaged old book page), and pages turned 7 and 90 degrees: each reads whole, with words and
// without an internal error (the sanitizer build runs the same test, and any report fails it).
TEST_F(RoadFaults, FixturesReadWithoutFault) {
    const struct {
        const char* file;
        int letters;  // a floor well below what each reads
    } kCases[] = {
        {"heap_overflow_EstimateGapLimit.tif", 100},
        {"uaf_EstimateGapLimit_g024.tif", 100},
        {"rot7_text300.tif", 3},
        {"rot90_text300.tif", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const fs::path image = kRepro / c.file;
        ASSERT_TRUE(fs::exists(image));
        const SRun run = Read(image);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("Internal error"), std::string::npos) << run.err;
        EXPECT_GE(Letters(run.out), c.letters) << run.out;
    }
}

// Lines whose image holds no gap between characters (gray ink that the band binarizes to
// nothing gives a line white from margin to margin) are classified with what they have: the
// page goes on, and so do the pages after it in one file.
TEST_F(RoadFaults, ShortGapLineKeepsThePage) {
    for (const char* file : {"gray_ink90.png", "gray_ink90_one_line.png"}) {
        SCOPED_TRACE(file);
        const fs::path image = kRepro / file;
        ASSERT_TRUE(fs::exists(image));
        const SRun run = Read(image);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("Internal error"), std::string::npos) << run.err;
    }

    // The gray page, then the sample page, in one TIFF: the sample page still reads.
    const fs::path file = dir / "two-pages.tif";
    PIX* gray = pixRead((kRepro / "gray_ink90_one_line.png").c_str());
    PIX* sample = pixRead((kPages / "page.tif").c_str());
    ASSERT_NE(gray, nullptr);
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(pixWriteTiff(file.c_str(), gray, IFF_TIFF_LZW, "w"), 0);
    ASSERT_EQ(pixWriteTiff(file.c_str(), sample, IFF_TIFF_G4, "a"), 0);
    pixDestroy(&gray);
    pixDestroy(&sample);
    const SRun run = Read(file);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Internal error"), std::string::npos) << run.err;
    const std::size_t feed = run.out.find('\f');
    ASSERT_NE(feed, std::string::npos) << run.out;
    std::string second;  // its words, one space apart
    for (const char c : run.out.substr(feed + 1))
        if (!std::isspace(static_cast<unsigned char>(c)))
            second += c;
        else if (!second.empty() && second.back() != ' ')
            second += ' ';
    EXPECT_NE(second.find("Lumen reads printed pages."), std::string::npos) << second;
    EXPECT_GE(Letters(second), 150) << second;
}

}  // namespace
