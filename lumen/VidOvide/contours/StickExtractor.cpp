/*
 * Fits a stick to the pixels around a start point by repeated measurement. Extract settles the
 * direction, then either hands a sheared clone to a second extractor or runs up to five rounds of
 * Step, keeping the best candidate that IsAccepted lets through. In each round AlongPass finds the
 * ends and narrows the band, and AcrossPass uses that length to recentre the band. The passes and
 * the acceptance test read the record in m_params, which Extract sets, so Extract has to get past
 * its early checks before they are called directly. Positions inside the passes are integers in
 * 1/1024 of a pixel.
 */
#include "lumen/VidOvide/contours/StickExtractor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lumen/VidOvide/contours/VecTools.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/StickExtractor";

// The % operator keeps the sign of the dividend, so the second step lifts negatives: -30 modulo
// 180 gives 150. m must be positive.
int PositiveMod(int a, int m) { return ((a % m) + m) % m; }
// Angles are normalized first, so callers may pass sums such as t + 90. Results are scaled by
// 1024, which the callers shift out again.
int Cos(int a) { return CosDegreesFixed(NormalizeAngle(a)); }
int Sin(int a) { return SinDegreesFixed(NormalizeAngle(a)); }
int64_t RoundAway(double v) { return int64_t(std::llround(v)); }

// The axis of a direction that is a multiple of 90 runs down the rows.
bool IsVerticalAxis(int direction) {
    // Folds the direction into -90 .. 89, so 90 and 270 both give -90 (vertical), while 0 and 180
    // give 0 (horizontal).
    int m = PositiveMod(PositiveMod(direction, 360) + 90, 180) - 90;
    return m < -44 || m > 45;
}

// Peak and extent of profile (indices first .. first + size - 1) from start with threshold
// f (a fraction times 1024): the run round the peak of values at least f / 1024 of it, as
// (first index * 1024, last index * 1024).
std::pair<int64_t, int64_t> PeakExtent(const std::vector<int64_t>& p, int first, int start, int64_t f) {
    int n = int(p.size());
    if (n == 0) return {int64_t(first) * 1024, int64_t(first) * 1024};
    // A start outside the profile is moved to its nearest end before the climb.
    int s = std::clamp(start - first, 0, n - 1), peak = s;
    // The climb goes on over equal values, so it crosses plateaus and stops at the first drop. The
    // leftward climb then has to match the peak already found on the right.
    for (int i = s + 1; i < n && p[size_t(i)] >= p[size_t(peak)]; ++i) peak = i;
    for (int i = s - 1; i >= 0 && p[size_t(i)] >= p[size_t(peak)]; --i) peak = i;
    // Both sides carry a factor of 1024, which avoids a division. With f = 256 and a peak of 8,
    // neighbours of 2 or more join the run; an all-zero profile yields its whole extent.
    int64_t bound = f * p[size_t(peak)];
    int lo = peak, hi = peak;
    while (lo > 0 && p[size_t(lo - 1)] * 1024 >= bound) --lo;
    while (hi + 1 < n && p[size_t(hi + 1)] * 1024 >= bound) ++hi;
    return {int64_t(first + lo) * 1024, int64_t(first + hi) * 1024};
}

// Integer division truncates toward zero, which would be one too high for negative positions: -5 /
// 1024 is 0, but the floor is -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// floor(3 * black * (r + 2) / (r + 1)) - 2 * area, r the band width rounded.
int64_t DensityMargin(int64_t black, int64_t area, double bandWidth) {
    int64_t r = RoundAway(bandWidth);
    // Not negative means dense enough. Narrow bands get more leeway: at width 3 the factor is 3 *
    // 5 / 4 = 3.75, so about 53 percent black suffices, while for wide bands the demand approaches
    // two thirds.
    return FloorDiv(3 * black * (r + 2), r + 1) - 2 * area;
}

}  // namespace

