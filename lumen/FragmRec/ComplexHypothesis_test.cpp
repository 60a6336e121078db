// The complex hypothesis: its list, the covered-piece count in both reading directions, the
// combined statistics and the dissolving of a winner inside another.
#include "lumen/FragmRec/ComplexHypothesis.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/FragmRec/PieceLines.h"
#include "lumen/LineFrag/NormalHypothesis.h"

namespace {

using namespace fragrectest;
using namespace FragmRec;

// A kind whose lines are plain copies of the piece's segment, or none.
class CCopyHypothesis : public CComplexHypothesis {
public:
    CCopyHypothesis(const CLeftContext& lc, const CQueuedPiece* pieces, int count, bool make = true)
        : CComplexHypothesis(lc, pieces, count, 0x9), m_make(make) {}
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override {
        ++calls;
        if (!m_make) return nullptr;
        Mrw::CPtr<CLine> line(new CMultiFragmentLine(ReferenceOf(piece), piece.image, {}, false));
        EXPECT_TRUE(line->Prepare());
        return HandOver(std::move(line));
    }
    int calls = 0;

private:
    bool m_make;
};

struct SPieces {
    std::shared_ptr<std::vector<CQueuedPiece>> pieces = std::make_shared<std::vector<CQueuedPiece>>();
};

// Pieces of copies of the line numbered by lines.
SPieces PiecesOn(const CReadText& text, std::initializer_list<int> lines) {
    SPieces p;
    for (int n : lines) p.pieces->push_back(MakeQueuedPiece(Mrw::CPtr<CLine>(text.Line(n).Get()), 0, 0));
    return p;
}

// A normal hypothesis over the pieces whose context ended on line lineId, with statistics.
SRunHypothesis Normal(const SPieces& p, int lineId, int characters = 0, int quality = 0) {
    SRunHypothesis r;
    r.pieces = p.pieces;
    CLeftContext lc;
    auto h = std::make_unique<CNormalHypothesis>(lc, p.pieces->data(), 1, 0, nullptr);
    h->inputContext.Head().lineId = lineId;
    h->stats.characterCount = characters;
    h->stats.meanQualityClass = quality;
    h->coveredPieces = 1;
    r.hypothesis = std::move(h);
    return r;
}

TEST(ComplexHypothesis, MeanQualityOfTheCombinationIsRounded) {
    CReadText text("ab cd");
    const SPieces p = PiecesOn(text, {1});
    CLeftContext lc;
    CCopyHypothesis h(lc, p.pieces->data(), 1);
    h.AcceptHypothesis(Normal(p, 1, 3, 40));
    h.AcceptHypothesis(Normal(p, 1, 1, 41));
    h.CombineStatistics();
    // (3 x 40 + 41 + 4 / 2) / 4.
    EXPECT_EQ(h.stats.meanQualityClass, 40);
    EXPECT_EQ(h.stats.characterCount, 4);
    // Bits 6 and 7 stay set only while every collected hypothesis has them.
    EXPECT_EQ(h.stateBytes[0] & 0xC0, 0);
}

TEST(ComplexHypothesis, NoLineGivesTheStartValues) {
    CReadText text("ab cd");
    const SPieces p = PiecesOn(text, {1, 2});
    CLeftContext lc;
    CCopyHypothesis h(lc, p.pieces->data(), 2, false);
    h.Recognize();
    EXPECT_EQ(h.calls, 1);  // the first null ends the range
    EXPECT_TRUE(h.Collected().empty());
    EXPECT_EQ(h.coveredPieces, 0);
    EXPECT_EQ(h.stats.meanQualityClass, 2);
    EXPECT_EQ(h.stats.meanCharacterWeight, 0);
    EXPECT_EQ(h.stats.score, 0);
    EXPECT_EQ(h.stats.minimumCharacterWeight, 55);
    EXPECT_FALSE(h.HasMarkedWord());
    h.MarkWords();
    EXPECT_FALSE(h.HasMarkedWord());
}

TEST(ComplexHypothesis, CoveredCountInBothReadingDirections) {
    CReadText text("ab cd");
    struct SCase {
        std::initializer_list<int> lines;
        int direction, w, covered;
    } const kCases[] = {
        {{3, 4, 5}, 0, 3, 1}, {{3, 4, 5}, 0, 4, 2}, {{3, 4, 5}, 0, 5, 3},
        {{5, 4}, 1, 5, 1},    {{4, 4}, 1, 4, 1},
    };
    for (const SCase& c : kCases) {
        const SPieces p = PiecesOn(text, c.lines);
        CLeftContext lc;
        CCopyHypothesis h(lc, p.pieces->data(), int(p.pieces->size()));
        h.readingDirection = c.direction;
        h.AcceptHypothesis(Normal(p, c.w));
        EXPECT_EQ(h.CountCoveredPieces(), c.covered) << c.direction << " " << c.w;
    }
    // A line the pieces skip is a broken order.
    const SPieces p = PiecesOn(text, {3, 5});
    CLeftContext lc;
    CCopyHypothesis h(lc, p.pieces->data(), 2);
    h.AcceptHypothesis(Normal(p, 4));
    EXPECT_THROW(h.CountCoveredPieces(), Mrw::CException);
}

TEST(ComplexHypothesis, WinnerInsideAnotherKeepsItsOrder) {
    CReadText text("ab cd");
    const SPieces p = PiecesOn(text, {1});
    CLeftContext lc;
    CCopyHypothesis outer(lc, p.pieces->data(), 1);
    outer.AcceptHypothesis(Normal(p, 1, 1));
    auto inner = std::make_unique<CCopyHypothesis>(lc, p.pieces->data(), 1);
    inner->AcceptHypothesis(Normal(p, 1, 2));
    inner->AcceptHypothesis(Normal(p, 1, 3));
    inner->coveredPieces = 1;
    SRunHypothesis r;
    r.pieces = p.pieces;
    r.hypothesis = std::move(inner);
    EXPECT_TRUE(outer.AcceptHypothesis(std::move(r)));
    ASSERT_EQ(outer.Collected().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(outer.Collected()[size_t(i)].hypothesis->stats.characterCount, i + 1);
    // A run that did not consume its pieces is refused.
    SRunHypothesis partial = Normal(p, 1);
    partial.hypothesis->coveredPieces = 0;
    EXPECT_FALSE(outer.AcceptHypothesis(std::move(partial)));
}

TEST(ComplexHypothesis, ReadsThePiecesThroughNewLines) {
    CReadText text("ab cd");
    const Mrw::CPtr<CTypesetLine> line = text.Line(1);
    SPieces p;
    for (int i = 0; i < PieceCount(*line); ++i)
        p.pieces->push_back(MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), i, PieceFlags(i, PieceCount(*line), true, false, false)));
    CLeftContext lc;
    CCopyHypothesis h(lc, p.pieces->data(), int(p.pieces->size()));
    h.Recognize();
    EXPECT_EQ(h.calls, int(p.pieces->size()));
    ASSERT_FALSE(h.Collected().empty());
    EXPECT_EQ(h.coveredPieces, int(p.pieces->size()));
    EXPECT_GT(h.stats.characterCount, 0);
    h.MarkWords();
    for (const SRunHypothesis& n : h.Collected())
        EXPECT_NE(static_cast<const CNormalHypothesis&>(*n.hypothesis).wordFlags & CNormalHypothesis::NW_Marked, 0);
    // What is taken out leaves the list empty; what stays is destroyed with the hypothesis.
    std::vector<SRunHypothesis> taken = h.TakeCollected();
    EXPECT_FALSE(taken.empty());
    EXPECT_TRUE(h.Collected().empty());
}

}  // namespace
