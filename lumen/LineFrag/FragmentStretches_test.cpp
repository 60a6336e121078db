// The stretches of a long segment's graph: the gaps a stretch cut short is grown to instead,
// and a rendered line far longer than one graph's work limit allows, read by the oracle as one
// fragment.
#include "lumen/LineFrag/FragmentStretches.h"

#include <gtest/gtest.h>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragmentRender_test.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/RasterLineFragment.h"
#include "lumen/LineFrag/SegmentFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/Line.h"

namespace {

CGap Gap(int left, int right, int kind)
{
    CGap g;
    g.left = static_cast<int16_t>(left);
    g.right = static_cast<int16_t>(right);
    g.kind = kind;
    return g;
}

TEST(FragmentStretches, CandidateGapsNearestTheMiddleOfWhatTheStretchReached)
{
    // A segment from column 10 to 120 between its word gaps 0 and 6: character gaps (kind 1),
    // one of them crooked (68 to 72), and a gap inside a leader (kind 2).
    const std::vector<CGap> gaps = {Gap(0, 10, 0),  Gap(30, 32, 1),  Gap(50, 52, 2), Gap(72, 68, 1),
                                    Gap(90, 93, 1), Gap(100, 102, 1), Gap(120, 130, 0)};
    SLineSegment segment;
    segment.left = 10;
    segment.right = 120;
    segment.gapBefore = 0;
    segment.gapAfter = 6;
    struct SCase {
        const char* name;
        int fromX, endX, reachedX;
        std::vector<int> want;
    };
    const SCase cases[] = {
        {"the limit passed at the end", 10, 120, 120, {3, 4, 1, 5}},
        {"the limit passed early", 10, 120, 60, {1, 3, 4, 5}},
        {"reached beyond the end counts as the end", 10, 120, 500, {3, 4, 1, 5}},
        {"a tie goes to the left gap", 10, 120, 112, {3, 1, 4, 5}},
        {"a gap the start reaches is no end", 31, 120, 120, {3, 4, 5}},
        {"a gap the end reaches is no end", 10, 72, 72, {1}},
        {"nothing left to part", 93, 100, 100, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineFrag::StretchEndCandidates(gaps, segment, c.fromX, c.endX, c.reachedX), c.want);
    }
    // Gaps outside the segment's records or its columns are not its own (a leader parts one
    // gap range into segments).
    segment.gapAfter = 4;
    EXPECT_EQ(LineFrag::StretchEndCandidates(gaps, segment, 10, 120, 120), (std::vector<int>{3, 1}));
    segment.gapAfter = 6;
    segment.right = 95;
    EXPECT_EQ(LineFrag::StretchEndCandidates(gaps, segment, 10, 120, 120), (std::vector<int>{3, 4, 1}));
}

// A line of 400 letters without a space is one segment; the oracle reads every glyph of it
// through one graph grown in stretches, none cut short.
TEST(FragmentStretches, LongSegmentReadsEveryGlyphWithinTheLimit)
{
    std::string text;
    while (text.size() < 400) text += "thequickbrownfoxleapsoverthelazydog";
    text.resize(400);
    fragtest::SRenderedLine s = fragtest::RenderLine(text);
    ASSERT_EQ(s.line->GetSegments().size(), 1u);
    const std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    CContextGraphemeSet alphabet;
    for (const oracle::SGlyph& g : glyphs) alphabet.Add(g.grapheme);
    fragtest::CSession session(alphabet);
    oracle::COracle answers(glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();

    CLeftContext lc;
    Mrw::CPtr<CLineFragment> f = LineFrag::CreateFragment(*s.line, &lc, wordtest::PieceOf(*s.line, 0), 0, nullptr);
    f->Recognize();
    EXPECT_FALSE(f->IsCutShort());
    EXPECT_EQ(f->GetCutShortState(), 0);
    EXPECT_LE(f->WorkCounter(), LineFrag::WorkLimit + LineFrag::WorkLimit / 2);
    // The graphemes of the path are the rendered ones, in order.
    std::vector<int> read, truth;
    for (const CImageRecognizer* arc : f->GetPath()) read.push_back(arc->GetResult().IsEmpty() ? 0 : arc->GetResult()[0].grapheme);
    for (const oracle::SGlyph& g : glyphs) truth.push_back(g.grapheme);
    EXPECT_EQ(read, truth);
    // The graph ends at the segment's end.
    EXPECT_TRUE(f->Last()->IsFinal());
    EXPECT_EQ(static_cast<const CImageSplitter*>(f->Last())->GetCut().Bound()->Compare(*f->GetEndCut().Bound()), 0);
}

}  // namespace
