#include "lumen/VidOvide/contours/MultipleContourParts.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "lumen/VidOvide/contours/ImageArc.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

// A solid block of w x h pixels: its boundary has 2 (w + h) - 4 pixels.
Mrw::CPtr<CRecognizerImage> Block(int w, int h, int left = 0, int top = 0) {
    return Make(std::vector<std::string>(size_t(h), std::string(size_t(w), '#')), left, top);
}

// The steps i -> i + 1 of a contour that a set covers: a stretch [s, e] covers s .. e - 1
// round the cycle, a whole contour every step. Closed stretches that share only an end
// pixel cover disjoint steps, so union and difference of stretches are exact on steps.
using StepSet = std::set<int>;

StepSet StepsOf(int s, int e, int n) {
    StepSet steps;
    for (int i = s; i != e; i = (i + 1) % n) steps.insert(i);
    return steps;
}

// The steps the set covers on c; fails when members overlap in a step or a stretch is
// degenerate.
StepSet CoveredSteps(const CMultipleContourParts& set, const CContour* c) {
    int n = c->GetPixelCount();
    StepSet all;
    for (int i = 0; i < set.GetContourCount(); ++i)
        if (set.GetWholeContour(i).GetContour() == c) {
            for (int k = 0; k < n; ++k) EXPECT_TRUE(all.insert(k).second);
        }
    for (int i = 0; i < set.GetPartCount(); ++i) {
        const CSingleContourPart& p = set.GetPart(i);
        if (p.GetContour() != c) continue;
        EXPECT_NE(p.GetStart(), p.GetEnd());
        for (int k : StepsOf(p.GetStart(), p.GetEnd(), n)) EXPECT_TRUE(all.insert(k).second) << "overlap at " << k;
    }
    return all;
}

TEST(MultipleContourParts, RandomAlgebraMatchesStepSets) {
    auto image = Make({"##########....", "##########....", "##....####..##", "##########..##"});
    CContour* a = FirstContour(*image);
    CContour* b = a->GetNextSibling();
    ASSERT_NE(b, nullptr);
    std::mt19937 rng(23);
    for (int round = 0; round < 300; ++round) {
        CMultipleContourParts set;
        std::vector<StepSet> reference(2);
        CContour* contours[2] = {a, b};
        for (int op = 0; op < 12; ++op) {
            int which = int(rng() % 2);
            CContour* c = contours[which];
            int n = c->GetPixelCount();
            int s = int(rng() % n), e = int(rng() % n);
            if (s == e) e = (e + 1) % n;
            CSingleContourPart part(c, int16_t(s), int16_t(e));
            StepSet steps = StepsOf(s, e, n);
            int kind = int(rng() % 8);
            if (kind < 4) {
                set.AddPart(part);
                reference[which].insert(steps.begin(), steps.end());
            } else if (kind < 7) {
                set.SubtractPart(part);
                for (int k : steps) reference[which].erase(k);
            } else if (rng() % 2) {
                set.AddContour(part);
                for (int k = 0; k < n; ++k) reference[which].insert(k);
            } else {
                set.RemoveContour(part);
                reference[which].clear();
            }
            for (int i = 0; i < 2; ++i)
                ASSERT_EQ(CoveredSteps(set, contours[i]), reference[i]) << "round " << round << " op " << op;
        }
        // A copy holds the same; subtracting the copy from the set empties it.
        CMultipleContourParts copy(set);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(CoveredSteps(copy, contours[i]), reference[i]);
        set.SubtractAll(copy);
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(CoveredSteps(set, contours[i]).empty());
    }
}

