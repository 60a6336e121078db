// Tests of the renderer: exact masks and boxes, cluster texts, reproducibility and bad input.
#include "data/render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "data/render/RenderErrors.h"
#include "data/render/RenderFixture_test.h"
#include "data/render/RenderFiles.h"
#include "data/render/TextTypes.h"
#include "data/render/WordText.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace LumenRender {
namespace {

// Each case takes another drawing path on which the separate masks and the finished bitmap could
// come apart. The helper compares the two; the checks after it cover what only some cases have: a
// turn, a drop capital or an underline.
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
        // long, nearly level turned bars (more than FreeType draws in one piece)
        {"Underline", latin + " " + latin + " " + latin, ELayout::line, 0.02, 0},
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
        // Only the page cases set a size; 1400 x 1400 replaces whatever the request came with,
        // while line cases keep theirs.
        if (c.layout == ELayout::page) {
            r.page.width = 1400;
            r.page.height = 1400;
            r.page.dropCapLines = c.dropCap;
        }
        SRenderResult out = Render(r);
        ExpectExactTruth(out, c.type);
        // This only requires that a turn is recorded at all, which matters most for the 0.02
        // degree case, where the angle could easily be lost as zero.
        if (c.skew) {
            EXPECT_NE(out.truth.blocks[0].lines[0].skewDegrees, 0);
        }
        if (c.dropCap) {
            EXPECT_TRUE(out.truth.blocks[0].hasDropCap);
        }
        const SLineTruth& first = out.truth.blocks[0].lines[0];
        // The flag has to be tested before the mask is fetched, because underlineMask stays -1 on
        // a line without an underline and would index outside the masks.
        if (first.hasUnderline) {
            // One bar without gaps from L to R, also where a turned one was drawn in pieces.
            const SGlyphMask& bar = out.masks[first.underlineMask];
            EXPECT_NEAR(bar.ink.left, first.left, 1) << c.type;
            EXPECT_NEAR(bar.ink.right, first.right, 1) << c.type;
            // The ink box is half-open, so right and bottom are not visited. Each column counts
            // its rows at or above the ink threshold; two are required, so a seam between pieces
            // that leaves a column empty or one pixel thin fails. ASSERT stops at the first such
            // column instead of reporting every one.
            for (int x = bar.ink.left; x < bar.ink.right; ++x) {
                int ink = 0;
                for (int y = bar.ink.top; y < bar.ink.bottom; ++y) ink += bar.Ink(x, y);
                ASSERT_GE(ink, 2) << c.type << " column " << x;
            }
        }
    }
}

// The input spells the accent as a separate code point (U+0065 U+0301) and the expected text holds
// the single U+00E9, so a cluster text copied straight from the input would fail the first
// comparison.
TEST(Render, ClusterTextsJoinToTheTextInNfc) {
    // "e" with a combining acute becomes one cluster "é"; the texts of every script join back.
    SRenderRequest r = TypeRequest("Fax", "Cafe\xCC\x81 office");
    EXPECT_EQ(Joined(Render(r)), u"Caf\u00e9 office");
    // Only the text changes from round to round; the expected value goes through the same
    // normalization, so samples that are not in NFC already can still match.
    for (const char* s : {"latin", "cyrillic", "greek", "hebrew", "arabic"}) {
        r.text = Sample(s);
        EXPECT_EQ(Joined(Render(r)), NormalizeText(r.text, s)) << s;
    }
}

// Whether letters join depends on the font, so the path is fixed here instead of being left to the
// text type. The same request is then rendered with the feature off, and the joined text must not
// change with it.
TEST(Render, LigaturesFollowTheFeature) {
    SRenderRequest r = TypeRequest("Normal", "office fluffy");
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Gives the length, in UTF-16 units, of the longest cluster text on the first line. The text
    // is plain ASCII, so 1 means one letter per cluster and 2 or more means that letters were
    // merged.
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
    // The values are assigned by position, so reordering or inserting fields in the degradation
    // struct silently changes what this request asks for.
    r.degradation = {1.0, 20, 12, 0.01, 1.5, 0.8, 0.01};
    // The second rendering runs in the same process with the first result still alive, so state
    // left behind by the first call would show as a difference.
    SRenderResult a = Render(r), b = Render(r);
    EXPECT_EQ(EncodePgm(a.gray), EncodePgm(b.gray));
    EXPECT_EQ(EncodePbm(a.bits), EncodePbm(b.bits));
    EXPECT_EQ(EncodeTruthJson(a.truth), EncodeTruthJson(b.truth));
    // Without this, a renderer that ignored its seed would pass the three comparisons above.
    r.seed = 1;
    EXPECT_NE(EncodePgm(Render(r).gray), EncodePgm(a.gray));
    // Degradation changes pixels, never the truth's ink boxes of the clean masks.
    ExpectExactTruth(Render(TypeRequest("Fax", "clean")), "clean");
}

