// Long lines without a space through the lumen command with the small trained set: a segment
// too long for one graph within the work limit is read in stretches and comes out whole, as one
// word; a line that no stretch can shorten (an underline joins all its letters) is read as far
// as the limit lets it, and lumen says so and exits 2.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "host/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using host_test::ReadAll;
using host_test::WriteAll;

struct SRun {
    int status = -1;
    std::string out, err;
};

// The first n letters of a running text without spaces.
std::string Letters(std::size_t n) {
    const std::string sentence = "thequickbrownfoxleapsoverthelazydogandrunsawayintothedarkforestwherenobodycanfindit";
    std::string text;
    while (text.size() < n) text += sentence;
    return text.substr(0, n);
}

// text as one line of 10-point FreeSerif at 300 dpi, without ligatures (a ligature is one glyph
// for two letters), underlined when asked.
Pix* RenderLine(const std::string& text, bool underline) {
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType("Normal", r, 4);
    r.font.sizePt = 10;
    r.font.xDpi = r.font.yDpi = 300;
    r.font.ligatures = false;
    r.text = text;
    r.layout = LumenRender::ELayout::line;
    r.underline = underline;
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
    for (int y = 0; y < out.bits.height; ++y)
        for (int x = 0; x < out.bits.width; ++x)
            if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, 300, 300);
    return pix;
}

// The small trained set in the test's own folder, and a module folder whose SharedFiles.ini
// points at it (as CommandTest.SamplePageReadsWithTheSmallTrainedSet has it). The harvest works
// in a build folder of the test's own, so that tests that train at the same time do not share
// its files.
class RoadFaults : public host_test::CScratchTest {
protected:
    void SetUp() override {
        CScratchTest::SetUp();
        const fs::path built = fs::path(LUMEN_BUILD_DIR) / "bin";
        const fs::path build = dir / "build";
        fs::create_directories(build);
        fs::create_directory_symlink(built, build / "bin");
        const std::string patterns = (dir / "StandardPatterns").string();
        ASSERT_EQ(std::system((std::string(LUMEN_SOURCE) + "/data/train/build-patterns.sh small " + build.string() + " " +
                               patterns + " >" + (dir / "train.log").string() + " 2>&1")
                                  .c_str()),
                  0)
            << ReadAll(dir / "train.log");
        module = dir / "module";
        fs::create_directories(module);
        const fs::path library = fs::canonical(built / "liblumen.so");
        fs::copy_file(library, module / library.filename());
        for (const auto& e : fs::directory_iterator(built)) {
            const std::string name = e.path().filename().string();
            const bool lumen = name.rfind("liblumen.so", 0) == 0 && name != library.filename().string();
            const bool companion = name.rfind("lib", 0) != 0 && e.path().extension() == ".so";
            if (lumen) fs::create_symlink(library.filename(), module / name);
            if (companion) fs::create_symlink(e.path(), module / name);
        }
        WriteAll(module / "SharedFiles.ini", "[Folders]\nStandardPatterns = " + patterns + "\n");
    }

    SRun Run(const std::string& args) {
        const std::string command = "LD_LIBRARY_PATH=" + module.string() + " " + LUMEN_HOST_COMMAND + " " + args + " >" +
                                    (dir / "stdout").string() + " 2>" + (dir / "stderr").string();
        const int raw = std::system(command.c_str());
        SRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadAll(dir / "stdout");
        r.err = ReadAll(dir / "stderr");
        return r;
    }

    fs::path module;
};

// Below the length where one graph reaches the work limit (about 160 letters), at it and far
// past it: every line reads exactly, as one word, with no warning.
TEST_F(RoadFaults, LongUnspacedLinesReadWhole) {
    for (const std::size_t n : {140u, 160u, 200u, 400u}) {
        SCOPED_TRACE(std::to_string(n) + " letters");
        const std::string text = Letters(n);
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
        const std::regex word("class=\"ocrx_word\"[^>]*title=\"bbox (-?[0-9]+) -?[0-9]+ (-?[0-9]+) -?[0-9]+\">([^<]*)<");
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
    const std::string whole = Letters(160);
    Pix* plain = RenderLine(whole, false);
    Pix* underlined = RenderLine(Letters(400), true);
    const fs::path single = dir / "underlined.tif", pages = dir / "pages.tif";
    ASSERT_EQ(pixWrite(single.c_str(), underlined, IFF_TIFF_G4), 0);
    ASSERT_EQ(pixWriteTiff(pages.c_str(), plain, IFF_TIFF_G4, "w"), 0);
    ASSERT_EQ(pixWriteTiff(pages.c_str(), underlined, IFF_TIFF_G4, "a"), 0);
    pixDestroy(&plain);
    pixDestroy(&underlined);

    SRun r = Run("-q " + single.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lumen: " + single.string() +
                         ": the recognizer's work limit cut a line short; the output holds what it read of it\n");
    EXPECT_FALSE(r.out.empty());
    // The hOCR holds the same words.
    const fs::path hocr = dir / "underlined.html";
    const SRun h = Run("-q -f hocr " + single.string() + " " + hocr.string());
    EXPECT_EQ(h.status, 2);
    EXPECT_EQ(h.err, r.err);
    EXPECT_NE(ReadAll(hocr).find("class=\"ocrx_word\""), std::string::npos);

    r = Run("-q " + pages.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lumen: " + pages.string() +
                         ": the recognizer's work limit cut a line short on page 2; the output holds what it read of it\n");
    EXPECT_EQ(r.out.substr(0, whole.size() + 2), whole + "\n\f");
}

}  // namespace
