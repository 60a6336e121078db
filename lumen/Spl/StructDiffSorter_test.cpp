#include "lumen/Spl/StructDiffSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lumen/Spl/StructDiff_test.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace StructDiffTest;

CRLEImage Block(int width, int height) {
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) {
        words.push_back(MakeRLERun(0, width));
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

// A character of width x height ink, its base line baseLine rows below its top, in a line of
// the letter height.
Mrw::CPtr<CRecognizerImage> Image(int width, int height, int baseLine, int letterHeight) {
    const CRLEImage image = Block(width, height);
    const CMetricImage metric(Mrw::CRect(0, 0, width, height), image, baseLine, letterHeight);
    return Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(metric, nullptr));
}

CRecVariant V(int grapheme, int weight, uint32_t flags = 0) {
    CRecVariant v;
    v.grapheme = grapheme;
    v.weight = int16_t(weight);
    v.flags = flags;
    return v;
}

std::vector<int> Weights(const std::vector<CRecVariant>& variants) {
    std::vector<int> w;
    for (const CRecVariant& v : variants) w.push_back(v.weight);
    return w;
}

std::vector<int> Graphemes(const std::vector<CRecVariant>& variants) {
    std::vector<int> g;
    for (const CRecVariant& v : variants) g.push_back(v.grapheme);
    return g;
}

class StructDiffSorter : public testing::Test {
protected:
    void SetUp() override {
        if (Lumen::BuiltConstantUnits() == 0) {
            Lumen::BuildStartupConstants();
            builtConstants = true;
        }
        std::vector<int16_t> g = {G(u"a"), G(u"b"), G(u"c")};
        std::sort(g.begin(), g.end());
        a = g[0], b = g[1], c = g[2];
        programs = std::make_unique<CDiffPrograms>(std::vector<std::pair<int16_t, int16_t>>{{a, b}, {a, c}, {b, c}});
        code = programs->Code();
        set = std::make_unique<CStructPatternSet>(u"Normal", code);
        LoadSet(*set, WriteSet(programs->Hash(), {Record(a, b), Record(a, c), Record(b, c)}));
    }
    void TearDown() override {
        set.reset();
        code = nullptr;
        programs.reset();
        if (builtConstants) Lumen::DestroyStartupConstants();
    }
    // The program's score for the pair, seen from the first grapheme.
    void Scores(int16_t first, int16_t second, int32_t score) { g_behaviours[{first, second}] = {{FeatureFor(score)}}; }
    void Sort(std::vector<CRecVariant>& variants, int topWeight, Mrw::CPtr<CRecognizerImage> image = Image(20, 20, 20, 20)) {
        CStructDiffSorter sorter(variants, *set, image);
        sorter.Run(int16_t(topWeight));
    }

    bool builtConstants = false;
    int16_t a = 0, b = 0, c = 0;
    std::unique_ptr<CDiffPrograms> programs;
    Mrw::CPtr<IPatternSet> code;
    std::unique_ptr<CStructPatternSet> set;
};

TEST_F(StructDiffSorter, ScoresSetTheGapsOfTheWeights) {
    const struct {
        int32_t score;
        int top, candidate;
        std::vector<int> weights;
    } cases[] = {
        {85, 50, 49, {60, 56}},  // 85 / 20, at most 4
        {200, 50, 49, {60, 56}},
        {39, 50, 50, {60, 59}},  // at least 1
        {0, 50, 50, {60, 59}},   // equal weights part by one
        {0, 50, 40, {60, 50}},   // a wider gap stays
        {61, 50, 49, {60, 57}},
    };
    for (const auto& c0 : cases) {
        Scores(a, b, c0.score);
        std::vector<CRecVariant> variants = {V(a, c0.top), V(b, c0.candidate)};
        Sort(variants, 60);
        EXPECT_EQ(Graphemes(variants), (std::vector<int>{a, b})) << c0.score;
        EXPECT_EQ(Weights(variants), c0.weights) << c0.score;
    }
}

TEST_F(StructDiffSorter, AWinnerMovesUpWithItsMargin) {
    // b is on top; the (a, b) program favours a by 70, and (a, c) decides nothing.
    Scores(a, b, 70);
    g_behaviours[{a, c}] = {};
    std::vector<CRecVariant> variants = {V(b, 50), V(a, 48), V(c, 45), V(c + 1, 44)};
    CStructDiffSorter sorter(variants, *set, Image(20, 20, 20, 20));
    sorter.Sort();
    EXPECT_EQ(sorter.GetConsidered(), 3);
    EXPECT_TRUE(sorter.IsApplied());
    EXPECT_EQ(Graphemes(variants), (std::vector<int>{a, b, c, c + 1}));
    EXPECT_EQ(int32_t(variants[1].merged), 70);  // the former top keeps the margin
    EXPECT_EQ(int32_t(variants[2].merged), CStructDiffSorter::kNoScore);
    sorter.AdjustWeights(100);
    // a gets the top weight; b's gap is 70 / 20 = 3; c's undecided pair gets 4; the fourth
    // variant, not considered, keeps its weight below them.
    EXPECT_EQ(Weights(variants), (std::vector<int>{100, 97, 93, 44}));
    EXPECT_EQ(g_runs, 2);
}

