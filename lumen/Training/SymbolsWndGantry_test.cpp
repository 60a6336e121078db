// The symbols grid on the headless backend: layout, geometry, hit tests, navigation,
// selection, scrolling and painting.
#include "lumen/Training/SymbolsWndGantry.h"

#include <gtest/gtest.h>

#include "platform/Gantry/FakeWindowSystem.h"

using namespace GANTRY;

namespace {

Mrw::CUnicodeSet SetOf(std::initializer_list<int> codes) {
    Mrw::CUnicodeSet s;
    for (int c : codes) s.Add(static_cast<char16_t>(c));
    return s;
}

// A grid in a host of the given client size; the font is 13 pixels high, so a cell is 16
// high and at least 21 wide, and the scroll bar is 17 wide.
struct Grid {
    FakeWindowSystem system;
    FakeChildHost host;
    CSymbolsWndGantry wnd;
    Grid(int width, int height, const Mrw::CUnicodeSet& set) : host(width, height) {
        wnd.SetCharacterSet(set);
        wnd.Attach(&host);
    }
    // A click in the middle of the cell of code (which must be shown).
    void Click(int code) {
        int r = wnd.RowOf(code);
        CRect c = wnd.CellRect(r, code - wnd.Rows()[r]);
        CPoint p{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
        wnd.OnLButtonDown(p, MK_LBUTTON);
        wnd.OnLButtonUp(p, 0);
    }
};

// 30 rows of 16: one character at the start of each.
Mrw::CUnicodeSet ThirtyRows() {
    Mrw::CUnicodeSet s;
    for (int r = 0; r < 30; ++r) s.Add(static_cast<char16_t>(0x100 + 16 * r));
    return s;
}

TEST(SymbolsWindow, RowsHoldOnlyStartsWithACharacterOfTheSet) {
    Grid g(400, 200, SetOf({0x41, 0x42, 0x4E20}));
    EXPECT_EQ(g.wnd.Columns(), 16);
    EXPECT_EQ(g.wnd.Rows(), (std::vector<char16_t>{0x40, 0x4E20}));
}

TEST(SymbolsWindow, ColumnsAndVisibleRowsFromTheClientSize) {
    struct Case { int width, height, columns, rows; };
    const Case cases[] = {
        {30, 10, 1, 1},     // narrower than a cell: one column of the minimum width, one row
        {100, 33, 2, 2},    // W = 82: 82 / 4 < 21
        {400, 200, 16, 12}, // W = 382, H = 199
        {700, 600, 32, 37}, // W = 682: 682 / 32 = 21
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Grid g(c.width, c.height, ThirtyRows());
        EXPECT_EQ(g.wnd.Columns(), c.columns);
        EXPECT_EQ(g.wnd.VisibleRows(), c.rows);
    }
}

TEST(SymbolsWindow, GeometryRoundsHalvesAwayFromZeroAndHitRectanglesOverlapTheGrid) {
    Grid g(400, 200, SetOf({0x41, 0x42, 0x4E20}));
    ASSERT_EQ(g.wnd.CellAreaWidth(), 399);  // all rows fit: wider by the scroll bar
    ASSERT_EQ(g.wnd.CellAreaHeight(), 199);
    EXPECT_EQ(g.wnd.X(1), 25);    // 24.94
    EXPECT_EQ(g.wnd.X(8), 200);   // 199.5
    EXPECT_EQ(g.wnd.X(16), 399);
    EXPECT_EQ(g.wnd.Y(1), 17);    // 16.58
    EXPECT_EQ(g.wnd.Y(6), 100);   // 99.5
    EXPECT_EQ(g.wnd.CellRect(0, 1), (CRect{26, 1, 50, 17}));
    struct Hit { CPoint p; int code; };
    const Hit hits[] = {
        // A point on a shared edge belongs to the first cell that holds it.
        {{0, 0}, 0x40},  {{25, 0}, 0x40},  {{26, 0}, 0x41},  {{50, 17}, 0x41},
        {{51, 17}, 0x42}, {{51, 18}, 0x4E22}, {{398, 33}, 0x4E2F}, {{10, 34}, -1}, {{399, 5}, 0x4F}, {{400, 5}, -1},
    };
    for (const auto& h : hits) {
        EXPECT_EQ(g.wnd.HitTest(h.p), h.code) << h.p.x << "," << h.p.y;
    }
}

TEST(SymbolsWindow, ArrowMovesClampAtTheEndsOfTheGrid) {
    Grid g(400, 200, SetOf({0x41, 0x42, 0x4E20}));
    g.wnd.SetCurrent(0x40, false);
    EXPECT_TRUE(g.wnd.OnKeyDown(VK_LEFT, 0));
    EXPECT_EQ(g.wnd.Current(), 0x4F);
    g.wnd.SetCurrent(0x4E2F, false);
    EXPECT_TRUE(g.wnd.OnKeyDown(VK_RIGHT, 0));
    EXPECT_EQ(g.wnd.Current(), 0x4E20);
    EXPECT_TRUE(g.wnd.OnKeyDown(VK_HOME, MK_CONTROL));
    EXPECT_EQ(g.wnd.Current(), 0x40);
    EXPECT_TRUE(g.wnd.OnKeyDown(VK_END, MK_CONTROL));
    EXPECT_EQ(g.wnd.Current(), 0x4E2F);
    EXPECT_TRUE(g.wnd.OnKeyDown(VK_UP, 0));
    EXPECT_EQ(g.wnd.Current(), 0x4F);
    EXPECT_FALSE(g.wnd.OnKeyDown('Q', 0));
    // With no current character the first key makes the first cell current and is not handled.
    g.wnd.SetCurrent(-1, false);
    EXPECT_FALSE(g.wnd.OnKeyDown(VK_RIGHT, 0));
    EXPECT_EQ(g.wnd.Current(), 0x40);
}

TEST(SymbolsWindow, ShiftOnASelectedCharacterWithThreeRightsRemovesFour) {
    Mrw::CUnicodeSet set;
    set.AddRange(0x41, 0x5A);
    Grid g(400, 200, set);
    g.wnd.SetSelection(set);
    g.wnd.SetCurrent(0x41, false);
    EXPECT_FALSE(g.wnd.OnKeyDown(VK_SHIFT, MK_SHIFT));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.wnd.OnKeyDown(VK_RIGHT, MK_SHIFT));
    EXPECT_EQ(g.wnd.Selection().Count(), 26 - 4);
    for (int c = 0x41; c <= 0x44; ++c) EXPECT_FALSE(g.wnd.Selection().Has(static_cast<char16_t>(c)));
    EXPECT_EQ(g.wnd.Current(), 0x44);
    // Without Shift the next move changes nothing.
    EXPECT_TRUE(g.wnd.OnKeyDown(VK_RIGHT, 0));
    EXPECT_EQ(g.wnd.Selection().Count(), 22);
}

TEST(SymbolsWindow, SingleSelectionClicksSelectAloneOrDeselect) {
    Grid g(400, 200, SetOf({0x41, 0x42, 0x43}));
    g.wnd.SetStyleFlags(0, CSymbolsWndGantry::kStyleSingleSelection);
    g.Click(0x41);
    EXPECT_EQ(g.wnd.Selection(), SetOf({0x41}));
    g.Click(0x42);
    EXPECT_EQ(g.wnd.Selection(), SetOf({0x42}));
    g.Click(0x42);
    EXPECT_TRUE(g.wnd.Selection().IsEmpty());
    EXPECT_FALSE(g.host.capture);
    // Turning single selection on cuts a larger selection to its lowest character.
    g.wnd.SetStyleFlags(CSymbolsWndGantry::kStyleSingleSelection, 0);
    g.wnd.SetSelection(SetOf({0x42, 0x43}));
    g.wnd.SetStyleFlags(0, CSymbolsWndGantry::kStyleSingleSelection);
    EXPECT_EQ(g.wnd.Selection(), SetOf({0x42}));
    // A typed character of the set replaces the selection; the space does not.
    EXPECT_TRUE(g.wnd.OnChar(u'C'));
    EXPECT_EQ(g.wnd.Selection(), SetOf({0x43}));
    EXPECT_FALSE(g.wnd.OnChar(u' '));
}

TEST(SymbolsWindow, AllRowsVisibleHidesTheScrollBarClampsTheFirstRowAndKeepsTheCurrentCharacter) {
    Grid g(400, 200, ThirtyRows());
    ASSERT_TRUE(g.host.scrollShown);
    EXPECT_EQ(g.wnd.CellAreaWidth(), 382);
    g.wnd.OnVScroll(SB_BOTTOM, 0);
    ASSERT_EQ(g.wnd.FirstRow(), 18);
    g.wnd.SetCurrent(0x100 + 16 * 20, false);
    g.host.notifications.clear();
    g.host.client.bottom = 600;  // 37 rows fit
    g.wnd.OnSize();
    EXPECT_FALSE(g.host.scrollShown);
    EXPECT_EQ(g.wnd.CellAreaWidth(), 382 + 17);
    EXPECT_EQ(g.wnd.Columns(), 16);
    EXPECT_EQ(g.wnd.FirstRow(), 0);
    EXPECT_EQ(g.wnd.Current(), 0x100 + 16 * 20);
    EXPECT_EQ(g.host.notifications, (std::vector<int>{101, 101}));  // lost, then restored
    EXPECT_EQ(g.wnd.HitTest({2, 2}), 0x100);
}

TEST(SymbolsWindow, ScrollingByThumbLinesPagesAndWheel) {
    Grid g(400, 200, ThirtyRows());
    const int v = g.wnd.VisibleRows(), n = 30;
    g.wnd.OnVScroll(SB_THUMBTRACK, n - v);
    EXPECT_EQ(g.wnd.FirstRow(), n - v);
    EXPECT_EQ(g.wnd.HitTest({2, g.wnd.Y(n - 1) + 2}), 0x100 + 16 * (n - 1));  // the last row shows
    EXPECT_EQ(g.host.scrollPos, n - v);
    g.wnd.OnVScroll(SB_THUMBPOSITION, 0);  // the end of tracking is ignored
    EXPECT_EQ(g.wnd.FirstRow(), n - v);
    g.wnd.OnVScroll(SB_TOP, 0);
    g.wnd.OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(g.wnd.FirstRow(), 1);
    g.wnd.OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(g.wnd.FirstRow(), 1 + v);
    g.wnd.OnVScroll(SB_LINEUP, 0);
    EXPECT_EQ(g.wnd.FirstRow(), v);

    struct Wheel { int lines, delta, modifiers, first; };
    const Wheel wheels[] = {
        {3, -120, 0, 3}, {3, 240, 0, 0}, {3, -40, 0, 1}, {3, -20, 0, 1},  // 0.5 rounds up
        {WHEEL_PAGESCROLL, -120, 0, v}, {WHEEL_PAGESCROLL, 120, 0, 0}, {3, -120, MK_CONTROL, 0},
    };
    g.wnd.ScrollTo(0);
    for (const auto& w : wheels) {
        g.system.wheelLines = w.lines;
        int before = g.wnd.FirstRow();
        g.wnd.ScrollTo(0);
        g.wnd.OnMouseWheel(w.delta, w.modifiers);
        EXPECT_EQ(g.wnd.FirstRow(), w.first) << w.lines << " " << w.delta << " from " << before;
    }
    // A current character scrolled out of view follows into it, keeping its column.
    g.wnd.ScrollTo(0);
    g.wnd.SetCurrent(0x100 + 16 * 2, false);
    g.wnd.ScrollTo(10);
    EXPECT_EQ(g.wnd.Current(), 0x100 + 16 * 10);
}

TEST(SymbolsWindow, PaintDrawsTheGridTheCellsAndTheFocusFrame) {
    Grid g(400, 200, SetOf({0x41, 0x42, 0x4E20}));
    g.wnd.SetSelection(SetOf({0x42}));
    g.wnd.SetCurrent(0x41, false);
    g.host.focus = true;
    RecordingPainter p;
    g.wnd.OnPaint(p);
    std::vector<CRect> lines, focus;
    std::vector<SPaintOp> texts;
    int fills = 0;
    for (const auto& op : p.ops) {
        if (op.kind == SPaintOp::Line) lines.push_back(op.rect);
        if (op.kind == SPaintOp::Text) texts.push_back(op);
        if (op.kind == SPaintOp::Fill) ++fills;
        if (op.kind == SPaintOp::FocusRect) focus.push_back(op.rect);
    }
    ASSERT_EQ(lines.size(), 3u + 17u);
    EXPECT_EQ(lines[0], (CRect{0, 0, 399, 0}));
    EXPECT_EQ(lines[2], (CRect{0, 33, 399, 33}));
    EXPECT_EQ(lines[3 + 8], (CRect{200, 0, 200, 33}));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, u"A");
    EXPECT_EQ(texts[0].colour, RGB(0, 0, 0));
    EXPECT_EQ(texts[1].text, u"B");
    EXPECT_EQ(texts[1].background, RGB(0, 120, 215));
    EXPECT_EQ(texts[0].at, (CPoint{38, 2}));  // (26 + 50) / 2, (1 + 17 - 13) / 2
    EXPECT_EQ(fills, 32 - 3);
    EXPECT_EQ(focus, std::vector<CRect>{g.wnd.CellRect(0, 1)});
    // Only the cells that meet the clipping box are drawn.
    RecordingPainter clipped(CRect{0, 0, 20, 10});
    g.wnd.OnPaint(clipped);
    int cells = 0;
    for (const auto& op : clipped.ops) cells += op.kind == SPaintOp::Fill || op.kind == SPaintOp::Text;
    EXPECT_EQ(cells, 1);
}

TEST(SymbolsWindow, DoubleClickOnACharacterOfTheSetActivates) {
    Grid g(400, 200, SetOf({0x41}));
    g.Click(0x41);
    g.host.notifications.clear();
    g.wnd.OnLButtonDblClk({0, 0}, 0);
    EXPECT_EQ(g.host.notifications, std::vector<int>{102});
    g.wnd.SetCurrent(0x40, false);  // an empty cell
    g.host.notifications.clear();
    g.wnd.OnLButtonDblClk({0, 0}, 0);
    EXPECT_TRUE(g.host.notifications.empty());
}

}  // namespace
