#include "lumen/VidOvide/features/ImageFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

// The rules of the features, read pixel by pixel from a plain bitmap.
namespace reference {

struct Rec {
    int rm, lm, rc, bl, sq;
};

// lines[i][x]: the pixels of line i, of width w.
using Lines = std::vector<std::vector<uint8_t>>;

Lines Rows(const Pixels& px) {
    Lines l(px.h, std::vector<uint8_t>(px.w));
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x) l[y][x] = px.at(x, y);
    return l;
}

Lines Columns(const Pixels& px) {
    Lines l(px.w, std::vector<uint8_t>(px.h));
    for (int x = 0; x < px.w; ++x)
        for (int y = 0; y < px.h; ++y) l[x][y] = px.at(x, y);
    return l;
}

std::vector<Rec> Records(const Lines& lines, int w) {
    int k = 0;
    for (int v = w >> 8; v; v >>= 1) ++k;
    std::vector<Rec> out;
    for (const auto& line : lines) {
        Rec r{w, w, 0, 0, 0};
        int first = -1, last = -1, black = 0;
        uint32_t squares = 0;
        for (int x = 0; x < w;) {
            if (!line[x]) {
                ++x;
                continue;
            }
            int e = x;
            while (e < w && line[e]) ++e;
            if (first < 0) first = x;
            last = e;
            ++r.rc;
            black += e - x;
            squares += uint32_t((e - x) * (e - x));
            x = e;
        }
        if (first >= 0) {
            r.lm = first;
            r.rm = w - last;
            r.bl = int16_t(black);
            r.sq = int32_t(squares) >> (2 * k);
        }
        out.push_back(r);
    }
    return out;
}

void Median(std::vector<Rec>& r) {
    const int n = int(r.size());
    if (n < 3) return;
    const std::vector<Rec> o = r;
    for (int Rec::*f : {&Rec::rm, &Rec::lm, &Rec::rc}) {
        for (int i = 0; i < n - 1; ++i) {
            int v[3] = {i == 0 ? 0 : o[i - 1].*f, o[i].*f, o[i + 1].*f};
            std::sort(v, v + 3);
            r[i].*f = v[1];
        }
        r[n - 1].*f = std::min(o[n - 1].*f, o[n - 2].*f);
    }
}

struct Zone {
    int z[7];
    long long s, q;
};

Zone MakeZone(const std::vector<Rec>& r, int w, int s, int e, int d) {
    const int h = int(r.size()), n = e - s;
    Zone z{};
    long long runs = 0, lm = 0, rm = 0;
    for (int i = s; i < e; ++i) {
        runs += std::min(r[i].rc, 6);
        lm += r[i].lm;
        rm += r[i].rm;
        z.s += r[i].bl;
        z.q += r[i].sq;
    }
    z.z[0] = int(runs * 30 / (6 * n));
    z.z[1] = int(std::max(lm - n, 0LL) * 30 / std::max(d, 1));
    z.z[2] = int(std::max(rm - n, 0LL) * 30 / std::max(d, 1));
    long long jl = 0, jr = 0;
    for (int i = 0; i + 1 < h; ++i) {
        const bool inside = i >= std::max(s, 1) && i + 1 <= std::min(e - 1, h - 2);
        if (!inside) continue;
        if (std::abs(r[i + 1].lm - r[i].lm) <= w / 8) jl += std::abs(r[i + 1].lm - r[i].lm);
        if (std::abs(r[i + 1].rm - r[i].rm) <= w / 8) jr += std::abs(r[i + 1].rm - r[i].rm);
    }
    z.z[5] = int(std::min(30LL, jl * 30 / w));
    z.z[6] = int(std::min(30LL, jr * 30 / w));
    return z;
}

void Put(std::array<int, 73>& v, int at, const Zone& z) {
    for (int i = 0; i < 7; ++i) v[at + i] = z.z[i];
}

// One of the two zone passes; returns SB and SQ.
std::pair<long long, long long> Pass(std::array<int, 73>& v, int at, const std::vector<Rec>& r, int w,
                                     int K, bool rows) {
    const int h = int(r.size());
    Zone z[3];
    if (h <= 4) {
        z[0] = z[1] = z[2] = MakeZone(r, w, 0, h, (h - 2) * K);
    } else {
        const int part = rows ? h / 4 : 3 * h / 8;
        const int q = std::max(part, 4);
        const int ms = std::min(part, h / 2 - 2), me = std::max(h / 2 + 2, h - part);
        z[0] = MakeZone(r, w, 0, q, (q - 1) * K);
        z[1] = MakeZone(r, w, ms, me, (me - ms) * K);
        z[2] = MakeZone(r, w, h - q, h, (q - 1) * K);
    }
    const long long sb = std::max(z[0].s + z[1].s + z[2].s, 1LL);
    const long long sq = std::max(z[0].q + z[1].q + z[2].q, 1LL);
    for (int i = 0; i < 3; ++i) {
        z[i].z[3] = int(z[i].s * 30 / sb);
        z[i].z[4] = int(z[i].q * 30 / sq);
        Put(v, at + 7 * i, z[i]);
    }
    return {sb, sq};
}