TEST_F(StructDiffSorter, ElongatedImagesConsiderFiveVariants) {
    const struct {
        int width, height, letterHeight;
        int considered;
    } cases[] = {
        {20, 20, 20, 3}, {4, 20, 20, 5}, {20, 8, 20, 5}, {30, 8, 20, 3},  // 5 x 30 > 6 x 20
    };
    for (const auto& c0 : cases) {
        std::vector<CRecVariant> variants = {V(a, 50), V(b, 49), V(c, 48), V(c + 1, 47), V(c + 2, 46), V(c + 3, 45)};
        CStructDiffSorter sorter(variants, *set, Image(c0.width, c0.height, c0.height, c0.letterHeight));
        sorter.Sort();
        EXPECT_EQ(sorter.GetConsidered(), c0.considered) << c0.width << "x" << c0.height;
    }
    std::vector<CRecVariant> two = {V(a, 50), V(b, 49)};
    CStructDiffSorter sorter(two, *set, Image(4, 20, 20, 20));
    sorter.Sort();
    EXPECT_EQ(sorter.GetConsidered(), 2);
}

TEST_F(StructDiffSorter, WeakOrDistantCandidatesAreNotJudged) {
    const struct {
        CRecVariant top, candidate;
        bool judged;
    } cases[] = {
        {V(a, 13), V(b, 10), false},  // weight 10 is never judged
        {V(a, 13), V(b, 11), true},
        {V(a, 12), V(b, 11), false},  // the top needs more than 12
        {V(a, 60), V(b, 30), true},   // a gap of 30
        {V(a, 61), V(b, 30), false},
        {V(a, 60, RVF_CEstimate), V(b, 49), false},  // cache data on top only: a gap of 10 at most
        {V(a, 60, RVF_CEstimate), V(b, 50), true},
        {V(a, 60, RVF_CEstimate), V(b, 49, RVF_CEstimate), true},
        {V(a, 50, RVF_Minus), V(b, 49), false},  // a form mark on either
        {V(a, 50), V(b, 49, RVF_Plus), false},
    };
    for (const auto& c0 : cases) {
        std::vector<CRecVariant> variants = {c0.top, c0.candidate};
        CStructDiffSorter sorter(variants, *set, Image(20, 20, 20, 20));
        EXPECT_EQ(sorter.IsEligible(variants[0], variants[1]), c0.judged)
            << c0.top.weight << " " << c0.candidate.weight << " " << c0.top.flags;
    }
    // Omnifont data on both with a more distant top passes whatever the gap.
    CRecVariant top = V(a, 90, RVF_OEstimate), candidate = V(b, 20, RVF_OEstimate);
    top.o[1] = 40, candidate.o[1] = 30;
    std::vector<CRecVariant> variants = {top, candidate};
    CStructDiffSorter sorter(variants, *set, Image(20, 20, 20, 20));
    EXPECT_TRUE(sorter.IsEligible(variants[0], variants[1]));
    variants[0].o[1] = 30;
    EXPECT_FALSE(sorter.IsEligible(variants[0], variants[1]));
    // Two variants of one grapheme are a broken list.
    EXPECT_THROW(sorter.IsEligible(variants[0], variants[0]), Mrw::CInternalError);
}

