// The binarization hypothesis: the direction a piece's blackness calls for, the contrast rule,
// the ink kept by a cut, and the lines it never reads again.
#include "lumen/FragmRec/BinarHypothesis.h"

#include <gtest/gtest.h>

#include "data/render/ModuleBridge.h"
#include "lumen/page/TypesetLine.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace FragmRec;

// A W x 20 image whose first `black` columns are black in every row.
CRLEImage Columns(int W, int black) {
    LumenRender::SBitImage b;
    b.width = W, b.height = 20;
    b.bits.assign(size_t(W) * 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < black; ++x) b.bits[size_t(y) * size_t(W) + size_t(x)] = 1;
    return LumenRender::ToRLEImage(b);
}

Mrw::CPtr<CTypesetLine> LineOf(const CRLEImage& image, int h, uint8_t position = 0) {
    CLineRequest q;
    q.lineNumber = 1;
    q.baseInBand = h;
    q.lineHeight = h;
    q.resolution = Mrw::rational(300, 1);
    q.scale = q.unit = Mrw::rational(1, 1);
    q.positionBits = position;
    return Mrw::CPtr<CTypesetLine>(new CTypesetLine(image, q, nullptr));
}

TEST(BinarHypothesis, BlacknessChoosesTheDirection) {
    struct SCase {
        int black;  // of 70 columns, letter height 20
        bool lighter, darker;
    } const kCases[] = {
        {36, true, false},  // more than half black: only lighter
        {9, false, true},   // under a seventh: only darker
    };
    for (const SCase& c : kCases) {
        const CRLEImage image = Columns(70, c.black);
        const Mrw::CPtr<CTypesetLine> line = LineOf(image, 20);
        EXPECT_EQ(CBinarHypothesis::ChooseDirection(image, *line, BINAR_LIGHTER), c.lighter) << c.black;
        EXPECT_EQ(CBinarHypothesis::ChooseDirection(image, *line, BINAR_DARKER), c.darker) << c.black;
    }
}

TEST(BinarHypothesis, ContrastAboveFiftyEight) {
    const std::vector<uint8_t> third(10, 100);
    for (const int d : {58, 59}) {
        const std::vector<uint8_t> first(10, uint8_t(100 + d));
        EXPECT_EQ(CBinarHypothesis::ProfilesShowContrast(first, third, 2, 8), d == 59) << d;
    }
    const std::vector<uint8_t> strong(10, 200);
    // Columns outside the profiles, or none, show no contrast.
    EXPECT_FALSE(CBinarHypothesis::ProfilesShowContrast(strong, third, -1, 5));
    EXPECT_FALSE(CBinarHypothesis::ProfilesShowContrast(strong, third, 5, 5));
    EXPECT_FALSE(CBinarHypothesis::ProfilesShowContrast(strong, third, 5, 11));
    EXPECT_THROW(CBinarHypothesis::ProfilesShowContrast(strong, std::vector<uint8_t>(9, 0), 0, 5), Mrw::CException);
}

TEST(BinarHypothesis, CutMustKeepThePiecesInk) {
    const int rows = 20;
    EXPECT_TRUE(CBinarHypothesis::CutKeepsInk(1 * rows, 5 * rows, rows));       // 1 a row against 5
    EXPECT_FALSE(CBinarHypothesis::CutKeepsInk(2 * rows - 1, 5 * rows + 1, rows));  // under 2 against over 5
    EXPECT_TRUE(CBinarHypothesis::CutKeepsInk(2 * rows, 5 * rows + 1, rows));
}

TEST(BinarHypothesis, VersionIndexAndReadLinesAreNotReadAgain) {
    EXPECT_EQ(CBinarHypothesis::VersionIndex(1, 0), 1);
    EXPECT_EQ(CBinarHypothesis::VersionIndex(2, 2), 2);
    EXPECT_EQ(CBinarHypothesis::VersionIndex(1, 2), 0);
    const CRLEImage image = Columns(70, 36);
    CQueuedPiece piece;
    piece.line = Mrw::CPtr<CLine>(LineOf(image, 20, 0x10).Get());
    piece.image = image;
    EXPECT_FALSE(CBinarHypothesis::CanUseOtherBinarization(piece, BINAR_LIGHTER));
    EXPECT_FALSE(CBinarHypothesis::HasEnoughContrast(piece));
}

TEST(BinarHypothesis, ScaleConversionTruncatesTowardZero) {
    EXPECT_EQ(ToLineScale(5, 1), 10);
    EXPECT_EQ(ToLineScale(5, -1), 2);
    EXPECT_EQ(ToLineScale(-5, -1), -2);
    EXPECT_EQ(ToLineScale(5, 0), 5);
}

}  // namespace
