// The slant estimator: its tables on small images, and rendered lines upright, sheared by
// ImageMagick and set in italic faces whose angle FreeType reads from the font.
#include "data/render/BitRows.h"
#include "lumen/FragmRec/SlantEstimator.h"

#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"

namespace {

using FragmRec::CSlantEstimator;
using FragmRec::SSlantCandidate;
using Mrw::rational;

// An image from rows of '#' and '.'.
CRLEImage ImageOf(const std::vector<std::string>& rows) {
    LumenRender::SBitImage b;
    b.width = int(rows.at(0).size());
    b.height = int(rows.size());
    b.bits.assign(size_t(b.width) * size_t(b.height), 0);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.bits[size_t(y) * size_t(b.width) + size_t(x)] = rows[size_t(y)][size_t(x)] == '#';
    return LumenRender::ToRLEImage(b);
}

// Vertical bars of a letter height h, n of them, 3 wide and 7 apart.
CRLEImage Bars(int h, int n, int shearNum = 0, int shearDen = 1) {
    std::vector<std::string> rows(size_t(h), std::string(size_t(10 * n + h), '.'));
    for (int y = 0; y < h; ++y) {
        const int shift = (h - 1 - y) * shearNum / shearDen;
        for (int i = 0; i < n; ++i)
            for (int x = 0; x < 3; ++x) rows[size_t(y)][size_t(10 * i + x + shift)] = '#';
    }
    return ImageOf(rows);
}

// A slant test that accepts only the candidates it lists.
class COnly : public FragmRec::ISlantTest {
public:
    explicit COnly(std::vector<rational> accepted) : m_accepted(std::move(accepted)), m_old(FragmRec::SetSlantTest(this)) {}
    ~COnly() override { FragmRec::SetSlantTest(m_old); }
    bool AcceptsSlant(const rational& c, const rational&) const override {
        for (const rational& a : m_accepted)
            if (a == c) return true;
        return false;
    }

private:
    std::vector<rational> m_accepted;
    FragmRec::ISlantTest* m_old;
};

TEST(SlantEstimator, GlobalEstimateWithoutOverlapsIsUpright) {
    const CRLEImage steps = ImageOf({"##......", "....##..", "........", "......##"});
    EXPECT_EQ(CSlantEstimator::EstimateGlobal(steps), rational(0, 1));
    // Right-leaning edges: each upper run starts one column right of the one below.
    const CRLEImage lean = ImageOf({"...###", "..###.", ".###..", "###..."});
    EXPECT_EQ(CSlantEstimator::EstimateGlobal(lean), rational(1, 1));
}

TEST(SlantEstimator, UprightBarsScoreBestUpright) {
    CLeftContext lc;
    CSlantEstimator e(Bars(30, 12), lc, 30);
    const int upright = e.ScoreSlant(rational(0, 1));
    for (const rational& c : CSlantEstimator::kCandidates)
        if (c.numerator() != 0) {
            EXPECT_GT(upright, e.ScoreSlant(c)) << double(c);
        }
    e.EstimateSlants();
    ASSERT_FALSE(e.Candidates().empty());
    EXPECT_EQ(e.Candidates()[0].slant, rational(0, 1));
}

TEST(SlantEstimator, SlantedBarsComeFirst) {
    CLeftContext lc;
    // Bars leaning right by 3/10 a row going up.
    CSlantEstimator e(Bars(30, 12, 3, 10), lc, 30);
    e.EstimateSlants();
    ASSERT_FALSE(e.Candidates().empty());
    EXPECT_EQ(e.Candidates()[0].slant, rational(3, 10));
}

TEST(SlantEstimator, OnlyCandidateEqualToStartSlantStaysUnscored) {
    COnly only({rational(1, 5)});
    CLeftContext lc;
    lc.flags |= 0x4;
    lc.slant = rational(1, 5);
    CSlantEstimator e(Bars(30, 12), lc, 30);
    e.EstimateSlants();
    ASSERT_EQ(e.Candidates().size(), 1u);
    EXPECT_EQ(e.Candidates()[0].slant, rational(1, 5));
    EXPECT_EQ(e.Candidates()[0].score, -1);
}

TEST(SlantEstimator, NoAcceptedCandidateGivesEmptyList) {
    COnly none({});
    CLeftContext lc;
    CSlantEstimator e(Bars(30, 12), lc, 30);
    e.EstimateSlants();
    EXPECT_TRUE(e.Candidates().empty());
}

TEST(SlantEstimator, StartSlantPlacedByDecisiveness) {
    // Without 1/5 among the accepted, the start slant 1/5 must be placed: at the end after a
    // decisive winner (upright bars over a wide image), at the front when nothing is decisive
    // (an image narrower than five letter heights).
    COnly some({rational(0, 1), rational(2, 5), rational(-2, 5)});
    CLeftContext lc;
    lc.flags |= 0x4;
    lc.slant = rational(1, 5);
    lc.slant = rational(1, 5);
    {
        CSlantEstimator e(Bars(30, 12), lc, 30);
        e.EstimateSlants();
        ASSERT_TRUE(e.IsDecisive());
        ASSERT_GE(e.Candidates().size(), 2u);
        EXPECT_EQ(e.Candidates()[0].slant, rational(0, 1));
        // The remembered slant is the same 1/5; with an upright first candidate it goes second.
        EXPECT_EQ(e.Candidates()[1].slant, rational(1, 5));
    }
    {
        CSlantEstimator e(Bars(30, 2), lc, 30);
        e.EstimateSlants();
        ASSERT_FALSE(e.IsDecisive());
        EXPECT_EQ(e.Candidates()[0].slant, rational(1, 5));
        EXPECT_EQ(e.Candidates()[0].score, -1);
    }
}

TEST(SlantEstimator, PlacingTable) {
    CLeftContext lc;
    CSlantEstimator e(Bars(30, 12), lc, 30);
    auto& list = e.MutableCandidates();
    list = {SSlantCandidate{rational(0, 1), 50}, SSlantCandidate{rational(1, 5), 40}, SSlantCandidate{rational(2, 5), 30}};
    // Standing before its place: stays.
    e.PlaceSlant(rational(0, 1), 1);
    EXPECT_EQ(list[0].slant, rational(0, 1));
    // Equal as rationals, found and moved forward with its score.
    e.PlaceSlant(rational(4, 10), 0);
    EXPECT_EQ(list[0].slant, rational(2, 5));
    EXPECT_EQ(list[0].score, 30);
    EXPECT_EQ(list.size(), 3u);
    // Missing: inserted unscored.
    e.PlaceSlant(rational(-1, 5), 3);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].slant, rational(-1, 5));
    EXPECT_EQ(list[3].score, -1);
}

