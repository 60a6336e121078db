// The binarization hypothesis: a run read again from another binarization of its gray band, a
// lighter one for pieces that came out too black (touching, filled characters) and a darker
// one for pieces too thin or broken. The versions and the column profiles come from the
// line's page-level line image. One thread uses a hypothesis.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/FragmRec/ComplexHypothesis.h"

class CLine;
class CTopLevelLineImage;

namespace FragmRec {

enum : int32_t {
    BINAR_LIGHTER = 1,
    BINAR_DARKER = 2,
};

class CBinarHypothesis : public CComplexHypothesis {
public:
    CBinarHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count, int32_t recognizerFlags,
                     int32_t direction);

    // Whether the piece may be read from the version of the direction: not for a line that is
    // itself such a reading (line flag bit 12), nor when that version is the one the line was
    // made from; then as ChooseDirection says.
    static bool CanUseOtherBinarization(const CQueuedPiece& piece, int32_t direction);
    // Whether the blackness of image (letter height h of line) calls for the direction: more
    // than half of the letter band black only the lighter, under a seventh only the darker,
    // else by how connected its runs are.
    static bool ChooseDirection(const CRLEImage& image, const CLine& line, int32_t direction);
    // Whether the gray data shows enough contrast over the piece's columns for a darker
    // reading: a mean difference of the normal and the dark profile above 58. A vertical offset
    // between the line and its page-level image gives no contrast.
    static bool HasEnoughContrast(const CQueuedPiece& piece);
    // The contrast rule over the columns [left, right) of the two profiles: their mean
    // difference, truncated, above 58. Columns outside the profiles, or none, give no contrast;
    // profiles of unequal length are an internal error.
    static bool ProfilesShowContrast(const std::vector<uint8_t>& first, const std::vector<uint8_t>& third, int left,
                                     int right);
    // Whether a cut of rows rows with cutBlack black pixels kept the ink of a piece with
    // pieceBlack: not when it has under 2 a row while the piece has over 5.
    static bool CutKeepsInk(int64_t cutBlack, int64_t pieceBlack, int64_t rows) {
        return !(cutBlack < 2 * rows && pieceBlack > 5 * rows);
    }
    // The version index tried for the direction from a line made from version c.
    static int VersionIndex(int32_t direction, int c);

    // The piece cut from the other version, as a prepared multi-fragment line; null when the
    // cut is empty or lost the piece's ink, when the line and its page-level image are offset
    // vertically, or when the preparation fails.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;

    int32_t Direction() const noexcept { return m_direction; }

private:
    int32_t m_direction;
};

// The scale exponent of a line: description word 17, less 1 when its page-level image is the
// rescaled one.
int ScaleExponent(const CLine& line);
// A value at the page-level scale at the line's scale (e > 0: times 2^e; e < 0: divided by
// 2^-e, truncating toward zero).
int ToLineScale(int value, int e);

}  // namespace FragmRec
