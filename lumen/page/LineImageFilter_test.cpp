// The line image filter: the limits of its area record for every flag and style, the solid-bar
// test at its boundary, the sweep of the area marking against every pair, the options from the
// text type and the languages, a dithered line with marks beside its text, and its pool step
// in the session initializer list.
#include "lumen/page/LineImageFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "lumen/engine/EnginePools.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/page/Line.h"
#include "lumen/page/TestHost.h"
#include "data/render/TextTypes.h"
#include "lumen/VidOvide/images/DrawnRows_test.h"
#include "lumen/page/TextureFixture_test.h"
#include "lumen/page/TopLevelLineImage.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Rational.h"

namespace {

using namespace TextureTest;

// The limits written out once more, with the object library's rationals.
void DirectLimits(const CLineBox& b, int r, int& U, int& D, int& s) {
    const int T = b.bandUpper, B = b.bandLower, H = B - T;
    auto round = [](int64_t num) { return Mrw::rational(num, 100).round_half_away(); };
    U = T - Mrw::rational(int64_t(H) * 50, 100).trunc();
    D = B + Mrw::rational(int64_t(H) * 40, 100).trunc();
    if (b.lowerLimitFlag)
        D = std::min(D, std::max(b.lowerReferenceRow - round(int64_t(b.lowerReferenceHeight) * 50),
                                 B + round(int64_t(H) * ((b.style & 0x20) ? 20 : 0))));
    if (b.upperLimitFlag)
        U = std::max(U, std::min(b.upperReferenceRow + round(int64_t(b.upperReferenceHeight) * 30), T - round(int64_t(H) * 15)));
    if (!b.upperNeighbour.IsRectEmpty()) U = std::max(U, b.upperNeighbour.bottom);
    if (!b.lowerNeighbour.IsRectEmpty()) D = std::min(D, b.lowerNeighbour.top);
    U = std::min(U, T);
    D = std::max(D, B);
    s = (b.style & 0x400) ? std::max(Mrw::rational(r, 5).round_half_up(), H) / 6 : 0;
}

TEST(LineImageFilter, LimitsForEveryFlagAndStyle) {
    for (int combination = 0; combination < 64; ++combination) {
        for (int H : {7, 33}) {
            CLineBox b;
            b.height = 100;
            b.bandUpper = 40;
            b.bandLower = 40 + H;
            b.style = ((combination & 1) ? 0x20 : 0) | ((combination & 2) ? 0x400 : 0);
            b.upperLimitFlag = combination & 4;
            b.lowerLimitFlag = combination & 8;
            b.upperReferenceRow = 25;
            b.upperReferenceHeight = 21;
            b.lowerReferenceRow = 40 + H + 19;
            b.lowerReferenceHeight = 15;
            if (combination & 16) b.upperNeighbour = Mrw::CRect(0, 0, 50, 31);
            if (combination & 32) b.lowerNeighbour = Mrw::CRect(0, 40 + H + 5, 50, 100);
            for (int r : {200, 300, 302}) {
                int U, D, s, u, d, small;
                CLineAreaRecord::ComputeLimits(b, r, U, D, s);
                DirectLimits(b, r, u, d, small);
                EXPECT_EQ(U, u) << combination << " " << H << " " << r;
                EXPECT_EQ(D, d) << combination << " " << H << " " << r;
                EXPECT_EQ(s, small) << combination << " " << H << " " << r;
            }
        }
    }
}

TEST(LineImageFilter, SolidBarAtThreeQuartersFill) {
    CLineAreaRecord record;
    record.resolution = 300;
    record.box.rowFirst = 10;
    record.box.rowLast = 20;
    CLineArea bar;
    bar.rect = Mrw::CRect(0, 15, 300, 45);  // 300 wide, 30 high: 9000 pixels of rectangle
    bar.pixels = 6750;
    EXPECT_TRUE(record.IsSolidBar(bar));
    bar.pixels = 6749;
    EXPECT_FALSE(record.IsSolidBar(bar));
    bar.pixels = 9000;
    bar.rect = Mrw::CRect(0, 21, 300, 51);  // below the rows
    EXPECT_FALSE(record.IsSolidBar(bar));
    bar.rect = Mrw::CRect(0, 15, 299, 45);  // narrower than the resolution
    EXPECT_FALSE(record.IsSolidBar(bar));
}

TEST(LineImageFilter, MarkOverABody) {
    CLineAreaRecord record;
    record.box.bandUpper = 20;
    record.box.bandLower = 50;  // H 30
    CLineArea body, accent;
    body.rect = Mrw::CRect(100, 20, 120, 50);
    accent.rect = Mrw::CRect(105, 10, 112, 16);  // gap 4, centre 108
    EXPECT_TRUE(record.IsMarkOverBody(accent, body, false, false));
    EXPECT_FALSE(record.IsMarkOverBody(accent, body, true, false));  // wide: below 4/3 of H
    CLineArea tall = body;
    tall.rect.bottom = 60;
    EXPECT_TRUE(record.IsMarkOverBody(accent, tall, true, false));
    accent.rect = Mrw::CRect(117, 10, 124, 16);  // centre 120: on the edge
    EXPECT_TRUE(record.IsMarkOverBody(accent, body, false, false));
    EXPECT_FALSE(record.IsMarkOverBody(accent, tall, true, false));
    accent.rect = Mrw::CRect(105, 4, 112, 5);  // gap 15: not below H / 2
    EXPECT_FALSE(record.IsMarkOverBody(accent, body, false, false));
    body.rect.top = 27;  // 23 high: below 4/5 of H
    EXPECT_FALSE(record.IsMarkOverBody(accent, body, false, false));
}

// Random areas about a band of rows 40 to 70 (H 30): bodies, marks above and below them,
// specks, and some anywhere; coordinates crowded so that many pairs are near the limits.
CLineAreaList RandomAreas(std::mt19937& rng, int count, int width) {
    CLineAreaList areas;
    for (int i = 0; i < count; ++i) {
        auto a = std::make_unique<CLineArea>();
        const int kind = int(rng() % 4);
        const int left = int(rng() % uint32_t(width));
        int w, top, h;
        if (kind == 0) {  // a body about the band
            w = 1 + int(rng() % 40);
            top = 20 + int(rng() % 30);
            h = 15 + int(rng() % 50);
        } else if (kind == 1) {  // a mark above
            w = 1 + int(rng() % 20);
            h = 1 + int(rng() % 12);
            top = int(rng() % 60);
        } else if (kind == 2) {  // a speck
            w = 1 + int(rng() % 3);
            h = 1 + int(rng() % 3);
            top = int(rng() % 110);
        } else {
            w = 1 + int(rng() % 80);
            h = 1 + int(rng() % 100);
            top = int(rng() % 100);
        }
        a->rect = Mrw::CRect(left, top, left + w, top + h);
        a->pixels = 1 + int(rng() % uint32_t(w * h));
        areas.push_back(std::move(a));
    }
    // The filter hands them sorted by centre; the sweep must not need it.
    if (rng() % 2)
        std::stable_sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a->Centre() < b->Centre(); });
    return areas;
}