TEST(SlantEstimator, DecisiveWinnerByFarStandsAlone) {
    CLeftContext lc;
    CSlantEstimator e(Bars(30, 12), lc, 30);
    e.MutableCandidates() = {SSlantCandidate{rational(0, 1), 300}, SSlantCandidate{rational(1, 5), 100}};
    e.CheckBestCandidate();
    EXPECT_TRUE(e.IsDecisive());
    ASSERT_EQ(e.Candidates().size(), 1u);
    e.MutableCandidates() = {SSlantCandidate{rational(0, 1), 30}, SSlantCandidate{rational(1, 5), 25}};
    e.CheckBestCandidate();
    EXPECT_FALSE(e.IsDecisive());
    EXPECT_EQ(e.Candidates().size(), 2u);
}

// ---- Rendered lines ----

struct SLineImage {
    CRLEImage image;
    int letterHeight = 0;
};

SLineImage RenderWith(const std::string& type, int font, const std::string& text) {
    using namespace LumenRender;
    SRenderRequest r;
    ApplyTextType(type, r, font);
    r.font.sizePt = 14;
    r.font.xDpi = r.font.yDpi = 300;
    r.text = text;
    r.layout = ELayout::line;
    SRenderResult out;
    CRenderer renderer;
    renderer.Render(r, out);
    const SLineTruth& t = out.truth.blocks.at(0).lines.at(0);
    const SBitImage band = LumenRender::RowsOf(out.bits, t.bandTop, t.bandBottom);
    SLineImage s;
    s.image = ToRLEImage(band);
    int top = 0, left = 0;
    s.image.TrimToBlackBounds(top, left);
    s.letterHeight = t.baseline - t.top;
    return s;
}

std::string TempDir() {
    char templ[] = "/tmp/lumen-slant-XXXXXX";
    const char* d = mkdtemp(templ);
    EXPECT_NE(d, nullptr);
    return d ? d : "/tmp";
}

void WritePbm(const CRLEImage& image, const std::string& path) {
    std::ofstream f(path);
    f << "P1\n" << image.GetWidth() << " " << image.GetHeight() << "\n";
    const uint32_t* p = image.GetRunData();
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::string row(size_t(image.GetWidth()), '0');
        for (; *p != RLE_LINE_END; ++p)
            for (int x = RLEStart(*p); x < RLEEnd(*p); ++x) row[size_t(x)] = '1';
        ++p;
        for (char c : row) f << c << ' ';
        f << "\n";
    }
}