TEST(MultipleContourParts, StretchesOfAHundredPixelContour) {
    auto image = Block(26, 26);
    CContour* c = FirstContour(*image);
    ASSERT_EQ(c->GetPixelCount(), 100);
    {
        // [60, 10] and [5, 70] together go round: the contour is held whole.
        CMultipleContourParts set;
        set.AddPart(CSingleContourPart(c, 5, 70));
        set.AddPart(CSingleContourPart(c, 60, 10));
        EXPECT_EQ(set.GetContourCount(), 1);
        EXPECT_EQ(set.GetPartCount(), 0);
        // [30, 40] from the whole leaves [40, 30]; adding a stretch of it changes nothing.
        set.SubtractPart(CSingleContourPart(c, 30, 40));
        ASSERT_EQ(set.GetContourCount(), 0);
        ASSERT_EQ(set.GetPartCount(), 1);
        EXPECT_EQ(set.GetPart(0).GetStart(), 40);
        EXPECT_EQ(set.GetPart(0).GetEnd(), 30);
        set.AddPart(CSingleContourPart(c, 50, 60));
        ASSERT_EQ(set.GetPartCount(), 1);
        EXPECT_EQ(set.GetPart(0).GetStart(), 40);
    }
    {
        CMultipleContourParts set;
        set.AddPart(CSingleContourPart(c, 10, 90));
        set.SubtractPart(CSingleContourPart(c, 30, 40));
        ASSERT_EQ(set.GetPartCount(), 2);
        EXPECT_EQ(set.GetPart(0).GetStart(), 10);
        EXPECT_EQ(set.GetPart(0).GetEnd(), 30);
        EXPECT_EQ(set.GetPart(1).GetStart(), 40);
        EXPECT_EQ(set.GetPart(1).GetEnd(), 90);
        // A stretch over both joins them into one.
        set.AddPart(CSingleContourPart(c, 20, 50));
        ASSERT_EQ(set.GetPartCount(), 1);
        EXPECT_EQ(set.GetPart(0).GetStart(), 10);
        EXPECT_EQ(set.GetPart(0).GetEnd(), 90);
        // A stretch of the whole contour held whole changes nothing.
        set.AddContour(CSingleContourPart(c, 0, 1));
        set.AddPart(CSingleContourPart(c, 3, 4));
        EXPECT_EQ(set.GetCount(), 1);
        EXPECT_EQ(set.GetContourCount(), 1);
    }
}

TEST(MultipleContourParts, StretchesMustComeFromOneImage) {
    auto one = Block(3, 3), two = Block(3, 3);
    CMultipleContourParts set;
    set.AddPart(CSingleContourPart(FirstContour(*one), 0, 3));
    EXPECT_THROW(set.AddPart(CSingleContourPart(FirstContour(*two), 0, 3)), Mrw::CInternalError);
    EXPECT_THROW(set.SubtractPart(CSingleContourPart(FirstContour(*two), 0, 3)), Mrw::CInternalError);
    EXPECT_THROW(set.AddPart(CSingleContourPart()), Mrw::CInternalError);
}

TEST(MultipleContourParts, AggregatesOverMembers) {
    // Two dots ten pixels apart: the extent is their distance.
    auto dots = Make({"#.........#"});
    CMultipleContourParts pair;
    for (CContour* c : dots->GetContourImage()) pair.AddContour(CConnectedContour(c));
    ASSERT_EQ(pair.GetCount(), 2);
    EXPECT_EQ(pair.GetExtent(0).value, 10 * 1024);
    EXPECT_EQ(pair.GetRect(), CImageRect(0, 0, 10, 0));
    EXPECT_EQ(pair.GetExtremePixel(0).contour, dots->GetContourImage().GetLastChild());
    EXPECT_EQ(pair.GetNearestPixel(CImagePoint(8, 3)).contour, dots->GetContourImage().GetLastChild());
    EXPECT_EQ(pair.GetDistance(CImagePoint(0, 3)).value, 3 * 1024);
    EXPECT_EQ(pair.GetContourImage().Get(), &dots->GetContourImage());

    // A block of 2 x 5 has the stroke width 2.0, one of 3 x 6 the width 3.0.
    auto blocks = Make({"##...###", "##...###", "##...###", "##...###", "##...###", ".....###"});
    CMultipleContourParts two;
    for (CContour* c : blocks->GetContourImage()) two.AddContour(CConnectedContour(c));
    ASSERT_EQ(two.GetCount(), 2);
    EXPECT_EQ(two.GetWholeContour(0).GetStrokeWidth().value + two.GetWholeContour(1).GetStrokeWidth().value, 5120);
    EXPECT_EQ(two.GetStrokeWidth().value, 2560);
    EXPECT_EQ(two.GetLength(), two.GetWholeContour(0).GetLength() + two.GetWholeContour(1).GetLength());
    EXPECT_EQ(two.GetLargestAreaContour()->GetContour()->GetArea(), 18);
    EXPECT_EQ(two.GetRightContour()->GetRect().right, 7);
    EXPECT_EQ(two.GetLeftContour()->GetRect().left, 0);
    EXPECT_EQ(two.GetBottomContour()->GetRect().bottom, 5);
    // Equal tops: the first member wins.
    EXPECT_EQ(two.GetTopContour()->GetContour(), two.GetWholeContour(0).GetContour());
    EXPECT_EQ(two.GetLargestContour()->GetRect().right, 7);
}

