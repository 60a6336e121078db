// Spacing of letter-spaced runs: the parameters, the reclassing of a letter-spaced run's
// cells, the end trimming through the line's bound, and the mean pitch.
#include "lumen/page/Spacing.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/images/PixelReference_test.h"
#include "lumen/page/GapFinder.h"

namespace {

TEST(LetterSpacing, Parameters) {
    std::vector<CSpacingCell> cells;
    CSpacingParameters p;
    InitSpacingParameters(p, 25, 30, 30, &cells, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(p.widthLimit, 22);
    EXPECT_EQ(p.quarter, 7);
    EXPECT_EQ(p.maxSpan, 75);
    EXPECT_EQ(p.touch, 2);
    InitSpacingParameters(p, 25, 30, 20, &cells, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(p.widthLimit, 20);
}

TEST(LetterSpacing, MeanPitch) {
    EXPECT_EQ(GetMeanPitch({true, 10, 70, 3}), 30);
    EXPECT_EQ(GetMeanPitch({true, 10, 10, 1}), -1);
    EXPECT_EQ(GetMeanPitch({false, 10, 70, 3}), -1);
}

// A line image 40 rows high: letters as {left, right, top, bottom} boxes.
struct Line {
    Pixels px;
    CRLEImage image;
    std::vector<CSpacingCell> cells;
    CRLEBound bound;
    Line(int w, const std::vector<std::array<int, 4>>& boxes) : px(w, 40) {
        for (const auto& b : boxes)
            for (int y = b[2]; y < b[3]; ++y)
                for (int x = b[0]; x < b[1]; ++x) px.set(x, y);
        image = Encode(px);
        CGapFinder f(image, 30);
        f.FindGaps();
        for (int i = 0; i < f.GetGapCount(); ++i) {
            CSpacingCell c;
            c.Left = f.GetGap(i).left;
            c.Right = f.GetGap(i).right;
            cells.push_back(c);
        }
        bound = CRLEBound::CreateAtLeft(image);
    }
    void Analyse(uint32_t settings = 0) {
        CSpacingParameters p;
        InitSpacingParameters(p, 25, 30, 30, &cells, 0, &bound, settings, 0, 0);
        AnalyseSpacing(p);
    }
};

// Letters 16 wide and 30 high from x, with gaps of gap columns between them.
std::vector<std::array<int, 4>> Word(int x, int letters, int gap) {
    std::vector<std::array<int, 4>> v;
    for (int k = 0; k < letters; ++k) v.push_back({x + k * (16 + gap), x + k * (16 + gap) + 16, 5, 35});
    return v;
}

Line Build(int w, const std::vector<std::array<int, 4>>& boxes) { return Line(w, boxes); }

TEST(LetterSpacing, LetterSpacedWordsBecomeLetterGaps) {
    // Two letter-spaced words (gaps of 20) with a space of 45 between them; every gap starts
    // as a word space.
    auto boxes = Word(4, 5, 20);
    auto second = Word(4 + 5 * 36 - 20 + 45, 5, 20);
    boxes.insert(boxes.end(), second.begin(), second.end());
    Line line = Build(400, boxes);
    ASSERT_EQ(line.cells.size(), 11u);
    line.Analyse(SPACING_WRITE_DENSITY);
    for (size_t k = 1; k + 1 < line.cells.size(); ++k) {
        const CSpacingCell& c = line.cells[k];
        if (c.Width() == 45) {
            EXPECT_EQ(c.SpaceKind, 0) << k;
            EXPECT_EQ(c.SpaceFlags, SPACING_FLAG_SPACE | SPACING_FLAG_LOOSE) << k;
        } else {
            EXPECT_EQ(c.SpaceKind, 1) << k;
            // Ten steps, all wide: a dense run, and these are surely letter gaps.
            EXPECT_EQ(c.SpaceFlags, SPACING_FLAG_DENSE) << k;
        }
    }
    // One letter-spaced word of six letters: a loose run.
    Line one = Build(300, Word(4, 6, 20));
    one.Analyse();
    for (size_t k = 1; k + 1 < one.cells.size(); ++k) {
        EXPECT_EQ(one.cells[k].SpaceKind, 1);
        EXPECT_EQ(one.cells[k].SpaceFlags, SPACING_FLAG_SPACE | SPACING_FLAG_LOOSE);
    }
    // Ordinary spacing: letters close together are no letter-spaced run.
    Line tight = Build(300, Word(4, 6, 3));
    for (auto& c : tight.cells) c.SpaceKind = 1;
    tight.cells.front().SpaceKind = tight.cells.back().SpaceKind = 0;
    auto before = tight.cells;
    tight.Analyse();
    for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(tight.cells[k].SpaceKind, before[k].SpaceKind);
}

TEST(LetterSpacing, OneCellLineIsUnchanged) {
    std::vector<CSpacingCell> cells(1);
    cells[0].Left = 0;
    cells[0].Right = 100;
    cells[0].SpaceFlags = 0x5A;
    CSpacingParameters p;
    InitSpacingParameters(p, 25, 30, 30, &cells, 0, nullptr, 0, 0, 0);
    AnalyseSpacing(p);
    EXPECT_EQ(cells[0].SpaceFlags, 0x5A);
    EXPECT_EQ(cells[0].SpaceKind, 0);
}

TEST(LetterSpacing, LowMarkBeforeAWideGapIsTrimmed) {
    for (int markTop : {30, 10}) {
        // A mark 6 wide before a gap of 70, then a letter-spaced word.
        std::vector<std::array<int, 4>> boxes = {{2, 8, markTop, 35}};
        auto word = Word(78, 6, 20);
        boxes.insert(boxes.end(), word.begin(), word.end());
        Line line = Build(400, boxes);
        ASSERT_EQ(line.cells[1].Width(), 70);
        std::vector<int> positions;
        for (int y = 0; y < line.bound->LineCount(); ++y) positions.push_back(line.bound->Position(y));
        line.Analyse();
        bool low = 35 - markTop <= 15;
        // A low mark ends the analysis before the wide gap; a tall one is a letter of the run.
        EXPECT_EQ(line.cells[1].SpaceFlags, low ? 0 : SPACING_FLAG_SPACE | SPACING_FLAG_LOOSE) << markTop;
        EXPECT_EQ(line.cells[1].SpaceKind, 0);
        EXPECT_EQ(line.cells[2].SpaceKind, 1);
        for (int y = 0; y < line.bound->LineCount(); ++y) EXPECT_EQ(line.bound->Position(y), positions[size_t(y)]);
    }
}

}  // namespace
