/*
 * Compares the calculator's whole vector with a second calculation made in 128-bit arithmetic from
 * a plain byte per pixel. Ours and Reference get the same fragment, page position and reference
 * size, and the fragments are drawn by hand or by Random from a fixed seed. Reference calls the
 * same zone and direction rules as the calculator and also builds a contour image, so an error in
 * those would show on both sides alike; the zone and direction rules therefore have tests of their
 * own with worked numbers.
 */
#include "lumen/VidOvide/contours/ContourFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using ContourFeatureRules::SRange;
using Wide = __int128;

// A fragment of one byte a pixel (non-zero black) placed at (left, top) on the page.
struct SBytes {
    int width, height;
    std::vector<uint8_t> bits;
    // A pixel outside the fragment is white, which lets the edge counts below look one pixel past
    // the border.
    bool Black(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && bits[size_t(y) * size_t(width) + size_t(x)];
    }
};

SContourFeatureSource SourceOf(const SBytes& f, int left, int top, int n) {
    return {ContourTest::FromBytes(f.width, f.height, f.bits.data()),
            Mrw::CRect(left, top, left + f.width, top + f.height), n};
}

// The rule of the calculator's Capped, with the limits written out and the division done in 128
// bits, where these products cannot overflow.
uint8_t ExactCapped(Wide num, Wide den) {
    if (den < 1) den = 1;
    Wide v = num / den;
    return uint8_t(v < 0 ? 0 : v > 30 ? 30 : int(v));
}

// The profile of lines of a raster w wide, from the pixels: first and second margins and run
// counts, median filtered, summed over the three zones.
void ReferenceProfile(int lines, int w, auto black, int origin, int a, int b, int r, int d, uint8_t* out) {
    std::vector<int> first(static_cast<size_t>(lines)), second(first), runs(first);
    for (int i = 0; i < lines; ++i) {
        // Minus one stands for a line with no black yet; such a line ends with both margins equal
        // to w and no runs.
        int lo = -1, hi = -1, count = 0;
        for (int x = 0; x < w; ++x) {
            if (!black(i, x)) continue;
            if (lo < 0) lo = x;
            hi = x;
            // A run is counted at its first pixel, the one with white or the border before it.
            if (x == 0 || !black(i, x - 1)) ++count;
        }
        first[size_t(i)] = lo < 0 ? w : lo;
        // Here hi is the last black pixel itself, hence the further 1 that an exclusive run end
        // does not need.
        second[size_t(i)] = lo < 0 ? w : w - hi - 1;
        runs[size_t(i)] = std::min(count, 6);
    }
    for (auto* v : {&first, &second, &runs}) {
        // Reads from a copy, so each median is taken from unfiltered neighbours; the two ends are
        // left as they are.
        std::vector<int> in = *v;
        for (size_t i = 1; i + 1 < in.size(); ++i) {
            int sorted[3] = {in[i - 1], in[i], in[i + 1]};
            std::sort(sorted, sorted + 3);
            (*v)[i] = sorted[1];
        }
    }
    SRange zones[3];
    ContourFeatureRules::GetProfileZones(a, b, r, d, zones);
    Wide range = std::max(w, lines / 3), edge = w;
    for (const SRange& z : zones) {
        Wide count = z.end - z.start, f = 0, s = 0, n = 0;
        for (int i = z.start - origin; i < z.end - origin; ++i) {
            f += first[size_t(i)];
            s += second[size_t(i)];
            n += runs[size_t(i)];
        }
        Wide widen = ((range - edge) * count) / 2;
        *out++ = ExactCapped(30 * (std::max<Wide>(f - count, 0) + widen), (range - 1) * count);
        *out++ = ExactCapped(30 * (std::max<Wide>(s - count, 0) + widen), (range - 1) * count);
        *out++ = ExactCapped(30 * n, 6 * count);
    }
}