TEST(LineImageFilter, AreaMarkingScales) {
    std::mt19937 rng(45);
    CLineAreaRecord record;
    record.box.bandUpper = 40;
    record.box.bandLower = 70;
    record.box.rowFirst = 40;
    record.box.rowLast = 70;
    record.box.upperReferenceRow = 12;
    record.box.upperReferenceHeight = 24;
    auto check = [&](const CLineAreaList& areas, const std::string& what) {
        int marked = 0;
        for (int flags = 0; flags < 8; ++flags) {
            const bool wide = flags & 1, fixed = flags & 2;
            record.box.upperLimitFlag = flags & 4;
            const std::vector<uint8_t> sweep = record.FindMarksOverBodies(areas, wide, fixed);
            const std::vector<uint8_t> pairs = record.FindMarksOverBodiesByPairs(areas, wide, fixed);
            EXPECT_EQ(sweep.size(), areas.size());
            for (size_t k = 0; k < areas.size() && k < sweep.size(); ++k) {
                const Mrw::CRect& r = areas[k]->rect;
                EXPECT_EQ(sweep[k], pairs[k]) << what << " flags " << flags << " area " << k << " (" << r.left << ", "
                                              << r.top << ", " << r.right << ", " << r.bottom << ")";
                if (sweep[k] != pairs[k]) break;  // one report a case
                marked += pairs[k];
            }
        }
        return marked;
    };
    int marked = 0, total = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const int count = int(rng() % 40);
        const CLineAreaList areas = RandomAreas(rng, count, 1 + int(rng() % 150));
        marked += check(areas, "trial " + std::to_string(trial));
        total += 8 * count;
    }
    EXPECT_GT(marked, total / 10);
    EXPECT_LT(marked, total * 9 / 10);
    // A long line of noise: thousands of areas.
    const CLineAreaList many = RandomAreas(rng, 3000, 20000);
    const int manyMarked = check(many, "3000 areas");
    EXPECT_GT(manyMarked, 8 * 3000 / 10);
    EXPECT_LT(manyMarked, 8 * 3000 * 9 / 10);
}

