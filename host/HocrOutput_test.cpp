// lumen's hOCR as users read it: word confidences that single out a damaged word, a file that
// the hOCR checker accepts as it accepts tesseract's, and an image given on standard input.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "host/PageText.h"
#include "host/RenderedPage_test.h"
#include "host/TestFiles.h"
#include "host/TestSmallSet.h"

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kPage = fs::path(LUMEN_HOST_TESTDATA) / "page.tif";
const std::string kChecker = "python3 " + (fs::path(LUMEN_SOURCE) / "tools/check_hocr.py").string();

using host_test::ReadAll;

struct SRun {
    int status = -1;
    std::string out, err;
};

// Runs a shell command with its standard output and error kept in dir.
SRun Shell(const std::string& command, const fs::path& dir) {
    const int raw = std::system((command + " >" + (dir / "out").string() + " 2>" + (dir / "err").string()).c_str());
    SRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(dir / "out");
    r.err = ReadAll(dir / "err");
    return r;
}

struct SHocrWord {
    Mrw::CRect box;
    int confidence = -1;  // -1: none given
};

// The ocrx_word elements of a document, in order.
std::vector<SHocrWord> HocrWords(const std::string& hocr) {
    std::vector<SHocrWord> words;
    const std::regex word("class=\"ocrx_word\"[^>]*title=\"bbox (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) (-?[0-9]+)([^\"]*)\"");
    const std::regex conf("; x_wconf ([0-9]+)");
    for (auto it = std::sregex_iterator(hocr.begin(), hocr.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        SHocrWord w;
        w.box = Mrw::CRect(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]));
        std::smatch c;
        const std::string rest = m[5];
        if (std::regex_search(rest, c, conf)) w.confidence = std::stoi(c[1]);
        words.push_back(w);
    }
    return words;
}

// The small trained set, built once for the suites that read with it.
class TrainedRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = host_test::MakeScratchFolder("hocr-trained");
        std::string log;
        s_module = host_test::MakeTrainedModuleFolder(s_folder, log);
        s_log = log;
    }
    static void TearDownTestSuite() {
        if (!s_folder.empty()) fs::remove_all(s_folder);
    }
    void SetUp() override {
        ASSERT_FALSE(s_module.empty()) << s_log;
        dir = host_test::MakeScratchFolder("hocr");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    SRun Lumen(const std::string& args) { return Shell(host_test::WithModule(s_module) + kLumen + " " + args, dir); }

    fs::path dir;
    static inline fs::path s_folder, s_module;
    static inline std::string s_log;
};

using HocrConfidence = TrainedRun;
using HocrCheck = TrainedRun;

// The confidence of a character weight: the module's weights run 0 to 55.
TEST_F(HocrConfidence, WeightsMapToPercentsByOneRule) {
    struct SCase {
        int weight;
        bool doubtful;
        int confidence;
    } const kCases[] = {{55, false, 100}, {0, false, 0}, {28, false, 51}, {10, false, 18}, {54, false, 98},
                        {55, true, 50},   {1, true, 1},  {-3, false, 0},  {300, false, 100}};
    for (const SCase& c : kCases) {
        STextCharacter character;
        character.weight = c.weight;
        character.doubtful = c.doubtful;
        EXPECT_EQ(CharacterConfidence(character), c.confidence) << c.weight << (c.doubtful ? " doubtful" : "");
    }
    EXPECT_EQ(WordConfidence(STextWord{u"made", Mrw::CRect(), {}}), 100);  // a word the host made itself
}

// A rendered paragraph whose one word is smudged with specks of ink: every word has its
// confidence, and the smudged one has the lowest.
TEST_F(HocrConfidence, SmudgedWordHasTheLowestConfidence) {
    LumenRender::SRenderRequest r = PageRequest(
        "Every word here is printed clean except one that was smudged on the page.", 1600, 400);
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    // The ink box of the rendered word "printed".
    Mrw::CRect smudge;
    for (const auto& block : out.truth.blocks)
        for (const auto& line : block.lines) {
            std::u16string word;
            Mrw::CRect box;
            for (const auto& c : line.clusters) {
                if (c.ink.IsRectEmpty()) {
                    if (word == u"printed") smudge = box;
                    word.clear();
                    box = Mrw::CRect();
                    continue;
                }
                word += c.text;
                if (box.IsRectEmpty()) box = c.ink;
                else box.UnionRect(box, c.ink);
            }
        }
    ASSERT_FALSE(smudge.IsRectEmpty());
    Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
    for (int y = 0; y < out.bits.height; ++y)
        for (int x = 0; x < out.bits.width; ++x)
            if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    std::mt19937 random(11);
    for (int y = smudge.top; y < smudge.bottom; ++y)
        for (int x = smudge.left; x < smudge.right; ++x)
            if (random() % 100 < 6) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, 300, 300);
    const std::string file = (dir / "smudged.tif").string();
    ASSERT_EQ(pixWriteTiff(file.c_str(), pix, IFF_TIFF_G4, "w"), 0);
    pixDestroy(&pix);

    const SRun run = Lumen("-q -f hocr " + file);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<SHocrWord> words = HocrWords(run.out);
    ASSERT_GE(words.size(), 10u) << run.out;
    int lowest = 101, smudged = -1;
    for (const SHocrWord& w : words) {
        ASSERT_GE(w.confidence, 0);
        ASSERT_LE(w.confidence, 100);
        Mrw::CRect common;
        if (common.IntersectRect(w.box, smudge)) smudged = std::max(smudged, w.confidence);
        else lowest = std::min(lowest, w.confidence);
    }
    ASSERT_GE(smudged, 0) << "no word where the smudge is";
    std::printf("smudged word: confidence %d; lowest clean word: %d\n", smudged, lowest);
    EXPECT_LT(smudged, lowest);
}

