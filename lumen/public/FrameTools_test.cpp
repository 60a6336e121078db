// Tests of the frame tools.
#include "lumen/public/FrameTools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