SStickShear GetStickShear(int direction) {
    // Picking the nearer axis keeps the shear within 45 degrees either way. Direction 30 gives
    // shear -30 toward 0; direction 120 gives shear -30 toward 90.
    int m = PositiveMod(direction + 360, 180);
    if (m <= 45 || m > 135) return {false, 90 - PositiveMod(direction + 270, 180), 0};
    return {true, 90 - PositiveMod(direction + 360, 180), 90};
}

int GetApproxVectorLength(const CImageSegment& s) {
    return GetVectorLength(s.second.x - s.first.x, s.second.y - s.first.y);
}

int SearchStickDirection(int direction, int range, const std::function<int64_t(int)>& measure) {
    if (range <= 0) return direction;
    int step = range / 2 + 1;
    // The measure is asked about the perpendicular: a stick in the right direction mirrors onto
    // itself across a line at right angles to it.
    int64_t best = measure(NormalizeAngle(direction + 90));
    while (step > 1) {
        // Both offsets of a level are taken from the same centre, even when the first one has
        // already moved direction.
        int centre = direction;
        for (int offset : {-step, step}) {
            int64_t v = measure(NormalizeAngle(centre + offset + 90));
            if (v > best) {
                best = v;
                direction = centre + offset;
            }
        }
        // Rounding up still ends the loop, since 2 becomes 1: a range of 10 gives steps 6, 3 and
        // 2.
        step = (step + 1) / 2;
    }
    // The angle is not wrapped, so a search around 0 can return -9.
    return direction;
}

CStickExtractor::CStickExtractor(Mrw::CPtr<CRecognizerImage> image) : m_image(std::move(image)) {
    if (!m_image) Mrw::GenerateInternalError(kSource, 0);
    // An empty image leaves the grid empty and the sizes at 0, so IsBlack answers false
    // everywhere.
    if (m_image->IsEmpty()) return;
    const Mrw::CRect& r = m_image->GetRect();
    m_left = r.left;
    m_top = r.top;
    m_width = r.Width();
    m_height = r.Height();
    // The grid is a snapshot taken here, so later changes to the image do not reach it. It is
    // sized by the rectangle but filled from the run rows, so the two must agree in size.
    m_grid.assign(size_t(m_width) * size_t(m_height), 0);
    const CRLEImage& rle = m_image->GetImage();
    const uint32_t* p = rle.GetRunData();
    // The outer increment steps over the end mark of each line; without it the next row would
    // start on that mark and read as empty.
    for (int y = 0; y < rle.GetHeight(); ++y, ++p)
        for (; *p != RLE_LINE_END; ++p)
            for (int x = RLEStart(*p); x < RLEEnd(*p); ++x) m_grid[size_t(y) * size_t(m_width) + size_t(x)] = 1;
}

bool CStickExtractor::IsBlack(int x, int y) const {
    x -= m_left;
    y -= m_top;
    // Takes page coordinates and treats everything outside the rectangle as white. The passes and
    // the mirror test rely on this, as they probe beyond the object.
    return x >= 0 && y >= 0 && x < m_width && y < m_height && m_grid[size_t(y) * size_t(m_width) + size_t(x)];
}

int CStickExtractor::DiagonalLength() const {
    CImageRect b = m_image->GetBoundingRect();
    return GetApproxVectorLength(CImageSegment{CImagePoint(b.left, b.top), CImagePoint(b.right, b.bottom)});
}

CImageStick& CStickExtractor::ExtractSticksWithParams(CImageStick& result, int direction, int angleRange,
                                                      CShortPair start, bool startInside, bool startAtEnd,
                                                      bool widthFixed, double width, bool lengthFixed,
                                                      double length, bool carriedFlag, bool denseTest) {
    Mrw::CPtr<CStickExtractionParams> params(new CStickExtractionParams());
    params->Direction = direction;
    params->AngleRange = angleRange;
    params->StartPoint = start;
    // The flags are written to the fields directly, because the setters for StartInside,
    // StartAtEnd and UseDenseTest store the opposite value. The two profile fractions keep their
    // defaults.
    params->StartInside = startInside;
    params->StartAtEnd = startAtEnd;
    params->IsWidthFixed = widthFixed;
    params->Width = width;
    params->IsLengthFixed = lengthFixed;
    params->Length = length;
    params->CarriedFlag = carriedFlag;
    params->UseDenseTest = denseTest;
    return Extract(result, params);
}

