// The training image view and its tracker on the headless backend: zoom, coordinate
// conversions, handles, constraints and drags.
#include "lumen/Training/TrainingImageView.h"

#include <gtest/gtest.h>

#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/Setup.h"

using namespace GANTRY;

namespace {

struct Owner : ITrainingImageOwner {
    std::vector<CRect> rects;
    void OnFragmentRectChanged(const CRect& r) override { rects.push_back(r); }
};

struct View {
    FakeChildHost host;
    Owner owner;
    CTrainingImageView view{&owner};
    View(int width, int height) : host(width, height) { view.Attach(&host); }
    void Show(int w, int h, CRect selection, CRect bound) {
        view.SetImage(selection, std::make_shared<CDibBitmap>(w, h), bound, true);
    }
};

TEST(TrainingImageView, ZoomMagnifiesBelowFourFifthsOfTheHeightAndReducesAbove) {
    struct Case { int imageHeight, viewHeight, zoom; };
    const Case cases[] = {{100, 600, 4}, {600, 600, -2}, {480, 600, -1}, {479, 600, 1},
                          {1000, 600, -3}, {100, 400, 3}};
    for (const auto& c : cases) {
        View v(800, c.viewHeight);
        v.Show(300, c.imageHeight, {0, 0, 10, 10}, {0, 0, 300, c.imageHeight});
        EXPECT_EQ(v.view.Zoom(), c.zoom) << c.imageHeight << " in " << c.viewHeight;
        EXPECT_EQ(v.view.GridStep(), std::max(1, c.zoom));
    }
}

TEST(TrainingImageView, VisibleAreaIsPlacedRoundTheSelectionAndCentredVertically) {
    View v(500, 400);  // zoom 3: 166 by 133 image pixels visible, step 33
    v.Show(1000, 100, {200, 10, 260, 90}, {200, 0, 1000, 100});
    EXPECT_EQ(v.view.Zoom(), 3);
    EXPECT_EQ(v.view.VisibleArea(), (CRect{150, -16, 316, 117}));
    // A wide selection: the area ends one step beyond it.
    v.Show(1000, 100, {200, 10, 400, 90}, {200, 0, 1000, 100});
    EXPECT_EQ(v.view.VisibleArea(), (CRect{267, -16, 433, 117}));
}

TEST(TrainingImageView, ImageAndWindowCoordinatesRoundTrip) {
    View magnified(500, 400);
    magnified.Show(1000, 100, {200, 10, 260, 90}, {200, 0, 1000, 100});
    ASSERT_EQ(magnified.view.Zoom(), 3);
    for (CRect r : {CRect{200, 10, 260, 90}, CRect{151, -16, 152, 0}, CRect{0, 0, 1000, 100}}) {
        CRect w = magnified.view.ImageToWindow(r);
        EXPECT_EQ(magnified.view.WindowToImage(w), r);
        EXPECT_EQ(w.Width(), 3 * r.Width());
    }
    EXPECT_EQ(magnified.view.SelectionWindowRect(), (CRect{150, 78, 330, 318}));
    // Window pixels inside one image pixel map to it.
    EXPECT_EQ(magnified.view.WindowToImage({152, 80, 152, 80}), (CRect{200, 10, 200, 10}));

    View reduced(800, 600);
    reduced.Show(2000, 600, {400, 100, 500, 300}, {400, 0, 2000, 600});
    ASSERT_EQ(reduced.view.Zoom(), -2);
    const CRect& area = reduced.view.VisibleArea();
    // On even offsets the trip is exact; on odd ones the window rectangle covers the image's.
    CRect even{area.left + 10, area.top + 4, area.left + 50, area.top + 8};
    EXPECT_EQ(reduced.view.WindowToImage(reduced.view.ImageToWindow(even)), even);
    CRect odd{area.left + 11, area.top + 5, area.left + 51, area.top + 7};
    CRect back = reduced.view.WindowToImage(reduced.view.ImageToWindow(odd));
    EXPECT_EQ(back, (CRect{odd.left - 1, odd.top - 1, odd.right + 1, odd.bottom + 1}));

    CTrainingImageView fresh(nullptr);
    EXPECT_THROW(fresh.ImageToWindow({0, 0, 1, 1}), Mrw::CInternalError);
}

TEST(TrainingImageView, HandlesAreHitInTheirOrderOutsideTheRectangle) {
    CLeftBoundedRectTracker t({10, 0, 200, 100}, 1, {10, 10, 40, 40});
    ASSERT_EQ(t.HandleSize(), 5);
    struct Case { CPoint p; int code; };
    const Case cases[] = {
        {{42, 8}, 1}, {{44, 6}, 1}, {{42, 42}, 2}, {{42, 25}, 5}, {{42, 23}, -1}, {{25, 8}, 4},
        {{25, 42}, 6}, {{25, 25}, -1}, {{40, 25}, -1}, {{45, 25}, -1}, {{8, 25}, -1}, {{41, 10}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(t.HitTest(c.p), c.code) << c.p.x << "," << c.p.y;
    FakeChildHost host(100, 100);
    EXPECT_TRUE(t.SetTrackingCursor(host, {42, 42}));
    EXPECT_EQ(host.cursor, Cursor::SizeNWSE);
    EXPECT_FALSE(t.SetTrackingCursor(host, {25, 25}));

    RecordingPainter p;
    t.Draw(p);
    const COLORREF green = 0x00C000;
    std::vector<std::pair<SPaintOp::Kind, CRect>> expected = {
        {SPaintOp::Frame, {9, 9, 41, 41}},   {SPaintOp::Fill, {40, 40, 45, 45}},
        {SPaintOp::Fill, {40, 5, 45, 10}},   {SPaintOp::Fill, {40, 22, 45, 27}},
        {SPaintOp::Fill, {22, 40, 27, 45}},  {SPaintOp::Fill, {22, 5, 27, 10}},
    };
    ASSERT_EQ(p.ops.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.ops[i].kind, expected[i].first) << i;
        EXPECT_EQ(p.ops[i].rect, expected[i].second) << i;
        EXPECT_EQ(p.ops[i].colour, green);
    }
}

TEST(TrainingImageView, NoMiddleHandlesOnEdgesOfThreeHandleSizesOrLess) {
    for (int s : {3, 5, 8}) {
        Mrw::SetConfigurationOverride(u"Lumen\\Training", u"TrainingTrackerHandleSize", Mrw::NumberToText(s));
        for (int width : {3 * s, 3 * s + 1}) {
            SCOPED_TRACE(s * 100 + width);
            CLeftBoundedRectTracker t({10, 0, 300, 300}, 1, {10, 100, 10 + width, 100 + 3 * s});
            ASSERT_EQ(t.HandleSize(), s);
            int cx = 10 + width / 2;
            bool middles = width > 3 * s;
            EXPECT_EQ(t.HitTest({cx, 100 - 1 - (s > 3 ? 1 : 0)}), middles ? 4 : -1);
            EXPECT_EQ(t.HitTest({cx, 100 + 3 * s + 1}), middles ? 6 : -1);
            EXPECT_EQ(t.HitTest({10 + width + 1, 100 + 3 * s / 2}), -1);  // height 3s: none
            RecordingPainter p;
            t.Draw(p);
            EXPECT_EQ(p.ops.size(), middles ? 5u : 3u);
        }
    }
    Mrw::RemoveConfigurationOverride(u"Lumen\\Training", u"TrainingTrackerHandleSize");
}

TEST(TrainingImageView, ConstraintsKeepOneGridStepAndSnapToTheGrid) {
    const CRect bound{0, 0, 300, 300};
    struct Case { const char* what; CPoint to; CRect result; };
    const Case cases[] = {
        {"bottom-right above the top", {62, 10}, {0, 30, 60, 33}},
        {"right edge left of the bound", {-50, 92}, {0, 30, 3, 90}},
        {"four pixels at step 3 move by 3", {66, 92}, {0, 30, 63, 90}},
        {"below the bound", {62, 400}, {0, 30, 60, 300}},
    };
    for (const auto& c : cases) {
        CLeftBoundedRectTracker t(bound, 3, {0, 30, 60, 90});
        ASSERT_TRUE(t.Begin({62, 92})) << c.what;
        t.Move({62, 50});
        t.End(c.to);
        EXPECT_EQ(t.Rect(), c.result) << c.what;
    }
    // The top-right handle dragged below the bottom keeps one step above it.
    CLeftBoundedRectTracker t(bound, 3, {0, 30, 60, 90});
    ASSERT_TRUE(t.Begin({62, 28}));
    t.End({62, 200});
    EXPECT_EQ(t.Rect(), (CRect{0, 87, 60, 90}));
    // No handle, no drag; a bad step, a left edge off the bound, a collapse without a handle.
    EXPECT_FALSE(t.Begin({30, 60}));
    EXPECT_THROW(CLeftBoundedRectTracker(bound, 0, {0, 30, 60, 90}), Mrw::CInternalError);
    EXPECT_THROW(CLeftBoundedRectTracker(bound, 3, {30, 30, 60, 90}), Mrw::CInternalError);
    EXPECT_THROW(CLeftBoundedRectTracker(bound, 3, {0, 30, 60, 30}), Mrw::CInternalError);
}

TEST(TrainingImageView, DragReachesTheOwnerAndEscapeOrTheRightButtonCancel) {
    View v(500, 400);
    v.Show(1000, 100, {200, 10, 260, 90}, {200, 0, 1000, 100});
    ASSERT_EQ(v.view.SelectionWindowRect(), (CRect{150, 78, 330, 318}));
    EXPECT_TRUE(v.view.OnSetCursor({332, 320}));

    v.view.OnLButtonDown({332, 320}, MK_LBUTTON);
    ASSERT_TRUE(v.view.IsDragging());
    EXPECT_TRUE(v.host.capture);
    v.view.OnMouseMove({360, 330}, MK_LBUTTON);
    EXPECT_TRUE(v.view.OnKeyDown(VK_ESCAPE, 0));
    EXPECT_FALSE(v.view.IsDragging());
    EXPECT_FALSE(v.host.capture);
    v.view.OnLButtonUp({360, 330}, 0);
    EXPECT_TRUE(v.owner.rects.empty());

    v.view.OnLButtonDown({332, 320}, MK_LBUTTON);
    v.view.OnRButtonDown({340, 320}, MK_LBUTTON);
    v.view.OnLButtonUp({340, 320}, 0);
    EXPECT_TRUE(v.owner.rects.empty());

    v.view.OnLButtonDown({332, 320}, MK_LBUTTON);
    v.view.OnMouseMove({336, 320}, MK_LBUTTON);
    RecordingPainter p;
    v.view.OnPaint(p);
    ASSERT_EQ(p.ops.back().kind, SPaintOp::DragFrame);
    EXPECT_EQ(p.ops.back().rect, (CRect{150, 78, 333, 318}));
    v.view.OnLButtonUp({336, 320}, 0);
    EXPECT_EQ(v.owner.rects, (std::vector<CRect>{CRect{200, 10, 261, 90}}));
    EXPECT_FALSE(v.host.capture);
}

TEST(TrainingImageView, ZeroClientHeightOrAnEmptyBitmapTakesZoomOneAndDrawsNothing) {
    struct Case { int viewHeight, w, h; };
    for (const Case c : {Case{0, 300, 100}, Case{1, 300, 100}, Case{400, 0, 0}, Case{400, 300, 0}}) {
        View v(500, c.viewHeight);
        v.Show(c.w, c.h, {0, 0, 0, 0}, {0, 0, 0, 0});
        EXPECT_EQ(v.view.Zoom(), 1);
        RecordingPainter p;
        v.view.OnPaint(p);
        ASSERT_EQ(p.ops.size(), 1u);  // the white background only
        EXPECT_EQ(p.ops[0].kind, SPaintOp::Fill);
        v.view.OnLButtonDown({1, 1}, MK_LBUTTON);
        EXPECT_FALSE(v.view.IsDragging());
    }
    View v(500, 400);
    v.Show(300, 100, {0, 10, 20, 90}, {0, 0, 300, 100});
    v.view.ClearImage();
    EXPECT_EQ(v.view.Zoom(), 0);
    RecordingPainter p;
    v.view.OnPaint(p);
    EXPECT_TRUE(p.ops.empty());
}

TEST(TrainingImageView, PaintStretchesTheVisiblePartOfTheImage) {
    View v(500, 400);
    v.Show(1000, 100, {200, 10, 260, 90}, {200, 0, 1000, 100});
    RecordingPainter p;
    v.view.OnPaint(p);
    ASSERT_GE(p.ops.size(), 3u);
    EXPECT_EQ(p.ops[0].kind, SPaintOp::Fill);
    EXPECT_EQ(p.ops[1].kind, SPaintOp::StretchImage);
    EXPECT_EQ(p.ops[1].src, (CRect{150, 0, 316, 100}));
    EXPECT_EQ(p.ops[1].rect, (CRect{0, 48, 498, 348}));
    EXPECT_EQ(p.ops[2].kind, SPaintOp::Frame);
    EXPECT_EQ(p.ops[2].rect, (CRect{149, 77, 331, 319}));
}

}  // namespace
