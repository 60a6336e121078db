// The symbols grid: a set of characters shown one a cell, only rows that hold a character of
// the set, with a current character moved by mouse and keyboard and a selection (one or many).
// The owner learns of changes through notifications (kNotify*).
#pragma once

#include <vector>

#include "platform/Gantry/Gantry.h"
#include "platform/Marrow/UnicodeSet.h"

class CSymbolsWndGantry : public GANTRY::CChildWindow {
public:
    // Notification codes sent to the owner.
    enum { kNotifySelectionChanged = 100, kNotifyCurrentChanged = 101, kNotifyActivated = 102 };
    // Style flags: the focus frame even without the focus; single selection.
    enum { kStyleAlwaysShowCurrent = 1, kStyleSingleSelection = 2 };
    // Selection operations.
    enum { kOpAdd = 0, kOpRemove = 1, kOpToggle = 2, kOpNone = 3 };

    CSymbolsWndGantry();
    ~CSymbolsWndGantry() override;

    // Face (at most 31 characters kept) at the points given, at the window's pixels per inch;
    // an empty face takes the default GUI font, points 0 keeps its height. Lays out again.
    void SetSymbolsFont(const Mrw::CUnicodeString& face, int points);
    const GANTRY::SFont& Font() const { return m_font; }
    void SetStyleFlags(int remove, int add);
    int StyleFlags() const { return m_flags; }
    // Replaces the set; the selection is cut to it.
    void SetCharacterSet(const Mrw::CUnicodeSet& set);
    const Mrw::CUnicodeSet& CharacterSet() const { return m_set; }
    // The selection must lie inside the set (internal error otherwise).
    void SetSelection(const Mrw::CUnicodeSet& selection);
    const Mrw::CUnicodeSet& Selection() const { return m_selection; }
    // Makes code current (-1 or a code in no row: none), scrolling it into view; with
    // bringToTop a code in the lower half of the view is scrolled to the top.
    void SetCurrent(int code, bool bringToTop);
    int Current() const { return m_current; }
    void Layout();
    void ScrollTo(int row);
    void MoveTo(int row, int column);
    void ApplySelectionOperation(int op);

    // The grid as laid out.
    int Columns() const { return m_columns; }
    int VisibleRows() const { return m_visibleRows; }
    int FirstRow() const { return m_firstRow; }
    int CellAreaWidth() const { return m_width; }
    int CellAreaHeight() const { return m_height; }
    const std::vector<char16_t>& Rows() const { return m_rows; }
    bool ScrollBarShown() const { return m_scrollShown; }
    int X(int column) const;
    int Y(int row) const;
    GANTRY::CRect CellRect(int row, int column) const;
    // The code of the cell under the point, or -1.
    int HitTest(GANTRY::CPoint p) const;
    // The row holding code, or -1.
    int RowOf(int code) const;

    void OnPaint(GANTRY::IPainter& painter) override;
    void OnSize() override { Layout(); }
    void OnLButtonDown(GANTRY::CPoint p, int modifiers) override;
    void OnLButtonUp(GANTRY::CPoint p, int modifiers) override;
    void OnLButtonDblClk(GANTRY::CPoint p, int modifiers) override;
    void OnMouseMove(GANTRY::CPoint p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers) override;
    bool OnChar(char16_t ch) override;
    void OnMouseWheel(int delta, int modifiers) override;
    void OnVScroll(int code, int pos) override;
    void OnFocus(bool gained) override;

private:
    void Notify(int code);
    void InvalidateCode(int code);
    void MoveRight(int row, int column);

    int m_width = 0, m_height = 0;
    int m_columns = 1, m_visibleRows = 1;
    std::vector<char16_t> m_rows;
    int m_firstRow = 0;
    GANTRY::SFont m_font;
    int m_flags = 0;
    Mrw::CUnicodeSet m_set;
    Mrw::CUnicodeSet m_selection;
    int m_current = -1;
    int m_pending = kOpNone;
    bool m_scrollShown = false;
};
