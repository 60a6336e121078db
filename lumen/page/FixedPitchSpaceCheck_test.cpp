// The fixed-pitch space check over scripted context lines.
#include "lumen/page/FixedPitchSpaceCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/Line.h"

namespace {

class CScriptLine : public IFixedPitchLine {
public:
    std::vector<SFixedPitchFragment> fragments;
    uint32_t textType = 0;
    Mrw::rational pitch{0};
    std::vector<int> confirmed;

    int GetFragmentCount() const override { return int(fragments.size()); }
    SFixedPitchFragment GetFragment(int i) const override { return fragments.at(size_t(i)); }
    uint32_t GetTextType() const override { return textType; }
    void SetPitch(Mrw::rational p) override { pitch = p; }
    void ConfirmSpace(int i) override { confirmed.push_back(i); }
};

// Characters 12 wide in 20-pixel cells; the cells listed are blank, and the character before
// each blank gets the space mark.
CScriptLine Cells(int count, const std::vector<int>& blanks, const char* grapheme = "m")
{
    CScriptLine line;
    const int g = GetGraphemeByName(grapheme);
    for (int k = 0; k < count; ++k) {
        if (std::find(blanks.begin(), blanks.end(), k) != blanks.end()) {
            if (!line.fragments.empty()) line.fragments.back().spaceAfter = true;
            continue;
        }
        line.fragments.push_back({10 + 20 * k + 4, 10 + 20 * k + 16, false, true, g, g});
    }
    return line;
}

TEST(FixedPitchSpaceCheck, IdenticalAdvancesAreRegular)
{
    CScriptLine line = Cells(20, {});
    CFixedPitchSpaceCheck check(line, 24);
    ASSERT_TRUE(check.ComputeAdvanceStatistics());
    EXPECT_EQ(check.GetMeanAdvance(), Mrw::rational(20));
    // Deviation 0, raised to a hundredth of the mean.
    EXPECT_EQ(check.GetDeviation(), Mrw::rational(1, 5));
    EXPECT_TRUE(check.Check());
    EXPECT_EQ(check.GetRoundedPitch(), 20);
    EXPECT_LE(std::abs(double(line.pitch) - 20), 0.5);
}

TEST(FixedPitchSpaceCheck, SpacedFragmentsOnlyAreNotRegular)
{
    CScriptLine line = Cells(20, {});
    for (auto& f : line.fragments) f.spaceAfter = true;
    CFixedPitchSpaceCheck check(line, 24);
    EXPECT_FALSE(check.ComputeAdvanceStatistics());
    EXPECT_FALSE(check.Check());
    EXPECT_EQ(line.pitch, Mrw::rational(-1));
}

TEST(FixedPitchSpaceCheck, SpacesOnTheGridAreConfirmed)
{
    // Blank cells 5 and 12 are true spaces (wider than four fifths of the pitch); a space mark
    // between the wide letters of cells 15 and 16, both within their cells, is confirmed.
    CScriptLine line = Cells(24, {5, 12});
    line.fragments[13].spaceAfter = true;
    CFixedPitchSpaceCheck check(line, 24);
    ASSERT_TRUE(check.Check());
    EXPECT_EQ(line.confirmed, (std::vector<int>{13}));
    // A space mark between two narrow letters of neighbouring cells: no cell free between them.
    CScriptLine narrow = Cells(24, {}, "i");
    narrow.fragments[6].spaceAfter = true;
    CFixedPitchSpaceCheck second(narrow, 24);
    EXPECT_FALSE(second.Check());
    // Irregular advances: not on a grid.
    CScriptLine ragged = Cells(24, {});
    for (size_t k = 0; k < ragged.fragments.size(); ++k) {
        const int shift = int(k * k * 7 % 13);
        ragged.fragments[k].left += shift;
        ragged.fragments[k].right += shift;
    }
    CFixedPitchSpaceCheck third(ragged, 24);
    EXPECT_FALSE(third.Check());
}

}  // namespace