TEST(LineImageFilter, OptionsComeFromTheTextTypeAndTheLanguages) {
    const uint16_t thai = uint16_t(LangInfo::GetLanguageId("Thai"));
    const uint16_t english = uint16_t(LangInfo::GetLanguageId("EnglishUnitedStates"));
    Mrw::CArray<uint16_t> languages;
    EXPECT_FALSE(HasFixedLanguage(languages));
    languages.Add(english);
    EXPECT_FALSE(HasFixedLanguage(languages));
    languages.Add(thai);
    EXPECT_TRUE(HasFixedLanguage(languages));
    // Without a session no language is current.
    EXPECT_FALSE(LineFilterOptionsFor(0).fixedLanguage);
    EXPECT_TRUE(LineFilterOptionsFor(LT_TYPEWRITER).typewriter);
    EXPECT_FALSE(LineFilterOptionsFor(LT_DRAFT_PRINTER | LT_MONOSPACE).typewriter);
    {
        testhost::RegisterClasses();
        CRecognizerSession session;
        Mrw::CPtr<testhost::CParams> params(new testhost::CParams);
        params->languages = languages;
        session.SelectParams(session.AttachParams(Mrw::CPtr<IRecognizerParams>(params.Get())), 1);
        const CLineFilterOptions options = LineFilterOptionsFor(0);
        EXPECT_TRUE(options.fixedLanguage);
        EXPECT_FALSE(options.typewriter);
        EXPECT_TRUE(options.texture && options.dithering && options.area);
        params->languages.SetSize(0);
        params->languages.Add(english);
        EXPECT_FALSE(LineFilterOptionsFor(0).fixedLanguage);
    }
}

// A solid body twice the band wide among letters is taken out of a line of ordinary print but
// kept on a typewriter line (there a body must be 5/2 of the band wide): the top-level line
// image hands the filter the line's text type.
TEST(LineImageFilter, TopLevelLineImageHandsTheTextType) {
    LumenRender::SBitImage bits;
    bits.width = 200;
    bits.height = 40;
    bits.bits.assign(size_t(bits.width) * bits.height, 0);
    auto fill = [&](int x0, int x1) {
        for (int y = 10; y < 30; ++y)
            for (int x = x0; x < x1; ++x) bits.bits[size_t(y) * bits.width + x] = 1;
    };
    for (int x : {20, 40, 60, 160, 180}) fill(x, x + 6);
    fill(100, 140);
    const CRLEImage image = LumenRender::ToRLEImage(bits);
    CLineGeometry g;
    g.entry.upperBound = 0;
    g.entry.lowerBound = 40;
    g.entry.top = 10;
    g.entry.base = 30;
    CLineObstacle body;
    body.left = 100;
    body.right = 140;
    body.kind = 2;
    g.entry.obstacles.Add(body);
    const int64_t letters = 5 * 6 * 20, solid = 40 * 20;
    CTopLevelLineImage normal(image, g, 0, 300);
    EXPECT_EQ(normal.GetFilteredVersion(0).GetBlackPixelCount(), letters);
    g.lineStyle = LT_TYPEWRITER;
    CTopLevelLineImage typewriter(image, g, 0, 300);
    EXPECT_EQ(typewriter.GetFilteredVersion(0).GetBlackPixelCount(), letters + solid);
}

LumenRender::SBitImage Line() { return RenderLine("Dithered background behind a line of letters here"); }

