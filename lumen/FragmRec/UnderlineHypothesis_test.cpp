// The underline hypothesis: the cleaning of the crossing list, the piece line without its
// underline, and an underlined line read through the fragment recognizer by the oracle.
#include "lumen/FragmRec/UnderlineHypothesis.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/FragmRec/FragmentRecognizer.h"

namespace {

using namespace fragrectest;
using namespace FragmRec;

// The neighbour's length sets how far a short crossing may lie away. The tail at 230 has a gap of
// 30 against min(45, 200 / 4) = 45 and stays; at 260 the gap is 60 and it goes. The three pieces
// close together are all shorter than 90, yet survive because their gaps of 2 are within limits of
// 14 and 15.
TEST(UnderlineHypothesis, CleaningKeepsTheLongAndTheClose) {
    using V = std::vector<CUnderlineCrossing>;
    struct SCase {
        const char* what;
        V list, expected;
    };
    // P = 300, h = 30: m = min(90, 200) = 90; a gap limit is min(45, neighbour length / 4).
    const SCase cases[] = {
        {"one long", {{0, 100, 200}}, {{0, 100, 200}}},
        {"one short", {{0, 80, 160}}, {}},
        {"a short tail far behind", {{0, 200, 400}, {260, 270, 20}}, {{0, 200, 400}}},
        {"a short tail close by", {{0, 200, 400}, {230, 240, 20}}, {{0, 200, 400}, {230, 240, 20}}},
        {"a short head far ahead", {{0, 10, 20}, {100, 300, 400}}, {{100, 300, 400}}},
        {"a short island between", {{0, 120, 240}, {200, 210, 20}, {290, 400, 200}}, {{0, 120, 240}, {290, 400, 200}}},
        {"short pieces close together", {{0, 60, 120}, {62, 120, 116}, {122, 180, 116}},
         {{0, 60, 120}, {62, 120, 116}, {122, 180, 116}}},
    };
    for (const SCase& c : cases) {
        V list = c.list;
        CleanUnderlineList(list, 300, 30);
        // Whole records are compared, so the order and the amounts of the survivors are checked
        // too.
        EXPECT_EQ(list, c.expected) << c.what;
    }
}

// The rendered line with a bar 3 rows thick two rows under its base line, across its ink (or
// length columns from its first).
Mrw::CPtr<CTypesetLine> Underlined(const CReadText& text, int length = -1) {
    // The image is rebuilt row by row from its run words. Each inner loop stops on the row's end
    // word, which the outer ++p then steps over.
    const CRLEImage& raster = text.rendered.line->GetRaster();
    const CLineRequest q = text.rendered.line->GetRequest();
    const Mrw::CRect ink = raster.GetBlackBox();
    std::vector<uint32_t> words;
    const uint32_t* p = raster.GetRunData();
    for (int y = 0; y < raster.GetHeight(); ++y, ++p) {
        const bool bar = y >= q.baseInBand + 2 && y < q.baseInBand + 5;
        if (bar) {
            // One run replaces everything in the row, widened to take in ink beyond the bar's
            // ends. Descenders therefore merge with the bar, and with a short bar the run would
            // stretch to any descender further right.
            int s = ink.left, e = length < 0 ? ink.right : ink.left + length;
            for (; *p != RLE_LINE_END; ++p) s = std::min(s, RLEStart(*p)), e = std::max(e, RLEEnd(*p));
            words.push_back(MakeRLERun(s, e));
        } else {
            for (; *p != RLE_LINE_END; ++p) words.push_back(*p);
        }
        words.push_back(RLE_LINE_END);
    }
    const CRLEImage image = CRLEImage::FromRunWords(raster.GetWidth(), raster.GetHeight(), words.data(), words.size());
    Mrw::CPtr<CTypesetLine> line(new CTypesetLine(image, q, nullptr));
    EXPECT_TRUE(line->Prepare());
    return line;
}

std::vector<CQueuedPiece> Pieces(const Mrw::CPtr<CTypesetLine>& line) {
    std::vector<CQueuedPiece> q;
    for (int i = 0; i < PieceCount(*line); ++i) q.push_back(MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), i, 0));
    return q;
}