// The whole vector in 128-bit arithmetic. Areas, centres of mass and edges come from the
// pixels; only the boundary pixels and their directions are taken from the contour image.
std::vector<uint8_t> Reference(const SBytes& f, int left, int top, int n) {
    std::vector<uint8_t> out(74);
    Wide area = std::max<Wide>(Wide(f.width) * f.height, 1);
    SRange xs[2], ys[2];
    ContourFeatureRules::GetContourZones(left, left + f.width, xs);
    ContourFeatureRules::GetContourZones(top, top + f.height, ys);

    Mrw::CPtr<CContourImage> img(new CContourImage(SourceOf(f, left, top, n).raster, true, left, top));
    Wide total = 0;
    // The sum runs over all contours of the fragment, holes included, and has to be complete
    // before the first zone divides by it.
    for (CContour* c = img->GetFirstChild(); c; c = img->NextContour(c)) total += c->GetPixelCount();

    for (int z = 0; z < 4; ++z) {
        // The same order as in the calculator: zones 0 and 1 share the left x range and differ in
        // y, zones 2 and 3 share the right one.
        SRange zx = xs[z / 2], zy = ys[z % 2];
        auto in = [&](int x, int y) { return zx.Contains(x) && zy.Contains(y); };
        Wide s = 0, sx = 0, q = 0, e = 0, v = 0, b = 0, h[16] = {};
        for (int y = zy.start; y < zy.end; ++y)
            for (int x = zx.start; x < zx.end; ++x)
                if (f.Black(x - left, y - top)) {
                    ++s;
                    sx += x;
                    // Twice the row's centre, which keeps the half pixel in whole numbers; the
                    // division below has the matching factor 2.
                    q += 2 * y + 1;
                }
        // Horizontal cracks on line y of the zone and columns of the zone; vertical cracks at
        // a crack column and pixel row inside the zone.
        for (int y = zy.start; y < zy.end; ++y)
            for (int x = zx.start; x < zx.end; ++x) {
                // Compares a pixel with the one above it, so an edge belongs to the row below it.
                // The edge along the zone's lower end is not counted, as that row is outside the
                // zone.
                e += f.Black(x - left, y - top - 1) != f.Black(x - left, y - top);
                v += f.Black(x - left - 1, y - top) != f.Black(x - left, y - top);
            }
        for (CContour* c = img->GetFirstChild(); c; c = img->NextContour(c)) {
            const auto& p = c->GetPixels();
            int m = c->GetPixelCount();
            for (int i = 0; i < m; ++i) b += in(p[i].x, p[i].y);
            if (m < 5) continue;
            for (int i = 0; i < m; ++i) {
                int s16 = ContourFeatureRules::GetDirectionSector(p[i].x - p[(i + m - 4) % m].x,
                                                                  p[i].y - p[(i + m - 4) % m].y);
                // The zone is chosen by the pixel two steps back, the middle of the stretch whose
                // ends give the direction.
                if (s16 >= 0 && in(p[(i + m - 2) % m].x, p[(i + m - 2) % m].y)) ++h[s16];
            }
        }
        Wide w = zx.end - zx.start, ht = zy.end - zy.start, za = w * ht;
        if (za < 2) za = 1;
        uint8_t* o = out.data() + 18 + 14 * z;
        o[0] = ExactCapped(30 * s, ((area / 2) * za) / area);
        o[1] = ExactCapped(30 * b, (2 * total * za) / area);
        o[2] = ExactCapped(30 * e, 6 * w);
        o[3] = ExactCapped(30 * v, 6 * ht);
        o[4] = ExactCapped(30 * (q - 2 * s * zy.start), 2 * ht * s);
        o[5] = ExactCapped(30 * (sx - s * zx.start), w * s);
        for (int t = 0; t < 8; ++t) {
            int k = 2 * t + 1;
            o[6 + t] = ExactCapped(30 * (h[(k + 15) % 16] + h[k] + h[(k + 1) % 16]), (3 * Wide(n) * za) / area);
        }
    }
    ReferenceProfile(f.height, f.width, [&](int i, int x) { return f.Black(x, i); }, top, top,
                     top + f.height, 1, 4, out.data() + 9);
    // Swapping the roles of the indices makes each column a line, so the column profile needs no
    // transposed raster here.
    ReferenceProfile(f.width, f.height, [&](int i, int y) { return f.Black(i, y); }, left, left,
                     left + f.width, 3, 8, out.data());
    return out;
}

std::vector<uint8_t> Ours(const SBytes& f, int left, int top, int n) {
    SContourFeatures out;
    CContourFeaturesCalculator().Calculate(SourceOf(f, left, top, n), out);
    EXPECT_TRUE(out.computed);
    return std::vector<uint8_t>(out.values, out.values + SContourFeatures::kCount);
}

