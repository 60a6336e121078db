// The italic hypothesis: a run read again with every piece image sheared back by a slant and
// recognized as an italic line. Its text-recognizer part runs with recognizer flag bit 0
// cleared and bit 3 set, which limits the passes tried inside to the plain one.
#pragma once

#include "lumen/FragmRec/ComplexHypothesis.h"
#include "platform/Marrow/Rational.h"

class CLine;

namespace FragmRec {

class CItalicHypothesis : public CComplexHypothesis {
public:
    CItalicHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                      int32_t recognizerFlags, const Mrw::rational& slant);

    Mrw::rational GetSlant() const override { return m_slant; }
    EHypothesisKind Kind() const override { return EHypothesisKind::Italic; }
    // The piece image sheared back by the slant, as a prepared italic line.
    Mrw::CPtr<CLine> CreatePieceLine(const CQueuedPiece& piece) override;

private:
    Mrw::rational m_slant;
};

}  // namespace FragmRec