// The same text with and without the bar: the plain line must give null and leave Found() false.
// keepMarks is false, so the marking test runs and has to recognize a low underline and no strike
// line.
TEST(UnderlineHypothesis, PieceLineWithoutItsUnderline) {
    CReadText text("jumping gypsy");
    for (const bool underlined : {true, false}) {
        const Mrw::CPtr<CTypesetLine> line = underlined ? Underlined(text) : text.Line(1);
        const std::vector<CQueuedPiece> q = Pieces(line);
        ASSERT_FALSE(q.empty());
        CLeftContext lc;
        CUnderlineHypothesis h(lc, q.data(), int(q.size()), 0, false);
        const Mrw::CPtr<CLine> piece = h.CreatePieceLine(q[0]);
        EXPECT_EQ(bool(piece), underlined);
        EXPECT_EQ(h.Found(), underlined);
        if (!piece) continue;
        EXPECT_NE(piece->GetTextType() & 0x4, 0u);
        EXPECT_EQ(piece->GetTextType() & 0x8, 0u);
        // 0x1800 is the 0x18 of the request's position bits, seen eight bits higher in the line
        // flags.
        EXPECT_EQ(piece->GetLineFlags() & 0x1800, 0x1800u);
        EXPECT_LT(piece->GetRaster().GetBlackPixelCount(), q[0].image.GetBlackPixelCount());
        // Which of the first two lists gets the crossings depends on UnderlineGoesToFirstList, so
        // either will do.
        EXPECT_FALSE(piece->SmallList(0).empty() && piece->SmallList(1).empty());
        EXPECT_TRUE(piece->SmallList(2).empty());
        // The caller holds the only reference; the hypothesis keeps none.
        EXPECT_EQ(piece->RefCount(), 1);
    }
}

// The text has no descenders, so nothing widens the short bar. Five half letter heights are 2.5 h,
// under the 3 h that CreatePieceLine demands: 75 against 90 at h = 30. keepMarks is true, which
// rules out the marking test's veto and leaves the length to decide.
TEST(UnderlineHypothesis, WhileTrainingOnlyALongEnoughUnderlineIsTakenOut) {
    CReadText text("summer common sense");
    const int h = text.rendered.line->GetLetterHeight();
    struct SCase {
        int length;  // of the bar, in half letter heights; 0: across the ink
        bool longEnough;
    } const kCases[] = {{5, false}, {0, true}};
    for (const SCase& k : kCases) {
        const Mrw::CPtr<CTypesetLine> line = Underlined(text, k.length > 0 ? k.length * h / 2 : -1);
        const std::vector<CQueuedPiece> q = Pieces(line);
        ASSERT_FALSE(q.empty());
        for (const int mode : {0, 2}) {
            SCOPED_TRACE(::testing::Message() << k.length << " " << mode);
            text.session.session.SetTrainingState(mode);
            CLeftContext lc;
            CUnderlineHypothesis u(lc, q.data(), int(q.size()), 0, true);
            const Mrw::CPtr<CLine> piece = u.CreatePieceLine(q[0]);
            text.session.session.SetTrainingState(0);
            EXPECT_TRUE(u.Found());
            EXPECT_EQ(u.LongEnough(), k.longEnough);
            // Outside training mode 2 the short underline is still taken out; only LongEnough()
            // tells of it.
            EXPECT_EQ(bool(piece), k.longEnough || mode != 2);
        }
    }
}

TEST(UnderlineHypothesis, UnderlinedLineReadsThroughTheFragmentRecognizer) {
    CReadText text("jumping gypsy");
    const Mrw::CPtr<CTypesetLine> line = Underlined(text);
    const std::vector<CQueuedPiece> q = Pieces(line);
    // While training the run gets one pass of the plain, bold and underline kinds: the
    // underline reading still wins it.
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        text.session.session.SetTrainingState(mode);
        CLeftContext context;
        SFragmentRun run;
        StartRun(run, context, nullptr, q.data(), int(q.size()), 0x201);
        SRunHypothesis h = RecognizeRun(run);
        // Put back before ASSERT_TRUE, which can leave the test body early.
        text.session.session.SetTrainingState(0);
        ASSERT_TRUE(h.hypothesis);
        EXPECT_NE(run.resultFlags & 0x800, 0u);
        // No character may be lost to the bar or invented from it, although the descenders of this
        // text run into it.
        EXPECT_EQ(h.hypothesis->stats.characterCount, int(text.glyphs.size()));
        if (mode == 2) EXPECT_EQ(run.passes, 1);
    }
}

}  // namespace