TEST(Render, AKeptRendererAndResultGiveWhatFreshRenderingsGive) {
    // One renderer and one result through pages and lines of other sizes, fonts, degradations,
    // doubled rows and the module's binarizer, then the first again: each the same, byte for
    // byte and mask for mask, as a rendering from scratch.
    std::vector<SRenderRequest> requests;
    SRenderRequest page = TypeRequest("Fax", Sample("latin") + "\n" + Sample("cyrillic"));
    page.layout = ELayout::page;
    page.page.width = 900;
    page.page.height = 600;
    page.degradation = {1.0, 20, 12, 0.01, 1.5, 0.8, 0.01};
    requests.push_back(page);
    requests.push_back(TypeRequest("Italic", Sample("greek")));
    // Starts as a copy of the degraded page, then resets the degradation to its defaults. The page
    // is 1000 wide where the first was 900, so image storage kept from the first rendering has the
    // wrong size for this one.
    SRenderRequest clean = page;
    clean.degradation = {};
    clean.page.width = 1000;
    clean.page.dropCapLines = 2;
    clean.underline = true;
    requests.push_back(clean);
    SRenderRequest low = TypeRequest("FaxLow", Sample("latin"));
    low.binarize = true;
    requests.push_back(low);
    requests.push_back(TypeRequest("Printer", Sample("ascii")));
    // The first request again, now after four others: anything they left in the renderer or in the
    // result must not reach this page.
    requests.push_back(page);
    CRenderer renderer;
    SRenderResult kept;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        renderer.Render(requests[i], kept);
        // The reference for each round comes from a call that shares neither the renderer nor the
        // result with the kept pair.
        SRenderResult fresh = Render(requests[i]);
        EXPECT_EQ(EncodePgm(kept.gray), EncodePgm(fresh.gray)) << i;
        EXPECT_EQ(EncodePbm(kept.bits), EncodePbm(fresh.bits)) << i;
        EXPECT_EQ(EncodeTruthJson(kept.truth), EncodeTruthJson(fresh.truth)) << i;
        // The three encoded files do not take the masks as input, so these are compared on their
        // own. The count is an ASSERT because the loop uses one index for both lists.
        ASSERT_EQ(kept.masks.size(), fresh.masks.size()) << i;
        for (std::size_t m = 0; m < kept.masks.size(); ++m) {
            EXPECT_EQ(kept.masks[m].box, fresh.masks[m].box) << i << " mask " << m;
            EXPECT_EQ(kept.masks[m].ink, fresh.masks[m].ink) << i << " mask " << m;
            // Comparing inside EXPECT_TRUE reports just the request and mask numbers on a failure,
            // without printing coverage bytes.
            EXPECT_TRUE(kept.masks[m].coverage == fresh.masks[m].coverage) << i << " mask " << m;
        }
    }
}