TEST_F(StructDiffSorter, RestrictedSortsJudgeOnlyTheNamedPairs) {
    const struct {
        const char16_t *top, *candidate;
        int32_t mode, options, preferred;
        bool judged;
    } cases[] = {
        {u"1", u"7", 0, 0, 0, true},      // digits in upright text
        {u"1", u"7", 1, 0, 0, false},     // not upside down
        {u"1rev", u"7rev", 1, 0, 0, true},
        {u"*", u"+", 0, 0, 0, true},      // two symbols in any mode
        {u"*", u"+", 0, 1, 0, false},     // unless the wide, tall image vetoes
        {u"a", u"b", 0, 0, 0, false},
        {u"a", u"b", 0, 0, -2, true},     // the candidate is preferred (set below)
        {u"f", u"F", 0, 0, 0, true},      // look-alikes without cache data
        {u"t", u"f", 0, 0, 0, true},
        {u"l1", u"x", 0, 0, 0, true},
        {u"H", u"П", 0, 0, 0, false},     // Latin and Cyrillic only with the option
        {u"H", u"П", 0, 4, 0, true},
        {u"é", u"è", 0, 0, 0, true},      // two accented forms of one base
        {u"e", u"é", 0, 0, 0, false},     // one accented form: only on a wide image
    };
    for (const auto& c0 : cases) {
        const int top = GetGraphemeByText(c0.top), candidate = GetGraphemeByText(c0.candidate);
        ASSERT_GT(top, 0);
        ASSERT_GT(candidate, 0);
        ASSERT_NE(top, candidate) << SplTest::Narrow(std::u16string_view(c0.top));
        std::vector<CRecVariant> variants = {V(top, 50), V(candidate, 49)};
        // Wide and tall: the veto's measures all hold.
        CStructDiffSorter sorter(variants, *set, Image(12, 20, 20, 20));
        sorter.restricted = true;
        sorter.mode = c0.mode;
        sorter.options = c0.options;
        sorter.preferredGrapheme = c0.preferred == -2 ? candidate : c0.preferred;
        EXPECT_EQ(sorter.IsEligible(variants[0], variants[1]), c0.judged)
            << SplTest::Narrow(std::u16string_view(c0.top)) << " " << SplTest::Narrow(std::u16string_view(c0.candidate))
            << " mode " << c0.mode;
    }
    // A restricted sort must say which way the text reads.
    std::vector<CRecVariant> variants = {V(a, 50), V(b, 49)};
    CStructDiffSorter sorter(variants, *set, Image(20, 20, 20, 20));
    sorter.restricted = true;
    EXPECT_THROW(sorter.IsEligible(variants[0], variants[1]), Mrw::CInternalError);
    sorter.mode = 3;
    EXPECT_THROW(sorter.IsEligible(variants[0], variants[1]), Mrw::CInternalError);
    // A wide image lets an accented form be judged against its base.
    std::vector<CRecVariant> accented = {V(GetGraphemeByText(u"e"), 50), V(GetGraphemeByText(u"é"), 49)};
    CStructDiffSorter wide(accented, *set, Image(40, 20, 20, 20));
    wide.restricted = true;
    wide.mode = 0;
    EXPECT_TRUE(wide.IsEligible(accented[0], accented[1]));
}

TEST_F(StructDiffSorter, ItalicTextHasItsOwnPairs) {
    CStructPatternSet italic(u"Italic", code);
    auto judged = [&](const char16_t* top, int topWeight, const char16_t* candidate, int weight, bool restricted,
                      uint32_t flags = 0) {
        std::vector<CRecVariant> variants = {V(GetGraphemeByText(top), topWeight, flags),
                                             V(GetGraphemeByText(candidate), weight)};
        CStructDiffSorter sorter(variants, italic, Image(20, 20, 20, 20));
        sorter.restricted = restricted;
        sorter.mode = 0;
        return sorter.IsEligible(variants[0], variants[1]);
    };
    // Punctuation pairs are judged however weak.
    EXPECT_TRUE(judged(u".", 5, u",", 3, false));
    EXPECT_FALSE(judged(u"a", 5, u",", 3, false));
    // t against a thin letter, and two wide letters.
    EXPECT_TRUE(judged(u"t", 50, u"l", 49, true));
    EXPECT_TRUE(judged(u"b", 50, u"h", 49, true));
    EXPECT_FALSE(judged(u"b", 50, u"a", 49, true));
    EXPECT_TRUE(judged(u"b", 50, u"a", 49, true, RVF_MarkM));  // flags exactly 0x400
    // l1 on top is judged in upright text only.
    EXPECT_FALSE(judged(u"l1", 50, u"x", 49, true));
}

TEST_F(StructDiffSorter, WithoutPatternsNothingChanges) {
    std::vector<CRecVariant> variants = {V(b, 50), V(c + 1, 48), V(c + 2, 30)};
    Sort(variants, 100);
    EXPECT_EQ(Weights(variants), (std::vector<int>{50, 48, 30}));
    EXPECT_EQ(Graphemes(variants), (std::vector<int>{b, c + 1, c + 2}));
    EXPECT_EQ(g_runs, 0);
    // Patterns that decide nothing leave the weights too: the sort never judged a pair.
    std::vector<CRecVariant> undecided = {V(a, 50), V(b, 10)};
    Sort(undecided, 100);
    EXPECT_EQ(Weights(undecided), (std::vector<int>{50, 10}));
}

TEST_F(StructDiffSorter, WeightsSaturateInSixteenBits) {
    Scores(a, b, 85);
    std::vector<CRecVariant> high = {V(a, 50), V(b, 49)};
    Sort(high, 32767);
    EXPECT_EQ(Weights(high), (std::vector<int>{32767, 32763}));
    std::vector<CRecVariant> low = {V(a, 50), V(b, 49), V(c + 1, 48)};
    Sort(low, -32767);
    // Nothing wraps round to the top of the range.
    EXPECT_EQ(Weights(low), (std::vector<int>{-32767, -32768, -32768}));
}

TEST_F(StructDiffSorter, ConstructionNeedsAnImageAndTwoVariants) {
    std::vector<CRecVariant> one = {V(a, 50)};
    EXPECT_THROW(CStructDiffSorter(one, *set, Image(20, 20, 20, 20)), Mrw::CInternalError);
    std::vector<CRecVariant> two = {V(a, 50), V(b, 40)};
    EXPECT_THROW(CStructDiffSorter(two, *set, nullptr), Mrw::CInternalError);
}

}  // namespace