TEST(LineImageFilter, DitheredLineWithMarksBesideTheText) {
    const LumenRender::SBitImage clean = Line();
    const int x0 = clean.width / 4, w = clean.width / 2;
    LumenRender::SBitImage dirty = Overlay(clean, DitheredRamp(w, clean.height, 30, 90, "-floyd"), x0, 0);
    // Marks beyond the text's right limit: a bar and some dots.
    const int limit = clean.width - 30;
    for (int y = 10; y < 40; ++y)
        for (int x = limit + 5; x < limit + 12; ++x) dirty.bits[size_t(y) * dirty.width + x] = 1;
    LumenRender::SBitImage truth = clean;
    for (int y = 0; y < clean.height; ++y)
        for (int x = limit; x < clean.width; ++x) truth.bits[size_t(y) * clean.width + x] = 0;
    const CRLEImage image = LumenRender::ToRLEImage(dirty);
    CLineBox box;
    box.width = image.GetWidth();
    box.height = image.GetHeight();
    box.bandUpper = clean.height / 5;
    box.bandLower = clean.height * 3 / 4;
    box.rightLimit = limit;
    CLineObstacle object;
    object.left = limit + 5;
    object.right = limit + 12;
    box.objects.Add(object);
    CLineImageFilter filter(box, image, CRLEImage(), 300, CLineFilterOptions());
    int missing = 0, extra = 0;
    Compare(truth, filter.GetImage(), missing, extra);
    EXPECT_LE(50 * missing, Ink(truth));
    EXPECT_LE(10 * extra, Ink(truth));
    EXPECT_EQ(filter.GetImage().GetWidth(), image.GetWidth());
    EXPECT_EQ(filter.GetImage().GetHeight(), image.GetHeight());
    // A second image of another size is refused.
    EXPECT_THROW(CLineImageFilter(box, image, LumenRender::ToRLEImage(clean).CropToRect(Mrw::CRect(0, 0, 10, 10)), 300,
                                  CLineFilterOptions()),
                 Mrw::CInternalError);
}

TEST(LineImageFilter, DitheringStageSetsTheFlag) {
    // Small letters in the middle of a box three times their height, over a gray near one half
    // dithered by pgmtopbm (ordered) but for 10 rows at the top and the bottom; the texture stage
    // is left out so that the dithering stage sees the texture.
    const LumenRender::SBitImage clean = RenderLine("Dithered background behind a line of letters here", 6);
    LumenRender::SBitImage tall;
    tall.width = clean.width;
    tall.height = 3 * clean.height;
    tall.bits.assign(size_t(tall.width) * tall.height, 0);
    tall = Overlay(tall, clean, 0, clean.height);
    const CRLEImage image =
        LumenRender::ToRLEImage(Overlay(tall, DitheredRamp(tall.width, tall.height - 20, 123, 123, "-dither8"), 0, 10));
    CLineBox box;
    box.width = image.GetWidth();
    box.height = image.GetHeight();
    box.bandUpper = clean.height + clean.height / 4;
    box.bandLower = clean.height + clean.height * 3 / 4;
    CLineFilterOptions options;
    options.texture = false;
    options.area = false;
    CLineImageFilter filter(box, image, CRLEImage(), 300, options);
    EXPECT_EQ(filter.GetDitheringFlag(), 1);
    EXPECT_LT(filter.GetImage().GetBlackPixelCount() * 4, image.GetBlackPixelCount());
    EXPECT_GT(filter.GetImage().GetBlackPixelCount(), 0);
}

TEST(LineImageFilter, TopLevelLineImageHandsOutTheFiltersImage) {
    const LumenRender::SBitImage clean = Line();
    const CRLEImage plain = LumenRender::ToRLEImage(clean);
    CLineGeometry g;
    g.entry.upperBound = 0;
    g.entry.lowerBound = plain.GetHeight();
    g.entry.top = plain.GetHeight() / 5;
    g.entry.base = plain.GetHeight() * 3 / 4;
    CTopLevelLineImage line(plain, g, 0, 300);
    EXPECT_TRUE(line.GetFilteredVersion(0).IsEqual(plain));  // nothing to take out
    // Line gaps on the filtered areas: the rows above all ink are clean, the letters' rows not.
    const Mrw::CRect box = plain.GetBlackBox();
    EXPECT_TRUE(line.IsCleanLineGap(0, box.top - 1));
    EXPECT_FALSE(line.IsCleanLineGap(g.entry.base - 10, g.entry.base - 8));
    CLineGeometry styled = g;
    styled.lineStyle = 0x20;
    EXPECT_FALSE(CTopLevelLineImage(plain, styled, 0, 300).IsCleanLineGap(0, box.top - 1));
    const CRLEImage dithered =
        LumenRender::ToRLEImage(Overlay(clean, DitheredRamp(clean.width / 2, clean.height, 30, 90, "-dither8"), 100, 0));
    CTopLevelLineImage dirty(dithered, g, 0, 300);
    const CRLEImage& filtered = dirty.GetFilteredVersion(0);
    EXPECT_LT(filtered.GetBlackPixelCount(), dithered.GetBlackPixelCount() * 9 / 10);
    EXPECT_EQ(dirty.GetFilteredVersion(1).GetData(), filtered.GetData());
    EXPECT_EQ(dirty.GetFilterFlag(1), dirty.GetFilterFlag(0));
}

