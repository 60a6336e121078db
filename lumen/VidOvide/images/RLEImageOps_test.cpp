// Whole-image operations against per-pixel definitions on random images.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>

#include "lumen/VidOvide/images/PixelReference_test.h"
#include "lumen/VidOvide/images/RLEImage.h"

namespace {

// floor((i * target + count / 2) / count), straight from the definition.
int Rounded(int i, int target, int count) { return int((int64_t(i) * target + count / 2) / count); }

// The image without its empty margin columns at the left, as the erosions report it.
Pixels TrimLeft(const Pixels& px, int& dx) {
    // A picture with no black keeps minX at INT_MAX and maxX at 0, so dx reports INT_MAX and the
    // result is empty.
    int minX = INT_MAX, maxX = 0;
    for (int y = 0; y < px.h; ++y)
        for (int x = 0; x < px.w; ++x)
            if (px.at(x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x + 1);
            }
    dx = minX;
    if (minX >= maxX) return Pixels();
    // maxX is exclusive: black in columns 2 to 4 gives minX 2, maxX 5 and width 3. White columns
    // at the right go too, but blank lines at the top and bottom stay, so the height is still that
    // of px.
    Pixels out(maxX - minX, px.h);
    for (int y = 0; y < px.h; ++y)
        for (int x = minX; x < maxX; ++x) out.set(x - minX, y, px.at(x, y));
    return out;
}

// run applies the operation to the image and returns the decoded result; reference computes the
// same picture from the source pixels alone. A null reference marks an operation with random
// parameters, whose expected picture comes from ParamReference instead.
struct Case {
    const char* name;
    std::function<Pixels(const Pixels&, std::mt19937&, CRLEImage&)> run;  // ours into image
    std::function<Pixels(const Pixels&)> reference;
};

// Several operations take a random parameter; both sides draw it from the same generator
// state, so each case seeds a fresh copy.
const std::vector<Case>& Cases() {
    // Built on the first call and shared by the tests afterwards. The lambdas capture nothing, so
    // a case carries no state from one run to the next.
    static const std::vector<Case> cases = {
        {"HalveSize", [](const Pixels&, std::mt19937&, CRLEImage& im) { return Decode(im.HalveSize()); },
         [](const Pixels& s) {
             if (s.h < 2) return Pixels();
             // The width rounds up and the height rounds down, so an odd last line is dropped
             // while an odd last column keeps an output column. Width 5 gives 3: output column 2
             // reads columns 4 and 5, and 5 lies outside and must read as white, so both pixels of
             // column 4 are needed to reach the 2 votes.
             Pixels o((s.w + 1) / 2, s.h / 2);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x)
                     o.set(x, y, s.at(2 * x, 2 * y) + s.at(2 * x + 1, 2 * y) + s.at(2 * x, 2 * y + 1) +
                                         s.at(2 * x + 1, 2 * y + 1) >= 2);
             return o;
         }},
        {"DoubleSize", [](const Pixels&, std::mt19937&, CRLEImage& im) { return Decode(im.DoubleSize()); },
         [](const Pixels& s) {
             Pixels o(2 * s.w, 2 * s.h);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x) o.set(x, y, s.at(x / 2, y / 2));
             return o;
         }},
        {"Transpose", [](const Pixels&, std::mt19937&, CRLEImage& im) { return Decode(im.Transpose()); },
         [](const Pixels& s) {
             // Width and height change places, so x here runs over source lines and y over source
             // columns.
             Pixels o(s.h, s.w);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x) o.set(x, y, s.at(y, x));
             return o;
         }},
        {"MirrorHorizontally",
         [](const Pixels&, std::mt19937&, CRLEImage& im) {
             im.MirrorHorizontally();
             return Decode(im);
         },
         [](const Pixels& s) {
             Pixels o(s.w, s.h);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x) o.set(x, y, s.at(s.w - 1 - x, y));
             return o;
         }},
        {"DilateDown3", [](const Pixels&, std::mt19937&, CRLEImage& im) { return Decode(im.DilateDown(3)); },
         [](const Pixels& s) {
             // Three more lines let the last source line spread its full distance. The reads at y
             // - k run above the first line and below the last one, and count on white outside the
             // picture.
             Pixels o(s.w, s.h + 3);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x)
                     for (int k = 0; k <= 3; ++k)
                         if (s.at(x, y - k)) o.set(x, y);
             return o;
         }},
        {"ErodeDown2",
         [](const Pixels&, std::mt19937&, CRLEImage& im) {
             int dy, dx;
             Pixels o = Decode(im.ErodeDown(2, dy, dx));
             // Only dy is checked here; the column offset is left unused, as the comparison is
             // about the trimmed picture.
             EXPECT_EQ(dy, 0);
             return o;
         },
         [](const Pixels& s) {
             // A pixel needs itself and the two lines below it black, so 3 lines are the least
             // that can leave a result: 5 lines leave 3, and 2 leave none.
             if (s.h <= 2) return Pixels();
             Pixels o(s.w, s.h - 2);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x) o.set(x, y, s.at(x, y) && s.at(x, y + 1) && s.at(x, y + 2));
             int dx;
             return TrimLeft(o, dx);
         }},
        {"DilateRight2",
         [](const Pixels&, std::mt19937&, CRLEImage& im) {
             // The width is read first because DilateRight changes the image in place and returns
             // the new width.
             const int w = im.GetWidth();
             EXPECT_EQ(im.DilateRight(2), w + 2);
             return Decode(im);
         },
         [](const Pixels& s) {
             Pixels o(s.w + 2, s.h);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x) o.set(x, y, s.at(x, y) || s.at(x - 1, y) || s.at(x - 2, y));
             return o;
         }},
        {"ErodeRight1",
         [](const Pixels&, std::mt19937&, CRLEImage& im) {
             int dy, dx;
             im.ErodeRight(1, dy, dx);
             return Decode(im);
         },
         [](const Pixels& s) {
             // A pixel survives if its right neighbour is black too, so the run [2, 5) becomes [2,
             // 4). The last column always goes, since its neighbour lies outside. The width starts
             // unchanged and TrimLeft then cuts the white columns.
             Pixels o(s.w, s.h);
             for (int y = 0; y < o.h; ++y)
                 for (int x = 0; x < o.w; ++x) o.set(x, y, s.at(x, y) && s.at(x + 1, y));
             int dx;
             return TrimLeft(o, dx);
         }},
        {"CloseGaps2",
         [](const Pixels&, std::mt19937&, CRLEImage& im) {
             im.CloseGaps(2);
             return Decode(im);
         },
         [](const Pixels& s) {
             // Reads go to s and writes to o, so a pixel filled here cannot make a neighbouring
             // gap look shorter. White at the left or right margin is not a gap, as black is
             // needed on both sides.
             Pixels o = s;
             for (int y = 0; y < s.h; ++y)
                 for (int x = 0; x < s.w; ++x)
                     if (!s.at(x, y))
                         for (int a = 1; a <= 2; ++a)
                             for (int b = 1; a + b <= 3; ++b)
                                 if (s.at(x - a, y) && s.at(x + b, y)) {
                                     // x lies in a gap of at most 2 white pixels
                                     bool white = true;
                                     // Checks all pixels strictly between the two black ones. With
                                     // a and b the distances to them, the gap is a + b - 1 long,
                                     // so the limit a + b <= 3 means at most 2.
                                     for (int t = x - a + 1; t < x + b; ++t) white = white && !s.at(t, y);
                                     if (white) o.set(x, y);
                                 }
             return o;
         }},
        {"RemoveShortRuns2",
         [](const Pixels&, std::mt19937&, CRLEImage& im) {
             im.RemoveShortRuns(2);
             return Decode(im);
         },
         [](const Pixels& s) {
             Pixels o(s.w, s.h);
             for (int y = 0; y < s.h; ++y)
                 for (int x = 0; x < s.w;) {
                     if (!s.at(x, y)) {
                         ++x;
                         continue;
                     }
                     // e stops at the first white pixel after the run. A run touching the right
                     // edge ends because column s.w reads as white.
                     int e = x;
                     while (s.at(e, y)) ++e;
                     // A run must be longer than the parameter to stay: length 2 is dropped,
                     // length 3 is kept.
                     if (e - x > 2)
                         for (int t = x; t < e; ++t) o.set(t, y);
                     x = e;
                 }
             return o;
         }},
        {"CropToRect",
         [](const Pixels& s, std::mt19937& rng, CRLEImage& im) {
             // Both ends are inclusive, so a bound can equal the width or height, and two equal
             // draws give an empty rectangle. That is a case the reference has to answer as well.
             std::uniform_int_distribution<int> dx(0, s.w), dy(0, s.h);
             int l = dx(rng), r = dx(rng), t = dy(rng), b = dy(rng);
             return Decode(im.CropToRect(Mrw::CRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b))));
         },
         nullptr},
        {"StretchWidthInPlace",
         [](const Pixels& s, std::mt19937& rng, CRLEImage& im) {
             // The range from 1 to 2 * w + 3 covers shrinking, the unchanged width and growing
             // past double.
             im.StretchWidthInPlace(std::uniform_int_distribution<int>(1, 2 * s.w + 3)(rng));
             return Decode(im);
         },
         nullptr},
        {"StretchHeightInPlace",
         [](const Pixels& s, std::mt19937& rng, CRLEImage& im) {
             im.StretchHeightInPlace(std::uniform_int_distribution<int>(1, 2 * s.h + 3)(rng));
             return Decode(im);
         },
         nullptr},
        {"Stretch",
         [](const Pixels& s, std::mt19937& rng, CRLEImage& im) {
             // Width is drawn before height, as separate statements. ParamReference must draw in
             // this same order, or the two sides would work on different sizes.
             const int nw = std::uniform_int_distribution<int>(1, 2 * s.w + 3)(rng);
             const int nh = std::uniform_int_distribution<int>(1, 2 * s.h + 3)(rng);
             return Decode(im.Stretch(nw, nh));
         },
         nullptr},
        {"Shear",
         [](const Pixels& s, std::mt19937& rng, CRLEImage& im) {
             const int num = std::uniform_int_distribution<int>(-5, 5)(rng);
             const int den = std::uniform_int_distribution<int>(1, 4)(rng);
             const int first = std::uniform_int_distribution<int>(0, 3)(rng);
             int left;
             // One entry per line, since Shear reports a shift for each. Only the picture is
             // compared here; the shift values are checked in ShearShiftsAreExactRoundings.
             std::vector<int> shifts(size_t(s.h));
             im.Shear(num, den, left, shifts.data(), first);
             return Decode(im);
         },
         nullptr},
    };
    return cases;
}