std::array<int, 73> Features(const Pixels& img, int K1, int K2, int T, int B) {
    std::array<int, 73> v{};
    const int H = img.h, W = img.w;
    auto rows = Records(Rows(img), W);
    auto cols = Records(Columns(img), H);
    for (auto* r : {&rows, &cols}) {
        for (int i : {0, int(r->size()) - 1}) (*r)[i].lm = (*r)[i].rm = 0;
        Median(*r);
    }
    const auto [sb1, sq1] = Pass(v, 0, rows, W, K1, true);
    const auto [sb2, sq2] = Pass(v, 21, cols, H, K2, false);
    {
        const int h = W;
        Zone a, b;
        if (h <= 4) {
            a = b = MakeZone(cols, H, 0, h, (h - 2) * K2);
            a.z[3] = a.z[4] = b.z[3] = b.z[4] = 30;
        } else {
            const int e8 = h / 8, m = std::max(e8, 2), s = std::max(h / 2 - m - e8, 0), c = std::max(h / 4, 4);
            const int d = (s + c - std::max(s, 1)) * K2;
            a = MakeZone(cols, H, s, s + c, d);
            b = MakeZone(cols, H, h - s - c, h - s, d);
            a.z[3] = int(a.s * 30 / sb2);
            a.z[4] = int(a.q * 30 / sq2);
            b.z[3] = int(b.s * 30 / sb2);
            b.z[4] = int(b.q * 30 / sq2);
        }
        Put(v, 42, a);
        Put(v, 49, b);
    }
    {
        const bool wide = W > H;
        const Lines src = wide ? Columns(img) : Rows(img);
        const int K = wide ? K1 : K2;
        const int sh = int(src.size()), sw = int(src[0].size());
        const int m = std::max(sw / 6, 1), sp = 2 * m + 1, bw = 2 * sp + 1;
        // The even spread of sh lines over sw steps, error starting at sw / 2.
        std::vector<int> c(sw + 1);
        int q = 0, rem = sh;
        if (sh > sw) {
            q = sh / sw;
            rem = sh - q * sw;
        }
        int err = sw / 2, count = 0;
        for (int i = 1; i <= sw; ++i) {
            err += rem;
            count += q;
            if (err >= sw) {
                ++count;
                err -= sw;
            }
            c[i] = count;
        }
        Pixels band(bw, sh);
        for (int i = 0; i < sw; ++i) {
            const int dA = m - i, dB = (sp + 1) - (sw - 1 - m) + i;
            for (int y = c[i]; y < c[i + 1]; ++y)
                for (int x = 0; x < sw; ++x) {
                    if (!src[y][x]) continue;
                    if (x + dA >= 0 && x + dA < sp) band.set(x + dA, y);
                    if (x + dB >= sp + 1 && x + dB < bw) band.set(x + dB, y);
                }
        }
        auto r = Records(Columns(band), sh);
        Median(r);
        const int n = bw / 2;
        Zone a = MakeZone(r, sh, 0, n, n * K), b = MakeZone(r, sh, n + 1, bw, n * K);
        const long long tb = std::max((sb1 + sb2) / 2, 1LL), tq = std::max((sq1 + sq2) / 2, 1LL);
        for (Zone* z : {&a, &b}) {
            z->z[3] = int(std::min(30LL, z->s * 30 / tb));
            z->z[4] = int(std::min(30LL, z->q * 30 / tq));
        }
        if (wide) std::swap(b.z[1], b.z[2]);
        Put(v, 56, a);
        Put(v, 63, b);
    }
    const int L = 5 * T / 7;
    v[72] = H < L ? H * 30 / L : 30;
    v[70] = std::min(30, W * 30 / (2 * std::max(L, H)));
    v[71] = std::clamp((T - (H - B)) * 30 / (2 * T), 0, 30);
    return v;
}

}  // namespace reference

// A graphic image at its own scale (reference height 20 keeps it) with the given reference
// values set afterwards.
CGraphicImage Graphic(const Pixels& px, int T, int B) {
    CGraphicImageSource s;
    s.ReferenceHeight = 20;
    CGraphicImage g(Encode(px), s);
    g.ReferenceHeight = T;
    g.ReferenceRow = B;
    return g;
}

std::array<int, 73> Ours(const CGraphicImage& g) {
    CImageFeatures f;
    CalculateFeatures(f, g);
    EXPECT_EQ(f.IsCalculated, 1);
    std::array<int, 73> v;
    for (int i = 0; i < 73; ++i) v[i] = f.Values[i];
    return v;
}

std::array<int, 73> Reference(const CGraphicImage& g) {
    return reference::Features(Decode(g.Image), g.HorizontalScale, g.VerticalScale, g.ReferenceHeight,
                               g.ReferenceRow);
}

Pixels Filled(int w, int h, const char* const* rows) {
    Pixels px(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.set(x, y, rows[y][x] == '#');
    return px;
}

}  // namespace