int64_t CStickExtractor::SymmetryMeasure(CShortPair p, int t) const {
    // The added 512 keeps d above zero when the diagonal is 0, so the division below is defined.
    int64_t d = 1024 * int64_t(DiagonalLength()) + 512;
    // A scale that shrinks as the object grows, which holds down the weights and the sum for large
    // objects.
    int64_t q = int64_t(10240.0 / double(d) * 1024);
    int64_t ct = Cos(t), st = Sin(t), cn = Cos(t + 90), sn = Sin(t + 90);
    int64_t sum = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (!m_grid[size_t(y) * size_t(m_width) + size_t(x)]) continue;
            int px = m_left + x, py = m_top + y;
            int64_t dx = px - p.x, dy = py - p.y;
            // u is the distance along the mirror line and v the distance from it, both times 1024.
            int64_t u = ct * dx + st * dy, v = cn * dx + sn * dy;
            // Moves the pixel by twice its distance from the line, rounded to a whole pixel. For a
            // vertical line through (0, 0), pixel (3, 5) lands on (-3, 5).
            int64_t mx = px - ((((2 * v * cn) >> 10) + 512) >> 10);
            int64_t my = py - ((((2 * v * sn) >> 10) + 512) >> 10);
            if (!IsBlack(int(mx), int(my))) continue;
            // Only pixels whose mirror image is black add weight, and the weight falls three times
            // as fast along the line as away from it. As the line lies across the stick, pixels
            // off to its sides fade soonest. The clamp stops distant ones from subtracting.
            sum += std::max<int64_t>(0, ((((2 * d - (std::abs(v) + 3 * std::abs(u))) * q) >> 10) * q) >> 10);
        }
    return ((q * sum) >> 10) / 1024;
}

CImageStick& CStickExtractor::Extract(CImageStick& result, Mrw::CPtr<CStickExtractionParams> params) {
    if (!params) Mrw::GenerateInternalError(kSource, 0);
    // Tested before the start point, so an empty image gives an undefined stick even when the
    // start is undefined too.
    if (m_image->IsEmpty()) {
        result = CImageStick();
        result.SetObject(Mrw::CPtr<CRecognizerImage>(m_image->CreateEmpty()));
        return result;
    }
    m_params = params;
    CShortPair p = m_params->StartPoint;
    if (!p.IsDefined()) Mrw::GenerateInternalError(kSource, 231);
    if (m_params->AngleRange > 0) {
        int best = SearchStickDirection(m_params->Direction, m_params->AngleRange,
                                        [&](int t) { return SymmetryMeasure(p, t); });
        // The refined direction goes into a copy, so the caller's shared record stays as it was.
        Mrw::CPtr<CStickExtractionParams> refined(new CStickExtractionParams(*m_params));
        refined->Direction = best;
        refined->AngleRange = 0;
        m_params = refined;
    }
    int direction = m_params->Direction;
    if (direction % 90 != 0) return ExtractSheared(result);

    bool vertical = IsVerticalAxis(direction);
    double band = m_params->IsWidthFixed ? m_params->Width : 2.0;
    // Integer division comes before the conversion: a diagonal of 50 gives a first length of 16.
    double length = DiagonalLength() / 3;
    auto initial = [&](int shift) {
        double x = p.x + (vertical ? shift : 0), y = p.y + (vertical ? 0 : shift);
        return CImageStick(x, y, direction, band, 0, 0, length, nullptr, direction);
    };
    CImageStick current = initial(0);
    if (m_params->StartInside) {
        CImageStick plus = initial(1), minus = initial(-1);
        current = Compare(plus, minus) == 0 ? minus : plus;
    }
    CImageStick best;
    for (int round = 0; round < 5; ++round) {
        CImageStick remembered = current;
        current = Step(current);
        // An undefined best loses to any accepted stick, and among equals the later round wins.
        if (IsAccepted(current) && Compare(best, current) >= 0) best = current;
        // Checked after the acceptance test, so a stick that has settled is still considered
        // before the loop ends.
        if (current == remembered) break;
    }
    if (best.IsUndefined()) {
        result = CImageStick();
        result.SetObject(Mrw::CPtr<CRecognizerImage>(m_image->CreateEmpty()));
        return result;
    }
    // The widest row is measured over a band one pixel wider.
    best.SetBandWidth(best.GetBandWidth() + 1.0);
    Mrw::CPtr<CRecognizerImage> object(m_image->Clone());
    object->SetFrozen(false);
    best.SetObject(object);
    best.SetMW(object->ExtractStickPixels(best, *m_image));
    // Takes back the extra pixel before the widths are computed and the result is copied, so the
    // reported band is the fitted one.
    best.SetBandWidth(best.GetBandWidth() - 1.0);
    best.ComputeWidths();
    result = CImageStick(best.GetX(), best.GetY(), best.GetA(), best.GetBandWidth(), best.GetW(), best.GetMW(),
                         best.GetL(), object, direction);
    return result;
}

