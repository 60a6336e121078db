// The insert symbol dialog over a rich edit, on the headless backend.
#include "lumen/Training/InsertSymbolDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;

namespace {

constexpr int kEdit = 3503;

CInsertSymbolDlg& InsertDialog(FakeDialogWindow& w) { return dynamic_cast<CInsertSymbolDlg&>(w.Dialog()); }

Mrw::CUnicodeSet Letters() {
    Mrw::CUnicodeSet s;
    s.AddRange(u'A', u'Z');
    s.AddRange(u'a', u'z');
    return s;
}

// The pattern properties dialog holds the rich edit the symbol goes into.
struct Target {
    FakeWindowSystem system;
    CDialog parent;
    FakeDialogWindow* edit;
    Target(const std::u16string& text, int start, int end) {
        parent.Create("LUM_IDD_USER_PATTERN_PROPERTIES");
        edit = system.Current();
        edit->SetText(kEdit, text);
        edit->SetSel(kEdit, start, end);
    }
    // A click in the middle of the cell of code.
    static void ClickCell(CSymbolsWndGantry& g, int code, bool doubleClick = false) {
        int r = g.RowOf(code);
        CRect c = g.CellRect(r, code - g.Rows()[r]);
        CPoint p{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
        g.OnLButtonDown(p, MK_LBUTTON);
        g.OnLButtonUp(p, 0);
        if (doubleClick) {
            g.OnLButtonDblClk(p, MK_LBUTTON);
            g.OnLButtonUp(p, 0);
        }
    }
};

TEST(InsertSymbolDialog, OneAllowedCharacterOpensSelectedAndCurrentOtherSelectionsOpenWithNone) {
    struct Case { std::u16string text; int start, end; int selected; };
    const Case cases[] = {{u"xAy", 1, 2, u'A'}, {u"xAy", 1, 3, -1}, {u"x1y", 1, 2, -1}, {u"xAy", 1, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start * 10 + c.end);
        Target t(c.text, c.start, c.end);
        t.system.Script([&](FakeDialogWindow& w) {
            CInsertSymbolDlg& d = InsertDialog(w);
            EXPECT_EQ(d.Symbols().Selection().Next(0), c.selected);
            EXPECT_EQ(d.Symbols().Current(), c.selected);
            EXPECT_EQ(w.GetText(CInsertSymbolDlg::kCode), c.selected < 0 ? u"" : u"0041");
            EXPECT_EQ(d.CurrentCharacter().Character(), c.selected < 0 ? u' ' : u'A');
            EXPECT_EQ(w.GetFocus(), CInsertSymbolDlg::kSymbols);
            w.Click(2);
        });
        EXPECT_FALSE(InsertSymbol(Letters(), t.parent, kEdit));
        EXPECT_EQ(t.edit->GetText(kEdit), c.text);  // Cancel changes nothing
    }
}

TEST(InsertSymbolDialog, AnEndPastTheTextIsCutToItsLength) {
    Target t(u"ab", 0, 9);
    t.system.Script([&](FakeDialogWindow& w) {
        int s, e;
        t.edit->GetSel(kEdit, s, e);
        EXPECT_EQ(e, 2);
        EXPECT_TRUE(InsertDialog(w).Symbols().Selection().IsEmpty());  // two characters
        EXPECT_TRUE(InsertDialog(w).Symbols().OnChar(u'Q'));
        w.Click(1);
    });
    EXPECT_TRUE(InsertSymbol(Letters(), t.parent, kEdit));
    EXPECT_EQ(t.edit->GetText(kEdit), u"Q");
    EXPECT_EQ(t.edit->GetFocus(), kEdit);
}

TEST(InsertSymbolDialog, DoubleClickInsertsAndClosesAndOkWithNothingSelectedStaysOpen) {
    Target t(u"xy", 1, 1);
    t.system.Script([&](FakeDialogWindow& w) {
        w.Click(1);  // nothing selected: refused, the focus on the grid
        EXPECT_FALSE(w.Ended());
        EXPECT_EQ(w.GetFocus(), CInsertSymbolDlg::kSymbols);
    });
    t.system.Script([&](FakeDialogWindow& w) {
        Target::ClickCell(InsertDialog(w).Symbols(), u'C', true);
        EXPECT_TRUE(w.Ended());
    });
    EXPECT_TRUE(InsertSymbol(Letters(), t.parent, kEdit));
    EXPECT_EQ(t.edit->GetText(kEdit), u"xCy");
}

TEST(InsertSymbolDialog, AScriptMakesItsFirstCharacterCurrentAndBringsItsRowUpOnlyFromTheLowerHalf) {
    Mrw::CUnicodeSet set = Letters();
    set.AddRange(0x391, 0x3A9);  // Greek
    set.AddRange(0x410, 0x44F);  // Cyrillic
    set.AddRange(0x531, 0x556);  // Armenian
    set.AddRange(0x5D0, 0x5EA);  // Hebrew
    set.AddRange(0x621, 0x64A);  // Arabic
    Target t(u"", 0, 0);
    t.system.Script([&](FakeDialogWindow& w) {
        CSymbolsWndGantry& g = InsertDialog(w).Symbols();
        ASSERT_EQ(w.GetCount(CInsertSymbolDlg::kScripts), 6);
        std::vector<std::u16string> names;
        for (int i = 0; i < 6; ++i) {
            names.emplace_back(LangInfo::GetExternalUnicodeScriptName(
                static_cast<int>(w.GetItemData(CInsertSymbolDlg::kScripts, i))).View());
        }
        EXPECT_EQ(names[0], u"Basic Latin");
        EXPECT_EQ(names[1], u"Greek And Coptic");
        EXPECT_EQ(names[2], u"Cyrillic");
        const int v = g.VisibleRows();
        ASSERT_GT(static_cast<int>(g.Rows().size()), 2 * v);
        auto choose = [&](int item) {
            w.SetCurSel(CInsertSymbolDlg::kScripts, item);
            w.Dialog().OnCommand(CInsertSymbolDlg::kScripts, 1);
        };
        // Greek lies in the lower half of the first view: its row goes to the top.
        choose(1);
        EXPECT_EQ(g.Current(), 0x391);
        EXPECT_EQ(g.FirstRow(), g.RowOf(0x391));
        EXPECT_EQ(w.GetCurSel(CInsertSymbolDlg::kScripts), 1);
        EXPECT_EQ(w.GetText(CInsertSymbolDlg::kCode), u"0391");
        // Cyrillic is then in the upper half: no scrolling.
        int first = g.FirstRow();
        ASSERT_LE(g.RowOf(0x410), first + v / 2);
        choose(2);
        EXPECT_EQ(g.Current(), 0x410);
        EXPECT_EQ(g.FirstRow(), first);
        // Armenian, below the upper half, comes to the top.
        choose(3);
        EXPECT_EQ(g.FirstRow(), g.RowOf(0x531));
        // An empty cell shows a space and no code, and no script.
        g.SetCurrent(0x40, false);
        EXPECT_EQ(InsertDialog(w).CurrentCharacter().Character(), u' ');
        EXPECT_EQ(w.GetText(CInsertSymbolDlg::kCode), u"");
        EXPECT_EQ(w.GetCurSel(CInsertSymbolDlg::kScripts), 0);  // '@' lies in Basic Latin's range
        g.SetCurrent(-1, false);
        EXPECT_EQ(w.GetCurSel(CInsertSymbolDlg::kScripts), -1);
        w.Click(2);
    });
    EXPECT_FALSE(InsertSymbol(set, t.parent, kEdit));
}

TEST(InsertSymbolDialog, WithoutAWindowSystemTheCallerGetsTheError) {
    FakeWindowSystem system;
    CDialog parent;
    parent.Create("LUM_IDD_USER_PATTERN_PROPERTIES");
    SetWindowSystem(nullptr);
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(v);
    EXPECT_THROW(InsertSymbol(Letters(), parent, kEdit), Mrw::CErrorException);
    SetWindowSystem(&system);
}

}  // namespace
