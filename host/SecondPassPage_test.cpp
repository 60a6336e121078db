// A rendered two-column page read by lumen through the session with the small trained set and
// the build's English dictionary, as it writes it in hOCR: the spaces between its words are
// where the renderer put them (nearly all found, nearly none added), and the share of words
// read exactly is printed.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "host/RenderedPage_test.h"
#include "host/TestFiles.h"
#include "host/TestSmallSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace {

namespace fs = std::filesystem;

const char* const kText =
    "The river ran past the old town and the fields beyond it.\n"
    "Every morning the baker opened his shop at six and sold bread to the people who walked by.\n"
    "In the second column the story goes on with the market, where farmers brought their fruit.\n"
    "When the evening came the lamps were lit and the streets grew quiet again.";

LumenRender::SRenderResult RenderPage()
{
    LumenRender::SRenderRequest r = PageRequest(kText, 2400, 900);
    r.font.ligatures = false;
    r.page.columns = 2;
    r.page.columnGap = 150;
    return LumenRender::Render(r);
}

struct SWord {
    std::string text;
    Mrw::CRect box;
};

// The rendered words of each line in reading order: the clusters between spaces.
std::vector<std::vector<SWord>> TruthLines(const LumenRender::SPageTruth& truth)
{
    std::vector<std::vector<SWord>> lines;
    for (const LumenRender::SBlockTruth& block : truth.blocks)
        for (const LumenRender::SLineTruth& line : block.lines) {
            lines.emplace_back();
            bool open = false;
            for (const LumenRender::SClusterTruth& c : line.clusters) {
                if (c.ink.IsRectEmpty()) {
                    open = false;
                    continue;
                }
                if (!open) lines.back().push_back({});
                open = true;
                SWord& w = lines.back().back();
                w.text += Mrw::CUnicodeString(c.text).ToUtf8();
                if (w.box.IsRectEmpty()) w.box = c.ink;
                else w.box.UnionRect(w.box, c.ink);
            }
        }
    return lines;
}

// The ocrx_word elements of each ocr_line, in document order.
std::vector<std::vector<SWord>> HocrLines(const std::string& hocr)
{
    std::vector<std::vector<SWord>> lines;
    const std::regex item("class=\"(ocr_line|ocrx_word)\"[^>]*title=\"bbox (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) (-?[0-9]+)"
                          "[^\"]*\">([^<]*)<");
    for (auto it = std::sregex_iterator(hocr.begin(), hocr.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1] == "ocr_line") {
            lines.emplace_back();
            continue;
        }
        if (lines.empty()) lines.emplace_back();
        lines.back().push_back(
            {m[6], Mrw::CRect(std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]))});
    }
    return lines;
}

// A space: the right edge of the word before it and the left edge of the word after it, on
// the line whose middle row is given.
struct SSpace {
    int before, after, row;
};
std::vector<SSpace> Spaces(const std::vector<std::vector<SWord>>& lines)
{
    std::vector<SSpace> spaces;
    for (const auto& line : lines)
        for (size_t i = 1; i < line.size(); ++i)
            spaces.push_back({line[i - 1].box.right, line[i].box.left, (line[i].box.top + line[i].box.bottom) / 2});
    return spaces;
}
bool Matches(const SSpace& a, const SSpace& b, int rowTolerance)
{
    return std::abs(a.before - b.before) <= 3 && std::abs(a.after - b.after) <= 3 && std::abs(a.row - b.row) <= rowTolerance;
}

TEST(SecondPass, RenderedPageWords)
{
    const fs::path lang = fs::path(LUMEN_BUILD_DIR) / "bin" / "lang";
    ASSERT_TRUE(fs::exists(lang / "en.ldic")) << "the build's dictionaries are missing";
    const fs::path scratch = host_test::MakeScratchFolder("second-pass-page");
    ASSERT_FALSE(scratch.empty());
    const fs::path patterns = host_test::BuildSmallSet(scratch);
    ASSERT_TRUE(fs::exists(patterns)) << "the small trained set was not built";

    const LumenRender::SRenderResult out = RenderPage();
    ASSERT_GE(out.truth.blocks.size(), 2u);
    const std::vector<std::vector<SWord>> truth = TruthLines(out.truth);

    // lumen itself, on a module folder of the test's own whose SharedFiles.ini names the set,
    // with the build's dictionaries beside the module.
    const fs::path module = host_test::MakeModuleFolderFor(scratch, patterns);
    fs::create_directory_symlink(lang, module / "lang");
    const fs::path image = scratch / "page.png", hocr = scratch / "page.html";
    {
        Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
        for (int y = 0; y < out.bits.height; ++y)
            for (int x = 0; x < out.bits.width; ++x)
                if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
        pixSetResolution(pix, 300, 300);
        ASSERT_EQ(pixWrite(image.c_str(), pix, IFF_PNG), 0);
        pixDestroy(&pix);
    }
    const std::string command = host_test::WithModule(module) + "'" LUMEN_HOST_COMMAND "' -q -f hocr -l English " +
                                image.string() + " " + hocr.string() + " 2>" + (scratch / "err").string();
    const int status = std::system(command.c_str());
    ASSERT_EQ(status, 0) << host_test::ReadAll(scratch / "err");
    const std::vector<std::vector<SWord>> got = HocrLines(host_test::ReadAll(hocr));
    fs::remove_all(scratch);

    const std::vector<SSpace> want = Spaces(truth), have = Spaces(got);
    const int rowTolerance = 20;
    size_t found = 0, extra = 0;
    std::string missed, added;
    for (const SSpace& s : want) {
        if (std::any_of(have.begin(), have.end(), [&](const SSpace& h) { return Matches(s, h, rowTolerance); }))
            ++found;
        else
            missed += " " + std::to_string(s.before) + ".." + std::to_string(s.after) + "@" + std::to_string(s.row);
    }
    for (const SSpace& h : have)
        if (std::none_of(want.begin(), want.end(), [&](const SSpace& s) { return Matches(s, h, rowTolerance); })) {
            ++extra;
            added += " " + std::to_string(h.before) + ".." + std::to_string(h.after) + "@" + std::to_string(h.row);
        }
    // Words read exactly: a word of the page whose box and text the hOCR gives.
    size_t words = 0, right = 0, elements = 0;
    for (const auto& line : got) elements += line.size();
    for (const auto& line : truth)
        for (const SWord& w : line) {
            ++words;
            for (const auto& g : got)
                for (const SWord& h : g)
                    if (std::abs(h.box.left - w.box.left) <= 3 && std::abs(h.box.right - w.box.right) <= 3 &&
                        std::abs(h.box.top - w.box.top) <= rowTolerance && h.text == w.text)
                        ++right;
        }
    ASSERT_GT(want.size(), 0u);
    const double foundShare = 100.0 * double(found) / double(want.size());
    const double extraShare = 100.0 * double(extra) / double(want.size());
    std::printf("spaces: %zu of %zu found (%.1f %%), %zu added (%.1f %%); %zu word elements for %zu words\n", found,
                want.size(), foundShare, extra, extraShare, elements, words);
    std::printf("word accuracy: %.1f %% (%zu of %zu words)\n", 100.0 * double(right) / double(words), right, words);
    EXPECT_GE(foundShare, 99.0) << "missed:" << missed;
    EXPECT_LE(extraShare, 1.0) << "added:" << added;
}

}  // namespace