CImageStick& CStickExtractor::ExtractSheared(CImageStick& result) {
    SStickShear how = GetStickShear(m_params->Direction);
    Mrw::CPtr<CRecognizerImage> clone(m_image->Clone());
    clone->SetFrozen(false);
    clone->SetHorizontal(how.horizontal);
    clone->Shear(how.shear);
    Mrw::CPtr<CStickExtractionParams> sheared(new CStickExtractionParams(*m_params));
    // The start point has to move with the pixels, or the inner search would begin beside the
    // stroke. A fixed width or length is copied unscaled and so applies to the sheared object.
    sheared->StartPoint = clone->ShearPoint(CImagePoint(m_params->StartPoint));
    // The target is 0 or 90, so the inner Extract takes the axis branch and the recursion stops
    // after one level.
    sheared->Direction = how.target;
    sheared->AngleRange = 0;
    CStickExtractor inner(clone);
    inner.Extract(result, sheared);
    // Nothing found: nothing to shear back.
    if (!result.IsUndefined()) clone->UnshearStick(result);
    return result;
}

CImageStick CStickExtractor::Step(const CImageStick& stick) const {
    bool vertical = IsVerticalAxis(stick.GetA());
    // The order matters: the across pass counts only pixels within the length that the along pass
    // has just found.
    return AcrossPass(AlongPass(stick, vertical), vertical);
}

