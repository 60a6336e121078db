// Tests of the image and truth files: PGM and PBM read back through Leptonica and netpbm.
#include "data/render/RenderFiles.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"

namespace LumenRender {
namespace {

// The pixels netpbm reads from a file, through its plain (text) form.
std::vector<int> NetpbmPixels(const std::string& path, int& width, int& height) {
    FILE* p = popen(("pnmtoplainpnm '" + path + "'").c_str(), "r");
    std::string text;
    char buf[65536];
    // If the pipe could not be opened the loop ends at once and the text stays empty; the callers
    // then see no pixels and fail on their size checks.
    for (std::size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (p) pclose(p);
    std::istringstream in(text);
    std::string magic;
    int maxval = 1;
    in >> magic >> width >> height;
    // Only the gray form has a maximum value in its header. Reading one for P1 would swallow
    // pixels.
    if (magic == "P2") in >> maxval;
    std::vector<int> px;
    // Plain bilevel pixels may stand without spaces between them, so they are read digit by digit;
    // read as int, "0110" would come out as one number.
    if (magic == "P1") {
        char c;
        while (in >> c) px.push_back(c - '0');
    } else {
        int v;
        while (in >> v) px.push_back(v);
    }
    return px;
}

TEST(RenderFiles, ImagesReadBackThroughLeptonicaAndNetpbm) {
    SRenderRequest r;
    ApplyTextType("Normal", r);
    r.text = "Read back: gray 0..255, odd width";
    r.font.sizePt = 9;
    r.page.marginRight = 13;  // a width that is not a multiple of 8
    r.degradation.noiseSigma = 30;  // every gray level in use
    SRenderResult out = Render(r);
    // Guards the test's own premise: with a width divisible by 8 the padding at the end of PBM
    // rows would go untested.
    ASSERT_NE(out.bits.width % 8, 0);
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time from overwriting each other's
    // files.
    std::string prefix = (fs::temp_directory_path() / ("lumen_render_files_" + std::to_string(getpid()))).string();
    WriteRenderFiles(out, prefix);

    PIX* gray = pixRead((prefix + ".pgm").c_str());
    PIX* bits = pixRead((prefix + ".pbm").c_str());
    ASSERT_NE(gray, nullptr);
    ASSERT_NE(bits, nullptr);
    ASSERT_EQ(pixGetDepth(gray), 8);
    ASSERT_EQ(pixGetDepth(bits), 1);
    ASSERT_EQ(int(pixGetWidth(gray)), out.gray.width);
    ASSERT_EQ(int(pixGetHeight(bits)), out.bits.height);
    int grayDiff = 0, bitDiff = 0;
    for (int y = 0; y < out.gray.height; ++y)
        for (int x = 0; x < out.gray.width; ++x) {
            l_uint32 g = 0, b = 0;
            pixGetPixel(gray, x, y, &g);
            pixGetPixel(bits, x, y, &b);
            grayDiff += int(g) != 255 - out.gray.At(x, y);  // standard polarity: 0 is black
            bitDiff += int(b) != out.bits.At(x, y);         // 1 is black
        }
    EXPECT_EQ(grayDiff, 0);
    EXPECT_EQ(bitDiff, 0);
    pixDestroy(&gray);
    pixDestroy(&bits);

    int w = 0, h = 0;
    std::vector<int> g = NetpbmPixels(prefix + ".pgm", w, h);
    ASSERT_EQ(w, out.gray.width);
    // Must hold before the loop below, which indexes the rendering's ink by the position in g.
    ASSERT_EQ(g.size(), out.gray.ink.size());
    // Adds to the count of the Leptonica pass, which is zero here unless that pass has already
    // reported a failure.
    for (std::size_t i = 0; i < g.size(); ++i) grayDiff += g[i] != 255 - out.gray.ink[i];
    std::vector<int> b = NetpbmPixels(prefix + ".pbm", w, h);
    ASSERT_EQ(b.size(), out.bits.bits.size());
    for (std::size_t i = 0; i < b.size(); ++i) bitDiff += b[i] != out.bits.bits[i];
    EXPECT_EQ(grayDiff, 0);
    EXPECT_EQ(bitDiff, 0);
    for (const char* ext : {".pgm", ".pbm", ".json"}) fs::remove(prefix + ext);
}

TEST(RenderFiles, JsonEscapesAndIsStable) {
    SPageTruth t;
    t.textType = "quote \" backslash \\ tab \t";
    std::string json = EncodeTruthJson(t);
    // In the raw string the backslashes are literal characters of the JSON: the quote and the
    // backslash are each preceded by one, while the tab takes the six-character form.
    EXPECT_NE(json.find(R"("quote \" backslash \\ tab \u0009")"), std::string::npos) << json;
    EXPECT_EQ(json, EncodeTruthJson(t));
}

}  // namespace
}  // namespace LumenRender