TEST(MultipleContourParts, EmptySetsAndChoices) {
    CMultipleContourParts empty;
    EXPECT_FALSE(empty.IsDefined());
    EXPECT_FALSE(empty.Contains(CContourPixel()));
    EXPECT_THROW(empty.GetRect(), Mrw::CInternalError);
    EXPECT_THROW(empty.GetStrokeWidth(), Mrw::CInternalError);
    EXPECT_THROW(empty.GetContourImage(), Mrw::CInternalError);
    EXPECT_FALSE(empty.GetTopContour()->IsDefined());
    EXPECT_FALSE(empty.GetLargestContour()->IsDefined());
    EXPECT_FALSE(empty.GetLongestPart()->IsDefined());

    auto image = Block(10, 4);
    CContour* c = FirstContour(*image);
    CMultipleContourParts parts;
    parts.AddPart(CSingleContourPart(c, 0, 3));
    parts.AddPart(CSingleContourPart(c, 8, 18));
    EXPECT_FALSE(parts.GetTopContour()->IsDefined());
    auto longest = parts.GetLongestPart();
    EXPECT_EQ(longest->GetStart(), 8);
    EXPECT_EQ(longest->GetEnd(), 18);
    EXPECT_NE(longest.Get(), &parts.GetPart(1));
    EXPECT_EQ(parts.GetBottomPart()->GetRect().bottom, 3);
    CMultipleContourParts wholes;
    wholes.AddContour(CConnectedContour(c));
    EXPECT_FALSE(wholes.GetLongestPart()->IsDefined());
    parts.RemoveAll();
    EXPECT_EQ(parts.GetCount(), 0);
}

TEST(MultipleContourParts, LevelsListsAndTreesOfContours) {
    // A ring with a dot in its hole, and a dot beside it.
    auto image = Make({"#######.#", "#.....#..", "#..#..#..", "#.....#..", "#######.."});
    Mrw::CPtr<CMultipleContourParts> top = image->GetContours();
    Mrw::CPtr<CMultipleContourParts> all = image->GetAllContours();
    ASSERT_EQ(top->GetContourCount(), 2);
    ASSERT_EQ(all->GetContourCount(), 4);
    int r = top->GetWholeContour(0).GetContour()->GetFirstChild() ? 0 : 1;
    CContour* ring = top->GetWholeContour(r).GetContour();
    CContour* hole = ring->GetFirstChild();
    ASSERT_NE(hole, nullptr);
    // Each top-level contour is followed by its descendants.
    EXPECT_EQ(all->GetWholeContour(r).GetContour(), ring);
    EXPECT_EQ(all->GetWholeContour(r + 1).GetContour(), hole);
    EXPECT_EQ(all->GetWholeContour(r + 2).GetContour(), hole->GetFirstChild());
    EXPECT_EQ(all->GetWholeContour(r == 0 ? 3 : 0).GetContour(), top->GetWholeContour(1 - r).GetContour());

    CConnectedContour ringPart(ring);
    EXPECT_EQ(CMultipleContourParts::CreateFromList(ringPart)->GetCount(), 1);
    Mrw::CPtr<CMultipleContourParts> tree = CMultipleContourParts::CreateFromTree(ringPart);
    ASSERT_EQ(tree->GetCount(), 2);
    EXPECT_EQ(tree->GetWholeContour(1).GetContour(), hole->GetFirstChild());

    CMultipleContourParts nested(*all);
    nested.AddPart(CSingleContourPart(hole, 0, 2));  // held whole already: no change
    nested.SubtractPart(CSingleContourPart(hole, 0, 2));
    nested.KeepNested();
    EXPECT_EQ(nested.GetContourCount(), 1);
    EXPECT_EQ(nested.GetPartCount(), 1);
    CMultipleContourParts upper(*all);
    upper.KeepTopLevel();
    EXPECT_EQ(upper.GetCount(), 2);

    EXPECT_EQ(Make({"."})->GetContours()->GetCount(), 0);
}