// For a vertical axis rows are the along coordinate and columns the across one; for a
// horizontal axis the two exchange parts.
CImageStick CStickExtractor::AlongPass(const CImageStick& stick, bool vertical) const {
    const CStickExtractionParams& prm = *m_params;
    double across = vertical ? stick.GetX() : stick.GetY();
    int startAlong = vertical ? prm.StartPoint.y : prm.StartPoint.x;
    int startAcross = vertical ? prm.StartPoint.x : prm.StartPoint.y;
    int first = vertical ? m_top : m_left, count = vertical ? m_height : m_width;
    double b = stick.GetBandWidth();
    int64_t lo = int64_t((across - b / 2) * 1024), hi = int64_t(1024 * across + 512 * b);
    auto profile = [&](int64_t l, int64_t h) {
        std::vector<int64_t> p(size_t(count), 0);
        // Rounds outward to whole pixels: a band from 9.5 to 11.5 counts columns 9 to 12.
        int64_t c0 = FloorDiv(l, 1024), c1 = (h + 1023) >> 10;
        for (int k = 0; k < count; ++k)
            for (int64_t c = c0; c <= c1; ++c)
                p[size_t(k)] += vertical ? IsBlack(int(c), first + k) : IsBlack(first + k, int(c));
        return p;
    };
    int64_t f = int64_t(prm.AlongFraction * 1024);
    std::vector<int64_t> rows = profile(lo, hi);
    auto [ya, yb] = PeakExtent(rows, first, startAlong, f);
    int64_t r0 = (ya + 512) >> 10, r1 = (yb + 512) >> 10;
    // The extent serves as a divisor below, so a run of a single row skips the width estimate.
    if (r0 != r1) {
        auto sumTo = [&](int64_t row) {
            int64_t s = 0;
            for (int64_t k = 0; k <= row - first && k < count; ++k) s += rows[size_t(k)];
            return s;
        };
        int64_t black = ya == int64_t(first) * 1024 ? sumTo(r1) : sumTo(r1) - sumTo(r0);
        // Average black per row, taken as the stroke width. If the run covers rows 10 to 20 with 4
        // pixels each, rows 11 to 20 hold 40, and 40 / 10 gives 4 pixels, stored as 4096.
        int64_t w = int64_t(double(black) / double(r1 - r0) * 1024);
        // Keeps the band from becoming wider than the run is long.
        int64_t w2 = std::min(w, yb - ya);
        int64_t p = 1024 * int64_t(startAcross);
        // AcrossPass reports a one-column stroke as width 0. Such a band has no proportions to
        // scale, so the new one is centred on the start point.
        if (hi == lo) {
            lo = p - w2 / 2;
            hi = p + w2 / 2;
        } else {
            int64_t k = int64_t(double(w2) / double(hi - lo) * 1024);
            // Scales each side about the start point, keeping its relative place in the band. With
            // edges 8 and 16, start 10 and a new width of 4, the edges become 9 and 13.
            int64_t nlo = p - (((p - lo) * k) >> 10), nhi = p + (((hi - p) * k) >> 10);
            lo = nlo;
            hi = nhi;
        }
        // The ends are measured again, because the narrower band leaves out pixels that may have
        // stretched the run.
        rows = profile(lo, hi);
        std::tie(ya, yb) = PeakExtent(rows, first, startAlong, f);
    } else {
        std::tie(ya, yb) = PeakExtent(profile(lo, hi), first, startAlong, f);
    }
    double centreAlong = double((ya + yb) / 2) / 1024, centreAcross = double((lo + hi) / 2) / 1024;
    // Last index minus first, so a bar of 30 rows has length 29. Fixed values replace only the
    // reported sizes; the centre still comes from the measurement.
    double length = prm.IsLengthFixed ? prm.Length : double(yb - ya) / 1024;
    double band = prm.IsWidthFixed ? prm.Width : double(hi - lo) / 1024;
    return vertical ? CImageStick(centreAcross, centreAlong, stick.GetA(), band, 0, 0, length, nullptr, stick.GetA())
                    : CImageStick(centreAlong, centreAcross, stick.GetA(), band, 0, 0, length, nullptr, stick.GetA());
}

