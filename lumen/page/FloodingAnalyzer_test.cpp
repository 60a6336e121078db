// Raggedness classes, the edge-bump filter and flooding of a broken rendered line.
#include "lumen/page/FloodingAnalyzer.h"

#include <gtest/gtest.h>

#include <random>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/page/ConnArea.h"
#include "lumen/page/TextureFixture_test.h"

namespace {

using namespace TextureTest;

TEST(FloodingAnalyzer, ClassesOfBothThresholdPairs) {
    struct Case {
        double v;
        bool lenient;
        int expected;
    };
    for (const Case& c : {Case{4.0, true, 1}, Case{5.5, true, 2}, Case{4.0, false, 0}, Case{5.5, false, 1},
                          Case{5.0, true, 1}, Case{3.5, true, 0}, Case{6.5, false, 1}, Case{6.6, false, 2}})
        EXPECT_EQ(CFloodingAnalyzer::Classify(c.v, c.lenient), c.expected) << c.v << " " << c.lenient;
}

TEST(FloodingAnalyzer, ValueFromTheBoundary) {
    // A plain bar has no concave corner: class 0 whatever the scale.
    CFloodingAnalyzer bar{FromRows({"..........", ".######...", ".######...", ".........."}), 4, Mrw::rational(3, 1)};
    EXPECT_EQ(bar.Raggedness(), 0.0);
    EXPECT_EQ(bar.Analyze(), 0);
    // A comb: its value is L concave R / max(L^2 / 2, pixels), R an exact fraction.
    CFloodingAnalyzer comb{FromRows({"#.#.#.#.#.", "##########", "#.#.#.#.#."}), 6, Mrw::rational(3, 2)};
    int convex = 0, concave = 0, perimeter = 0;
    comb.image.GetBoundaryStatistics(convex, concave, perimeter);
    ASSERT_GT(concave, 0);
    EXPECT_DOUBLE_EQ(comb.Raggedness(), 6.0 * concave * 1.5 / std::max(18, comb.image.GetBlackPixelCount()));
}

TEST(FloodingAnalyzer, FloodTwiceEqualsOnceAndAnalyzeAfterwardsFails) {
    CFloodingAnalyzer a{FromRows({"#.#..#", "......", "#..#.#"}), 4, Mrw::rational(1, 1)};
    a.Flood();
    const CRLEImage once = a.image;
    EXPECT_EQ(once.GetWidth(), 7);
    EXPECT_EQ(once.GetHeight(), 4);
    a.Flood();
    EXPECT_EQ(a.image.GetData(), once.GetData());
    EXPECT_THROW(a.Analyze(), Mrw::CException);
}

TEST(FloodingAnalyzer, EdgeBumps) {
    // A run of 2 on the middle of a run of 10, nothing above: removed.
    const CRLEImage bump = FromRows({"............", "....##......", ".##########.", "............"});
    EXPECT_TRUE(RemoveEdgeBumps(bump, 2).IsEqual(
        FromRows({"............", "............", ".##########.", "............"})));
    EXPECT_TRUE(RemoveEdgeBumps(bump, 1).IsEqual(bump));  // longer than the limit
    // With a run above it the bump stays; so does the mirror case's run below.
    const CRLEImage held = FromRows({"....#.......", "....##......", ".##########.", "............"});
    EXPECT_TRUE(RemoveEdgeBumps(held, 2).IsEqual(held));
    const CRLEImage hanging = FromRows({".##########.", "....##......", "............"});
    EXPECT_TRUE(RemoveEdgeBumps(hanging, 2).IsEqual(FromRows({".##########.", "............", "............"})));
}

int CountObjects(const CRLEImage& image) {
    CConnAreaPoolScope pool;
    CConnectedObjectsDestructor d;
    return FindConnectedObjects8(72, image, Mrw::CRect(0, 0, image.GetWidth(), image.GetHeight()), d);
}

TEST(FloodingAnalyzer, BrokenRenderedLineIsFloodedBackTogether) {
    LumenRender::SRenderRequest r;
    r.text = "broken letters run together again";
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    r.font.sizePt = 12;
    r.seed = 5;
    const LumenRender::SRenderResult clean = LumenRender::Render(r);
    // Erode the strokes: two of five ink pixels, chosen at random, are cleared.
    LumenRender::SBitImage broken = clean.bits;
    std::mt19937 random(17);
    std::bernoulli_distribution drop(0.4);
    for (auto& p : broken.bits)
        if (p && drop(random)) p = 0;
    const CRLEImage cleanImage = LumenRender::ToRLEImage(clean.bits);
    const CRLEImage brokenImage = LumenRender::ToRLEImage(broken);
    const int height = clean.truth.blocks[0].lines[0].baseline - clean.truth.blocks[0].lines[0].top;
    CFloodingAnalyzer a{brokenImage, height, Mrw::rational(1, 1), true};
    EXPECT_GT(a.Analyze(), 0) << a.Raggedness() << " height " << height;
    const int cleanCount = CountObjects(cleanImage);
    EXPECT_GT(CountObjects(brokenImage), 2 * cleanCount);
    a.Flood();
    const int flooded = CountObjects(a.image);
    EXPECT_LE(std::abs(flooded - cleanCount) * 10, cleanCount) << flooded << " against " << cleanCount;
}

}  // namespace
