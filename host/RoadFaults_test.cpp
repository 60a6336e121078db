// Faults of the recognition road, read through the built lumen with the small trained set: pages
// that once read memory outside a histogram, and pages whose lines without gaps stopped the
// whole page (and every page after it) with an internal error, and long lines without a space:
// a segment too long for one graph within the work limit is read in stretches and comes out
// whole, as one word; a line that no stretch can shorten (an underline joins all its letters) is
// read as far as the limit lets it, and lumen says so and exits 2.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "host/TestFiles.h"
#include "host/TestSmallSet.h"

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kRepro = fs::path(LUMEN_SOURCE) / "testdata/repro";
const fs::path kPages = LUMEN_HOST_TESTDATA;

using host_test::ReadAll;

// The first n letters of a running text without spaces.
std::string UnspacedText(std::size_t n) {
    const std::string sentence = "thequickbrownfoxleapsoverthelazydogandrunsawayintothedarkforestwherenobodycanfindit";
    std::string text;
    while (text.size() < n) text += sentence;
    return text.substr(0, n);
}

// text as one line of 10-point FreeSerif at 300 dpi, without ligatures (a ligature is one glyph
// for two letters). A glued line is underlined, the top two rows of its underline made into
// dashes a letter's x-height long that alternate between the two rows: the line keeps no white
// column to part its pieces at, and a reading that takes the solid rest of the underline out
// still finds its letters glued by the dashes.
Pix* RenderLine(const std::string& text, bool glued) {
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType("Normal", r, 4);
    r.font.sizePt = 10;
    r.font.xDpi = r.font.yDpi = 300;
    r.font.ligatures = false;
    r.text = text;
    r.layout = LumenRender::ELayout::line;
    r.underline = glued;
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
    for (int y = 0; y < out.bits.height; ++y)
        for (int x = 0; x < out.bits.width; ++x)
            if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    if (glued) {
        const LumenRender::SLineTruth& line = out.truth.blocks.at(0).lines.at(0);
        const int y = line.underline.top, dash = std::max(4, line.xHeight);
        for (int x = line.box.left; x < line.box.right; ++x) {
            const int row = ((x - line.box.left) / dash) % 2;
            pixSetPixel(pix, x, y + row, 1);
            pixClearPixel(pix, x, y + 1 - row);
        }
    }
    pixSetResolution(pix, 300, 300);
    return pix;
}

using SRun = host_test::SLumenRun;

int Letters(const std::string& text) {
    return int(std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; }));
}

// One module folder with the small trained set for the whole suite: training takes seconds.
class RoadFaults : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = host_test::MakeScratchFolder("road-faults");
        if (s_folder.empty()) return;
        s_module = host_test::MakeTrainedModuleFolder(s_folder, s_log);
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
        SRun r = host_test::RunLumen(kLumen, s_module, "-q " + image.string() + " " + out.string(), dir);
        r.out = ReadAll(out);
        return r;
    }

    // lumen ARGS with the trained module; its standard output comes back as out.
    SRun Run(const std::string& args) const { return host_test::RunLumen(kLumen, s_module, args, dir); }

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

// Below the length where one graph reaches the work limit (about 160 letters), at it and far
// past it: every line reads exactly, as one word, with no warning.
TEST_F(RoadFaults, LongUnspacedLinesReadWhole) {
    for (const std::size_t n : {140u, 160u, 200u, 400u}) {
        SCOPED_TRACE(std::to_string(n) + " letters");
        const std::string text = UnspacedText(n);
        Pix* pix = RenderLine(text, false);
        const int width = int(pixGetWidth(pix));
        const fs::path image = dir / ("line" + std::to_string(n) + ".tif");
        ASSERT_EQ(pixWrite(image.c_str(), pix, IFF_TIFF_G4), 0);
        pixDestroy(&pix);
        SRun r = Run("-q " + image.string());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, text + "\n");
        if (n != 400) continue;
        // One word from the first letter's ink to the last one's (the line has a margin of 16).
        const fs::path hocr = dir / "line.html";
        r = Run("-q -f hocr " + image.string() + " " + hocr.string());
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string page = ReadAll(hocr);
        const std::regex word("class=\"ocrx_word\"[^>]*title=\"bbox (-?[0-9]+) -?[0-9]+ (-?[0-9]+) -?[0-9]+[^\"]*\">([^<]*)<");
        const auto first = std::sregex_iterator(page.begin(), page.end(), word);
        ASSERT_EQ(std::distance(first, std::sregex_iterator()), 1) << page;
        EXPECT_EQ((*first)[3], text);
        EXPECT_NEAR(std::stoi((*first)[1]), 16, 3);
        EXPECT_NEAR(std::stoi((*first)[2]), width - 16, 3);
    }
}

// An underline joins the letters of a line into one piece of ink with no white gap to part
// it at: the work limit still stops its graph. The text is written as far as it was read, the
// warning names the image (and the page of a file of several), and lumen exits 2; the page
// before it, read whole, is written as always.
TEST_F(RoadFaults, CutLineWarnsAndExitsTwo) {
    const std::string whole = UnspacedText(160);
    Pix* plain = RenderLine(whole, false);
    Pix* glued = RenderLine(UnspacedText(400), true);
    const fs::path single = dir / "glued.tif", pages = dir / "pages.tif";
    ASSERT_EQ(pixWrite(single.c_str(), glued, IFF_TIFF_G4), 0);
    ASSERT_EQ(pixWriteTiff(pages.c_str(), plain, IFF_TIFF_G4, "w"), 0);
    ASSERT_EQ(pixWriteTiff(pages.c_str(), glued, IFF_TIFF_G4, "a"), 0);
    pixDestroy(&plain);
    pixDestroy(&glued);

    // The letters of the cut-short reading also make the resolution look wrong; the note on
    // that comes first.
    SRun r = Run("-q " + single.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.ends_with("lumen: " + single.string() +
                                ": the recognizer's work limit cut a line short; the output holds what it read of it\n"))
        << r.err;
    EXPECT_FALSE(r.out.empty());
    // The hOCR holds the same words.
    const fs::path hocr = dir / "glued.html";
    const SRun h = Run("-q -f hocr " + single.string() + " " + hocr.string());
    EXPECT_EQ(h.status, 2);
    EXPECT_EQ(h.err, r.err);
    EXPECT_NE(ReadAll(hocr).find("class=\"ocrx_word\""), std::string::npos);

    r = Run("-q " + pages.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.ends_with("lumen: " + pages.string() +
                                ": the recognizer's work limit cut a line short on page 2; the output holds what it read of it\n"))
        << r.err;
    EXPECT_EQ(r.out.substr(0, whole.size() + 2), whole + "\n\f");
}

}  // namespace