// The references that need the operation's random parameters, drawn the same way.
Pixels ParamReference(const char* name, const Pixels& s, std::mt19937& rng) {
    // Each branch must repeat the draws of the matching run lambda with the same distributions and
    // in the same order, because rng starts from the same seed there. A parameter added on one
    // side has to be added on the other.
    const std::string op = name;
    if (op == "CropToRect") {
        std::uniform_int_distribution<int> dx(0, s.w), dy(0, s.h);
        int l = dx(rng), r = dx(rng), t = dy(rng), b = dy(rng);
        const int L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
        // Equal draws leave no area, and the expected result is then the empty picture, not one
        // with a zero width or height.
        if (L == R || T == B) return Pixels();
        Pixels o(R - L, B - T);
        for (int y = 0; y < o.h; ++y)
            for (int x = 0; x < o.w; ++x) o.set(x, y, s.at(x + L, y + T));
        return o;
    }
    if (op == "StretchWidthInPlace") {
        // A source column keeps its pixel in output columns [round(x), round(x + 1)).
        const int nw = std::uniform_int_distribution<int>(1, 2 * s.w + 3)(rng);
        // When shrinking, some columns get an empty range and their black disappears. From 5 to 2
        // columns the bounds are 0, 0, 1, 1, 2, 2, so only source columns 1 and 3 reach the
        // output.
        Pixels o(nw, s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (s.at(x, y))
                    for (int t = Rounded(x, nw, s.w); t < Rounded(x + 1, nw, s.w); ++t) o.set(t, y);
        return o;
    }
    if (op == "StretchHeightInPlace") {
        const int nh = std::uniform_int_distribution<int>(1, 2 * s.h + 3)(rng);
        Pixels o(s.w, nh);
        // Growing repeats lines, each at least once. Shrinking takes the other branch, where an
        // output line is black wherever any line of its group is, so unlike the width, no black
        // line gets lost.
        if (nh >= s.h) {
            for (int y = 0; y < s.h; ++y)
                for (int t = Rounded(y, nh, s.h); t < Rounded(y + 1, nh, s.h); ++t)
                    for (int x = 0; x < s.w; ++x) o.set(x, t, s.at(x, y));
        } else {
            for (int j = 0; j < nh; ++j)
                for (int y = Rounded(j, s.h, nh); y < Rounded(j + 1, s.h, nh); ++y)
                    for (int x = 0; x < s.w; ++x)
                        if (s.at(x, y)) o.set(x, j);
        }
        return o;
    }
    if (op == "Stretch") {
        const int nw = std::uniform_int_distribution<int>(1, 2 * s.w + 3)(rng);
        const int nh = std::uniform_int_distribution<int>(1, 2 * s.h + 3)(rng);
        // Block of output pixel along one axis: the source span [a, b) it covers.
        auto span = [](int j, int src, int dst, int& a, int& b) {
            if (dst >= src) {  // growing: source i covers outputs [R(i), R(i + 1))
                // The ranges [R(i), R(i + 1)) follow each other without gaps from 0 to dst, so
                // exactly one i matches and a and b are set once.
                for (int i = 0; i < src; ++i)
                    if (Rounded(i, dst, src) <= j && j < Rounded(i + 1, dst, src)) {
                        a = i;
                        b = i + 1;
                    }
            } else {
                a = Rounded(j, src, dst);
                b = Rounded(j + 1, src, dst);
            }
        };
        Pixels o(nw, nh);
        for (int j = 0; j < nh; ++j)
            for (int i = 0; i < nw; ++i) {
                int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
                span(j, s.h, nh, y0, y1);
                span(i, s.w, nw, x0, x1);
                // Counts black over the block of source pixels behind one output pixel. An axis
                // that grows or stays the same adds a factor of 1 to the block's area.
                int black = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) black += s.at(x, y);
                // A tie is black: 3 black of a block of 6 gives 6 >= 6.
                o.set(i, j, 2 * black >= (y1 - y0) * (x1 - x0));
            }
        return o;
    }
    if (op == "Shear") {
        const int num = std::uniform_int_distribution<int>(-5, 5)(rng);
        const int den = std::uniform_int_distribution<int>(1, 4)(rng);
        const int first = std::uniform_int_distribution<int>(0, 3)(rng);
        auto shift = [&](int y) {  // nearest integer of t / den, halves towards zero
            const int t = (y + first) * num;
            // Division truncates towards zero and r takes the sign of t, so q only ever has to
            // move away from zero. For t = 3 and den = 2, 2 * 1 > 2 fails and q stays 1; for t =
            // -5 and den = 3, q = -1 and r = -2, and 4 > 3 makes it -2.
            int q = t / den, r = t % den;
            if (2 * std::abs(r) > den) q += t < 0 ? -1 : 1;
            return q;
        };
        // The bounds are taken over the shifted black pixels only, so blank lines do not widen the
        // result. A positive shift moves a line to the left, which can make minX negative.
        int minX = INT_MAX, maxX = INT_MIN;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (s.at(x, y)) {
                    minX = std::min(minX, x - shift(y));
                    maxX = std::max(maxX, x + 1 - shift(y));
                }
        // With no black pixel the sheared picture is still one column wide and keeps its height,
        // rather than becoming empty.
        if (minX >= maxX) {
            minX = 0;
            maxX = 1;
        }
        Pixels o(maxX - minX, s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (s.at(x, y)) o.set(x - shift(y) - minX, y);
        return o;
    }
    ADD_FAILURE() << "no reference for " << name;
    return Pixels();
}

// The reference of a case of the table above, by name.
Pixels Reference(const char* name, const Pixels& src) {
    // Works only for cases that have a reference of their own; calling a null std::function throws
    // std::bad_function_call.
    for (const Case& c : Cases())
        if (std::string_view(c.name) == name) return c.reference(src);
    ADD_FAILURE() << "no case " << name;
    return Pixels();
}

TEST(RLEImageOps, MatchPerPixelDefinitionsOnRandomImages) {
    // The pictures of one line take the early returns of the HalveSize and ErodeDown2 references,
    // where the expected result is empty.
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {13, 5}, {16, 16}, {33, 9}, {64, 3}, {71, 40}};
    for (const Case& c : Cases()) {
        for (int seed = 0; seed < 12; ++seed) {
            for (auto [w, h] : sizes) {
                // The seed depends on the size and the round but not on the case, so all
                // operations see the same pictures. Parameters come from the separate generators
                // below, so drawing them does not disturb the picture.
                std::mt19937 rng(seed * 7919 + w * 31 + h);
                const Pixels src = RandomPixels(rng, w, h, 25 + seed * 5);
                CRLEImage image = Encode(src);
                const CRLEImage shared = image;  // the operations must not change a sharer
                std::mt19937 rngOurs(seed), rngRef(seed);
                const Pixels ours = c.run(src, rngOurs, image);
                const Pixels expected = c.reference ? c.reference(src) : ParamReference(c.name, src, rngRef);
                ASSERT_EQ(ours, expected) << c.name << " seed " << seed << " size " << w << "x" << h;
                // For operations that work in place, image is now the result, and its words must
                // be well formed as well as decode correctly.
                ASSERT_TRUE(image.IsValid()) << c.name;
                ASSERT_EQ(Decode(shared), src) << c.name << " changed a sharing handle";
            }
        }
    }
}