CImageStick CStickExtractor::AcrossPass(const CImageStick& stick, bool vertical) const {
    const CStickExtractionParams& prm = *m_params;
    double along = vertical ? stick.GetY() : stick.GetX();
    int startAcross = vertical ? prm.StartPoint.x : prm.StartPoint.y;
    int first = vertical ? m_left : m_top, count = vertical ? m_width : m_height;
    int alongFirst = vertical ? m_top : m_left, alongCount = vertical ? m_height : m_width;
    int64_t from = int64_t(1024 * along - 512 * stick.GetL()), to = int64_t(1024 * along + 512 * stick.GetL());
    std::vector<int64_t> p(size_t(count), 0);
    for (int k = 0; k < count; ++k)
        for (int j = 0; j < alongCount; ++j) {
            int64_t a = int64_t(alongFirst + j) * 1024;
            if (a < from || a > to) continue;
            p[size_t(k)] += vertical ? IsBlack(first + k, alongFirst + j) : IsBlack(alongFirst + j, first + k);
        }
    int64_t total = 0;
    for (int64_t v : p) total += v;
    int64_t mean = count ? total / count : 0;
    // Removing the mean sharpens the stroke's edges. With counts 30, 30, 30, 20 and six empty
    // columns the mean is 11, leaving 19 and 9. At a fraction of 0.66 the fourth column now falls
    // out, though 20 against 30 would have passed.
    for (int64_t& v : p) v -= mean;
    auto [xa, xb] = PeakExtent(p, first, startAcross, int64_t(prm.AcrossFraction * 1024));
    double centre = double((xa + xb) / 2) / 1024;
    double band = prm.IsWidthFixed ? prm.Width : double(xb - xa) / 1024;
    return vertical ? CImageStick(centre, stick.GetY(), stick.GetA(), band, 0, 0, stick.GetL(), nullptr, stick.GetA())
                    : CImageStick(stick.GetX(), centre, stick.GetA(), band, 0, 0, stick.GetL(), nullptr, stick.GetA());
}

bool CStickExtractor::IsAccepted(const CImageStick& s) const {
    if (s.IsUndefined()) return false;
    const CStickExtractionParams& prm = *m_params;
    double b = s.GetBandWidth(), l = s.GetL();
    if (!(b < l)) return false;
    int64_t black = s.CountBlackInBand(*m_image), area = s.CountBandArea();
    // The dense test asks for at least 75 percent black in the band, more than DensityMargin asks
    // for at any width of 1 or more.
    if (prm.UseDenseTest ? !(3 * area <= 4 * black) : DensityMargin(black, area, b) < 0) return false;
    CShortPair p = prm.StartPoint;
    if (prm.StartInside) {
        double dx = p.x - s.GetX(), dy = p.y - s.GetY();
        // The start must lie in the circle around the centre that passes through the corners of
        // the band, which is looser than lying in the band itself.
        if (!(4 * (dx * dx + dy * dy) <= b * b + l * l)) return false;
    }
    if (prm.StartAtEnd) {
        int a = s.GetA();
        // Half the length as a rounded pixel offset: length 28 at 90 degrees gives 14 rows. Either
        // end may be the one near the start, within the band width plus 2.
        int64_t hx = ((int64_t(l * Cos(a)) / 2) + 512) >> 10, hy = ((int64_t(l * Sin(a)) / 2) + 512) >> 10;
        int64_t cx = int64_t(s.GetX()), cy = int64_t(s.GetY());
        bool near = false;
        for (int sign : {1, -1}) {
            int64_t ex = int16_t(cx + sign * hx) - p.x, ey = int16_t(cy + sign * hy) - p.y;
            near = near || double(ex * ex + ey * ey) <= (b + 2) * (b + 2);
        }
        if (!near) return false;
    }
    return true;
}

int64_t CStickExtractor::Score(const CImageStick& s) const {
    // Judges the core alone, half the band and three quarters of the length, so ragged edges and
    // ends carry less weight.
    CImageStick half(s.GetX(), s.GetY(), s.GetA(), s.GetBandWidth() / 2, 0, 0, s.GetL() * 3 / 4, nullptr, s.GetA());
    int64_t t = DensityMargin(half.CountBlackInBand(*m_image), half.CountBandArea(), half.GetBandWidth());
    return RoundAway(half.GetL() * double(t) * double(t));
}

int64_t CStickExtractor::Compare(const CImageStick& a, const CImageStick& b) const {
    if (a.IsUndefined() && b.IsUndefined()) return 0;
    if (b.IsUndefined()) return -1;
    if (a.IsUndefined()) return 1;
    // A stick longer than its band beats one that is not, whatever their scores; Score decides
    // only between sticks of the same kind.
    bool longA = a.GetL() > a.GetBandWidth(), longB = b.GetL() > b.GetBandWidth();
    if (longA != longB) return longB ? 1 : -1;
    return Score(b) - Score(a);
}