// Blank lines and the spaces around a word must vanish in parsing; otherwise empty or padded
// entries could be drawn as words.
TEST(Render, WordListsAreDrawnFromTheSeed) {
    auto words = ParseWordList("alpha\n  beta \n\ngamma\n");
    ASSERT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(MakeWordText(words, 3, 20, 5), MakeWordText(words, 3, 20, 5));
    EXPECT_NE(MakeWordText(words, 3, 20), MakeWordText(words, 4, 20));
    std::string text = MakeWordText(words, 3, 20, 5);
    // 20 words in paragraphs of 5 make 4 paragraphs, with a line break between neighbours and none
    // at the end: 3 in all.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// The first half works on a private font copy and lock file, and its steps build on each other:
// the lock is altered and restored before the font itself is altered. Moving a step changes which
// error the later ones meet.
TEST(Render, BadInputGivesOneClearError) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("lumen_render_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The copy will be altered below, which must not happen to the installed font. Its bytes are
    // the same, so the hash recorded for the original fits it too.
    fs::copy_file(dejavu, dir / "copy.ttf", fs::copy_options::overwrite_existing);
    CFontLock defaultLock = CFontLock::Load(CFontLock::DefaultPath());
    const SFontLockEntry* real = defaultLock.Find(dejavu);
    ASSERT_NE(real, nullptr);
    {
        // A lock line holds path, package, version and SHA-256. The inner block ends the stream's
        // life, so the text is on disk before a rendering reads it.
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
    // A kept renderer opens its font again when the lock's entry for it changes.
    CRenderer renderer;
    SRenderResult kept;
    EXPECT_NO_THROW(renderer.Render(r, kept));
    std::string goodLock;
    {
        std::ifstream in(dir / "fonts.lock");
        goodLock.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string bad = goodLock;
        // A SHA-256 is 64 hexadecimal digits, so the replacement keeps the line's shape: the lock
        // still parses and fails only when the hash is compared.
        bad.replace(bad.find(real->sha256), 64, std::string(64, '0'));
        std::ofstream(dir / "fonts.lock") << bad;
    }
    // The renderer already holds this font open from the call above, and the font file has not
    // changed. The error can appear only if the lock is consulted again for a font that is already
    // open.
    EXPECT_EQ(ErrorId([&] { renderer.Render(r, kept); }), "ERR_RENDER_FONT_HASH");
    std::ofstream(dir / "fonts.lock") << goodLock;
    // With the lock restored, the same renderer and result must work again after the exception.
    EXPECT_NO_THROW(renderer.Render(r, kept));
    {
        // Opening for both reading and writing keeps the contents, where writing alone would
        // truncate the file. One byte is overwritten in place, so the size stays the same and only
        // the hash can tell.
        std::fstream f(dir / "copy.ttf", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1000);
        f.put('\x5a');
    }
    EXPECT_EQ(ErrorId([&] { Render(r); }), "ERR_RENDER_FONT_HASH");
    // The lock lists this file with the hash of its empty content, so the hash check passes and
    // the failure comes from opening it as a font.
    r.fontPath = (dir / "notafont.ttf").string();
    EXPECT_EQ(ErrorId([&] { Render(r); }), "ERR_RENDER_FONT_OPEN");
    // The installed font is a good file, but the temporary lock names only the two files in the
    // test directory.
    r.fontPath = dejavu;
    EXPECT_EQ(ErrorId([&] { Render(r); }), "ERR_RENDER_FONT_NOT_LOCKED");
    EXPECT_EQ(ErrorId([&] { CFontLock::Parse("/a b c d\n", "x"); }), "ERR_RENDER_BAD_LOCK");

    // A new request, so the cases below do not use the temporary lock.
    SRenderRequest ok = TypeRequest("Normal", "text");
    // In order: a two-byte lead with nothing after it, an encoded surrogate (U+D800), a page too
    // small for the line, and a text whose first two characters are followed by the ideograph
    // U+4E00. Size 0 x 0 appears where the page size is not the point.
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
    // One word wider than the page has no place to break; further down, 400 short words can be
    // broken into lines but are too many for the height. Both must give the same error.
    page.text = "Incomprehensibilities";
    EXPECT_EQ(ErrorId([&] { Render(page); }), "ERR_RENDER_NO_FIT");
    page.text = MakeWordText({"word", "list"}, 1, 400);
    EXPECT_EQ(ErrorId([&] { Render(page); }), "ERR_RENDER_NO_FIT");
    // The text that does not fit is still in place, so the expected error also fixes the order:
    // parameters are checked before the layout is tried.
    page.degradation.skewDegrees = 90;
    EXPECT_EQ(ErrorId([&] { Render(page); }), "ERR_RENDER_BAD_PARAMETER");

    // The command: a message, a non-zero exit and no file.
    std::string prefix = (dir / "out").string();
    // The $'...' quoting that turns \xc3 into a raw byte is a bash feature, and std::system may
    // start another shell. Hence the explicit bash -c; inside its double quotes the outer shell
    // passes the sequence on unchanged.
    std::string cmd = std::string(LUMEN_RENDER_COMMAND) + " --type Normal --text $'caf\\xc3' --out " + prefix +
                      " 2>" + (dir / "err.txt").string();
    int rc = std::system(("bash -c \"" + cmd + "\"").c_str());
    EXPECT_NE(rc, 0);
    std::ifstream err(dir / "err.txt");
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("not valid UTF-8"), std::string::npos) << message;
    for (const char* ext : {".pgm", ".pbm", ".json"}) EXPECT_FALSE(fs::exists(prefix + ext)) << ext;
    // Counts every name that begins with the output prefix, so a partly written file under some
    // other ending is noticed too.
    int left = 0;
    for (const auto& e : fs::directory_iterator(dir)) left += e.path().filename().string().find("out") == 0;
    EXPECT_EQ(left, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace LumenRender

namespace LumenRender {
namespace {

TEST(Render, EveryFontOfEveryTextTypeGivesExactTruth) {
    // One line of each script a font covers; the truth names the type and its code.
    for (const std::string& type : TextTypeNames())
        for (int f = 0; f < TextTypeFontCount(type); ++f)
            for (const std::string& script : TextTypeScripts(type, f)) {
                SRenderRequest r = TypeRequest(type, ScriptSample(script), f);
                r.font.sizePt = 8;
                r.degradation.dropout = 0;
                SRenderResult out = Render(r);
                std::string what = type + " " + r.fontPath + " " + script;
                ExpectExactTruth(out, what);
                EXPECT_EQ(out.truth.textType, type);
                EXPECT_EQ(out.truth.textTypeCode, TextTypeCode(type));
                EXPECT_EQ(Joined(out), NormalizeText(r.text, what)) << what;
            }
    // The loop compares the truth with the same function that supplies the codes, so a renumbering
    // would pass there. These lines pin three of them to fixed numbers.
    EXPECT_EQ(TextTypeCode("Typewriter"), 1);
    EXPECT_EQ(TextTypeCode("Printer"), 2);
    EXPECT_EQ(TextTypeCode("Gothic"), 10);
    EXPECT_EQ(ErrorId([] { TextTypeCode("Index"); }), "ERR_RENDER_BAD_PARAMETER");
    SRenderRequest r;
    // Font indices run from 0 to count - 1, so the count itself is the first one out of range.
    EXPECT_EQ(ErrorId([&] { ApplyTextType("Bold", r, TextTypeFontCount("Bold")); }), "ERR_RENDER_BAD_PARAMETER");
}

// All renderings use one request and differ in the emboldening alone, so the number of ink pixels
// can be compared directly.
TEST(Render, EmboldeningMakesHeavierInkAndNegativeLighter) {
    auto inkOf = [](const SRenderResult& out) {
        return std::count(out.bits.bits.begin(), out.bits.bits.end(), 1);
    };
    SRenderRequest r = TypeRequest("Bold", Sample("latin"));
    long plain = inkOf(Render(r));
    r.font.embolden = 0.025;
    SRenderResult heavy = Render(r);
    ExpectExactTruth(heavy, "emboldened");
    // In whole numbers: if the plain line has 10000 ink pixels, the heavy one needs more than
    // 12000 and the thinned one below fewer than 9500. The margins demand a visible change, not a
    // few edge pixels.
    EXPECT_GT(inkOf(heavy), plain * 6 / 5);
    r.font.embolden = -0.01;
    SRenderResult light = Render(r);
    ExpectExactTruth(light, "thinned");
    EXPECT_LT(inkOf(light), plain * 19 / 20);
    // One value on each side of the accepted range of -0.03 to 0.1.
    for (double bad : {-0.05, 0.2}) {
        r.font.embolden = bad;
        EXPECT_EQ(ErrorId([&] { Render(r); }), "ERR_RENDER_BAD_PARAMETER") << bad;
    }
}

TEST(Render, ClustersOfLatinCyrillicAndGreekHaveGraphemes) {
    for (const char* s : {"latin", "cyrillic", "greek", "ascii"}) {
        SRenderRequest r = TypeRequest("Normal", Sample(s));
        r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // ligatures "ffi", "fl"
        SRenderResult out = Render(r);
        EXPECT_TRUE(out.truth.missingGraphemes.empty()) << s;
        for (const auto& c : out.truth.blocks[0].lines[0].clusters) {
            // The grapheme field is 0 when none was found, so its value means something only after
            // this check.
            ASSERT_TRUE(c.hasGrapheme) << s;
            int id = 0;
            // A text the catalog knows gives its own grapheme; the Greek letters that share a
            // shape with a Latin one give that one's.
            if (FindGraphemeByText(c.text.c_str(), id)) {
                EXPECT_EQ(c.grapheme, id) << s;
            }
        }
    }
    // Latin "o", Cyrillic "о" and Greek "ο" are one shape, one grapheme.
    SRenderRequest r = TypeRequest("Normal", "o \xD0\xBE \xCE\xBF");
    SRenderResult out = Render(r);
    const auto& cl = out.truth.blocks[0].lines[0].clusters;
    // Three letters and two spaces: the letters are at 0, 2 and 4, the spaces at 1 and 3. The
    // lower-case letter is expected to give the grapheme that the catalog returns for "O".
    ASSERT_EQ(cl.size(), 5u);
    EXPECT_EQ(cl[0].grapheme, GetGraphemeByText(u"O"));
    EXPECT_EQ(cl[2].grapheme, cl[0].grapheme);
    EXPECT_EQ(cl[4].grapheme, cl[0].grapheme);
    EXPECT_EQ(cl[1].grapheme, GetGraphemeByText(u"SPACE"));
}

TEST(Render, ClustersWithoutGraphemeAreReported) {
    // The catalog has no Arabic letters: each letter is listed with its place, none dropped.
    SRenderRequest r = TypeRequest("Fax", Sample("arabic"));
    SRenderResult out = Render(r);
    const auto& clusters = out.truth.blocks[0].lines[0].clusters;
    std::size_t without = 0;
    for (const auto& c : clusters) without += !c.hasGrapheme;
    // At least one cluster must lack a grapheme; with none, the loop below would have nothing to
    // check and the test would pass empty.
    ASSERT_GT(without, 0u);
    ASSERT_EQ(out.truth.missingGraphemes.size(), without);
    for (const auto& m : out.truth.missingGraphemes) {
        // The text is a single line, so every entry has to point into the one cluster list fetched
        // above. Block and line are checked before the index is used on it.
        ASSERT_EQ(m.block, 0);
        ASSERT_EQ(m.line, 0);
        ASSERT_LT(std::size_t(m.cluster), clusters.size());
        EXPECT_FALSE(clusters[m.cluster].hasGrapheme);
        EXPECT_EQ(clusters[m.cluster].text, m.text);
    }
    // An opening bracket followed by an object shows that the list is written out with entries,
    // not as an empty array.
    EXPECT_NE(EncodeTruthJson(out.truth).find("\"clusters_without_grapheme\": [\n    {"), std::string::npos);
}

TEST(Render, LinesCarryTheMeasuresOfAHostLayout) {
    // Two paragraphs over two columns, one of them turned: B, U, the band UB..LB, L, R and the
    // flag of a line whose text does not go on.
    SRenderRequest r = TypeRequest("Normal", MakeWordText({"alpha", "beta", "gamma", "delta", "Ypsilon"}, 5, 60, 35));
    r.layout = ELayout::page;
    r.page.width = 1500;
    r.page.height = 700;
    r.page.columns = 2;
    r.page.columnGap = 60;
    r.degradation.skewDegrees = 1.5;
    r.seed = 3;
    SRenderResult out = Render(r);
    ExpectExactTruth(out, "page");
    // At least two, not exactly two: a paragraph that runs over the end of a column may be split
    // into more blocks.
    ASSERT_GE(out.truth.blocks.size(), 2u);
    int ends = 0, lines = 0;
    const SLineTruth* previous = nullptr;
    for (const auto& b : out.truth.blocks)
        for (std::size_t i = 0; i < b.lines.size(); ++i) {
            const SLineTruth& l = b.lines[i];
            ++lines;
            ends += (l.flags & kLineEndsText) != 0;
            // No bit other than the end-of-text flag may be set.
            EXPECT_EQ(l.flags & ~kLineEndsText, 0u);
            EXPECT_GE(l.box.left, l.left - 2);  // a serif may reach a little left of the pen
            EXPECT_LE(l.right, 1500 - r.page.marginRight);
            // A line is turned about its start, so even with the skew its first pen position stays
            // at L and B, up to rounding to whole pixels.
            EXPECT_NEAR(l.clusters.front().penX, l.left, 1.0);
            EXPECT_NEAR(l.clusters.front().penY, l.baseline, 1.0);
            // Base lines must descend only inside a block. The first line of a block is skipped
            // because a new column begins again at the top of the page.
            if (previous && i > 0) {
                EXPECT_GT(l.baseline, previous->baseline);
            }
            previous = &l;
        }
    // The 60 words make paragraphs of 35 and 25: each ends once, wherever its lines fall.
    EXPECT_EQ(ends, 2);
    EXPECT_GT(lines, 4);
    const std::string json = EncodeTruthJson(out.truth);
    for (const char* key : {"\"base_line\"", "\"top\"", "\"band_top\"", "\"band_bottom\"", "\"left\"", "\"right\"",
                            "\"flags\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
}

// The first rendering has unequal resolutions; each of the others shares one axis with it and so
// serves as the reference for that axis alone.
TEST(Render, XAndYResolutionsActApart) {
    // At 204 x 196 the line is as wide as at 204 x 204 and as high as at 196 x 196.
    auto line = [](int x, int y) {
        SRenderRequest r = TypeRequest("Normal", Sample("latin"));
        r.font.xDpi = x;
        r.font.yDpi = y;
        return Render(r);
    };
    SRenderResult apart = line(204, 196), wide = line(204, 204), high = line(196, 196);
    const SLineTruth &a = apart.truth.blocks[0].lines[0], &w = wide.truth.blocks[0].lines[0],
                     &h = high.truth.blocks[0].lines[0];
    ASSERT_EQ(a.clusters.size(), w.clusters.size());
    for (std::size_t i = 0; i < a.clusters.size(); ++i) {
        // Pen positions and advances along a level line depend on the horizontal resolution only,
        // so they must agree to floating-point precision, while ink edges get a pixel of
        // tolerance.
        EXPECT_DOUBLE_EQ(a.clusters[i].penX, w.clusters[i].penX) << i;
        EXPECT_DOUBLE_EQ(a.clusters[i].advance, w.clusters[i].advance) << i;
        // Coverage at an edge depends a little on the other axis: within a pixel.
        EXPECT_NEAR(a.clusters[i].ink.left, w.clusters[i].ink.left, 1) << i;
        EXPECT_NEAR(a.clusters[i].ink.right, w.clusters[i].ink.right, 1) << i;
        EXPECT_NEAR(a.clusters[i].ink.Height(), h.clusters[i].ink.Height(), 1) << i;
    }
    // Widths and heights are compared as differences, so the place of the line within its image
    // does not matter.
    EXPECT_EQ(a.right - a.left, w.right - w.left);
    EXPECT_EQ(a.baseline - a.top, h.baseline - h.top);
    EXPECT_EQ(a.xHeight, h.xHeight);
    EXPECT_EQ(a.capHeight, h.capHeight);
    EXPECT_EQ(apart.truth.xDpi, 204);
    EXPECT_EQ(apart.truth.yDpi, 196);
}

}  // namespace
}  // namespace LumenRender

namespace LumenRender {
namespace {

// Reads in binary, so nothing is translated before the comparison. A file that cannot be opened is
// recorded as a failure and gives an empty string; EXPECT is needed because ASSERT cannot be used
// in a function that returns a value.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Command, WordListPagesAreReproducibleFiles) {
    // A page drawn from a word list with a seed, through the command: the same seed gives the
    // same three files byte for byte, another seed other words.
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("lumen_render_command_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        // The list mixes Latin, Cyrillic and Greek words, so the command has to carry UTF-8 from
        // the file through to the page. The block closes the file before the command starts.
        std::ofstream words(dir / "words.txt");
        words << "alpha\nbeta\n\xD0\xB3\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0\ndelta\n\xCE\xB5\xCF\x88\xCE\xB9\xCE\xBB\xCE\xBF\xCE\xBD\n";
    }
    // Returns the status of the command, 0 on success. The seed and the output name are all that
    // differs between runs; 120 words in paragraphs of 40 give three paragraphs.
    auto run = [&](const std::string& seed, const std::string& out) {
        std::string cmd = std::string(LUMEN_RENDER_COMMAND) + " --type Typewriter --words " +
                          (dir / "words.txt").string() + " --count 120 --paragraph 40 --layout page --page 1600x1200" +
                          " --columns 2 --column-gap 40 --noise 8 --seed " + seed + " --out " + (dir / out).string();
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(run("17", "a"), 0);
    ASSERT_EQ(run("17", "b"), 0);
    ASSERT_EQ(run("18", "c"), 0);
    for (const char* ext : {".pgm", ".pbm", ".json"}) {
        std::string a = FileBytes((dir / "a").string() + ext);
        // Two empty files would compare as equal, so the content is checked first.
        EXPECT_FALSE(a.empty()) << ext;
        // The two runs wrote under different names, so equality also means that the output name
        // does not get into any of the files.
        EXPECT_EQ(a, FileBytes((dir / "b").string() + ext)) << ext;
        EXPECT_NE(a, FileBytes((dir / "c").string() + ext)) << ext;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace LumenRender
