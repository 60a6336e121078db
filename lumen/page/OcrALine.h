// OCR-A text: the pitch follows the height of the character bodies, measured from the count of
// black runs per row, and is searched about two fixed multiples of that height.
#pragma once

#include <vector>

#include "lumen/page/MonospaceLine.h"

class COcrALine : public CMonospaceLine {
public:
    // The description must carry the monospace and the OCR-A flags (internal error). Measures
    // the body height and keeps the candidate pitches 7/6 and 29/30 of it, in that order.
    COcrALine(const CRLEImage& image, const CLineRequest& description, CTopLevelLineImage* context,
              SMonospacePageState* state);
    // The hint is not used: each candidate is searched from 93 to 107 percent of itself.
    std::unique_ptr<CGapsPeriodFinder> FindPitchGrid(Mrw::rational hint) override;
    // The largest candidate rounded, at least 1; no positive candidate is an internal error.
    int GetMaxPitch() const override;

    const std::vector<Mrw::rational>& GetCandidates() const { return m_candidates; }
    const std::vector<int>& GetRowProfile() const { return m_rows; }
    int GetBodyHeight() const { return m_bodyHeight; }

    // The smoothing of the run counts, top to bottom: each row at most the larger of its two
    // neighbours (the one above already smoothed); public for the tests.
    static void SmoothProfile(std::vector<int>& rows);
    // The body height of a smoothed profile.
    static int BodyHeight(const std::vector<int>& rows);

private:
    std::vector<Mrw::rational> m_candidates;
    std::vector<int> m_rows;
    int m_bodyHeight = 0;
};