TEST(RLEImageOps, ResultsAreCanonical) {
    // Equal pictures have equal words: every result must be in the joined form FromRunWords
    // accepts, whatever path produced it.
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i) {
        const Pixels src = RandomPixels(rng, 1 + i % 37, 1 + i % 11, 60);
        const CRLEImage image = Encode(src);
        int dy, dx;
        for (const CRLEImage& r : {image.HalveSize(), image.Transpose(), image.DilateDown(2),
                                   image.ErodeDown(1, dy, dx), image.Stretch(5, 7), image.DoubleSize()}) {
            // One-line sources give nothing when halved or eroded, and an empty image has no words
            // to compare.
            if (r.IsEmpty()) continue;
            // Decoding and encoding again gives the joined form of the same picture. The lengths
            // are compared first, so std::equal does not read past the shorter word array.
            const auto words = EncodeWords(Decode(r));
            ASSERT_EQ(r.GetRunDataLength(), int(words.size()));
            ASSERT_TRUE(std::equal(words.begin(), words.end(), r.GetRunData()));
        }
    }
}

TEST(RLEImageOps, EdgeCases) {
    // Cropping.
    std::mt19937 rng(1);
    const Pixels five = RandomPixels(rng, 5, 3, 50);
    const CRLEImage img = Encode(five);
    EXPECT_TRUE(img.CropToRect(Mrw::CRect(2, 0, 2, 3)).IsEmpty());
    EXPECT_TRUE(img.CropToRect(Mrw::CRect(0, 0, 5, 3)).IsEqual(img));
    // The right edge 6 lies past the width 5: a rectangle outside the image is an error and is not
    // clipped.
    EXPECT_THROW(img.CropToRect(Mrw::CRect(0, 0, 6, 3)), Mrw::CInternalError);
    // Halving: one line gives nothing; 5 x 3 gives 3 x 1 from lines 0 and 1.
    EXPECT_TRUE(Encode(Pixels(9, 1)).HalveSize().IsEmpty());
    EXPECT_EQ(img.HalveSize().GetWidth(), 3);
    EXPECT_EQ(img.HalveSize().GetHeight(), 1);
    // Transposing the line (1, 3) of a 4 x 1 image.
    Pixels line(4, 1);
    line.set(1, 0);
    line.set(2, 0);
    const CRLEImage t = Encode(line).Transpose();
    const uint32_t expected[] = {RLE_LINE_END, MakeRLERun(0, 1), RLE_LINE_END, MakeRLERun(0, 1), RLE_LINE_END,
                                 RLE_LINE_END};
    ASSERT_EQ(t.GetRunDataLength(), 6);
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), t.GetRunData()));
    // Trimming.
    CRLEImage blank = Encode(Pixels(6, 4));
    int top, leftCol;
    blank.TrimToBlackBounds(top, leftCol);
    EXPECT_TRUE(blank.IsEmpty());
    // With no black found, top is the full height and leftCol stays at INT_MAX, so a caller must
    // test for an empty image before using either as an offset.
    EXPECT_EQ(top, 4);
    EXPECT_EQ(leftCol, INT_MAX);
    Pixels full(3, 2);
    std::fill(full.p.begin(), full.p.end(), 1);
    CRLEImage tight = Encode(full);
    const CRLEImage sharer = tight;
    tight.TrimToBlackBounds(top, leftCol);
    EXPECT_EQ(tight.GetData(), sharer.GetData()) << "a tight image must not detach";
    // Erosions that leave nothing.
    int dy, dx;
    // Eroding by 3 needs 4 black lines in a column and the image has 3, so this holds whatever the
    // random pixels are.
    EXPECT_TRUE(img.ErodeDown(3, dy, dx).IsEmpty());
    // The line's only run is [1, 3), 2 pixels long, while eroding by 2 needs 3 in a row.
    CRLEImage thin = Encode(line);
    thin.ErodeRight(2, dy, dx);
    EXPECT_TRUE(thin.IsEmpty());
    EXPECT_EQ(dx, INT_MAX);
    // Stretching 2 x 2 to 1 x 1 votes.
    Pixels one(2, 2);
    // One black pixel of 4 loses the vote, as 2 * 1 < 4; the second one below makes a tie, which
    // is black.
    one.set(0, 0);
    EXPECT_EQ(Decode(Encode(one).Stretch(1, 1)).at(0, 0), false);
    one.set(1, 1);
    EXPECT_EQ(Decode(Encode(one).Stretch(1, 1)).at(0, 0), true);
    // k = 0 shares the body; negative k is a broken precondition.
    EXPECT_EQ(img.ScaleByPowerOfTwo(0).GetData(), img.GetData());
    EXPECT_EQ(img.DilateDown(0).GetData(), img.GetData());
    EXPECT_TRUE(CRLEImage().ScaleByPowerOfTwo(0).IsEmpty());
    EXPECT_THROW(img.DilateDown(-1), Mrw::CInternalError);
    EXPECT_THROW(img.Stretch(0, 3), Mrw::CInternalError);
    EXPECT_THROW(CRLEImage().HalveSize(), Mrw::CInternalError);
}

