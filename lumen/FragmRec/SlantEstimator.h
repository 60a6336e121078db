// The slant estimator: a short list of candidate slants of a run, best first, from the runs of
// the run's first piece image (a global estimate from the edges of overlapping runs, then a
// score per candidate from the sheared column projection), arranged by what the left context
// remembers of the slant so far. A slant is the horizontal shift per row; positive slants lean
// to the right going up. One thread uses an estimator.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/LeftContext.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rational.h"

namespace FragmRec {

// What context analysis answers about a candidate slant for the current language settings.
// Until context analysis installs its own, every candidate is accepted. The installed object
// is process-wide and not locked.
class ISlantTest {
public:
    virtual ~ISlantTest() = default;
    virtual bool AcceptsSlant(const Mrw::rational& candidate, const Mrw::rational& globalEstimate) const = 0;
};

ISlantTest& GetSlantTest();
// Installs test (not owned; null restores the one that accepts everything); answers the one it
// replaces.
ISlantTest* SetSlantTest(ISlantTest* test) noexcept;

struct SSlantCandidate {
    Mrw::rational slant;
    int32_t score = -1;  // -1 until scored
};

class CSlantEstimator {
public:
    // The seven candidates in the order they are tried.
    static const Mrw::rational kCandidates[7];

    // image: the run's first piece image (kept by a counted reference); letterHeight: the
    // letter height of its line. The start slant is the context's slant when the context marks
    // it known (flag bit 2), else upright.
    CSlantEstimator(const CRLEImage& image, const CLeftContext& context, int letterHeight);

    // Fills the candidate list; empty when the slant test accepts no candidate.
    void EstimateSlants();

    const std::vector<SSlantCandidate>& Candidates() const noexcept { return m_candidates; }
    std::vector<SSlantCandidate>& MutableCandidates() noexcept { return m_candidates; }
    const Mrw::rational& GlobalEstimate() const noexcept { return m_global; }
    const Mrw::rational& StartSlant() const noexcept { return m_start; }
    bool IsDecisive() const noexcept { return m_decisive; }

    // The mean difference of the left and of the right ends of the runs that overlap in
    // consecutive rows (upper minus lower), differences above 5 left out; 0/1 without any.
    static Mrw::rational EstimateGlobal(const CRLEImage& image);
    // The projection score of a slant: the squares of the sheared columns at least 65/100 of
    // the letter height tall, summed in 64 bits, over h, times 1000 over the image area in
    // letter heights. 0 for an empty image or a letter height below 1.
    int ScoreSlant(const Mrw::rational& slant);
    // Marks the best scored candidate decisive or not, and keeps it alone when it wins by far.
    void CheckBestCandidate();
    // Moves slant to position: inserted (unscored) when missing, moved forward with its score
    // when it stands after position, left alone when it stands at or before it.
    void PlaceSlant(const Mrw::rational& slant, int position);
    // The arrangement by the start slant and the context's remembered slant.
    void Arrange();

private:
    CRLEImage m_image;
    const CLeftContext& m_context;
    int32_t m_letterHeight;
    Mrw::rational m_start = Mrw::rational(0, 1);
    std::vector<SSlantCandidate> m_candidates;
    Mrw::rational m_global = Mrw::rational(0, 1);
    bool m_decisive = false;
    std::vector<int16_t> m_projection;
};

}  // namespace FragmRec