CRLEImage ReadPbm(const std::string& path) {
    std::ifstream f(path);
    std::string magic;
    int w = 0, h = 0;
    f >> magic >> w >> h;
    EXPECT_EQ(magic, "P1");
    LumenRender::SBitImage b;
    b.width = w, b.height = h;
    b.bits.assign(size_t(w) * size_t(h), 0);
    for (size_t i = 0; i < b.bits.size(); ++i) {
        char c = 0;
        f >> c;
        b.bits[i] = c == '1';
    }
    return LumenRender::ToRLEImage(b);
}

// The image sheared by ImageMagick so that it leans right by tangent t a row going up.
CRLEImage Shear(const CRLEImage& image, double t, const std::string& dir) {
    const std::string in = dir + "/in.pbm", out = dir + "/out.pbm";
    WritePbm(image, in);
    const double degrees = std::atan(t) * 180.0 / M_PI;
    char cmd[512];
    std::snprintf(cmd, sizeof cmd, "convert '%s' -background white -shear %.4fx0 -compress none '%s'", in.c_str(),
                  degrees, out.c_str());
    EXPECT_EQ(std::system(cmd), 0) << cmd;
    return ReadPbm(out);
}

rational FirstSlant(const SLineImage& line, const CRLEImage& image) {
    CLeftContext lc;
    CSlantEstimator e(image, lc, line.letterHeight);
    e.EstimateSlants();
    std::printf("slant scores:");
    for (const SSlantCandidate& c : e.Candidates())
        std::printf(" %d/%d=%d", c.slant.numerator(), c.slant.denominator(), c.score);
    std::printf("\n");
    EXPECT_FALSE(e.Candidates().empty());
    return e.Candidates().empty() ? rational(0, 1) : e.Candidates()[0].slant;
}

rational NearestCandidate(double t) {
    rational best(0, 1);
    for (const rational& c : CSlantEstimator::kCandidates)
        if (std::fabs(double(c) - t) < std::fabs(double(best) - t)) best = c;
    return best;
}

// The tangent of a face's italic angle from its post table (negative angles lean right).
double ItalicTangent(const std::string& path) {
    FT_Library lib = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0) << path;
    double t = 0;
    if (face) {
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        EXPECT_NE(post, nullptr);
        if (post) t = std::tan(-double(post->italicAngle) / 65536.0 * M_PI / 180.0);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return t;
}

const char kText[] = "Handling thumb whistles below mild hills";

TEST(SlantEstimator, RenderedShears) {
    const std::string dir = TempDir();
    // Liberation Sans and DejaVu Sans among the faces of the Normal type.
    for (int font : {1, 2}) {
        const SLineImage line = RenderWith("Normal", font, kText);
        const rational upright = FirstSlant(line, line.image);
        std::printf("slant font %d upright: %d/%d\n", font, upright.numerator(), upright.denominator());
        EXPECT_EQ(upright, rational(0, 1)) << "font " << font;
        for (const rational& t : {rational(1, 5), rational(3, 10), rational(2, 5)}) {
            const rational got = FirstSlant(line, Shear(line.image, double(t), dir));
            std::printf("slant font %d sheared %d/%d: %d/%d\n", font, t.numerator(), t.denominator(), got.numerator(),
                        got.denominator());
            EXPECT_EQ(got, t) << "font " << font;
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    // Faces whose stems lean by their design angle give the candidate nearest its tangent.
    // Liberation Serif Italic states 16.3 degrees while its stems lean less: it is printed, and
    // only held to a right-leaning candidate within a tenth of the tangent.
    struct SItalic {
        int font;
        const char* path;
        bool exact;
    } const italics[] = {
        {1, "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf", true},
        {2, "/usr/share/fonts/truetype/freefont/FreeSerifItalic.ttf", true},
        {0, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", false},
    };
    for (const SItalic& f : italics) {
        const double t = ItalicTangent(f.path);
        const SLineImage line = RenderWith("Italic", f.font, kText);
        const rational got = FirstSlant(line, line.image);
        const rational want = NearestCandidate(t);
        std::printf("slant italic %s: tangent %.3f, nearest %d/%d, first %d/%d\n", f.path, t, want.numerator(),
                    want.denominator(), got.numerator(), got.denominator());
        if (f.exact) {
            EXPECT_EQ(got, want) << f.path;
        } else {
            EXPECT_GT(got.numerator(), 0) << f.path;
            EXPECT_LE(std::fabs(double(got) - t), 0.1) << f.path;
        }
    }
}

}  // namespace