TEST(LineImageFilter, SessionStepSixResetsThePoolOnlyWhenTheSessionEnds) {
    const CInitializerListEntry& step = sessionSteps[5];
    EXPECT_EQ(step.initialize, nullptr);
    ASSERT_NE(step.deinitialize, nullptr);
    ASSERT_TRUE(lineFilterPool68.IsBuilt());
    void* block = lineFilterPool68->Allocate();
    ASSERT_NE(block, nullptr);
    step.deinitialize();
    // The pool starts empty again and still serves blocks.
    void* again = lineFilterPool68->Allocate();
    EXPECT_NE(again, nullptr);
    lineFilterPool68->Free(again);
}

}  // namespace

TEST(LineImageFilter, UnderlineIsTakenOutBeforeTheLineIsBuilt) {
    // A rendered underlined line: after the filter the bar's rows hold ink only where letters
    // meet them; the same line without its bar keeps every pixel.
    for (const bool underline : {true, false}) {
        LumenRender::SRenderRequest r;
        LumenRender::ApplyTextType("Underline", r, 0);
        r.text = "quickly jumping gypsy";
        r.font.sizePt = 12;
        r.underline = underline;
        const LumenRender::SRenderResult result = LumenRender::Render(r);
        const LumenRender::SLineTruth& line = result.truth.blocks.at(0).lines.at(0);
        const CRLEImage image = LumenRender::ToRLEImage(result.bits);
        CLineBox box;
        box.width = image.GetWidth();
        box.height = image.GetHeight();
        box.bandUpper = line.baseline - line.capHeight;
        box.bandLower = line.baseline;
        CLineFilterOptions options;
        options.area = false;
        CLineImageFilter filter(box, image, CRLEImage(), 300, options);
        EXPECT_EQ(filter.RemovedUnderlines(), underline);
        if (!underline) {
            EXPECT_TRUE(filter.GetImage().IsEqual(image));
            continue;
        }
        // The step's change, put on the image it started from, gives the filter's image.
        EXPECT_TRUE(ApplyImageChange(filter.ImageBeforeUnderlines(), filter.ImageBeforeUnderlines(),
                                     filter.ImageAfterUnderlines())
                        .IsEqual(filter.GetImage()));
        // The page road builds its line from the band with the same change: no bar in it.
        CLineGeometry g;
        g.entry.upperBound = 0;
        g.entry.lowerBound = image.GetHeight();
        g.entry.top = box.bandUpper;
        g.entry.base = box.bandLower;
        Mrw::CPtr<CTopLevelLineImage> top(new CTopLevelLineImage(image, g, 0, 300));
        const CRLEImage lineRaster = top->GetLineRaster();
        ASSERT_EQ(lineRaster.GetWidth(), image.GetWidth());
        EXPECT_LT(lineRaster.CountBlackPixelsInRect(line.underline) * 5, image.CountBlackPixelsInRect(line.underline));
        EXPECT_TRUE(top->GetRaster().IsEqual(image));
        const Mrw::CRect bar = line.underline;
        const int before = image.CountBlackPixelsInRect(bar), after = filter.GetImage().CountBlackPixelsInRect(bar);
        EXPECT_GT(before, 0);
        EXPECT_LT(after * 5, before);
        EXPECT_EQ(filter.GetImage().CountBlackPixelsInRect(Mrw::CRect(0, 0, box.width, bar.top - 3)),
                  image.CountBlackPixelsInRect(Mrw::CRect(0, 0, box.width, bar.top - 3)));
    }
}

TEST(LineImageFilter, ImageChangeKeepsWhatTheStepDidNotTouch) {
    // Rows as strings: the image carries a pixel the earlier stages had taken out (column 0),
    // the step cleared columns 3-4 and set column 8.
    auto image = [](std::initializer_list<const char*> rows) {
        const int w = int(std::strlen(*rows.begin())), h = int(rows.size());
        const std::vector<uint32_t> words = DrawnRowWords(std::vector<std::string>(rows.begin(), rows.end()));
        return CRLEImage::FromRunWords(w, h, words.data(), words.size());
    };
    const CRLEImage raster = image({"#.######..", "##........"});
    const CRLEImage before = image({"..######..", "##........"});
    const CRLEImage after = image({"..#..####.", "##........"});
    EXPECT_TRUE(ApplyImageChange(raster, before, after).IsEqual(image({"#.#..####.", "##........"})));
    // No change: the image itself; sizes that differ are a fault of the caller.
    EXPECT_TRUE(ApplyImageChange(raster, CRLEImage(), CRLEImage()).IsEqual(raster));
    EXPECT_THROW(ApplyImageChange(raster, before, image({"..#", "..."})), Mrw::CInternalError);
}