// Shears of a one-column image, whose shifts are read back as s(y) = -(dx(y) + left), worked
// out with exact fractions: halves go towards zero, signs and common factors of the slope do
// not matter, and (y + firstLine) * numerator stays exact beyond the int range.
TEST(RLEImageOps, ShearShiftsAreExactRoundings) {
    constexpr int M = INT_MAX;
    // Hides the outer Case within this test. The shifts are 64-bit because the last row goes
    // beyond INT_MAX.
    struct Case {
        int num, den, first;
        std::vector<int64_t> shifts;
    };
    const Case cases[] = {
        {1, 2, 0, {0, 0, 1, 1, 2, 2}},  // R(0.5) = 0, R(1.5) = 1, R(2.5) = 2
        {-1, 2, 0, {0, 0, -1, -1, -2, -2}},
        {1, -2, 0, {0, 0, -1, -1, -2, -2}},
        {2, 4, 0, {0, 0, 1, 1, 2, 2}},
        {3, 2, 1, {1, 3, 4, 6, 7, 9}},
        {1, 2, M, {1073741823, 1073741824, 1073741824, 1073741825, 1073741825, 1073741826}},
        {-1, 2, M, {-1073741823, -1073741824, -1073741824, -1073741825, -1073741825, -1073741826}},
        // (2^30 - 1) * M / (M - 1) is 2^30 - 1 and an exact half; one line further the
        // fraction passes the half by 1 / (M - 1).
        {M, M - 1, (1 << 30) - 1, {1073741823, 1073741825, 1073741826, 1073741827, 1073741828, 1073741829}},
        // INT_MIN / INT_MIN is 1; y + firstLine passes INT_MAX and left is INT_MIN.
        {INT_MIN, INT_MIN, M - 2, {M - 2, M - 1, M, int64_t(M) + 1, int64_t(M) + 2, int64_t(M) + 3}},
    };
    // The black column lies at x = 2, so line y lands at 2 - s(y) before the left edge is taken
    // off. The largest shift gives the leftmost pixel.
    Pixels column(3, 6);
    for (int y = 0; y < 6; ++y) column.set(2, y);
    for (const Case& c : cases) {
        CRLEImage sheared = Encode(column);
        int left;
        std::vector<int> dx(6);
        sheared.Shear(c.num, c.den, left, dx.data(), c.first);
        const int64_t lo = *std::min_element(c.shifts.begin(), c.shifts.end());
        const int64_t hi = *std::max_element(c.shifts.begin(), c.shifts.end());
        EXPECT_EQ(left, 2 - hi) << c.num << "/" << c.den << " from " << c.first;
        EXPECT_EQ(sheared.GetWidth(), hi - lo + 1);
        for (int y = 0; y < 6; ++y) {
            // The sum is widened first, because left can be INT_MIN and its negation does not fit
            // an int.
            EXPECT_EQ(-(int64_t(dx[y]) + left), c.shifts[y]) << c.num << "/" << c.den << " line " << y;
            const uint32_t* line = SkipRLELines(sheared.GetRunData(), y);
            EXPECT_EQ(line[0], MakeRLERun(2 + dx[y], 3 + dx[y]));
        }
    }

    // No black pixel: width 1, left 0, every line still reports its shift.
    CRLEImage blank = Encode(Pixels(4, 3));
    int left;
    std::vector<int> dx(3);
    blank.Shear(-3, 2, left, dx.data(), 0);
    EXPECT_EQ(blank.GetWidth(), 1);
    EXPECT_EQ(left, 0);
    // Slope -3/2 gives the shifts 0, -1.5 and -3, rounded to 0, -1 and -3. With left 0, the
    // reported values are their negatives.
    EXPECT_EQ(dx, (std::vector<int>{0, 1, 3}));

    // Errors: a zero denominator, a negative first line, a width reaching 32767, and an empty
    // line whose shift does not fit an int (without lineShifts that line is simply left).
    Pixels two(1, 2);
    two.set(0, 0);
    two.set(0, 1);
    CRLEImage a = Encode(two);
    EXPECT_THROW(a.Shear(1, 0, left, nullptr, 0), Mrw::CErrorException);
    EXPECT_THROW(a.Shear(1, 2, left, nullptr, -1), Mrw::CInternalError);
    EXPECT_THROW(a.Shear(32766, 1, left, nullptr, 0), Mrw::CInternalError);
    CRLEImage b = Encode(two);
    b.Shear(32765, 1, left, nullptr, 0);
    EXPECT_EQ(b.GetWidth(), 32766);
    EXPECT_EQ(left, -32765);
    Pixels top(1, 2);
    top.set(0, 0);
    CRLEImage steep = Encode(top);
    EXPECT_THROW(steep.Shear(M, 1, left, dx.data(), M), Mrw::CInternalError);
    steep = Encode(top);
    steep.Shear(M, 1, left, nullptr, 0);
    EXPECT_EQ(steep.GetWidth(), 1);
    EXPECT_EQ(left, 0);
}

