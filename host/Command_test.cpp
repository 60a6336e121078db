// The lumen command as a user runs it: bad input, the output file, and the sample page.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <csignal>
#include <random>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host/TestSmallSet.h"
#include "host/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kPages = LUMEN_HOST_TESTDATA;

using host_test::ReadAll;
using host_test::WriteAll;

using SRun = host_test::SLumenRun;

class CommandTest : public host_test::CScratchTest {
protected:
    void TearDown() override {
        if (!trained.empty()) fs::remove_all(trained);
        CScratchTest::TearDown();
    }
    // From now on lumen reads with the small trained set: built in a folder of the test's own
    // (apart from dir), beside a module folder whose SharedFiles.ini names it.
    void UseSmallSet() {
        trained = host_test::MakeScratchFolder("trained");
        ASSERT_FALSE(trained.empty());
        const fs::path patterns = host_test::BuildSmallSet(trained);
        const fs::path module = host_test::MakeModuleFolderFor(trained, patterns);
        prefix = host_test::WithModule(module);
    }
    // Runs lumen with the arguments (paths under dir and testdata need no quoting).
    SRun Run(const std::string& args) {
        const std::string command = prefix + kLumen + " " + args + " >" + (dir / "stdout").string() + " 2>" +
                                    (dir / "stderr").string();
        const int raw = std::system(command.c_str());
        SRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadAll(dir / "stdout");
        r.err = ReadAll(dir / "stderr");
        fs::remove(dir / "stdout");
        fs::remove(dir / "stderr");
        return r;
    }
    // The names in dir, temporary files included.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path trained;
    std::string prefix;  // before the command: the module lumen runs on
};

TEST_F(CommandTest, BadInputGivesAClearErrorAndLeavesNoOutput) {
    const std::string tiff = ReadAll(kPages / "page.tif");
    ASSERT_GT(tiff.size(), 1000u);
    std::string damaged = tiff;  // the image data and its strip offsets overwritten
    for (std::size_t i = 8; i < damaged.size(); ++i) damaged[i] = char(0xA5 ^ i);
    struct SCase {
        const char* name;
        std::string bytes;   // the file's content; unused for a folder or a missing file
        bool folder, missing;
        const char* message;  // a part of the error text
    };
    const SCase cases[] = {
        {"empty.tif", "", false, false, "is empty"},
        {"folder.tif", "", true, false, "is a folder"},
        {"missing.tif", "", false, true, "cannot open"},
        {"text.tif", "This is not an image.\n", false, false, "damaged or not an image file"},
        {"truncated.tif", tiff.substr(0, tiff.size() / 3), false, false, "page.tif"},
        {"damaged.tif", damaged, false, false, "page.tif"},
        {"gif.tif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13), false, false, "damaged"},
        {"jp2.tif", std::string("\0\0\0\x0C" "jP  \r\n\x87\n" "\0\0\0\x14" "ftypjp2 ", 24), false, false,
         "is a jp2 image; Lumen reads TIFF, PNG, JPEG, PNM, BMP, GIF and WebP files"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = dir / c.name;
        if (c.folder) fs::create_directory(input);
        else if (!c.missing) WriteAll(input, c.bytes);
        const std::vector<std::string> before = Files();
        for (const char* format : {"text", "hocr"}) {
            const SRun r = Run(std::string("-q -f ") + format + " " + input.string() + " " + (dir / "out").string());
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.empty());
            EXPECT_EQ(r.err.rfind("lumen: " + input.string() + ": ", 0), 0u) << r.err;
            // One line; the part that matters is named.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            if (std::string(c.message) != "page.tif") {
                EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            }
            EXPECT_EQ(Files(), before);  // neither the output nor a temporary file
        }
    }
}