// Boundary indices and lengths past 16 bits: a bar of 19,997 x 5 pixels has 40,000 boundary
// pixels.
TEST(MultipleContourParts, LongContourIndices) {
    auto image = Block(19997, 5);
    CContour* c = FirstContour(*image);
    ASSERT_EQ(c->GetPixelCount(), 40000);
    auto indexOf = [](const CContour* k, CShortPair p) {
        for (int i = 0; i < k->GetPixelCount(); ++i)
            if (k->GetPixels()[i] == p) return i;
        ADD_FAILURE() << p.x << "," << p.y;
        return 0;
    };
    EXPECT_EQ(CSingleContourPart(c).GetLength(), 39999);
    {
        CMultipleContourParts set;
        set.AddPart(CSingleContourPart(c, 35000, 39000));
        set.AddPart(CSingleContourPart(c, 38000, 1000));
        ASSERT_EQ(set.GetPartCount(), 1);
        EXPECT_EQ(set.GetPart(0).GetStart(), 35000);
        EXPECT_EQ(set.GetPart(0).GetEnd(), 1000);
        EXPECT_EQ(set.GetLength(), 6000);
        EXPECT_TRUE(set.Contains(CContourPixel(c, 39999)));
        EXPECT_FALSE(set.Contains(CContourPixel(c, 34999)));
        // The two ends meet round the contour: held whole.
        set.AddPart(CSingleContourPart(c, 900, 35100));
        EXPECT_EQ(set.GetContourCount(), 1);
        set.SubtractPart(CSingleContourPart(c, 30000, 36000));
        ASSERT_EQ(set.GetPartCount(), 1);
        EXPECT_EQ(set.GetPart(0).GetStart(), 36000);
        EXPECT_EQ(set.GetPart(0).GetEnd(), 30000);
        EXPECT_EQ(set.GetPart(0).GetLength(), 34000);
    }
    // An arc against the rest of its own contour measures the same as on a bar too short for
    // 16 bits to matter: only pixels near the side count.
    auto shortBar = Block(3000, 5);
    CContour* s = FirstContour(*shortBar);
    CSingleContourPart longSide(c, indexOf(c, {15000, 0}), indexOf(c, {15100, 0}));
    CSingleContourPart shortSide(s, indexOf(s, {1000, 0}), indexOf(s, {1100, 0}));
    ASSERT_GT(longSide.GetStart(), 32767);
    CImageArc far(image.Get(), longSide), near(shortBar.Get(), shortSide);
    ASSERT_FALSE(near.IsEmpty());
    ASSERT_FALSE(far.IsEmpty());
    EXPECT_EQ(far.valid, near.valid);
    EXPECT_DOUBLE_EQ(far.meanDistance, near.meanDistance);
    EXPECT_DOUBLE_EQ(far.maxDistance, near.maxDistance);
    EXPECT_DOUBLE_EQ(far.firstLength, near.firstLength);
    EXPECT_DOUBLE_EQ(far.secondLength, near.secondLength);
    EXPECT_EQ(far.meanTurn, near.meanTurn);
}

}  // namespace
