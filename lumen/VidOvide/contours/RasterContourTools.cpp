/*
 * Answers geometric questions about a recognizer image from three forms of it: the bit raster for
 * single pixels, the run-length lines for counts and sums, and the contour image for boundary
 * positions. Ray walks move one pixel at a time, with ChooseStep picking the move and IsPixelBlack
 * testing it; the last move's code then names the pixel side by which PositionAt looks up the
 * contour. Area queries first pass through LocalRect, which turns an inclusive frame rectangle
 * into a half-open one in image coordinates. Direction and stroke width at a contour position
 * build on the same pixel tests and walks.
 */
#include "lumen/VidOvide/contours/RasterContourTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "lumen/VidOvide/contours/VecTools.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/RasterAndContourTools";

// Callers pass __LINE__, so the reported number is that of the failing check and changes when code
// above it moves.
[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

// Takes image coordinates. The raster keeps one spare row above and 16 spare bits to the left, so
// x = -1 and y = -1 can be read. For x = 20, y = 0 this reads row 1, word 1, bit 4. There is no
// range check, so callers must stay within the raster.
bool Bit(const CRasterImage& r, int x, int y) {
    return (r.Bits()[size_t(y + 1) * size_t(r.Stride()) + size_t(x + 16) / 32] >> ((x + 16) % 32)) & 1u;
}

// The run [s, e) clipped to [l, r); empty when s >= e afterwards.
inline void Clip(int& s, int& e, int l, int r) {
    s = std::max(s, l);
    e = std::min(e, r);
}

// The black pixels, sums of x and y (image coordinates) inside the image-coordinate
// rectangle [l, r) x [t, b).
void SumBlack(const CRLEImage& image, int l, int t, int r, int b, int64_t& count, int64_t& sx, int64_t& sy) {
    count = sx = sy = 0;
    const uint32_t* p = SkipRLELines(image.GetRunData(), t);
    // The inner loop stops on the end marker, and the outer ++p steps over it to the next line.
    for (int y = t; y < b; ++y, ++p)
        for (; *p != RLE_LINE_END; ++p) {
            int s = RLEStart(*p), e = RLEEnd(*p);
            Clip(s, e, l, r);
            if (s >= e) continue;
            int64_t n = e - s;
            count += n;
            // Sum of s..e-1 as an arithmetic series: the run [2, 5) gives (2 + 5 - 1) * 3 / 2 = 9
            // = 2 + 3 + 4. The product is even for any run, so the halving loses nothing.
            sx += (int64_t(s) + e - 1) * n / 2;
            sy += int64_t(y) * n;
        }
}

// The rectangle in image coordinates, exclusive, clipped to the image; false when it misses.
bool LocalRect(const CRecognizerImage& image, const CImageRect& r, int& l, int& t, int& rr, int& b) {
    // On this return the four outputs are left unset, so callers may use them only after true.
    if (image.IsEmpty() || r.IsEmpty()) return false;
    const Mrw::CRect& ir = image.GetRect();
    l = std::max<int>(r.left, ir.left) - ir.left;
    t = std::max<int>(r.top, ir.top) - ir.top;
    // r.right is inclusive and ir.right exclusive, hence the + 1. With an image at 10..14, a
    // window 11..13 becomes [1, 4).
    rr = std::min<int>(r.right + 1, ir.right) - ir.left;
    b = std::min<int>(r.bottom + 1, ir.bottom) - ir.top;
    return l < rr && t < b;
}

// Pixels black in exactly one of two clipped rows.
int RowDifference(const uint32_t* a, const uint32_t* b, int l, int r) {
    int na = 0, nb = 0, both = 0;
    for (const uint32_t* p = a; *p != RLE_LINE_END; ++p) {
        int s = RLEStart(*p), e = RLEEnd(*p);
        Clip(s, e, l, r);
        if (s < e) na += e - s;
    }
    for (const uint32_t* p = b; *p != RLE_LINE_END; ++p) {
        int s = RLEStart(*p), e = RLEEnd(*p);
        Clip(s, e, l, r);
        if (s < e) nb += e - s;
    }
    const uint32_t *i = a, *j = b;
    while (*i != RLE_LINE_END && *j != RLE_LINE_END) {
        int s = std::max({RLEStart(*i), RLEStart(*j), l}), e = std::min({RLEEnd(*i), RLEEnd(*j), r});
        if (s < e) both += e - s;
        // The run that ends first cannot meet a later run of the other row, so it is the one to
        // drop. This relies on runs being ordered left to right, and it compares the unclipped
        // ends.
        if (RLEEnd(*i) < RLEEnd(*j))
            ++i;
        else
            ++j;
    }
    return na + nb - 2 * both;
}

// The result points just past the end marker; after the last line there is nothing to read there.
const uint32_t* NextLine(const uint32_t* p) {
    while (*p != RLE_LINE_END) ++p;
    return p + 1;
}

// A walk from start along angle; ends at the last black pixel before white (true, with the
// final move's code) or when it leaves the image (false).
bool WalkToWhite(CRecognizerImage& image, CImagePoint start, int angle, CImagePoint& last, int& code) {
    SUnitStep step = AngleToStep(angle);
    CImagePoint current = start;
    for (;;) {
        code = ChooseStep(start, current, step, angle);
        CImagePoint next = MovePoint(current, code);
        if (!IsPixelBlack(image, next)) {
            last = current;
            return true;
        }
        current = next;
    }
}

// A pixel can lie on more than one contour, so the side is part of the key. A failed lookup gives
// an empty position.
CContourPixel PositionAt(CRecognizerImage& image, CImagePoint pixel, int side) {
    CContour* contour = nullptr;
    int index = 0;
    if (!image.GetContourImage().FindContourByPixel(pixel, side, contour, index)) return CContourPixel();
    return CContourPixel(contour, index);
}

// 64 bits, because the squares of differences between 16-bit coordinates can exceed 32 bits.
int64_t SquaredDistance(CShortPair a, CShortPair b) {
    int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

int To360(int a) { return ((a % 360) + 360) % 360; }

bool InSector(int a, int from, int to) {
    if (from <= to) return a >= from && a <= to;
    // The sector wraps through 0: for 350..10, 355 is inside and 180 is outside.
    return !(a > to && a < from);
}

// Angle of the 3 x 3 gradient towards black at p (frame coordinates), or false.
bool GradientAngle(CRecognizerImage& image, CShortPair p, int& angle) {
    auto b = [&](int dx, int dy) { return IsPixelBlack(image, CImagePoint(p.x + dx, p.y + dy)) ? 1 : 0; };
    int gx = (b(1, -1) + b(1, 0) + b(1, 1)) - (b(-1, -1) + b(-1, 0) + b(-1, 1));
    int gy = (b(-1, 1) + b(0, 1) + b(1, 1)) - (b(-1, -1) + b(0, -1) + b(1, -1));
    if (gx == 0 && gy == 0) return false;
    angle = GetVectorAngle(gx, gy);
    return true;
}

}  // namespace

CImageRect GetImageRectInflated(const CRecognizerImage& image) {
    // Left exceeds right, so the rectangle contains no point and every point counts as outside an
    // empty image.
    if (image.IsEmpty()) return CImageRect(32767, 32767, -32768, -32768);
    const Mrw::CRect& r = image.GetRect();
    // The image's right and bottom are exclusive, so taken as inclusive bounds they already lie
    // one pixel beyond the last column and row.
    return CImageRect(r.left - 1, r.top - 1, r.right, r.bottom);
}

bool IsPointOutsideRect(const CRecognizerImage& image, CImagePoint p) {
    return !GetImageRectInflated(image).Contains(p.x, p.y);
}

CImagePoint SubtractImageOrigin(const CRecognizerImage& image, CImagePoint p) {
    return CImagePoint(p.x - image.GetRect().left, p.y - image.GetRect().top);
}

CImageRect SubtractImageOriginRect(const CRecognizerImage& image, const CImageRect& r) {
    int l = image.GetRect().left, t = image.GetRect().top;
    return CImageRect(r.left - l, r.top - t, r.right - l, r.bottom - t);
}

bool IsPixelBlack(CRecognizerImage& image, CImagePoint p) {
    if (!p.IsDefined()) Fail(__LINE__);
    // Must precede the raster read: Bit does no range check, and an empty image returns here
    // without its raster being requested.
    if (IsPointOutsideRect(image, p)) return false;
    const Mrw::CRect& r = image.GetRect();
    return Bit(image.GetRasterImage(), p.x - r.left, p.y - r.top);
}

bool IsPixelWhite(CRecognizerImage& image, CImagePoint p) { return !Bit(image.GetRasterImage(), p.x, p.y); }

// Only the exact axes give a zero component; every other angle gives both signs, such as {-1, 1}
// for 135, and ChooseStep then picks one axis per move.
SUnitStep AngleToStep(int angle) {
    int a = NormalizeAngle(angle);
    if (a == 0) return {1, 0};
    if (a == 180) return {-1, 0};
    if (a == 90) return {0, 1};
    if (a == -90) return {0, -1};
    return {std::abs(a) < 90 ? 1 : -1, a > 0 ? 1 : -1};
}

CImagePoint MovePoint(CImagePoint p, int code) {
    if (code < 0 || code > 3) Fail(__LINE__);
    return CImagePoint(p.x + ContourCodes::kStepX[code], p.y + ContourCodes::kStepY[code]);
}

int OppositeSide(int side) {
    if (side < 0 || side > 3) Fail(__LINE__);
    // Flipping bit 1 swaps 0 with 2 and 1 with 3.
    return side ^ 2;
}

int AngleToSide(int angle) {
    int a = NormalizeAngle(angle);
    if (a >= -45 && a <= 45) return 0;
    if (a >= 46 && a <= 135) return 1;
    if (a >= -135 && a <= -46) return 3;
    return 2;
}

// The next best side after AngleToSide: 30 faces right (0) first and bottom (1) second, while 60
// has them the other way round. On an exact axis one neighbour is fixed, so 0 gives the top (3).
int AngleToSecondSide(int angle) {
    int a = NormalizeAngle(angle);
    if (a >= -45 && a <= 0) return 3;
    if (a >= 1 && a <= 45) return 1;
    if (a >= 46 && a <= 90) return 0;
    if (a >= 91 && a <= 135) return 2;
    if (a >= 136) return 1;
    if (a >= -90 && a <= -46) return 0;
    if (a >= -135 && a <= -91) return 2;
    return 3;
}

int CountBlackInRect(const CRecognizerImage& image, const CImageRect& r) {
    int l, t, rr, b;
    if (!LocalRect(image, r, l, t, rr, b)) return 0;
    return image.GetImage().CountBlackPixelsInRect(Mrw::CRect(l, t, rr, b));
}

int CountHorizontalEdges(const CRLEImage& image) {
    if (image.IsEmpty()) return 0;
    const uint32_t* previous = g_EmptyRLELine;
    const uint32_t* p = image.GetRunData();
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        // The infinite bounds switch clipping off. A black block 3 wide and 2 high gives 3 at its
        // top, 0 between its rows and 3 below, so 6.
        count += RowDifference(previous, p, INT_MIN, INT_MAX);
        previous = p;
        p = NextLine(p);
    }
    return count + RowDifference(previous, g_EmptyRLELine, INT_MIN, INT_MAX);
}