// The same seed gives the same fragment everywhere: the generator's sequence is set by the
// standard, and the plain remainder avoids the library's distributions, whose results may differ
// between implementations.
SBytes Random(int w, int h, unsigned seed, int blobs) {
    SBytes f{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
    std::mt19937 rng(seed);
    for (int k = 0; k < blobs; ++k) {
        int cx = int(rng() % unsigned(w)), cy = int(rng() % unsigned(h));
        // The inner max keeps the remainder from dividing by 0 when a side is below 4, and the
        // added 1 keeps the radius from being 0 in the ellipse test.
        int rx = 1 + int(rng() % unsigned(std::max(w / 4, 1))), ry = 1 + int(rng() % unsigned(std::max(h / 4, 1)));
        bool ink = k % 3 != 2;  // some blobs cut holes
        for (int y = std::max(cy - ry, 0); y < std::min(cy + ry, h); ++y)
            for (int x = std::max(cx - rx, 0); x < std::min(cx + rx, w); ++x) {
                double u = double(x - cx) / rx, v = double(y - cy) / ry;
                if (u * u + v * v <= 1) f.bits[size_t(y) * size_t(w) + size_t(x)] = ink;
            }
    }
    return f;
}

TEST(ContourFeatures, Zones) {
    SRange two[2];
    ContourFeatureRules::GetContourZones(10, 14, two);  // 4 high: the whole height twice
    EXPECT_EQ(two[0], (SRange{10, 14}));
    EXPECT_EQ(two[1], (SRange{10, 14}));
    ContourFeatureRules::GetContourZones(0, 5, two);  // halves of at least 4, overlapping
    EXPECT_EQ(two[0], (SRange{0, 4}));
    EXPECT_EQ(two[1], (SRange{1, 5}));
    // 21 long: the halves are 10 each, from 3 and up to 24, and coordinate 13 is in neither.
    ContourFeatureRules::GetContourZones(3, 24, two);
    EXPECT_EQ(two[0], (SRange{3, 13}));
    EXPECT_EQ(two[1], (SRange{14, 24}));

    SRange three[3];
    // The middle zone starts at min(1, 5 / 2 - 2) = 0 and ends at max(4, 4) = 4, so it equals the
    // first.
    ContourFeatureRules::GetProfileZones(0, 5, 1, 4, three);  // 5 lines: kept, q = 1 < 4
    EXPECT_EQ(three[0], (SRange{0, 4}));
    EXPECT_EQ(three[1], (SRange{0, 4}));
    EXPECT_EQ(three[2], (SRange{1, 5}));
    ContourFeatureRules::GetProfileZones(0, 6, 1, 4, three);  // 6 lines: shrunk to 4
    for (const SRange& z : three) EXPECT_EQ(z, (SRange{1, 5}));
    // Here q is at least 4 and the three zones meet without overlapping: 15, 10 and 15 lines.
    ContourFeatureRules::GetProfileZones(0, 42, 3, 8, three);  // w = 40, q = 15
    EXPECT_EQ(three[0], (SRange{1, 16}));
    EXPECT_EQ(three[1], (SRange{16, 26}));
    EXPECT_EQ(three[2], (SRange{26, 41}));
    // The outer zones are widened from 2 to 4 lines while the middle one still starts 2 lines in,
    // so neighbours overlap by 2.
    ContourFeatureRules::GetProfileZones(0, 12, 1, 4, three);  // w = 10, q = 2 < 4
    EXPECT_EQ(three[0], (SRange{1, 5}));
    EXPECT_EQ(three[1], (SRange{3, 9}));
    EXPECT_EQ(three[2], (SRange{7, 11}));
}

TEST(ContourFeatures, DirectionsAndMedian) {
    EXPECT_EQ(ContourFeatureRules::GetDirectionSector(1, 0), 1);
    EXPECT_EQ(ContourFeatureRules::GetDirectionSector(0, 3), 5);
    EXPECT_EQ(ContourFeatureRules::GetDirectionSector(-4, 0), 9);
    EXPECT_EQ(ContourFeatureRules::GetDirectionSector(0, -1), 13);
    EXPECT_EQ(ContourFeatureRules::GetDirectionSector(0, 0), -1);
    // Rows grow downwards, so a negative dy points up the page: this is up and to the right, the
    // next one up and to the left.
    EXPECT_EQ(ContourFeatureRules::GetDirectionSector(4, -4), 15);
    EXPECT_EQ(ContourFeatureRules::GetDirectionSector(-4, -4), 11);
    EXPECT_THROW(ContourFeatureRules::GetDirectionSector(5, 0), Mrw::CInternalError);

    // The peak 9 drops to 5, the larger neighbour, and the dip 0 rises to 1, the smaller one. The
    // pair of sevens stays, since neither exceeds both its neighbours.
    int v[] = {5, 9, 1, 1, 0, 7, 7, 3};
    ContourFeatureRules::MedianFilter3(v, 8);
    EXPECT_EQ(std::vector<int>(v, v + 8), (std::vector<int>{5, 5, 1, 1, 1, 7, 7, 3}));
}

TEST(ContourFeatures, FourPixelHighFragment) {
    SBytes f{6, 4, std::vector<uint8_t>(24)};
    for (int x = 1; x < 5; ++x) f.bits[size_t(8 + x)] = f.bits[size_t(14 + x)] = 1;
    std::vector<uint8_t> v = Ours(f, 100, 40, 20);
    EXPECT_EQ(v, Reference(f, 100, 40, 20));
    // Both y-zones are the whole height: zones 0 and 1 (and 2 and 3) agree.
    EXPECT_TRUE(std::equal(v.begin() + 18, v.begin() + 32, v.begin() + 32));
    // Zone 2 starts at 18 + 2 * 14 = 46 and zone 3 at 60.
    EXPECT_TRUE(std::equal(v.begin() + 46, v.begin() + 60, v.begin() + 60));
}

TEST(ContourFeatures, EmptyAndFullZones) {
    SBytes corner{10, 10, std::vector<uint8_t>(100)};
    for (int y = 7; y < 10; ++y)
        for (int x = 7; x < 10; ++x) corner.bits[size_t(y * 10 + x)] = 1;
    std::vector<uint8_t> v = Ours(corner, 0, 0, 10);
    EXPECT_EQ(v, Reference(corner, 0, 0, 10));
    // Zone 0 covers 0 to 4 both ways and the black square starts at 7. The centre of mass is 0 as
    // well, although its denominator is 0 without black.
    for (int i = 18; i < 32; ++i) EXPECT_EQ(v[size_t(i)], 0) << i;  // zone 0 holds no black

    SBytes full{10, 10, std::vector<uint8_t>(100, 1)};
    v = Ours(full, 3, 5, 10);
    EXPECT_EQ(v, Reference(full, 3, 5, 10));
    // Each zone has 25 black pixels over a denominator of (50 * 25) / 100 = 12, so 750 / 12 = 62
    // is cut to 30.
    for (int z = 0; z < 4; ++z) EXPECT_EQ(v[size_t(18 + 14 * z)], 30) << z;
    // Full lines: no margins, one run each.
    for (int i = 0; i < 18; i += 3) {
        EXPECT_EQ(v[size_t(i)], 0);
        // One run per line out of a full scale of six: 30 / 6 = 5.
        EXPECT_EQ(v[size_t(i + 2)], 5);
    }
}

TEST(ContourFeatures, MatchExactReference) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
        // The sizes include narrow, tall fragments in which the profile margins are widened: seed
        // 23 gives 2 x 29, where a third of the height, 9, exceeds the width.
        int w = 1 + int(seed * 7 % 40), h = 1 + int(seed * 11 % 45);
        SBytes f = Random(w, h, seed, 1 + int(seed % 6));
        int n = int(seed * 13 % 60);
        ASSERT_EQ(Ours(f, int(seed) * 3, 200 - int(seed), n), Reference(f, int(seed) * 3, 200 - int(seed), n))
            << "seed " << seed << " " << w << "x" << h;
    }
}

