// Tests of the frame tools.
#include "lumen/public/FrameTools.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Marrow/Exception.h"

using Mrw::operator""_us;

namespace {

std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("lumen_public_" + std::to_string(getpid()) + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(WrapText, CutsAtSpacesAndInsideLongWords) {
    struct Case {
        const char16_t* text;
        int width;
        const char16_t* expected;
    } cases[] = {
        {u"aaa bbb ccc", 5, u"aaa|bbb|ccc"},
        {u"abcdefgh", 3, u"abc|def|gh"},
        {u"  aa   bb  ", 4, u"aa|bb"},
        {u"one two", 20, u"one two"},
        {u"", 3, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(c.text, u"|", c.width), Mrw::CUnicodeString(c.expected)) << c.width;
    EXPECT_THROW(WrapText(u"x"_us, u"|", 0), Mrw::CInternalError);
    EXPECT_THROW(WrapText(u"x"_us, nullptr, 3), Mrw::CInternalError);
}

TEST(FixedPointToText, InfinitiesAndThreeDecimals) {
    EXPECT_EQ(FixedPointToText(2147483647), u"+inf"_us);
    EXPECT_EQ(FixedPointToText(-2147483647 - 1), u"-inf"_us);
    EXPECT_EQ(FixedPointToText(1536), u"1.500"_us);
    EXPECT_EQ(FixedPointToText(-512), u"-0.500"_us);
}

TEST(UnionRect, EmptyOperandsCountForNothing) {
    EXPECT_EQ(UnionRect(CRect16{5, 5, 5, 9}, CRect16{1, 2, 3, 4}), (CRect16{1, 2, 3, 4}));
    EXPECT_EQ(UnionRect(CRect16{1, 2, 3, 4}, CRect16{}), (CRect16{1, 2, 3, 4}));
    EXPECT_EQ(UnionRect(CRect16{4, 4, 1, 1}, CRect16{7, 7, 7, 7}), (CRect16{}));
    EXPECT_EQ(UnionRect(CRect16{0, 5, 2, 6}, CRect16{1, -3, 9, 4}), (CRect16{0, -3, 9, 6}));
    Mrw::CArray<Mrw::CRect> rects;
    EXPECT_EQ(UnionRects(rects), Mrw::CRect());
    rects.Add(Mrw::CRect(1, 1, 2, 2));
    rects.Add(Mrw::CRect(5, 5, 5, 5));
    rects.Add(Mrw::CRect(-1, 0, 0, 3));
    EXPECT_EQ(UnionRects(rects), Mrw::CRect(-1, 0, 2, 3));
}

TEST(SharedFolder, IniEntriesAreTakenFromTheModuleFolder) {
    auto dir = TempDir("shared");
    const Mrw::CUnicodeString folder = Mrw::CUnicodeString::FromUtf8(dir.string() + "/");
    EXPECT_EQ(GetSharedFolder(folder, u"StandardPatterns"_us, {}), folder);
    std::ofstream(dir / "SharedFiles.ini") << "[Folders]\nStandardPatterns = patterns\nEmpty =\nAbs = /opt/x\n";
    EXPECT_EQ(GetSharedFolder(folder, u"StandardPatterns"_us, {}), folder + u"patterns"_us);
    EXPECT_EQ(GetSharedFolder(folder, u"Empty"_us, u"dflt"_us), folder);
    EXPECT_EQ(GetSharedFolder(folder, u"Abs"_us, {}), u"/opt/x"_us);
    EXPECT_EQ(GetSharedFolder(folder, u"Missing"_us, u"d"_us), folder + u"d"_us);
    std::filesystem::remove_all(dir);
}

namespace {

// What fc-match answers for sans-serif under the environment given: family, pixel size, weight
// and slant, separated by '|'.
std::string FcMatch(const std::string& environment) {
    const std::string command = environment + " fc-match -f '%{family[0]}|%{pixelsize}|%{weight}|%{slant}' sans-serif";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    return pclose(pipe) == 0 ? out : std::string();
}

std::string Describe(const CLogFont& f) {
    std::string face;
    for (char16_t c : f.faceName) {
        if (c == 0) break;
        face += char(c < 0x80 ? c : '?');
    }
    return face + "|" + std::to_string(f.height) + "|" + std::to_string(f.weight) + "|" + std::to_string(f.italic) +
           "|" + std::to_string(f.charSet) + "|" + std::to_string(f.pitchAndFamily);
}

// The font of a child process whose fontconfig reads only configFile.
std::string FontUnderConfig(const std::string& configFile) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("FONTCONFIG_FILE", configFile.c_str(), 1);
        std::string text;
        try {
            text = Describe(GetDefaultInterfaceFont());
        } catch (...) {
            text = "error";
        }
        if (write(fds[1], text.data(), text.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return out;
}

}  // namespace

// The font library is not loaded with the module: it comes in at the first question, once,
// and threads asking together get one answer (in a child, which the answers cannot change).
// Where a test before this one has asked already, only the answers are checked.
TEST(DefaultInterfaceFont, LoadsTheFontLibraryAtTheFirstQuestion) {
    const bool askedBefore = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
    const pid_t child = fork();
    if (child == 0) {
        if (!askedBefore && dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD) != nullptr) _exit(3);
        std::vector<std::string> answers(4);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < answers.size(); ++t)
            threads.emplace_back([&answers, t] {
                try {
                    answers[t] = Describe(GetDefaultInterfaceFont());
                } catch (...) {
                    answers[t] = "error";
                }
            });
        for (std::thread& t : threads) t.join();
        for (const std::string& a : answers)
            if (a.empty() || a == "error" || a != answers[0]) _exit(4);
        if (dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD) == nullptr) _exit(5);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: loaded before it was asked for, 4: answers differ or failed, "
                                         "5: not loaded after";
}

// The system's own sans-serif face, as fc-match names it, at its pixel size and weight.
TEST(DefaultInterfaceFont, IsTheSystemsSansFace) {
    // First a configuration that makes sans-serif a bold Liberation Sans of 20 pixels (in a
    // child process: fontconfig reads its configuration once).
    const auto dir = TempDir("font");
    const std::string config = (dir / "fonts.conf").string();
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                             "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                             "<match target=\"pattern\"><test name=\"family\"><string>sans-serif</string></test>"
                             "<edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>Liberation Sans</string></edit>"
                             "<edit name=\"pixelsize\" mode=\"assign\"><double>20</double></edit>"
                             "<edit name=\"weight\" mode=\"assign\"><const>bold</const></edit></match>\n"
                             "</fontconfig>\n";
    const std::string configured = FcMatch("FONTCONFIG_FILE=" + config);
    ASSERT_EQ(configured.substr(0, configured.find('|')), "Liberation Sans") << configured;
    EXPECT_EQ(FontUnderConfig(config), "Liberation Sans|-20|700|0|1|34");
    std::filesystem::remove_all(dir);

    const std::string expected = FcMatch("");
    ASSERT_FALSE(expected.empty()) << "fc-match gave nothing";
    const size_t a = expected.find('|'), b = expected.find('|', a + 1), c = expected.find('|', b + 1);
    const std::string family = expected.substr(0, a);
    const double pixels = std::stod(expected.substr(a + 1, b - a - 1));
    const int fcWeight = std::stoi(expected.substr(b + 1, c - b - 1)), slant = std::stoi(expected.substr(c + 1));
    const CLogFont font = GetDefaultInterfaceFont();
    EXPECT_EQ(Mrw::CUnicodeString(font.faceName), Mrw::CUnicodeString::FromUtf8(family.substr(0, 31)));
    EXPECT_EQ(font.height, -int(std::lround(pixels)));
    // fontconfig's regular (80) and bold (200) are 400 and 700.
    if (fcWeight == 80) { EXPECT_EQ(font.weight, 400); }
    if (fcWeight == 200) { EXPECT_EQ(font.weight, 700); }
    EXPECT_EQ(font.italic, slant != 0 ? 1 : 0);
    EXPECT_EQ(font.width, 0);
    EXPECT_EQ(font.escapement, 0);
    EXPECT_EQ(font.underline, 0);
    EXPECT_EQ(font.strikeOut, 0);
    EXPECT_EQ(font.charSet, 1);
    EXPECT_EQ(font.faceName[31], 0);
}