// Each coordinate is clamped separately; the point is not slid along the ray. With r.left = 9, (0,
// 15) at 45 degrees becomes (9, 15), and the walk then runs parallel to the original ray. A
// direction that cannot bring an outside coordinate closer gives an undefined point, which
// includes 90 for a point left of the image.
CImagePoint ClipPointToImage(const CRecognizerImage& image, CImagePoint p, int angle) {
    CImageRect r = GetImageRectInflated(image);
    int a = NormalizeAngle(angle);
    if (p.x < r.left) {
        if (a < -89 || a > 89) return CImagePoint();
        p.x = r.left;
    } else if (p.x > r.right) {
        if (a >= -90 && a <= 90) return CImagePoint();
        p.x = r.right;
    }
    if (p.y < r.top) {
        if (a < 1 || a > 179) return CImagePoint();
        p.y = r.top;
    } else if (p.y > r.bottom) {
        if (a >= 0) return CImagePoint();
        p.y = r.bottom;
    }
    return p;
}

int ChooseStep(CImagePoint start, CImagePoint current, SUnitStep step, int angle) {
    if (step.dx == 0 && step.dy == 0) Fail(__LINE__);
    if (step.dx == 0) return step.dy == 1 ? 1 : 3;
    if (step.dy == 0) return step.dx == 1 ? 0 : 2;
    CImagePoint h(current.x + step.dx, current.y), v(current.x, current.y + step.dy);
    // Both candidates are measured from start and not from current, so rounding does not build up
    // along the walk. At 30 degrees the first move is horizontal (off by 30 against 60) and the
    // second vertical (45 is off by 15, 0 by 30). A tie goes to the vertical move.
    int dh = std::abs(NormalizeAngle(GetVectorAngle(start, h) - angle));
    int dv = std::abs(NormalizeAngle(GetVectorAngle(start, v) - angle));
    if (dh < dv) return step.dx == 1 ? 0 : 2;
    return step.dy == 1 ? 1 : 3;
}

