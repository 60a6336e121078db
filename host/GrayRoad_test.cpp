// Gray, colour, tilted and degraded pages read as their bilevel twin does: the sample page
// made gray, tinted, blurred, printed in light or coloured ink and turned, each read with the
// small trained set and scored by words against the page's text. Also the host's threshold and
// colour conversion on images made in memory.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/PageImage.h"
#include "host/TestFiles.h"
#include "host/TestSmallSet.h"

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kPages = LUMEN_HOST_TESTDATA;
const fs::path kDegraded = fs::path(LUMEN_HOST_TESTDATA).parent_path() / "degraded";

using host_test::ReadAll;
using host_test::WriteAll;

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Word accuracy in points: (n - edit distance over words) / n, n the truth's words.
double WordAccuracy(const std::string& read, const std::string& truth) {
    const std::vector<std::string> a = Words(read), b = Words(truth);
    return 100.0 * (double(b.size()) - double(host_test::EditDistance(a, b))) / double(b.size());
}

using SRun = host_test::SLumenRun;

// Trains the small pattern set into the test's folder and points a module folder of its own at
// it (the library copied, its companions linked), so that the build's own is left alone.
class CTrainedTest : public host_test::CScratchTest {
protected:
    void SetUp() override {
        host_test::CScratchTest::SetUp();
        std::string log;
        module = host_test::MakeTrainedModuleFolder(dir, log);
        ASSERT_FALSE(module.empty()) << log;
        truth = ReadAll(kDegraded / "page.txt");
        ASSERT_FALSE(truth.empty());
    }

    SRun Read(const fs::path& image) { return host_test::RunLumen(kLumen, module, "-q " + image.string(), dir); }

    // Each page reads to the end, by words within points of the bilevel sample page.
    void ExpectWithinOfTheTwin(const std::vector<std::pair<std::string, double>>& cases) {
        const SRun twin = Read(kPages / "page.tif");
        ASSERT_EQ(twin.status, 0) << twin.err;
        const double reference = WordAccuracy(twin.out, truth);
        for (const auto& [file, points] : cases) {
            SCOPED_TRACE(file);
            const SRun run = Read(kDegraded / file);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err.find("Internal error"), std::string::npos) << run.err;
            const double accuracy = WordAccuracy(run.out, truth);
            std::printf("%s: words %.1f %% (bilevel twin %.1f %%)\n", file.c_str(), accuracy, reference);
            EXPECT_GE(accuracy, reference - points) << run.out;
        }
    }

    fs::path module;
    std::string truth;
};

using GrayRoad = CTrainedTest;
using ColourInk = CTrainedTest;
using TiltedGray = CTrainedTest;

// Tinted paper and light ink within a point of the twin; a blur of 0x1.0 and a JPEG of quality
// 40 within three.
TEST_F(GrayRoad, DegradedPagesReadWithinTheirTargetOfTheBilevelTwin) {
    ExpectWithinOfTheTwin({{"tint.png", 1}, {"ink160.png", 1}, {"ink130-tint.png", 1}, {"blur10.png", 3},
                           {"jpeg40.jpg", 3}});
}

// Red ink on cream paper (a JPEG) and blue ink on cream read as black on white.
TEST_F(ColourInk, ColouredInkOnColouredPaperReadsAsBlackOnWhite) {
    ExpectWithinOfTheTwin({{"red-cream.jpg", 1}, {"blue-cream.png", 1}});
}

// An antialiased gray page tilted 0.3 degrees (below the drift that turns a page) and 3
// degrees (turned level first).
TEST_F(TiltedGray, TiltedGrayPageReadsAsTheLevelOne) {
    ExpectWithinOfTheTwin({{"tilt0.3.png", 1}, {"tilt3.png", 1}});
}

CPixPtr MakeGray(int w, int h) { return CPixPtr(pixCreate(w, h, 8)); }

// Paper falling off from 250 at the left to 120 at the right, with ink squares of 40 % of the
// paper's brightness: one threshold over the raw page would blacken the dark paper or lose the
// light ink; the levelled page gives exactly the squares.
TEST(GrayThreshold, UnevenPaperAndLightInkGiveExactlyTheInk) {
    struct SCase {
        const char* name;
        double ink;  // the ink's brightness as a fraction of the paper's
        int paperLeft, paperRight;
    } cases[] = {
        {"falloff, dark ink", 0.4, 250, 120},
        {"white, light ink 160", 160.0 / 255, 255, 255},
        {"tinted, light ink", 130.0 / 224, 224, 224},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 600, h = 300;
        CPixPtr gray = MakeGray(w, h);
        CPixPtr want(pixCreate(w, h, 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double paper = c.paperLeft + double(c.paperRight - c.paperLeft) * x / (w - 1);
                // 6-pixel strokes every 20 pixels, in rows of letters 30 high.
                const bool ink = (x % 20) < 6 && (y % 50) >= 10 && (y % 50) < 40;
                pixSetPixel(gray.get(), x, y, l_uint32(ink ? paper * c.ink : paper));
                pixSetPixel(want.get(), x, y, ink ? 1 : 0);
            }
        CPixPtr bits = BinarizeGray(gray.get());
        ASSERT_TRUE(bits);
        l_int32 same = 0;
        pixEqual(bits.get(), want.get(), &same);
        l_int32 black = 0, wanted = 0;
        pixCountPixels(bits.get(), &black, nullptr);
        pixCountPixels(want.get(), &wanted, nullptr);
        EXPECT_TRUE(same) << "black " << black << " of " << wanted;
    }
}

// The colour conversion keeps the channel that parts ink from paper best: red ink on cream
// paper is read in green (dark ink on light paper), blue ink on white in red; black ink on
// white keeps the luminance.
TEST(ColourInkConversion, ConversionPicksTheChannelThatPartsInkFromPaper) {
    struct SCase {
        const char* name;
        int ink[3], paper[3];
        int inkAtMost, paperAtLeast;
    } cases[] = {
        {"red on cream", {0xc0, 0x30, 0x20}, {0xf0, 0xe8, 0xc0}, 0x30, 0xe8},
        {"blue on white", {0x20, 0x40, 0xa0}, {0xff, 0xff, 0xff}, 0x20, 0xff},
        {"brown on gray", {0x70, 0x40, 0x20}, {0xc8, 0xc8, 0xc8}, 0x40, 0xc8},
        {"black on white", {0, 0, 0}, {0xff, 0xff, 0xff}, 0, 0xff},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPixPtr rgb(pixCreate(100, 60, 32));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const int* v = (x % 10) < 3 ? c.ink : c.paper;
                l_uint32 pixel = 0;
                composeRGBPixel(v[0], v[1], v[2], &pixel);
                pixSetPixel(rgb.get(), x, y, pixel);
            }
        CPixPtr gray = InkDarkness(rgb.get());
        ASSERT_TRUE(gray);
        ASSERT_EQ(pixGetDepth(gray.get()), 8);
        l_uint32 ink = 0, paper = 0;
        pixGetPixel(gray.get(), 1, 1, &ink);
        pixGetPixel(gray.get(), 5, 1, &paper);
        EXPECT_LE(int(ink), c.inkAtMost);
        EXPECT_GE(int(paper), c.paperAtLeast);
    }
}

}  // namespace
