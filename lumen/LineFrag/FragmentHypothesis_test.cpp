// The hypothesis base over a hand-made line: construction from pieces, the character counts
// by hypothesis kind, and the comparison criteria.
#include "lumen/LineFrag/FragmentHypothesis.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/render/ModuleBridge.h"
#include "lumen/page/TypesetLine.h"
#include "platform/Marrow/Exception.h"

namespace {

class CTestHypothesis : public CFragmentHypothesis {
public:
    using CFragmentHypothesis::CFragmentHypothesis;
    bool HasMarkedWord() const override { return false; }
    void MarkWords() override {}
    EHypothesisKind Kind() const override { return kind; }
    uint32_t FragmentModeFlags() const override { return mode; }
    EHypothesisKind kind = EHypothesisKind::Other;
    uint32_t mode = 0;
};

Mrw::CPtr<CLine> SmallLine(int number, Mrw::rational unit = Mrw::rational(1, 1))
{
    LumenRender::SBitImage b;
    b.width = 20;
    b.height = 20;
    b.bits.assign(400, 0);
    for (int y = 4; y < 16; ++y) b.bits[size_t(y) * 20 + 5] = 1;
    CLineRequest r;
    r.lineNumber = number;
    r.baseInBand = 16;
    r.lineHeight = 12;
    r.unit = unit;
    return Mrw::CPtr<CLine>(new CTypesetLine(LumenRender::ToRLEImage(b), r, nullptr));
}

struct SPieces {
    explicit SPieces(int n, int number = 3, Mrw::rational unit = Mrw::rational(1, 1)) : pieces(size_t(n))
    {
        Mrw::CPtr<CLine> line = SmallLine(number, unit);
        for (CQueuedPiece& p : pieces) p.line = line;
    }
    std::vector<CQueuedPiece> pieces;
};

TEST(FragmentHypothesis, Construction)
{
    CLeftContext lc;
    lc.Head().baseLine = 17;
    SPieces two(2, 3, Mrw::rational(3, 2));
    CTestHypothesis h(lc, two.pieces.data(), 2);
    EXPECT_EQ(h.stats.meanQualityClass, -1);
    EXPECT_EQ(h.stateBytes[1], 0x40);
    EXPECT_EQ(h.inputContext.Head().baseLine, 17);
    EXPECT_EQ(h.outputContext.Head().baseLine, 17);
    EXPECT_FALSE(h.IsContinued());
    EXPECT_EQ(h.GetSlant(), Mrw::rational(0, 1));
    EXPECT_EQ(h.GetScale(), Mrw::rational(3, 2));

    two.pieces[1].flags = 0xC0;  // continuation field -1
    EXPECT_EQ(two.pieces[1].Continuation(), -1);
    CTestHypothesis continued(lc, two.pieces.data(), 2);
    EXPECT_TRUE(continued.IsContinued());
    EXPECT_THROW(CTestHypothesis(lc, two.pieces.data(), 0), Mrw::CInternalError);

    // Recognize starts the input context on the piece's line once.
    h.Recognize();
    EXPECT_EQ(h.inputContext.histogramLineId, 3);
    EXPECT_EQ(dynamic_cast<const CLineHeightHistogram&>(h.inputContext.Histogram(1)).LineId(), 3);
}

TEST(FragmentHypothesis, CountCharacterByKind)
{
    CLeftContext lc;
    SPieces one(1);
    CTestHypothesis normal(lc, one.pieces.data(), 1);
    normal.kind = EHypothesisKind::Normal;
    normal.mode = 1u << 13;
    normal.CountCharacter(1, (1u << 4) | (1u << 15) | (1u << 16) | (1u << 2));
    const CLeftContext& a = normal.inputContext;
    EXPECT_EQ(a.countedCharacters, 1);
    EXPECT_EQ(a.plainCount, 1);
    EXPECT_EQ(a.plainContrastCount, 1);
    EXPECT_EQ(a.faxCount1, 1);
    EXPECT_EQ(a.plainStrokeCharacters, 1);
    EXPECT_EQ(a.flags & 0x18, 0);

    CTestHypothesis thin(lc, one.pieces.data(), 1);
    thin.kind = EHypothesisKind::SuperThin;
    thin.inputContext.Head().textType = 1;  // italic: no stroke count
    thin.CountCharacter(0, (1u << 4) | (1u << 16) | (1u << 2));
    EXPECT_EQ(thin.inputContext.countedCharacters, 0);
    EXPECT_EQ(thin.inputContext.thinCount, 1);
    EXPECT_NE(thin.inputContext.flags & 0x08, 0);
    EXPECT_EQ(thin.inputContext.faxCount2, 1);
    EXPECT_EQ(thin.inputContext.plainStrokeCharacters, 0);

    CTestHypothesis contrast(lc, one.pieces.data(), 1);
    contrast.kind = EHypothesisKind::ExtendedContrast;
    contrast.CountCharacter(0, 1u << 15);
    EXPECT_EQ(contrast.inputContext.contrastCount, 1);
    EXPECT_NE(contrast.inputContext.flags & 0x10, 0);
}

TEST(FragmentHypothesis, ClassifyAgreement)
{
    struct Case { int a, d, n, expected; } cases[] = {
        {0, 0, 0, 2},    // t = 2: 2 * -2 >= 0 fails, 0 > 2 * -2 holds
        {10, 0, 0, 0},   // t = 3: 14 >= 0
        {0, 10, 0, 1},   // t = 3: neither
        {3, 3, 2, 2},    // t = 2: 2 >= 9 fails, 9 > 2
        {4, 1, 15, 2},   // t = 5 from the neutral count: -2 >= 3 fails, 12 > -8
        {2, 20, 0, 1},   // t = 6: -8 >= 60 fails, 6 > 28 fails
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyAgreement(c.a, c.d, c.n), c.expected) << c.a << " " << c.d << " " << c.n;
}

TEST(FragmentHypothesis, ComparisonCriteria)
{
    CLeftContext lc;
    SPieces plain(1), continued(1);
    continued.pieces[0].flags = 0x40;
    CTestHypothesis a(lc, plain.pieces.data(), 1), b(lc, plain.pieces.data(), 1), c(lc, continued.pieces.data(), 1);

    b.stateBytes[1] |= 1;
    EXPECT_EQ(CompareRecognitionMark(a, b), 1);
    EXPECT_EQ(CompareRecognitionMark(b, a), -1);
    b.stateBytes[1] |= 2;
    EXPECT_EQ(CompareContextMark(a, b), 1);
    b.resultState = 1;
    EXPECT_EQ(CompareContextMark(a, b), 0);  // states differ in bit 0
    b.resultState = 0;

    a.stats.modelScoreTotal = 12, b.stats.modelScoreTotal = 5;
    EXPECT_EQ(CompareQualityTotal(a, b), 7);

    a.stats.doubtfulCharacters = 1, c.stats.doubtfulCharacters = 4;
    EXPECT_EQ(CompareDoubtfulCount(a, b), 0);  // same continued flag
    EXPECT_EQ(CompareDoubtfulCount(a, c), 9);
    c.stats.meanQualityClass = 1;
    EXPECT_EQ(CompareDoubtfulCount(a, c), 0);
    c.stats.meanQualityClass = -1, c.resultState = 2;
    EXPECT_EQ(CompareDoubtfulCount(a, c), 0);
}

TEST(FragmentHypothesis, ResultStatePenaltyAndSpecialKinds)
{
    CLeftContext lc;
    SPieces one(1);
    CTestHypothesis h(lc, one.pieces.data(), 1);
    CLeftContext enclosing;
    struct Case { int state; uint8_t flag, enclosingFlags; bool withEnclosing; int expected; } cases[] = {
        {2, 0, 0, false, -3}, {2, 0, 0x04, true, 0}, {2, 0x04, 0, false, 0},
        {1, 0x04, 0, false, -1}, {1, 0x04, 0x08, true, 0}, {1, 0, 0, false, 0}, {0, 0x04, 0, false, 0},
    };
    for (const Case& c : cases) {
        h.resultState = c.state;
        h.outputContext.flags = c.flag;
        enclosing.flags = c.enclosingFlags;
        EXPECT_EQ(ResultStatePenalty(h, c.withEnclosing ? &enclosing : nullptr), c.expected) << c.state;
    }
    for (auto [kind, special] : {std::pair{EHypothesisKind::Normal, false}, {EHypothesisKind::Italic, false},
                                 {EHypothesisKind::SuperThin, true}, {EHypothesisKind::Other, true}}) {
        h.kind = kind;
        EXPECT_EQ(IsSpecialHypothesis(h), special);
    }
}

}  // namespace
