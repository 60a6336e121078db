#include "lumen/FragmRec/SlantEstimator.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/Marrow/Exception.h"

namespace FragmRec {
namespace {

class CAcceptAllSlants : public ISlantTest {
public:
    bool AcceptsSlant(const Mrw::rational&, const Mrw::rational&) const override { return true; }
};

ISlantTest* g_slantTest = nullptr;

bool IsUpright(const Mrw::rational& r) { return r.numerator() == 0; }

int64_t RoundHalfAway(int64_t num, int64_t den) {
    if (den < 0) num = -num, den = -den;
    return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
}

}  // namespace

ISlantTest& GetSlantTest() {
    static CAcceptAllSlants all;
    return g_slantTest != nullptr ? *g_slantTest : all;
}

ISlantTest* SetSlantTest(ISlantTest* test) noexcept {
    ISlantTest* old = g_slantTest;
    g_slantTest = test;
    return old;
}

const Mrw::rational CSlantEstimator::kCandidates[7] = {
    Mrw::rational(0, 1),   Mrw::rational(1, 5),   Mrw::rational(3, 10), Mrw::rational(2, 5),
    Mrw::rational(-1, 5),  Mrw::rational(-3, 10), Mrw::rational(-2, 5),
};

CSlantEstimator::CSlantEstimator(const CRLEImage& image, const CLeftContext& context, int letterHeight)
    : m_image(image), m_context(context), m_letterHeight(letterHeight) {
    if ((context.flags & 0x4) != 0) m_start = context.slant;
    m_candidates.reserve(4);
    m_projection.reserve(512);
}

Mrw::rational CSlantEstimator::EstimateGlobal(const CRLEImage& image) {
    if (image.IsEmpty()) return Mrw::rational(0, 1);
    int64_t sum = 0, count = 0;
    const uint32_t* upper = image.GetRunData();
    const int rows = image.GetHeight();
    for (int y = 0; y + 1 < rows; ++y) {
        const uint32_t* lower = SkipRLELines(upper, 1);
        for (const uint32_t* a = upper; *a != RLE_LINE_END; ++a) {
            const int as = RLEStart(*a), ae = RLEEnd(*a);
            for (const uint32_t* b = lower; *b != RLE_LINE_END; ++b) {
                const int bs = RLEStart(*b), be = RLEEnd(*b);
                if (bs >= ae) break;
                if (be <= as) continue;
                const int dl = as - bs, dr = ae - be;
                if (std::abs(dl) <= 5) sum += dl, ++count;
                if (std::abs(dr) <= 5) sum += dr, ++count;
            }
        }
        upper = lower;
    }
    if (count == 0) return Mrw::rational(0, 1);
    return Mrw::rational(sum, count);
}

int CSlantEstimator::ScoreSlant(const Mrw::rational& slant) {
    if (m_image.IsEmpty() || m_letterHeight < 1) return 0;
    const int64_t p = slant.numerator(), q = slant.denominator();
    const int H = m_image.GetHeight(), W = m_image.GetWidth();
    if (W < 1 || H < 1) return 0;
    const int64_t ap = p < 0 ? -p : p;
    const int s = int(RoundHalfAway(ap * H, q));
    const size_t columns = size_t(W) + size_t(s) + 1;
    m_projection.assign(columns, 0);
    const uint32_t* row = m_image.GetRunData();
    for (int y = 0; y < H; ++y) {
        const int amount = int((int64_t(y) * ap + q / 2) / q);
        const int shift = p >= 0 ? amount : s - amount;
        for (const uint32_t* r = row; *r != RLE_LINE_END; ++r) {
            m_projection[size_t(RLEStart(*r) + shift)] += 1;
            m_projection[size_t(RLEEnd(*r) + shift)] -= 1;
        }
        row = SkipRLELines(row, 1);
    }
    const int h = m_letterHeight;
    const int tall = h * 65 / 100;
    int64_t sum = 0;
    int count = 0;
    for (size_t x = 0; x + 1 < columns; ++x) {
        count += m_projection[x];
        if (count < 0) MRW_INTERNAL_ERROR();
        if (count >= tall) sum += int64_t(count) * count;
    }
    return int((sum / h) * 1000 / (int64_t(W) * h));
}

void CSlantEstimator::CheckBestCandidate() {
    m_decisive = false;
    if (m_candidates.empty()) return;
    size_t best = 0;
    for (size_t i = 1; i < m_candidates.size(); ++i)
        if (m_candidates[i].score > m_candidates[best].score) best = i;
    const int64_t bestScore = m_candidates[best].score;
    int64_t margin = INT_MAX;
    for (size_t i = 0; i < m_candidates.size(); ++i)
        if (i != best) margin = std::min(margin, bestScore - m_candidates[i].score);
    const Mrw::rational& b = m_candidates[best].slant;
    int A = 20, B = 100;
    const Mrw::rational d = b - m_global;
    const int64_t ad = d.numerator() < 0 ? -int64_t(d.numerator()) : d.numerator();
    if (50 * ad < d.denominator() || (IsUpright(b) && m_global.numerator() <= 0)) A = 10, B = 25;
    int64_t u = -1;
    bool haveUpright = false;
    for (const SSlantCandidate& c : m_candidates)
        if (IsUpright(c.slant)) {
            u = c.score;
            haveUpright = true;
            break;
        }
    if (!haveUpright) u = ScoreSlant(Mrw::rational(0, 1));
    const int W = m_image.IsEmpty() ? 0 : m_image.GetWidth();
    const bool narrow = m_letterHeight < 1 || W / m_letterHeight < 5;
    m_decisive = !(narrow || (bestScore - u <= A && margin <= A));
    if (m_decisive && margin > B) {
        const SSlantCandidate keep = m_candidates[best];
        m_candidates.assign(1, keep);
    }
}

void CSlantEstimator::PlaceSlant(const Mrw::rational& slant, int position) {
    const int n = int(m_candidates.size());
    position = std::clamp(position, 0, n);
    int found = -1;
    for (int i = 0; i < n; ++i)
        if (m_candidates[size_t(i)].slant == slant) {  // reduced terms: equal as rationals
            found = i;
            break;
        }
    if (found < 0) {
        m_candidates.insert(m_candidates.begin() + position, SSlantCandidate{slant, -1});
    } else if (found > position) {
        const SSlantCandidate moved = m_candidates[size_t(found)];
        m_candidates.erase(m_candidates.begin() + found);
        m_candidates.insert(m_candidates.begin() + position, moved);
    }
}

void CSlantEstimator::Arrange() {
    PlaceSlant(m_start, m_decisive ? int(m_candidates.size()) : 0);
    const Mrw::rational& remembered = m_context.slant;
    if (remembered.numerator() != 0) {
        if (m_candidates.front().slant.numerator() != 0) PlaceSlant(remembered, 0);
        else if (m_candidates.size() > 1) PlaceSlant(remembered, 1);
    }
}

void CSlantEstimator::EstimateSlants() {
    m_candidates.clear();
    m_decisive = false;
    m_global = EstimateGlobal(m_image);
    const ISlantTest& test = GetSlantTest();
    for (const Mrw::rational& c : kCandidates)
        if (test.AcceptsSlant(c, m_global)) m_candidates.push_back(SSlantCandidate{c, -1});
    if (m_candidates.empty()) return;
    if (m_candidates.size() == 1 && m_candidates[0].slant == m_start) return;
    for (SSlantCandidate& c : m_candidates) c.score = ScoreSlant(c.slant);
    CheckBestCandidate();
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const SSlantCandidate& a, const SSlantCandidate& b) { return a.score > b.score; });
    const CLeftContext& lc = m_context;
    // The plain-stroke characters against the work so far: much upright text keeps it upright.
    if (lc.plainStrokeCharacters >= lc.workCount / 5 + 4 && IsUpright(m_start) &&
        (IsUpright(m_candidates.front().slant) || !m_decisive)) {
        m_candidates.assign(1, SSlantCandidate{Mrw::rational(0, 1), -1});
        return;
    }
    Arrange();
}

}  // namespace FragmRec
