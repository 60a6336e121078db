// Tests of the renderer: exact masks and boxes, cluster texts, reproducibility and bad input.
#include "data/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "data/render/RenderErrors.h"
#include "data/render/RenderFiles.h"
#include "data/render/TextTypes.h"
#include "data/render/WordText.h"

namespace LumenRender {
namespace {

std::string Sample(const std::string& name) {
    std::ifstream in(std::string(LUMEN_RENDER_TESTDATA) + "/" + name + ".txt");
    EXPECT_TRUE(in) << name;
    std::string s;
    std::getline(in, s);
    return s;
}

SRenderRequest TypeRequest(const std::string& type, const std::string& text) {
    SRenderRequest r;
    ApplyTextType(type, r);
    r.text = text;
    r.font.sizePt = 11;
    return r;
}

std::string ErrorId(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mrw::CErrorException& e) {
        return e.Id().ToUtf8();
    }
    return "no error";
}

// The tight box of the ink of some masks, found pixel by pixel.
Mrw::CRect TightBox(const SRenderResult& r, const std::vector<int>& masks) {
    Mrw::CRect box;
    for (int m : masks) {
        const SGlyphMask& g = r.masks[m];
        for (int y = g.box.top; y < g.box.bottom; ++y)
            for (int x = g.box.left; x < g.box.right; ++x)
                if (g.Ink(x, y)) box.UnionRect(box, Mrw::CRect(x, y, x + 1, y + 1));
    }
    return box;
}

void ExpectExactTruth(const SRenderResult& r, const std::string& what) {
    SBitImage un{r.bits.width, r.bits.height, std::vector<std::uint8_t>(r.bits.bits.size(), 0)};
    for (const auto& m : r.masks)
        for (int y = m.box.top; y < m.box.bottom; ++y)
            for (int x = m.box.left; x < m.box.right; ++x)
                if (m.Ink(x, y)) un.bits[std::size_t(y) * un.width + x] = 1;
    EXPECT_TRUE(un.bits == r.bits.bits) << what << ": the masks' union differs from the bilevel image";
    int clusters = 0;
    for (const auto& b : r.truth.blocks) {
        if (b.hasDropCap) {
            EXPECT_EQ(b.dropCap.cluster.ink, TightBox(r, b.dropCap.cluster.masks)) << what;
        }
        for (const auto& l : b.lines) {
            Mrw::CRect lineBox;
            for (const auto& c : l.clusters) {
                EXPECT_EQ(c.ink, TightBox(r, c.masks)) << what << " cluster " << clusters;
                if (!c.ink.IsRectEmpty()) {
                    EXPECT_FALSE(c.masks.empty());
                }
                lineBox.UnionRect(lineBox, c.ink);
                ++clusters;
            }
            if (l.hasUnderline) {
                EXPECT_EQ(l.underline, TightBox(r, {l.underlineMask})) << what;
                lineBox.UnionRect(lineBox, l.underline);
            }
            EXPECT_EQ(l.box, lineBox) << what;
        }
    }
    EXPECT_GT(clusters, 0) << what;
}

TEST(Render, MaskUnionIsTheBilevelImageAndBoxesAreTight) {
    std::string latin = Sample("latin");
    struct Case {
        const char* type;
        std::string text;
        ELayout layout;
        double skew;
        int dropCap;
    } cases[] = {
        {"Normal", latin, ELayout::line, 0, 0},
        {"Italic", latin, ELayout::line, 0, 0},        // overhanging, touching glyphs
        {"Bold", Sample("cyrillic"), ELayout::line, 2.5, 0},  // turned line
        {"Printer", Sample("greek"), ELayout::line, 0, 0},   // dots
        {"Underline", latin, ELayout::line, 0, 0},     // the bar crosses the descenders
        {"Typewriter", latin, ELayout::page, 0, 3},    // jittered base lines, drop capital
        {"FaxLow", latin + "\n" + Sample("hebrew"), ELayout::page, 0, 0},  // doubled rows
        {"Gothic", latin, ELayout::line, 0, 0},
        {"OCR-A", Sample("ascii"), ELayout::line, 0, 0},
        {"OCR-B", Sample("ascii"), ELayout::line, 0, 0},
    };
    for (const auto& c : cases) {
        SRenderRequest r = TypeRequest(c.type, c.text);
        r.degradation.dropout = 0;  // pixel changes are not part of the truth
        r.layout = c.layout;
        r.degradation.skewDegrees = c.skew;
        r.seed = 7;
        if (c.layout == ELayout::page) {
            r.page.width = 1400;
            r.page.height = 1400;
            r.page.dropCapLines = c.dropCap;
        }
        SRenderResult out = Render(r);
        ExpectExactTruth(out, c.type);
        if (c.skew) {
            EXPECT_NE(out.truth.blocks[0].lines[0].skewDegrees, 0);
        }
        if (c.dropCap) {
            EXPECT_TRUE(out.truth.blocks[0].hasDropCap);
        }
    }
}

std::u16string Joined(const SRenderResult& r) {
    std::u16string s;
    for (const auto& b : r.truth.blocks)
        for (const auto& l : b.lines)
            for (const auto& c : l.clusters) s += c.text;
    return s;
}

TEST(Render, ClusterTextsJoinToTheTextInNfc) {
    // "e" with a combining acute becomes one cluster "é"; the texts of every script join back.
    SRenderRequest r = TypeRequest("Fax", "Cafe\xCC\x81 office");
    EXPECT_EQ(Joined(Render(r)), u"Caf\u00e9 office");
    for (const char* s : {"latin", "cyrillic", "greek", "hebrew", "arabic"}) {
        r.text = Sample(s);
        EXPECT_EQ(Joined(Render(r)), NormalizeText(r.text, s)) << s;
    }
}

TEST(Render, LigaturesFollowTheFeature) {
    SRenderRequest r = TypeRequest("Normal", "office fluffy");
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto longest = [](const SRenderResult& out) {
        std::size_t n = 0;
        for (const auto& c : out.truth.blocks[0].lines[0].clusters) n = std::max(n, c.text.size());
        return n;
    };
    EXPECT_GE(longest(Render(r)), 2u);  // "ffi" or "fl" as one glyph
    r.font.ligatures = false;
    SRenderResult off = Render(r);
    EXPECT_EQ(longest(off), 1u);
    EXPECT_EQ(Joined(off), u"office fluffy");
}

TEST(Render, SameInputAndSeedGiveIdenticalFiles) {
    SRenderRequest r = TypeRequest("Fax", Sample("latin") + "\n" + Sample("cyrillic"));
    r.layout = ELayout::page;
    r.page.width = 900;
    r.page.height = 600;
    r.degradation = {1.0, 20, 12, 0.01, 1.5, 0.8, 0.01};
    SRenderResult a = Render(r), b = Render(r);
    EXPECT_EQ(EncodePgm(a.gray), EncodePgm(b.gray));
    EXPECT_EQ(EncodePbm(a.bits), EncodePbm(b.bits));
    EXPECT_EQ(EncodeTruthJson(a.truth), EncodeTruthJson(b.truth));
    r.seed = 1;
    EXPECT_NE(EncodePgm(Render(r).gray), EncodePgm(a.gray));
    // Degradation changes pixels, never the truth's ink boxes of the clean masks.
    ExpectExactTruth(Render(TypeRequest("Fax", "clean")), "clean");
}

TEST(Render, WordListsAreDrawnFromTheSeed) {
    auto words = ParseWordList("alpha\n  beta \n\ngamma\n");
    ASSERT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(MakeWordText(words, 3, 20, 5), MakeWordText(words, 3, 20, 5));
    EXPECT_NE(MakeWordText(words, 3, 20), MakeWordText(words, 4, 20));
    std::string text = MakeWordText(words, 3, 20, 5);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST(Render, BadInputGivesOneClearError) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("lumen_render_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    fs::copy_file(dejavu, dir / "copy.ttf", fs::copy_options::overwrite_existing);
    CFontLock defaultLock = CFontLock::Load(CFontLock::DefaultPath());
    const SFontLockEntry* real = defaultLock.Find(dejavu);
    ASSERT_NE(real, nullptr);
    {
        std::ofstream lock(dir / "fonts.lock");
        lock << (dir / "copy.ttf").string() << " fonts-dejavu-core 2.37-6 " << real->sha256 << "\n";
        lock << (dir / "notafont.ttf").string() << " none 1 "
             << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n";  // empty file
        std::ofstream(dir / "notafont.ttf").flush();
    }
    SRenderRequest r = TypeRequest("Normal", "text");
    r.lockPath = (dir / "fonts.lock").string();
    r.fontPath = (dir / "copy.ttf").string();
    EXPECT_NO_THROW(Render(r));
    {
        std::fstream f(dir / "copy.ttf", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1000);
        f.put('\x5a');
    }
    EXPECT_EQ(ErrorId([&] { Render(r); }), "ERR_RENDER_FONT_HASH");
    r.fontPath = (dir / "notafont.ttf").string();
    EXPECT_EQ(ErrorId([&] { Render(r); }), "ERR_RENDER_FONT_OPEN");
    r.fontPath = dejavu;
    EXPECT_EQ(ErrorId([&] { Render(r); }), "ERR_RENDER_FONT_NOT_LOCKED");
    EXPECT_EQ(ErrorId([&] { CFontLock::Parse("/a b c d\n", "x"); }), "ERR_RENDER_BAD_LOCK");

    SRenderRequest ok = TypeRequest("Normal", "text");
    struct Case {
        std::string text;
        int width, height;
        const char* id;
    } cases[] = {
        {"caf\xC3", 0, 0, "ERR_RENDER_BAD_UTF8"},
        {"\xED\xA0\x80 surrogate", 0, 0, "ERR_RENDER_BAD_UTF8"},
        {"a line", 40, 40, "ERR_RENDER_NO_FIT"},
        {"Ω \xE2\x82\xAC \xE4\xB8\x80", 0, 0, "ERR_RENDER_NO_GLYPH"},  // no CJK in the font
    };
    for (const auto& c : cases) {
        SRenderRequest q = ok;
        q.text = c.text;
        q.page.width = c.width;
        q.page.height = c.height;
        EXPECT_EQ(ErrorId([&] { Render(q); }), c.id) << c.text;
    }
    SRenderRequest page = ok;
    page.layout = ELayout::page;
    page.page.width = 300;
    page.page.height = 300;
    page.text = "Incomprehensibilities";
    EXPECT_EQ(ErrorId([&] { Render(page); }), "ERR_RENDER_NO_FIT");
    page.text = MakeWordText({"word", "list"}, 1, 400);
    EXPECT_EQ(ErrorId([&] { Render(page); }), "ERR_RENDER_NO_FIT");
    page.degradation.skewDegrees = 90;
    EXPECT_EQ(ErrorId([&] { Render(page); }), "ERR_RENDER_BAD_PARAMETER");

    // The command: a message, a non-zero exit and no file.
    std::string prefix = (dir / "out").string();
    std::string cmd = std::string(LUMEN_RENDER_COMMAND) + " --type Normal --text $'caf\\xc3' --out " + prefix +
                      " 2>" + (dir / "err.txt").string();
    int rc = std::system(("bash -c \"" + cmd + "\"").c_str());
    EXPECT_NE(rc, 0);
    std::ifstream err(dir / "err.txt");
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("not valid UTF-8"), std::string::npos) << message;
    for (const char* ext : {".pgm", ".pbm", ".json"}) EXPECT_FALSE(fs::exists(prefix + ext)) << ext;
    int left = 0;
    for (const auto& e : fs::directory_iterator(dir)) left += e.path().filename().string().find("out") == 0;
    EXPECT_EQ(left, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace LumenRender