TEST_F(CommandTest, FailedRunKeepsTheOldOutputFile) {
    WriteAll(dir / "out.txt", "old text\n");
    WriteAll(dir / "empty.png", "");
    EXPECT_EQ(Run("-q " + (dir / "empty.png").string() + " " + (dir / "out.txt").string()).status, 1);
    EXPECT_EQ(ReadAll(dir / "out.txt"), "old text\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"empty.png", "out.txt"}));
}

TEST_F(CommandTest, OutputThatCannotBeWrittenIsAnError) {
    const std::string page = (kPages / "page.tif").string();
    fs::create_directory(dir / "folder");
    for (const std::string& out : {(dir / "folder").string(), (dir / "missing" / "out.txt").string()}) {
        SCOPED_TRACE(out);
        const SRun r = Run("-q -L " + page + " " + out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("lumen: " + out + ": ", 0), 0u) << r.err;
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    const int full = std::system((kLumen + " -q -L " + page + " >/dev/full 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1);
}

// Lines-only mode sets its value for the page alone: the user's configuration file is read as
// before and left as it was.
TEST_F(CommandTest, LinesOnlyLeavesTheUserConfigurationAlone) {
    const std::string page = (kPages / "page.tif").string();
    const std::string reference = Run("-q -L " + page).out;
    ASSERT_NE(reference.find("Line:U="), std::string::npos);
    // The option wins over the user's own value of the same name.
    const std::string user = "\xEF\xBB\xBF; mine\n[Lumen\\Control]\nLinesExtractionOnly = false\n";
    WriteAll(dir / "user.ini", user);
    // The temporary configuration goes to TMPDIR, so the check of dir below finds one left.
    const std::string env = "LUMEN_CONFIG=" + (dir / "user.ini").string() + " TMPDIR=" + dir.string() + " ";
    const std::string command = kLumen;
    const auto run = [&](const std::string& args) {
        const std::string line = env + command + " " + args + " >" + (dir / "out").string() + " 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << ReadAll(dir / "out");
        const std::string out = ReadAll(dir / "out");
        fs::remove(dir / "out");
        return out;
    };
    EXPECT_EQ(run("-q -L " + page), reference);
    EXPECT_EQ(ReadAll(dir / "user.ini"), user);
    // A user who asks for lines in the file gets them without the option.
    WriteAll(dir / "user.ini", "[Lumen\\Control]\nLinesExtractionOnly = yes\n");
    EXPECT_EQ(run("-q " + page), reference);
    EXPECT_EQ(Files(), std::vector<std::string>{"user.ini"});
}

// A run ended by a signal removes its temporary files.
TEST_F(CommandTest, SignalLeavesNoTemporaryFile) {
    // A page of 640000 small squares, below the layout's limit, still at work when the
    // signal comes.
    Pix* grid = pixCreate(16000, 16000, 1);
    for (int y = 0; y < 16000; y += 20)
        for (int x = 0; x < 16000; x += 20) pixRasterop(grid, x, y, 8, 8, PIX_SET, nullptr, 0, 0);
    ASSERT_EQ(pixWrite((dir / "noise.tif").c_str(), grid, IFF_TIFF_G4), 0);
    pixDestroy(&grid);
    const std::string command = "TMPDIR=" + dir.string() + " " + kLumen + " -q -L " + (dir / "noise.tif").string() +
                                " " + (dir / "out.txt").string() + " 2>/dev/null & pid=$!; sleep 0.3; kill -TERM $pid;" +
                                " wait $pid; exit $?";
    const int raw = std::system(("sh -c '" + command + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);  // ended by the signal, not finished
    EXPECT_EQ(Files(), std::vector<std::string>{"noise.tif"});
}

TEST_F(CommandTest, OptionsHelpVersionAndUsageErrors) {
    const SRun help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: lumen [options] IMAGE [OUTPUT]\n", 0), 0u);
    const SRun version = Run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("lumen ", 0), 0u);
    for (const char* args : {"", "--format=pdf a.tif", "--bogus a.tif", "a.tif b.txt c.txt", "-r 0 a.tif",
                             "--language=Klingonese a.tif", "-f"}) {
        SCOPED_TRACE(args);
        const SRun r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("Try 'lumen --help'"), std::string::npos) << r.err;
    }
}

// The hOCR output is XML that Python's own parser reads, with every box inside the page.
// Answers the counts of ocr_page, ocr_carea, ocr_line and ocrx_word, and the line boxes.
std::string CheckHocr(const fs::path& file, int width, int height) {
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "ns = '{http://www.w3.org/1999/xhtml}'\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "for e in root.iter():\n"
        "    t = e.get('title', '')\n"
        "    if 'bbox' in t:\n"
        "        l, tp, r, b = map(int, t.split('bbox ')[1].split(';')[0].split())\n"
        "        assert 0 <= l <= r <= int(sys.argv[2]) and 0 <= tp <= b <= int(sys.argv[3]), t\n"
        "classes = [e.get('class') for e in root.iter() if e.get('class')]\n"
        "print(' '.join(str(classes.count(c)) for c in ('ocr_page', 'ocr_carea', 'ocr_line', 'ocrx_word')))\n"
        "for e in root.iter():\n"
        "    if e.get('class') == 'ocr_line': print(e.get('title'))\n";
    const fs::path py = file.parent_path() / "check.py";
    WriteAll(py, script);
    const std::string counts = (file.parent_path() / "counts").string();
    const std::string command = "python3 " + py.string() + " " + file.string() + " " + std::to_string(width) + " " +
                                std::to_string(height) + " >" + counts;
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(file);
    const std::string got = ReadAll(counts);
    fs::remove(py);
    fs::remove(counts);
    return got;
}

// The drawn lines of the sample page: left, top, right, bottom, base.
std::vector<std::array<int, 5>> DrawnLines() {
    std::ifstream in(kPages / "page-lines.txt");
    std::vector<std::array<int, 5>> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream s(text);
        int block, line;
        std::array<int, 5> l{};
        s >> block >> line >> l[0] >> l[1] >> l[2] >> l[3] >> l[4];
        lines.push_back(l);
    }
    return lines;
}

TEST_F(CommandTest, SamplePageAsTextAndHocr) {
    UseSmallSet();
    const std::string page = (kPages / "page.tif").string();
    const auto drawn = DrawnLines();
    ASSERT_EQ(drawn.size(), 11u);
    for (const bool linesOnly : {false, true}) {
        SCOPED_TRACE(linesOnly ? "lines only" : "recognition");
        const std::string mode = linesOnly ? "--lines-only " : "";
        const SRun text = Run("-q " + mode + page + " " + (dir / "page.txt").string());
        EXPECT_EQ(text.status, 0) << text.err;
        // Nothing on standard error: the page has words.
        EXPECT_EQ(text.err, "");
        const SRun hocr = Run("-q -f hocr " + mode + page + " " + (dir / "page.html").string());
        EXPECT_EQ(hocr.status, 0) << hocr.err;
        const std::string found = CheckHocr(dir / "page.html", 1275, 700);
        // Standard output gets the same bytes as the file.
        EXPECT_EQ(Run("-q -f hocr " + mode + page).out, ReadAll(dir / "page.html"));
        EXPECT_EQ(Run("-q " + mode + page).out, ReadAll(dir / "page.txt"));
        EXPECT_EQ(Files(), (std::vector<std::string>{"page.html", "page.txt"}));
        if (linesOnly) {
            // Every drawn line, one word each: the layout the module was given, in the
            // module's words under a header that names them, and in hOCR with the line's box
            // in page coordinates, its measures and no words.
            std::istringstream lines(ReadAll(dir / "page.txt"));
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line, "# Line:U=top,B=base,H=height,UB=band top,LB=band bottom,L=left,R=right");
            std::size_t k = 0;
            while (std::getline(lines, line)) {
                if (line.empty()) continue;  // between the blocks
                ASSERT_LT(k, drawn.size());
                int u, b, h, ub, lb, l, r;
                ASSERT_EQ(std::sscanf(line.c_str(), "Line:U=%d,B=%d,H=%d,UB=%d,LB=%d,L=%d,R=%d", &u, &b, &h, &ub, &lb,
                                      &l, &r), 7) << line;
                const auto& d = drawn[k++];
                EXPECT_NEAR(l, d[0], 2) << line;
                EXPECT_NEAR(u, d[1], 2) << line;
                EXPECT_NEAR(r, d[2], 2) << line;
                EXPECT_NEAR(b, d[4], 2) << line;
                EXPECT_EQ(h, b - u);
                EXPECT_TRUE(ub <= u && b <= lb) << line;
            }
            EXPECT_EQ(k, drawn.size());
            EXPECT_EQ(found.rfind("1 2 11 0\n", 0), 0u) << found;
            std::istringstream titles(found);
            std::getline(titles, line);
            for (const auto& d : drawn) {
                ASSERT_TRUE(std::getline(titles, line));
                int l, t, r, b, slope, offset;
                ASSERT_EQ(std::sscanf(line.c_str(), "bbox %d %d %d %d; baseline %d %d", &l, &t, &r, &b, &slope,
                                      &offset), 6) << line;
                EXPECT_NEAR(l, d[0], 2) << line;
                EXPECT_NEAR(t, d[1], 2) << line;
                EXPECT_NEAR(r, d[2], 2) << line;
                EXPECT_NEAR(b, d[3], 2) << line;
                EXPECT_NEAR(b + offset, d[4], 2) << line;
            }
        } else {
            // Every line of the page with its words: the sample's text has 43.
            EXPECT_EQ(found.rfind("1 2 11 43\n", 0), 0u) << found;
        }
        fs::remove(dir / "page.txt");
        fs::remove(dir / "page.html");
    }
}

// Character errors of a reading against the truth: the edit distance of the two texts with
// their white space folded to single spaces.
std::size_t CharacterErrors(const std::string& read, const std::string& truth) {
    auto fold = [](const std::string& t) {
        std::string out;
        for (char c : t) {
            const bool space = c == ' ' || c == '\n' || c == '\t';
            if (space && (out.empty() || out.back() == ' ')) continue;
            out += space ? ' ' : c;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    };
    return host_test::EditDistance(fold(read), fold(truth));
}

// With the small trained set (built here, in the test's own folder) the sample page reads as
// text: the classifiers get the patterns of every grapheme the session's context allows.
// The floor lies below what the page reliably reads.
TEST_F(CommandTest, SamplePageReadsWithTheSmallTrainedSet) {
    // The module finds its patterns folder through SharedFiles.ini beside itself: a module folder
    // of the test's own (the library copied, its companions linked) leaves the build's alone.
    UseSmallSet();
    const SRun run = Run("-q " + (kPages / "page.tif").string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string truth =
        "Lumen reads printed pages. This sample page was drawn with a Debian font in two columns of plain text at "
        "three hundred dots per inch, so that the host finds two blocks and their lines, and the module reads them "
        "line by line.";
    // An unrecognized character is one placeholder, the private-use reading the character tables
    // give it, never its name spelled out.
    EXPECT_EQ(run.out.find("UNKNOWN"), std::string::npos) << run.out;
    const std::size_t errors = CharacterErrors(run.out, truth);
    const double accuracy = 1.0 - double(errors) / double(truth.size());
    std::printf("sample page: %zu character errors in %zu, accuracy %.1f %%\n", errors, truth.size(), 100 * accuracy);
    EXPECT_GE(accuracy, 0.96) << run.out;
    // Letters whose capital has their shape are written by their height on the line.
    EXPECT_NE(run.out.find("of plain text"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the host"), std::string::npos) << run.out;
}

// The sample page written by Leptonica in every format lumen reads, bilevel, gray and colour
// (dark blue on pale yellow, and black on a transparent background, which is paper): the
// bilevel files give the lines of the TIFF exactly, the gray
// and colour ones (binarized by lumen; WebP's lossy) within a pixel or two.
// The hOCR files are valid XHTML 1.0 (xmllint against the DTD, without the network) and follow
// the hOCR property grammar; lines-only files have no words and no text, and both modes name
// the language given, whatever its case.
TEST_F(CommandTest, HocrValidatesAgainstXhtmlAndTheHocrGrammar) {
    UseSmallSet();
    const char* source = std::getenv("LUMEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string checker = "python3 " + (fs::path(source) / "tools/check_hocr.py").string();
    const std::string page = (kPages / "page.tif").string();
    for (const bool linesOnly : {true, false}) {
        SCOPED_TRACE(linesOnly ? "lines only" : "recognized");
        const std::string file = (dir / "page.html").string();
        const SRun run = Run(std::string("-q -f hocr -l englishunitedstates ") + (linesOnly ? "-L " : "") + page + " " + file);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string hocr = ReadAll(file);
        EXPECT_NE(hocr.find("<meta name=\"ocr-langs\" content=\"en-US\" />"), std::string::npos);
        EXPECT_NE(hocr.find(" lang=\"en-US\""), std::string::npos);
        EXPECT_EQ(std::system(("xmllint --valid --nonet --noout " + file + " 2>" + (dir / "xmllint").string()).c_str()), 0)
            << ReadAll(dir / "xmllint");
        EXPECT_EQ(std::system((checker + (linesOnly ? " --lines-only " : " ") + file + " >" + (dir / "faults").string()).c_str()), 0)
            << ReadAll(dir / "faults");
        if (linesOnly) {
            EXPECT_EQ(hocr.find("ocrx_word"), std::string::npos);
            const std::size_t at = hocr.find("; x_size 35; x_lumen_band ");
            ASSERT_NE(at, std::string::npos);
            // The checker sees a damaged measure and a word in a lines-only file.
            std::string bad = hocr;
            bad.replace(at, 11, "; x_size 3x");
            WriteAll(dir / "bad.html", bad);
            EXPECT_NE(std::system((checker + " --lines-only " + (dir / "bad.html").string() + " >/dev/null").c_str()), 0);
            bad = hocr;
            bad.replace(hocr.find("></span>"), 8, "><span class=\"ocrx_word\" title=\"bbox 1 1 2 2\">x</span></span>");
            WriteAll(dir / "bad.html", bad);
            EXPECT_NE(std::system((checker + " --lines-only " + (dir / "bad.html").string() + " >/dev/null").c_str()), 0);
        }
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
}

TEST_F(CommandTest, EveryFormatAndDepthGivesTheSampleLines) {
    const std::string tiff = (kPages / "page.tif").string();
    const SRun reference = Run("-q --lines-only " + tiff);
    ASSERT_EQ(reference.status, 0) << reference.err;
    Pix* bits = pixRead(tiff.c_str());
    ASSERT_NE(bits, nullptr);
    Pix* gray = pixConvert1To8(nullptr, bits, 255, 0);
    Pix* colour = pixConvert1To32(nullptr, bits, 0xfaf0b400, 0x141e7800);
    // Black ink on a transparent background, which is black where it is not opaque.
    Pix* transparent = pixCreate(pixGetWidth(bits), pixGetHeight(bits), 32);
    Pix* opaqueInk = pixConvert1To8(nullptr, bits, 0, 255);
    pixSetRGBComponent(transparent, opaqueInk, L_ALPHA_CHANNEL);
    pixSetSpp(transparent, 4);
    pixDestroy(&opaqueInk);
    struct SCase {
        const char* name;
        Pix* pix;
        int format;
        bool exact;
    };
    const SCase cases[] = {
        {"bits.png", bits, IFF_PNG, true},          {"bits.pbm", bits, IFF_PNM, true},
        {"bits-plain.tif", bits, IFF_TIFF, true},   {"gray.pgm", gray, IFF_PNM, false},
        {"gray.png", gray, IFF_PNG, false},         {"gray.jpg", gray, IFF_JFIF_JPEG, false},
        {"gray-lzw.tif", gray, IFF_TIFF_LZW, false}, {"colour.png", colour, IFF_PNG, false},
        {"bits.bmp", bits, IFF_BMP, true},          {"bits.gif", bits, IFF_GIF, true},
        {"gray.bmp", gray, IFF_BMP, false},         {"gray.gif", gray, IFF_GIF, false},
        {"gray.webp", gray, IFF_WEBP, false},       {"colour.jpg", colour, IFF_JFIF_JPEG, false},
        {"colour.bmp", colour, IFF_BMP, false},     {"colour.webp", colour, IFF_WEBP, false},
        {"colour-lzw.tif", colour, IFF_TIFF_LZW, false}, {"transparent.png", transparent, IFF_PNG, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        ASSERT_EQ(pixWrite(file.c_str(), c.pix, c.format), 0);
        const SRun r = Run("-q --lines-only -r 300 " + file.string());
        fs::remove(file);
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.exact) {
            EXPECT_EQ(r.out, reference.out);
            continue;
        }
        std::istringstream want(reference.out), got(r.out);
        std::string a, b;
        ASSERT_TRUE(std::getline(want, a) && std::getline(got, b));
        EXPECT_EQ(a, b);  // the header
        while (std::getline(want, a)) {
            ASSERT_TRUE(std::getline(got, b));
            int va[7] = {}, vb[7] = {};
            const char* form = "Line:U=%d,B=%d,H=%d,UB=%d,LB=%d,L=%d,R=%d";
            if (a.empty()) {
                EXPECT_TRUE(b.empty());
                continue;
            }
            ASSERT_EQ(std::sscanf(a.c_str(), form, &va[0], &va[1], &va[2], &va[3], &va[4], &va[5], &va[6]), 7);
            ASSERT_EQ(std::sscanf(b.c_str(), form, &vb[0], &vb[1], &vb[2], &vb[3], &vb[4], &vb[5], &vb[6]), 7) << b;
            for (int k : {0, 1, 5, 6}) EXPECT_NEAR(va[k], vb[k], 2) << a << " / " << b;
        }
        EXPECT_FALSE(std::getline(got, b)) << b;
    }
    pixDestroy(&transparent);
    pixDestroy(&colour);
    pixDestroy(&gray);
    pixDestroy(&bits);
}

}  // namespace

namespace {

// A multi-page TIFF: the sample page, the sample page turned by 1.5 degrees in colour, and a
// blank gray page. Every page is read, in order: the text holds one page each, a form feed
// before every page after the first, and the hOCR one ocr_page each with its own number. A
// page that cannot be read is named, and nothing is written.
TEST_F(CommandTest, MultiPageTiffGivesEveryPageInOrder) {
    const char* source = std::getenv("LUMEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string tiff = (kPages / "page.tif").string();
    const SRun reference = Run("-q --lines-only " + tiff);
    ASSERT_EQ(reference.status, 0) << reference.err;
    Pix* bits = pixRead(tiff.c_str());
    ASSERT_NE(bits, nullptr);
    Pix* turned = pixRotate(bits, float(1.5 * 3.14159265358979 / 180), L_ROTATE_SHEAR, L_BRING_IN_WHITE, 0, 0);
    Pix* colour = pixConvert1To32(nullptr, turned, 0xfaf0b400, 0x141e7800);
    Pix* blank = pixCreate(300, 200, 8);
    pixSetAllArbitrary(blank, 255);
    Pix* wide = pixCreate(40000, 8, 1);
    for (Pix* p : {bits, colour, blank, wide}) pixSetResolution(p, 300, 300);
    const std::string file = (dir / "pages.tif").string();
    ASSERT_EQ(pixWriteTiff(file.c_str(), bits, IFF_TIFF_G4, "w"), 0);
    ASSERT_EQ(pixWriteTiff(file.c_str(), colour, IFF_TIFF_LZW, "a"), 0);
    ASSERT_EQ(pixWriteTiff(file.c_str(), blank, IFF_TIFF_LZW, "a"), 0);

    const SRun text = Run("-q --lines-only " + file);
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> pages;
    std::istringstream split(text.out);
    for (std::string page; std::getline(split, page, '\f');) pages.push_back(page);
    ASSERT_EQ(pages.size(), 3u) << text.out;
    EXPECT_EQ(pages[0], reference.out);
    EXPECT_EQ(std::count(pages[1].begin(), pages[1].end(), '\n'), 1 + 11 + 1) << pages[1];
    EXPECT_EQ(pages[1].substr(0, pages[1].find('\n')), reference.out.substr(0, reference.out.find('\n')));
    EXPECT_EQ(pages[2], reference.out.substr(0, reference.out.find('\n') + 1));  // the header alone

    const std::string html = (dir / "pages.html").string();
    const SRun hocr = Run("-q -f hocr --lines-only " + file + " " + html);
    ASSERT_EQ(hocr.status, 0) << hocr.err;
    const std::string doc = ReadAll(html);
    std::size_t count = 0;
    for (std::size_t at = doc.find("class=\"ocr_page\""); at != std::string::npos;
         at = doc.find("class=\"ocr_page\"", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
    for (int n = 1; n <= 3; ++n) {
        const std::size_t at = doc.find("id=\"page_" + std::to_string(n) + "\"");
        ASSERT_NE(at, std::string::npos) << n;
        const std::size_t end = doc.find('>', at);
        EXPECT_NE(doc.substr(at, end - at).find("ppageno " + std::to_string(n - 1)), std::string::npos);
        EXPECT_NE(doc.substr(at, end - at).find("image &quot;" + file + "&quot;"), std::string::npos);
    }
    EXPECT_LT(doc.find("id=\"page_1\""), doc.find("id=\"page_2\""));
    EXPECT_LT(doc.find("id=\"page_2\""), doc.find("id=\"page_3\""));
    EXPECT_NE(doc.find("id=\"line_2_11\""), std::string::npos);
    EXPECT_EQ(std::system(("xmllint --valid --nonet --noout " + html + " 2>/dev/null").c_str()), 0);
    const std::string checker = "python3 " + (fs::path(source) / "tools/check_hocr.py").string();
    EXPECT_EQ(std::system((checker + " --lines-only " + html + " >" + (dir / "faults").string()).c_str()), 0)
        << ReadAll(dir / "faults");
    fs::remove(html);

    // A fourth page too wide to read: named by its number, no output.
    ASSERT_EQ(pixWriteTiff(file.c_str(), wide, IFF_TIFF_G4, "a"), 0);
    const SRun bad = Run("-q -f hocr --lines-only " + file + " " + html);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("lumen: " + file + ": page 4: the image is 40000 x 8 pixels", 0), 0u) << bad.err;
    EXPECT_FALSE(fs::exists(html));
    for (Pix* p : {bits, turned, colour, blank, wide}) pixDestroy(&p);
}

// A text type the module cannot read here says so in --help and, asked for, names the
// companion module it needs as a Linux library, before any page is read.
TEST_F(CommandTest, HandprintedNamesItsMissingCompanionModule) {
    const SRun help = Run("--help");
    EXPECT_NE(help.out.find("Handprinted needs a companion\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("(LumenHP.so), which is not part of Lumen"), std::string::npos) << help.out;
    const SRun run = Run("-q -t handprinted " + (kPages / "page.tif").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "lumen: text type Handprinted needs the companion module for handprint, LumenHP.so, which is not "
                       "part of Lumen; no handprinted text can be read here\n");
    EXPECT_TRUE(run.out.empty());
}

// A resolution far from the one the page's letters give is warned of with the measured one;
// the page is read all the same. A named configuration file that is missing is warned of.
TEST_F(CommandTest, FarResolutionAndMissingConfigurationAreWarnedOf) {
    const std::string page = (kPages / "page.tif").string();
    struct SCase {
        const char* resolution;
        bool warned;
    } const kCases[] = {{"1", true}, {"90", true}, {"120", false}, {"300", false}, {"900", false}, {"1000", true}};
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.resolution);
        const SRun run = Run(std::string("-q -L -r ") + c.resolution + " " + page);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Line:U="), std::string::npos);
        const std::string warning = "lumen: " + page + ": the resolution " + c.resolution +
                                    " dpi is far from the 314 dpi that the height of its letters gives for text of "
                                    "11 points; --resolution sets it\n";
        EXPECT_EQ(run.err, c.warned ? warning : "");
    }
    const SRun missing = Run("-q -L " + page + " " + (dir / "out.txt").string());
    const std::string env = "LUMEN_CONFIG=" + (dir / "none.ini").string() + " ";
    const std::string command = env + kLumen + " -q -L " + page + " >" + (dir / "o").string() + " 2>" + (dir / "e").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(dir / "e"), "lumen: LUMEN_CONFIG names " + (dir / "none.ini").string() +
                                      ", which does not exist; the defaults are used\n");
    EXPECT_EQ(ReadAll(dir / "o"), ReadAll(dir / "out.txt"));
}

}  // namespace

// The set-up writes a letter-trigram file beside each dictionary of the engine's folder, and
// nothing where there is none.
TEST_F(CommandTest, SetupCompilesTrigramsBesideTheDictionaries) {
    const fs::path lang = dir / "lang";
    fs::create_directories(lang);
    WriteAll(dir / "user.ini", "[Lumen\\Morphology]\nDictionaryFolder = " + lang.string() + "\n");
    const std::string env = "LUMEN_CONFIG=" + (dir / "user.ini").string() + " ";
    const auto setup = [&](const std::string& args) {
        const int raw = std::system((env + kLumen + " " + args + " >" + (dir / "out").string() + " 2>&1").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(setup("--setup"), 0) << ReadAll(dir / "out");
    EXPECT_TRUE(fs::is_empty(lang));
    fs::copy_file(fs::path(kLumen).parent_path() / "lang" / "en.ldic", lang / "en.ldic");
    EXPECT_EQ(setup("--setup"), 0) << ReadAll(dir / "out");
    EXPECT_TRUE(fs::exists(lang / "en.amt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(lang), fs::directory_iterator()), 2);
    EXPECT_EQ(setup("--setup page.tif"), 1);
    EXPECT_NE(ReadAll(dir / "out").find("--setup takes no file"), std::string::npos);
}

// --train where no window can be opened: one warning, then the page read as without it, and
// the missing patterns file made empty (nothing was taught, so nothing is written into it).
TEST_F(CommandTest, TrainWithoutAWindowWarnsOnceAndReadsThePage) {
    UseSmallSet();
    prefix += "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    const std::string page = (kPages / "page.tif").string();
    const fs::path patterns = dir / "taught.lpt";
    const SRun reference = Run("-q " + page);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const SRun taught = Run("-q --user-patterns " + patterns.string() + " --train " + page);
    EXPECT_EQ(taught.status, 0) << taught.err;
    EXPECT_EQ(taught.out, reference.out);
    const std::string warning = "lumen: warning: Training was asked for, but no window can be opened: ";
    EXPECT_EQ(taught.err.rfind(warning, 0), 0u) << taught.err;
    EXPECT_EQ(taught.err.find(warning, 1), std::string::npos) << "warned once: " << taught.err;
    EXPECT_NE(taught.err.find("Gantry.so"), std::string::npos) << taught.err;
    EXPECT_NE(taught.err.find("The pages are recognized without training.\n"), std::string::npos) << taught.err;
    ASSERT_TRUE(fs::exists(patterns));
    EXPECT_EQ(fs::file_size(patterns), 0u);
}