TEST(RLEImageOps, StretchHeightTables) {
    // 3 -> 7 lines repeats lines 2, 3 and 2 times; 7 -> 3 unites groups of 2, 3 and 2.
    Pixels three(4, 3);
    three.set(0, 0);
    three.set(1, 1);
    three.set(2, 2);
    CRLEImage up = Encode(three);
    up.StretchHeightInPlace(7);
    const Pixels u = Decode(up);
    // Source line i has its pixel in column i, so the black column tells which source line an
    // output line repeats. The rounded bounds are 0, 2, 5 and 7.
    const int lineOf[7] = {0, 0, 1, 1, 1, 2, 2};
    for (int y = 0; y < 7; ++y) EXPECT_TRUE(u.at(lineOf[y], y)) << y;
    Pixels seven(7, 7);
    // On the diagonal each column is black in one line only, so the black columns of an output
    // line show exactly which source lines were united.
    for (int y = 0; y < 7; ++y) seven.set(y, y);
    CRLEImage down = Encode(seven);
    down.StretchHeightInPlace(3);
    const Pixels d = Decode(down);
    const int groups[3][2] = {{0, 2}, {2, 5}, {5, 7}};
    for (int j = 0; j < 3; ++j)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(d.at(x, j), x >= groups[j][0] && x < groups[j][1]) << j << "," << x;
}