// The checker holds lumen's hOCR and tesseract's of the sample page to the format: lumen's
// with and without character boxes, tesseract's with its paragraphs, character boxes and
// character choices. Files broken as the format forbids are refused.
TEST_F(HocrCheck, AcceptsTesseractsHocrAndLumens) {
    const std::string page = kPage.string();
    struct SFile {
        std::string name, command;
    } const kFiles[] = {
        {"lumen.html", "-q -f hocr " + page},
        {"lumen-chars.html", "-q -f hocr --char-boxes -l englishunitedstates " + page},
    };
    for (const SFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const SRun run = Lumen(f.command + " " + (dir / f.name).string());
        ASSERT_EQ(run.status, 0) << run.err;
        const SRun check = Shell(kChecker + " " + (dir / f.name).string(), dir);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const SRun valid = Shell("xmllint --valid --nonet --noout " + (dir / f.name).string(), dir);
        EXPECT_EQ(valid.status, 0) << valid.err;
    }
    const std::string chars = ReadAll(dir / "lumen-chars.html");
    EXPECT_NE(chars.find("class=\"ocrx_cinfo\" title=\"x_bboxes "), std::string::npos);

    for (const std::string config : {"hocr_char_boxes=1", "lstm_choice_mode=2"}) {
        SCOPED_TRACE(config);
        const fs::path base = dir / ("tesseract-" + config.substr(0, config.find('=')));
        const SRun run = Shell("tesseract " + page + " " + base.string() + " -c " + config + " hocr", dir);
        ASSERT_EQ(run.status, 0) << "tesseract (tesseract-ocr, tesseract-ocr-eng) must be installed: " << run.err;
        const std::string hocr = ReadAll(base.string() + ".hocr");
        ASSERT_NE(hocr.find("ocr_par"), std::string::npos);
        ASSERT_NE(hocr.find("ocrx_cinfo"), std::string::npos);
        const SRun check = Shell(kChecker + " " + base.string() + ".hocr", dir);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }

    // Faults the checker must find, each made from a valid file.
    const std::string tesseract = ReadAll(dir / "tesseract-hocr_char_boxes.hocr");
    const std::string lumen = ReadAll(dir / "lumen-chars.html");
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    struct SBroken {
        const char* what;
        std::string text;
        const char* fault;
    } const kBroken[] = {
        {"a line straight in the page", replaced(tesseract, "class='ocr_par'", "class='ocr_line'"), "outside an"},
        {"a word confidence above 100", replaced(lumen, "x_wconf 100", "x_wconf 120"), "outside 0 to 100"},
        {"a character box beyond the page", replaced(lumen, "x_bboxes 101 112 128 145", "x_bboxes 101 112 1280 145"), "outside the page"},
        {"a word without its box", replaced(lumen, "title=\"bbox 101 112 241 145; ", "title=\""), "no bbox"},
        {"a lang not in ocr-langs", replaced(lumen, "lang=\"en-US\" xml:lang=\"en-US\"", "lang=\"de\" xml:lang=\"de\""),
         "not in ocr-langs"},
    };
    for (const SBroken& b : kBroken) {
        SCOPED_TRACE(b.what);
        ASSERT_NE(b.text, tesseract);
        ASSERT_NE(b.text, lumen);
        host_test::WriteAll(dir / "broken.html", b.text);
        const SRun check = Shell(kChecker + " " + (dir / "broken.html").string(), dir);
        EXPECT_EQ(check.status, 1);
        EXPECT_NE(check.out.find(b.fault), std::string::npos) << check.out;
    }
}