CContourPixel FindContourFromInside(CRecognizerImage& image, CImagePoint p, int angle) {
    if (!p.IsDefined()) Fail(__LINE__);
    if (!IsPixelBlack(image, p)) return CContourPixel();
    CImagePoint last;
    int code = 0;
    // The last move's code is also the side of the last black pixel that faces white, which is
    // what the lookup needs.
    WalkToWhite(image, p, NormalizeAngle(angle), last, code);
    return PositionAt(image, last, code);
}

CContourPixel FindContourFromPoint(CRecognizerImage& image, CImagePoint p, int angle, bool fromInside) {
    if (!p.IsDefined()) Fail(__LINE__);
    int a = NormalizeAngle(angle);
    CImagePoint start = ClipPointToImage(image, p, a);
    if (!start.IsDefined()) return CContourPixel();
    if (IsPointOutsideRect(image, start)) Fail(__LINE__);
    SUnitStep step = AngleToStep(a);
    CImagePoint current = start;
    bool black = IsPixelBlack(image, current);
    // Only a change of colour counts. From inside, a white start first crosses to ink and then
    // reports where it leaves it; from outside, a black start must leave its ink before a new
    // entry counts.
    for (;;) {
        int code = ChooseStep(start, current, step, a);
        CImagePoint next = MovePoint(current, code);
        if (IsPointOutsideRect(image, next)) return CContourPixel();
        bool nextBlack = IsPixelBlack(image, next);
        // Moving right (0) enters the pixel through its left side (2), hence the opposite of the
        // move's code.
        if (!fromInside && !black && nextBlack) return PositionAt(image, next, OppositeSide(code));
        if (fromInside && black && !nextBlack) return PositionAt(image, current, code);
        current = next;
        black = nextBlack;
    }
}