TEST(RLEImageOps, ChainedDilationsAndErosionsSizeFromTheWordsInUse) {
    // Sized from the source's capacity, each call multiplied the spare room of the one
    // before: a chain of calls asked for gigabytes.
    std::mt19937 rng(4);
    const Pixels src = RandomPixels(rng, 40, 6, 30);
    CRLEImage image = Encode(src);
    const int n = 24;
    for (int i = 0; i < n; ++i) {
        // Read before the assignment below replaces the image, since the limit is set by the words
        // the source of this call had in use.
        const int used = image.GetRunDataLength();
        image = image.DilateDown(1);
        ASSERT_LE(image.GetCapacity(), 2 * (used + 1)) << "call " << i;
    }
    // 24 dilations by 1 must equal a single one by 24: a pixel is black if any of the source lines
    // y - 24 to y is.
    Pixels expected(src.w, src.h + n);
    for (int y = 0; y < expected.h; ++y)
        for (int x = 0; x < src.w; ++x)
            for (int k = 0; k <= n; ++k)
                if (src.at(x, y - k)) expected.set(x, y);
    ASSERT_EQ(Decode(image), expected);
    // Eroding as often as was dilated brings the height from 30 back to 6. Every black source
    // pixel survives this round trip, so the image cannot become empty on the way.
    for (int i = 0; i < n; ++i) {
        const int used = image.GetRunDataLength();
        int dy, dx;
        image = image.ErodeDown(1, dy, dx);
        ASSERT_FALSE(image.IsEmpty());
        ASSERT_LE(image.GetCapacity(), 2 * (used + 1)) << "call " << i;
        ASSERT_TRUE(image.IsValid());
    }
}