// Above about 360 x 360 pixels the zone products pass 2^31; they are formed in 64 bits.
TEST(ContourFeatures, LargeFragmentMatchesExactReference) {
    // The area is 4,000,000 and each zone has 1,000,000 pixels, so the density denominator alone
    // forms 2,000,000 * 1,000,000 before it divides.
    SBytes f = Random(2000, 2000, 99, 40);
    EXPECT_EQ(Ours(f, 50, 60, 1500), Reference(f, 50, 60, 1500));
}

TEST(ContourFeatures, BadInput) {
    SContourFeatures out;
    // A source left at its defaults has an empty raster, which is refused before the sizes are
    // compared.
    SContourFeatureSource none;
    EXPECT_THROW(CContourFeaturesCalculator().Calculate(none, out), Mrw::CInternalError);
    SBytes f{3, 3, std::vector<uint8_t>(9, 1)};
    SContourFeatureSource wrong = SourceOf(f, 0, 0, 5);
    // Makes the rectangle 4 wide over a raster of 3.
    wrong.rect.right = 4;
    EXPECT_THROW(CContourFeaturesCalculator().Calculate(wrong, out), Mrw::CInternalError);
    // The flag is set at the very end of the calculation, so neither failed call has touched it.
    EXPECT_FALSE(out.computed);
}

}  // namespace