CContourPixel FindContourInSector(CRecognizerImage& image, CImagePoint p, int from, int to) {
    // A wrapping sector needs half a turn more: 300..20 gives 160 + 180 = 340.
    int ray = (from + to) / 2 + (from > to ? 180 : 0);
    CContourPixel hit = FindContourFromInside(image, p, ray);
    if (!hit.IsDefined()) return hit;
    const CShortPair* pixels = hit.contour->GetPixels().GetBuffer();
    int n = hit.contour->GetPixelCount();
    if (pixels[hit.index] == p) return hit;
    int best = hit.index;
    int64_t bestDistance = SquaredDistance(pixels[best], p);
    // Follows the closed contour both ways from the hit and stops each way at the first pixel
    // outside the sector. Parts of the contour that re-enter the sector later are therefore not
    // searched.
    for (int direction : {1, -1}) {
        for (int k = 1; k < n && bestDistance > 0; ++k) {
            int i = ((hit.index + direction * k) % n + n) % n;
            // Tested before the angle, since a vector from p to itself has no direction; distance
            // 0 also ends the search in the other direction.
            if (pixels[i] == p) {
                best = i;
                bestDistance = 0;
                break;
            }
            if (!InSector(To360(GetVectorAngle(p, pixels[i])), from, to)) break;
            int64_t d = SquaredDistance(pixels[i], p);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
    }
    return CContourPixel(hit.contour, best);
}

CContourPixel FindExtremeContourPixel(CRecognizerImage& image, const CImageRect& r, int angle) {
    if (image.IsEmpty()) return CContourPixel();
    int a = NormalizeAngle(angle);
    int c = CosDegreesFixed(a), s = SinDegreesFixed(a);
    CContourImage& contours = image.GetContourImage();
    CContour* bestContour = nullptr;
    int bestIndex = 0;
    int64_t best = INT64_MIN;
    bool doubled = false;
    for (CContour* contour : contours) {
        if (!contour->GetPixelRect().Meets(r)) continue;
        const CShortPair* pixels = contour->GetPixels().GetBuffer();
        for (int i = 0; i < contour->GetPixelCount(); ++i) {
            CShortPair q = pixels[i];
            if (!r.Contains(q.x, q.y)) continue;
            // Projection onto the direction: the larger the value, the farther the pixel lies that
            // way. At 90 degrees the largest y wins. Among different pixels with equal values the
            // first one met stays.
            int64_t v = int64_t(q.x) * c + int64_t(q.y) * s;
            if (v > best) {
                best = v;
                bestContour = contour;
                bestIndex = i;
                doubled = false;
            } else if (v == best && q == bestContour->GetPixels()[bestIndex]) {
                // The winning pixel has turned up again, so the scan order alone must not decide
                // which contour position is returned. A better pixel clears the flag.
                doubled = true;
            }
        }
    }
    if (!bestContour) return CContourPixel();
    if (!doubled) return CContourPixel(bestContour, bestIndex);
    CShortPair q = bestContour->GetPixels()[bestIndex];
    int first = AngleToSide(a), second = AngleToSecondSide(a);
    // Tries the sides from the one facing the direction to the one facing away: for 30 degrees
    // right, bottom, top, left.
    for (int side : {first, second, OppositeSide(second), OppositeSide(first)}) {
        CContourPixel found = PositionAt(image, q, side);
        if (found.IsDefined()) return found;
    }
    Fail(__LINE__);
}

int GetContourDirectionAt(CRecognizerImage& image, const CContourPixel& position) {
    InterpreterCheck(position.contour != nullptr);
    const CContour& contour = *position.contour;
    int n = contour.GetPixelCount();
    InterpreterCheck(position.index >= 0 && position.index < n);
    const CShortPair* pixels = contour.GetPixels().GetBuffer();
    CShortPair p = pixels[position.index];
    int a0 = 0, ap = 0, am = 0;
    bool h0 = GradientAngle(image, p, a0);
    bool hp = GradientAngle(image, pixels[(position.index + 1) % n], ap);
    // Adding n keeps the index from going negative at position 0.
    bool hm = GradientAngle(image, pixels[(position.index + n - 1) % n], am);
    if (!h0) {
        if (hp) {
            a0 = ap;
            // The borrowed neighbour is switched off so that it is not averaged with itself below.
            hp = false;
            h0 = true;
        } else if (hm) {
            a0 = am;
            hm = false;
            h0 = true;
        }
    }
    if (!h0) {
        // No gradient anywhere near: across the walk to the next distinct boundary pixel.
        for (int k = 1; k < n; ++k) {
            CShortPair q = pixels[(position.index + k) % n];
            // The boundary runs from p to q, so a right angle is added to get a direction across
            // it.
            if (!(q == p)) return NormalizeAngle(GetVectorAngle(p, q) + 90);
        }
        return 0;
    }
    // Near 180 the signed range would tear neighbours apart: 170 and -170 would average to 0. As
    // 170 and 190 they average to 180.
    if (std::abs(a0) > 90) {
        a0 = To360(a0);
        ap = To360(ap);
        am = To360(am);
    }
    // A neighbour more than 24 degrees away is left out. With a0 = 0, ap = 45 and am = 20 the
    // result is (20 + 0) / 2 = 10.
    bool agreeP = hp && std::abs(NormalizeAngle(ap - a0)) <= 24;
    bool agreeM = hm && std::abs(NormalizeAngle(am - a0)) <= 24;
    int result;
    if (agreeP && agreeM)
        result = (ap + am + a0) / 3;
    else if (agreeM)
        result = (am + a0) / 2;
    else if (agreeP)
        result = (ap + a0) / 2;
    else
        result = a0;
    return NormalizeAngle(result);
}

CFixedNumber GetStrokeWidthAt(CRecognizerImage& image, const CContourPixel& position) {
    InterpreterCheck(position.contour != nullptr);
    if (position.contour->GetPixelCount() == 1) return CFixedNumber(CFixedNumber::kOne);
    CShortPair p = *GetCheckedObjectItemPtr(position);
    int angle = GetContourDirectionAt(image, position);
    CImagePoint last;
    int code = 0;
    // The order matters: the walk fills last and code before the lookup reads them. If the pixel
    // is not black or the far end has no contour position, the stroke width of the whole contour
    // image is used.
    if (!IsPixelBlack(image, p) || !WalkToWhite(image, p, angle, last, code) ||
        !PositionAt(image, last, code).IsDefined())
        return image.GetContourImage().GetStrokeWidth();
    // Measuring to the white pixel beyond the far edge counts both end pixels, so a stroke 3 wide
    // gives 3 and not 2. The factor 32 goes in before the length is taken and 32 after it, making
    // 1024 together.
    CImagePoint white = MovePoint(last, code);
    return CFixedNumber(GetVectorLength((white.x - p.x) * 32, (white.y - p.y) * 32) * 32);
}

namespace {
// The fixed-point centre along x (or y); half the rectangle's width (height) without ink.
CFixedNumber BlackCentre(const CRecognizerImage& image, const CImageRect& r, bool alongX) {
    int l, t, rr, b;
    int64_t n = 0, sx = 0, sy = 0;
    if (LocalRect(image, r, l, t, rr, b)) SumBlack(image.GetImage(), l, t, rr, b, n, sx, sy);
    // A size and not a position: a window 11..13 gives 3 * 512 = 1536, or 1.5, with no origin
    // added. Callers that need a position must handle the case without ink themselves.
    if (n == 0) return CFixedNumber(alongX ? (r.right + 1 - r.left) * 512 : (r.bottom + 1 - r.top) * 512);
    int64_t origin = alongX ? image.GetRect().left : image.GetRect().top;
    return CFixedNumber(int32_t(origin * 1024 + (alongX ? sx : sy) * 1024 / n));
}
}  // namespace

CFixedNumber GetBlackCentreX(const CRecognizerImage& image, const CImageRect& r) { return BlackCentre(image, r, true); }
CFixedNumber GetBlackCentreY(const CRecognizerImage& image, const CImageRect& r) { return BlackCentre(image, r, false); }

CImagePoint GetBlackCentre(const CRecognizerImage& image, const CImageRect& r) {
    int l, t, rr, b;
    int64_t n = 0, sx = 0, sy = 0;
    bool meets = LocalRect(image, r, l, t, rr, b);
    if (meets) SumBlack(image.GetImage(), l, t, rr, b, n, sx, sy);
    if (n == 0) {
        // Without overlap the clipped bounds may be unset, so the middle comes from r itself; with
        // overlap but no ink it is the middle of the overlapping part.
        if (!meets) return CImagePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const Mrw::CRect& ir = image.GetRect();
        return CImagePoint(ir.left + (l + rr - 1) / 2, ir.top + (t + b - 1) / 2);
    }
    // Integer form of s / n + 1/2 rounded down: s = 5, n = 2 gives 12 / 4 = 3.
    auto round = [n](int64_t s) { return int((2 * s + n) / (2 * n)); };  // s >= 0
    return CImagePoint(image.GetRect().left + round(sx), image.GetRect().top + round(sy));
}

CFixedNumber GetStrokeWidthInRect(CRecognizerImage& image, const CImageRect& r) {
    int l, t, rr, b;
    if (!LocalRect(image, r, l, t, rr, b)) return CFixedNumber(0);
    const CRLEImage& rle = image.GetImage();
    int64_t area = 0, runs = 0, edges = 0;
    // Starting from an empty row makes ink cut by the window's top count as an edge; the call
    // after the loop does the same at the bottom.
    const uint32_t* previous = g_EmptyRLELine;
    const uint32_t* p = SkipRLELines(rle.GetRunData(), t);
    for (int y = t; y < b; ++y) {
        for (const uint32_t* q = p; *q != RLE_LINE_END; ++q) {
            int s = RLEStart(*q), e = RLEEnd(*q);
            Clip(s, e, l, rr);
            if (s < e) {
                area += e - s;
                ++runs;
            }
        }
        edges += RowDifference(previous, p, l, rr);
        previous = p;
        p = NextLine(p);
    }
    edges += RowDifference(previous, g_EmptyRLELine, l, rr);
    if (area == 0) return CFixedNumber(0);
    // Each clipped run adds its left and right ends to the edges between rows. A solid block 3
    // wide and 2 high gives 6 + 2 * 2 = 10, its perimeter.
    int64_t e = edges + 2 * runs;
    int64_t c = image.GetContourImage().CountRectCrossings(r);
    // Replaces c units of edge by c divided by the square root of 2, the way two unit steps around
    // a corner shorten to one diagonal.
    int64_t perimeter = int64_t(double(e - c) + std::sqrt(double(c * c / 2)));
    int64_t p4 = perimeter + 4;
    // The result is the shorter side of a rectangle with perimeter p4 and this area. For p4 = 20
    // and area 21, x = 64 and (20 - 8) / 4 = 3, from a rectangle of 3 by 7. When x is not positive
    // no such rectangle is longer than a square, and the width becomes p4 / 4.
    int64_t x = p4 * p4 - 16 * area;
    int64_t root = x > 0 ? int64_t(std::sqrt(double(x)) * 1024) : 0;
    return CFixedNumber(int32_t((p4 * 1024 - root) / 4));
}