TEST(RLEImageOps, ScalingByTwoAtTheLargestSizes) {
    // Halving takes the largest width the images allow, a run ending at the last column
    // included; doubling refuses a width or height whose double leaves the coordinates
    // (it made an image that failed validation, without an error).
    Pixels wide(RLE_MAX_SIZE, 2);
    // Runs at both ends and one of odd length in between, the same in both lines. The last run
    // ends at the image's right edge, the largest coordinate a run can have here.
    for (int x : {0, 1, 5, 6, 7, RLE_MAX_SIZE - 3, RLE_MAX_SIZE - 2, RLE_MAX_SIZE - 1})
        for (int y : {0, 1}) wide.set(x, y);
    const CRLEImage halved = Encode(wide).HalveSize();
    ASSERT_TRUE(halved.IsValid());
    EXPECT_EQ(Decode(halved), Reference("HalveSize", wide));

    Pixels edge(16383, 1);
    // Black in the last column makes the doubled run [32764, 32766) end at the doubled width. One
    // column or line more doubles to 32768 and must throw, as checked below.
    edge.set(16382, 0);
    const CRLEImage doubled = Encode(edge).DoubleSize();
    ASSERT_TRUE(doubled.IsValid());
    EXPECT_EQ(Decode(doubled), Reference("DoubleSize", edge));
    EXPECT_THROW(Encode(Pixels(16384, 1)).DoubleSize(), Mrw::CInternalError);
    EXPECT_THROW(Encode(Pixels(3, 16384)).DoubleSize(), Mrw::CInternalError);
}

}  // namespace
