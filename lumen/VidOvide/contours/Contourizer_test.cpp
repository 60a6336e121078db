// The contourizer against OpenCV's border following (findContours with the full tree and
// every point) on random images and rendered pages: the same outer contours and holes, the
// same nesting, the same rectangles and the same pixel counts.
#include "lumen/VidOvide/contours/Contourizer.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/VidOvide/contours/ContourImage.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"

namespace {

// One contour as both sides can describe it: depth in the tree (even: outer, odd: hole), its
// inclusive pixel box and its parent's.
using SNode = std::tuple<int, int, int, int, int, int, int, int, int>;

SNode MakeNode(int depth, const CImageRect& r, const CImageRect& parent) {
    return {depth, r.left, r.top, r.right, r.bottom, parent.left, parent.top, parent.right, parent.bottom};
}

CImageRect FromCv(const cv::Rect& r, int offset) {
    return CImageRect(r.x - offset, r.y - offset, r.x + r.width - 1 - offset, r.y + r.height - 1 - offset);
}

std::vector<SNode> OpenCvNodes(const cv::Mat& padded) {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(padded.clone(), contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    std::vector<SNode> nodes;
    for (size_t i = 0; i < contours.size(); ++i) {
        int depth = 0;
        for (int p = hierarchy[i][3]; p >= 0; p = hierarchy[size_t(p)][3]) ++depth;
        int parent = hierarchy[i][3];
        CImageRect pr(-1, -1, -1, -1);
        if (parent >= 0) pr = FromCv(cv::boundingRect(contours[size_t(parent)]), 1);
        nodes.push_back(MakeNode(depth, FromCv(cv::boundingRect(contours[i]), 1), pr));
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

std::vector<SNode> OurNodes(CContourImage& img) {
    std::vector<SNode> nodes;
    for (CContour* c = img.GetFirstChild(); c; c = img.NextContour(c)) {
        int depth = 0;
        for (Mrw::CTreeBase* p = c->GetParent(); p != &img; p = p->GetParent()) ++depth;
        CImageRect pr(-1, -1, -1, -1);
        if (c->GetParent() != &img) pr = static_cast<CContour*>(c->GetParent())->GetPixelRect();
        nodes.push_back(MakeNode(depth, c->GetPixelRect(), pr));
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// Checks the contour image of a width x height byte image against OpenCV; answers the
// deepest nesting found.
int CheckAgainstOpenCv(int width, int height, const std::vector<uint8_t>& bits) {
    CRLEImage rle = ContourTest::FromBytes(width, height, bits.data());
    Mrw::CPtr<CContourImage> img(new CContourImage(rle, true));
    cv::Mat mat(height, width, CV_8UC1, const_cast<uint8_t*>(bits.data()));
    cv::Mat binary = mat != 0;
    cv::Mat padded;
    cv::copyMakeBorder(binary, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);

    std::vector<SNode> ours = OurNodes(*img);
    EXPECT_EQ(ours, OpenCvNodes(padded));
    EXPECT_EQ(img->GetTotalArea(), cv::countNonZero(binary));

    cv::Mat labels;
    cv::Mat stats, centroids;
    cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
    for (CContour* c = img->GetFirstChild(); c; c = img->NextContour(c)) {
        if (!c->IsOuter()) {
            EXPECT_LT(c->GetArea(), 0);
            continue;
        }
        int area = c->GetArea();
        for (CContour* hole : *c) area += hole->GetArea();
        CShortPair p = c->GetPixels()[0];
        int label = labels.at<int>(p.y, p.x);
        EXPECT_GT(label, 0);
        if (label <= 0) continue;
        EXPECT_EQ(area, stats.at<int>(label, cv::CC_STAT_AREA));
        // The start point lies on the bottom crack line.
        EXPECT_EQ(c->GetStartPoint().y, c->GetCrackRect().bottom);
    }
    int deepest = -1;
    for (const SNode& n : ours) deepest = std::max(deepest, std::get<0>(n));
    return deepest;
}

TEST(Contourizer, MatchesOpenCvOnRandomImages) {
    std::mt19937 rng(20);
    int deepest = 0;
    for (int round = 0; round < 400; ++round) {
        int width = 1 + int(rng() % 48), height = 1 + int(rng() % 40);
        double density = 0.05 + 0.9 * double(rng() % 1000) / 1000.0;
        std::bernoulli_distribution black(density);
        std::vector<uint8_t> bits(size_t(width) * size_t(height));
        for (uint8_t& b : bits) b = black(rng) ? 1 : 0;
        SCOPED_TRACE(testing::Message() << "round " << round << " " << width << "x" << height);
        deepest = std::max(deepest, CheckAgainstOpenCv(width, height, bits));
        if (HasFailure()) break;
    }
    // The images hold blobs inside holes inside blobs.
    EXPECT_GE(deepest, 3);
}

TEST(Contourizer, MatchesOpenCvOnRenderedPage) {
    LumenRender::SRenderRequest r;
    r.text =
        "Contours of printed glyphs: holes in a, b, d, e, g, o, p, q, 0, 4, 6, 8, 9 and B; dots "
        "of i and j; commas, quotes and the percent sign %.\n"
        "A second paragraph in the same font, with ligatures fi and ffl, ends the page.";
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    r.font.sizePt = 10;
    r.font.xDpi = r.font.yDpi = 300;
    r.layout = LumenRender::ELayout::page;
    r.page.width = 1600;
    r.page.height = 600;
    r.seed = 5;
    LumenRender::SRenderResult page = LumenRender::Render(r);
    EXPECT_GE(CheckAgainstOpenCv(page.bits.width, page.bits.height, page.bits.bits), 1);
}

}  // namespace
