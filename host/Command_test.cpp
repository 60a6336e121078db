// The lumen command as a user runs it: bad input, the output file, and the sample page.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kPages = LUMEN_HOST_TESTDATA;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct SRun {
    int status = -1;
    std::string out, err;
};

class CommandTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumen-host-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs lumen with the arguments (paths under dir and testdata need no quoting).
    SRun Run(const std::string& args) {
        const std::string command = kLumen + " " + args + " >" + (dir / "stdout").string() + " 2>" +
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

    fs::path dir;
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
        {"gif.tif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13), false, false, "TIFF, PNG, JPEG and PNM"},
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
void ExpectWellFormedHocr(const fs::path& file, int width, int height) {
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
        "print(' '.join(str(classes.count(c)) for c in ('ocr_page', 'ocr_carea', 'ocr_line', 'ocrx_word')))\n";
    const fs::path py = file.parent_path() / "check.py";
    WriteAll(py, script);
    const std::string counts = (file.parent_path() / "counts").string();
    const std::string command = "python3 " + py.string() + " " + file.string() + " " + std::to_string(width) + " " +
                                std::to_string(height) + " >" + counts;
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(file);
    const std::string got = ReadAll(counts);
    EXPECT_EQ(got.rfind("1 2 ", 0), 0u) << got;  // one page, two blocks
    fs::remove(py);
    fs::remove(counts);
}

TEST_F(CommandTest, SamplePageAsTextAndHocr) {
    const std::string page = (kPages / "page.tif").string();
    for (const char* mode : {"", "--lines-only "}) {
        SCOPED_TRACE(mode);
        const SRun text = Run(std::string("-q ") + mode + page + " " + (dir / "page.txt").string());
        // 0, or 2 while the module cannot finish a page yet; never an error.
        EXPECT_TRUE(text.status == 0 || text.status == 2) << text.err;
        EXPECT_TRUE(fs::exists(dir / "page.txt"));
        const SRun hocr = Run(std::string("-q -f hocr ") + mode + page + " " + (dir / "page.html").string());
        EXPECT_EQ(hocr.status, text.status);
        ExpectWellFormedHocr(dir / "page.html", 1275, 700);
        // Standard output gets the same bytes as the file.
        const SRun out = Run(std::string("-q -f hocr ") + mode + page);
        EXPECT_EQ(out.out, ReadAll(dir / "page.html"));
        EXPECT_EQ(Files(), (std::vector<std::string>{"page.html", "page.txt"}));
        fs::remove(dir / "page.txt");
        fs::remove(dir / "page.html");
    }
}

}  // namespace
