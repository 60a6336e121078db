// Words that no dictionary holds, read from a rendered page by lumen with trained patterns:
// addresses, file paths, telephone numbers, journal and legal citations, roman numbers and words
// that mix letters with digits. The share of words read exactly is printed and held to a floor.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "host/RenderedPage_test.h"
#include "host/TestFiles.h"
#include "host/TestSmallSet.h"

namespace fs = std::filesystem;

namespace {

// One paragraph a line; each line mixes ordinary words with the special ones.
const char* const kPage =
    "See http://www.example.com or mail info@example.org for the list.\n"
    "The report is in C:\\reports\\annual.txt and in \\\\server\\share\\notes.doc today.\n"
    "Call +7 495 123-45-67 or (495) 1234567 and ask for room 21.\n"
    "Smith, Nature 1998;12:345-350 and the rule in 12(a)(4)(D) were cited.\n"
    "Chapter XIX follows chapter IV and part XXXVIII ends the book.\n"
    "The F-16 took off on the 21st and the 3-D model came on the 2nd day.";

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The page as a bilevel 300 dpi file.
void WritePage(const LumenRender::SBitImage& bits, const fs::path& path)
{
    Pix* pix = pixCreate(bits.width, bits.height, 1);
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, 300, 300);
    ASSERT_EQ(pixWrite(path.c_str(), pix, IFF_TIFF_G4), 0);
    pixDestroy(&pix);
}

class MixedWords : public testing::Test {
protected:
    void SetUp() override
    {
        dir = host_test::MakeScratchFolder("special-words");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        if (!dir.empty()) fs::remove_all(dir);
    }
    fs::path dir;
};

// The words are compared in reading order by their edit distance: a word lost or split costs
// one, as a word misread does.
TEST_F(MixedWords, RenderedSpecialWords)
{
    const fs::path patterns = host_test::BuildSmallSet(dir);
    const fs::path module = host_test::MakeModuleFolderFor(dir, patterns);

    LumenRender::SRenderRequest r = PageRequest(kPage, 2550, 1200);
    r.font.ligatures = false;
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    const fs::path page = dir / "page.tif";
    WritePage(out.bits, page);

    const fs::path text = dir / "page.txt", err = dir / "stderr";
    const std::string command = host_test::WithModule(module) + LUMEN_HOST_COMMAND + std::string(" -q --language EnglishUnitedStates ") +
                                page.string() + " >" + text.string() + " 2>" + err.string();
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << host_test::ReadAll(err);

    const std::vector<std::string> truth = Words(kPage);
    const std::vector<std::string> read = Words(host_test::ReadAll(text));
    const std::size_t wrong = host_test::EditDistance(read, truth);
    const double accuracy = wrong >= truth.size() ? 0.0 : 100.0 * double(truth.size() - wrong) / double(truth.size());
    std::printf("word accuracy on special words: %.2f %% (%zu of %zu words wrong or missing)\n", accuracy, wrong,
                truth.size());
    // The aim is 95 %. The small pattern set has no "\\", "+" or "@" to read and loses a
    // capital T at the start of a line; it tells "C", "F", "X" from "c", "f", "x" and "V" from
    // "W" badly, which costs the roman numbers: about 80 % today.
    EXPECT_GE(accuracy, 75.0) << host_test::ReadAll(text);
}

}  // namespace