TEST(ImageFeatures, MatchThePixelReferenceOnRandomImages) {
    std::mt19937 rng(1234);
    int wide = 0, tall = 0;
    for (int iter = 0; iter < 400; ++iter) {
        const int h = 1 + int(rng() % 120), w = 1 + int(rng() % 120);
        Pixels px = RandomPixels(rng, w, h, 20 + int(rng() % 60));
        px.set(int(rng() % w), int(rng() % h));  // never empty
        const int T = 1 + int(rng() % 150);
        const CGraphicImage g = Graphic(px, T, int(rng() % (h + 1)));
        (g.Image.GetWidth() > g.Image.GetHeight() ? wide : tall)++;
        ASSERT_EQ(Ours(g), Reference(g)) << "image " << w << "x" << h << " iteration " << iter;
    }
    EXPECT_GT(wide, 50);
    EXPECT_GT(tall, 50);
}

TEST(ImageFeatures, WideLinesShiftTheirSquaredSums) {
    // 300 and 600 pixels wide: the squared sums are shifted by 2 and 4 bits.
    std::mt19937 rng(99);
    for (int w : {300, 600}) {
        Pixels px = RandomPixels(rng, w, 40, 70);
        const CGraphicImage g = Graphic(px, 50, 30);
        EXPECT_EQ(Ours(g), Reference(g)) << w;
    }
}

TEST(ImageFeatures, ShortImagesShareOneZone) {
    std::mt19937 rng(5);
    for (int h = 1; h <= 4; ++h) {
        Pixels px(30, h);
        for (int y = 0; y < h; ++y)
            for (int x = 3; x < 25; ++x) px.set(x, y, (x + y) % 5 != 0);
        const CGraphicImage g = Graphic(px, 30, h);
        ASSERT_EQ(g.Image.GetHeight(), h);
        const auto v = Ours(g);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(v[i], v[14 + i]) << h;
            EXPECT_EQ(v[7 + i], v[14 + i]) << h;
        }
        EXPECT_EQ(v[3], 10);
        EXPECT_EQ(v[10], 10);
        EXPECT_EQ(v[17], 10);
        EXPECT_EQ(v, Reference(g));
    }
}

TEST(ImageFeatures, MedianFilterRemovesASingleBlankLine) {
    // A solid block with one blank row: the row's margins (the width) do not reach the zones.
    Pixels px(20, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) px.set(x, y, y != 15);
    const CGraphicImage g = Graphic(px, 30, 30);
    const auto v = Ours(g);
    EXPECT_EQ(v[7 + 1], 0);  // middle zone, left margin
    EXPECT_EQ(v[7 + 2], 0);
    EXPECT_EQ(v, Reference(g));
}

TEST(ImageFeatures, ProportionsAgainstTheReferenceRow) {
    Pixels px(14, 21);
    for (auto& p : px.p) p = 1;
    const struct {
        int T, B;
        int at70, at71, at72;
    } cases[] = {
        {28, 21, 14 * 30 / (2 * 21), 15, 30},  // ends on the reference row; L = 20 < H
        {28, -7, 14 * 30 / (2 * 21), 0, 30},   // bottom T below the reference row
        {28, 35, 14 * 30 / (2 * 21), 22, 30},  // above it: (28 + 14) * 30 / 56
        {56, 21, 14 * 30 / (2 * 40), 15, 21 * 30 / 40},
        {280, 500, 1, 30, 21 * 30 / 200},      // clamped to 30
    };
    for (const auto& c : cases) {
        const CGraphicImage g = Graphic(px, c.T, c.B);
        const auto v = Ours(g);
        EXPECT_EQ(v[70], c.at70) << c.T << " " << c.B;
        EXPECT_EQ(v[71], c.at71) << c.T << " " << c.B;
        EXPECT_EQ(v[72], c.at72) << c.T << " " << c.B;
    }
}

TEST(ImageFeatures, LargeMarginStepsAddNoJumps) {
    // The left edge steps by 2 (within 24 / 8) then by 8 (beyond): only the small steps count.
    static const char* const rows[] = {
        "########################", "########################", "##..####################",
        "##..####################", "..######################", "..######################",
        "..########..............", "..########..............", "..########..............",
        "..########..............",
    };
    const Pixels px = Filled(24, 10, rows);
    const CGraphicImage g = Graphic(px, 12, 10);
    EXPECT_EQ(Ours(g), Reference(g));
}

TEST(ImageFeatures, ProportionFeaturesOnly) {
    CImageFeatures f;
    Pixels px(16, 16);
    for (auto& p : px.p) p = 1;
    f.Values[0] = 7;
    CalculateProportionFeatures(f, Encode(px));
    EXPECT_EQ(f.Values[70], 15);
    EXPECT_EQ(f.Values[71], 15);
    EXPECT_EQ(f.Values[72], 30);
    EXPECT_EQ(f.Values[0], 7);
    EXPECT_EQ(f.IsCalculated, 0);
    Pixels wide(100, 10);
    wide.set(0, 0);
    CalculateProportionFeatures(f, Encode(wide));
    EXPECT_EQ(f.Values[70], 30);
}