// A rendered line read with character boxes: characters the recognizer weighed other
// readings for show them as alternatives, the chosen reading the ins of each; every word's
// characters (plain or ins) spell the word as the file without character boxes has it, and
// the checker accepts the file.
TEST_F(HocrCheck, CharacterBoxesShowTheOtherReadings) {
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType("Normal", r, 1);
    r.font.sizePt = 10;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = "Illicit oil fills the vessel; a clean cone of 1910 lies on its rim.";
    r.layout = LumenRender::ELayout::page;
    r.page.width = 2000;
    r.page.height = 300;
    r.page.marginLeft = r.page.marginRight = r.page.marginTop = r.page.marginBottom = 100;
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
    for (int y = 0; y < out.bits.height; ++y)
        for (int x = 0; x < out.bits.width; ++x)
            if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, 300, 300);
    const std::string file = (dir / "line.tif").string();
    ASSERT_EQ(pixWriteTiff(file.c_str(), pix, IFF_TIFF_G4, "w"), 0);
    pixDestroy(&pix);

    const SRun words = Lumen("-q -f hocr " + file);
    ASSERT_EQ(words.status, 0) << words.err;
    const fs::path chars = dir / "chars.html";
    const SRun run = Lumen("-q -f hocr --char-boxes " + file + " " + chars.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const SRun check = Shell(kChecker + " " + chars.string(), dir);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const std::string hocr = ReadAll(chars);

    std::vector<std::string> expected;
    const std::regex wordText("class=\"ocrx_word\"[^>]*>(?:<em>)?([^<]*)<");
    for (auto it = std::sregex_iterator(words.out.begin(), words.out.end(), wordText); it != std::sregex_iterator(); ++it)
        expected.push_back((*it)[1]);
    ASSERT_GE(expected.size(), 10u) << words.out;

    // Each ocrx_cinfo: its plain text, or the ins and dels of its alternatives.
    const std::regex character("<span class=\"ocrx_cinfo\" title=\"[^\"]*\">(?:<span class=\"alternatives\"><ins "
                               "class=\"alt\" title=\"x_conf [0-9]+\">([^<]*)</ins>((?:<del class=\"alt\" title=\""
                               "x_conf [0-9]+\">[^<]*</del>)+)</span>|([^<]*))</span>");
    const std::regex del("<del class=\"alt\" title=\"x_conf [0-9]+\">([^<]*)</del>");
    const std::string marker = "class=\"ocrx_word\"";
    std::vector<std::string> spelled;
    int withOthers = 0;
    for (std::size_t at = hocr.find(marker); at != std::string::npos;) {
        const std::size_t next = hocr.find(marker, at + 1);
        const std::string word = hocr.substr(at, next == std::string::npos ? std::string::npos : next - at);
        std::string text;
        for (auto it = std::sregex_iterator(word.begin(), word.end(), character); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            if (!m[1].matched) {
                text += m[3];
                continue;
            }
            text += m[1];
            const std::string dels = m[2];
            for (auto d = std::sregex_iterator(dels.begin(), dels.end(), del); d != std::sregex_iterator(); ++d) {
                EXPECT_NE((*d)[1], m[1]) << word;
                ++withOthers;
            }
        }
        spelled.push_back(text);
        at = next;
    }
    EXPECT_EQ(spelled, expected);
    EXPECT_GT(withOthers, 0) << hocr;
}

class StdinImage : public host_test::CScratchTest {
protected:
    SRun Lumen(const std::string& command) { return Shell("TMPDIR=" + dir.string() + " " + command, dir); }
    // The names in dir other than the runs' own output files.
    std::vector<std::string> Left() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name != "out" && name != "err") names.push_back(name);
        }
        return names;
    }
};

// An image on standard input, through a pipe or a redirected file, reads as the file does;
// hOCR names it "-"; empty or broken input is refused by the name "-", and no temporary file
// is left behind.
TEST_F(StdinImage, PipeAndRedirectionReadAsTheFile) {
    const std::string page = kPage.string();
    const SRun file = Lumen(kLumen + " -q -L " + page);
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_NE(file.out.find("Line:U="), std::string::npos);
    const SRun pipe = Lumen("cat " + page + " | " + kLumen + " -q -L -");
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(pipe.out, file.out);
    const SRun redirected = Lumen(kLumen + " -q -L - <" + page);
    EXPECT_EQ(redirected.out, file.out);
    const SRun hocr = Lumen("cat " + page + " | " + kLumen + " -q -L -f hocr - " + (dir / "page.html").string());
    EXPECT_EQ(hocr.status, 0) << hocr.err;
    EXPECT_NE(ReadAll(dir / "page.html").find("title=\"image &quot;-&quot;; bbox 0 0 1275 700"), std::string::npos);
    fs::remove(dir / "page.html");

    const SRun empty = Lumen(kLumen + " -q -L - </dev/null");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "lumen: -: standard input is empty\n");
    const SRun broken = Lumen("echo not an image | " + kLumen + " -q -L -");
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err.rfind("lumen: -: cannot be read", 0), 0u) << broken.err;
    EXPECT_EQ(broken.err.find(dir.string()), std::string::npos) << broken.err;
    EXPECT_TRUE(Left().empty()) << Left().front();
}

}  // namespace
