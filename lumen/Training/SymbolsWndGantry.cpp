#include "lumen/Training/SymbolsWndGantry.h"

#include <algorithm>

#include "platform/Marrow/Exception.h"

using namespace GANTRY;

namespace {

// a * b / c rounded to nearest, halves away from zero; c > 0.
int MulDivRound(long long a, long long b, long long c) {
    long long n = a * b;
    long long q = (std::llabs(n) * 2 + c) / (2 * c);
    return static_cast<int>(n < 0 ? -q : q);
}

}  // namespace

CSymbolsWndGantry::CSymbolsWndGantry() = default;
CSymbolsWndGantry::~CSymbolsWndGantry() = default;

void CSymbolsWndGantry::Notify(int code) {
    if (Host()) Host()->Notify(code);
}

int CSymbolsWndGantry::X(int column) const { return MulDivRound(column, m_width, m_columns); }

int CSymbolsWndGantry::Y(int row) const { return MulDivRound(row - m_firstRow, m_height, m_visibleRows); }

CRect CSymbolsWndGantry::CellRect(int row, int column) const {
    return {X(column) + 1, Y(row) + 1, X(column + 1), Y(row + 1)};
}

int CSymbolsWndGantry::RowOf(int code) const {
    if (code < 0 || code > 0xFFFF) return -1;
    char16_t start = static_cast<char16_t>(code & ~(m_columns - 1));
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), start);
    return it != m_rows.end() && *it == start ? static_cast<int>(it - m_rows.begin()) : -1;
}

void CSymbolsWndGantry::InvalidateCode(int code) {
    int row = RowOf(code);
    if (!Host() || row < 0) return;
    CRect r = CellRect(row, code - m_rows[row]);
    Host()->Invalidate(&r);
}

int CSymbolsWndGantry::HitTest(CPoint p) const {
    int last = std::min(m_firstRow + m_visibleRows, static_cast<int>(m_rows.size()));
    for (int r = m_firstRow; r < last; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            CRect cell{X(c), Y(r), std::max(X(c + 1) + 1, X(c)), std::max(Y(r + 1) + 1, Y(r))};
            if (cell.Contains(p)) return m_rows[r] + c;
        }
    }
    return -1;
}

void CSymbolsWndGantry::SetSymbolsFont(const Mrw::CUnicodeString& face, int points) {
    SFont font;
    if (face.IsEmpty()) {
        font = RequireWindowSystem().DefaultGuiFont();
    } else {
        font.face = std::u16string(face.View().substr(0, 31));
        font.charset = ANSI_CHARSET;
    }
    if (points != 0) {
        font.height = FontHeightFromPoints(points, Host() ? Host()->PixelsPerInch()
                                                          : RequireWindowSystem().ScreenPixelsPerInch());
    }
    m_font = font;
    if (Host()) {
        Layout();
        Host()->Invalidate();
    }
}

void CSymbolsWndGantry::SetStyleFlags(int remove, int add) {
    int changed = remove | add;
    m_flags = (m_flags & ~remove) | add;
    if ((changed & kStyleSingleSelection) && m_selection.Count() >= 2) {
        char16_t first = static_cast<char16_t>(m_selection.Next(0));
        m_selection.Empty();
        m_selection.Add(first);
        if (Host()) Host()->Invalidate();
        Notify(kNotifySelectionChanged);
    }
    if ((changed & kStyleAlwaysShowCurrent) && m_current >= 0) InvalidateCode(m_current);
}

void CSymbolsWndGantry::SetCharacterSet(const Mrw::CUnicodeSet& set) {
    m_set = set;
    m_selection &= m_set;
    if (Host()) {
        Layout();
        Host()->Invalidate();
        Notify(kNotifySelectionChanged);
    }
}

void CSymbolsWndGantry::SetSelection(const Mrw::CUnicodeSet& selection) {
    MRW_ASSERT(m_set.Contains(selection));
    m_selection = selection;
    if (Host()) {
        Host()->Invalidate();
        Notify(kNotifySelectionChanged);
    }
}

void CSymbolsWndGantry::Layout() {
    if (!Host()) return;
    IWindowSystem& system = RequireWindowSystem();
    int old = m_current;
    if (m_current >= 0) {
        InvalidateCode(m_current);
        m_current = -1;
        Notify(kNotifyCurrentChanged);
    }
    int h = Host()->TextHeight(m_font) + 3;
    int m = 4 * h / 3;
    CRect client = Host()->ClientRect();
    int scrollWidth = system.ScrollBarWidth();
    m_width = client.Width() - (m_scrollShown ? 0 : scrollWidth);
    m_width = std::max(m, m_width - 1);
    m_height = std::max(client.Height() - 1, h);
    m_columns = 1;
    while (m_columns < 0x10000 && m_width / (2 * m_columns) >= m) m_columns *= 2;
    m_visibleRows = std::max(1, m_height / h);
    m_rows.clear();
    for (int s = 0; s < 0x10000; s += m_columns) {
        int next = m_set.Next(s);
        if (next >= 0 && next < s + m_columns) m_rows.push_back(static_cast<char16_t>(s));
    }
    int n = static_cast<int>(m_rows.size());
    if (n <= m_visibleRows) {
        m_width += scrollWidth;
        m_scrollShown = false;
        Host()->SetScrollBar(false, 0, 0);
        // All rows fit: the first row is 0, so none is out of reach, and the current
        // character comes back.
        m_firstRow = 0;
        Host()->Invalidate();
    } else {
        m_scrollShown = true;
        Host()->SetScrollBar(true, n - m_visibleRows, m_firstRow);
        ScrollTo(m_firstRow);
    }
    SetCurrent(old, false);
}

void CSymbolsWndGantry::ScrollTo(int row) {
    int n = static_cast<int>(m_rows.size());
    m_firstRow = std::max(0, std::min(row, n - m_visibleRows));
    if (Host()) Host()->Invalidate();
    if (n > m_visibleRows) {
        if (Host()) Host()->SetScrollBar(true, n - m_visibleRows, m_firstRow);
        if (m_current >= 0) {
            int r = RowOf(m_current);
            MRW_ASSERT(r >= 0);
            int column = m_current - m_rows[r];
            if (r < m_firstRow) {
                MoveTo(m_firstRow, column);
            } else if (r >= m_firstRow + m_visibleRows) {
                MoveTo(m_firstRow + m_visibleRows - 1, column);
            }
        }
    } else {
        m_scrollShown = false;
        if (Host()) Host()->SetScrollBar(false, 0, 0);
    }
}

void CSymbolsWndGantry::MoveTo(int row, int column) {
    int n = static_cast<int>(m_rows.size());
    row = std::min(n - 1, std::max(0, row));
    column = std::min(m_columns - 1, std::max(0, column));
    if (n == 0) {
        SetCurrent(-1, false);
    } else {
        SetCurrent(m_rows[row] + column, false);
    }
}

void CSymbolsWndGantry::SetCurrent(int code, bool bringToTop) {
    if (code == m_current) return;
    InvalidateCode(m_current);
    int r = RowOf(code);
    if (r < 0) {
        m_current = -1;
        Notify(kNotifyCurrentChanged);
        return;
    }
    m_current = code;
    if (r < m_firstRow) {
        ScrollTo(r);
    } else if (bringToTop && r > m_firstRow + m_visibleRows / 2) {
        ScrollTo(r);
    } else if (r < m_firstRow + m_visibleRows) {
        InvalidateCode(code);
    } else {
        ScrollTo(r - m_visibleRows + 1);
    }
    Notify(kNotifyCurrentChanged);
}

void CSymbolsWndGantry::ApplySelectionOperation(int op) {
    if (op < kOpAdd || op > kOpNone) MRW_INTERNAL_ERROR();
    if (op == kOpNone || m_current < 0 || !m_set.Has(static_cast<char16_t>(m_current))) return;
    char16_t ch = static_cast<char16_t>(m_current);
    if (op == kOpToggle) op = m_selection.Has(ch) ? kOpRemove : kOpAdd;
    if (op == kOpAdd) {
        if (m_flags & kStyleSingleSelection) {
            for (int c = m_selection.Next(0); c >= 0; c = m_selection.Next(c + 1)) InvalidateCode(c);
            m_selection.Empty();
        }
        m_selection.Add(ch);
    } else {
        m_selection.Remove(ch);
    }
    InvalidateCode(m_current);
    Notify(kNotifySelectionChanged);
}

void CSymbolsWndGantry::OnPaint(IPainter& painter) {
    IWindowSystem& system = RequireWindowSystem();
    int n = static_cast<int>(m_rows.size());
    int last = std::min(m_firstRow + m_visibleRows, n);
    const COLORREF pen = RGB(0, 0, 0);
    for (int r = m_firstRow; r <= last; ++r) painter.Line(0, Y(r), m_width, Y(r), pen);
    for (int c = 0; c <= m_columns; ++c) painter.Line(X(c), 0, X(c), Y(last), pen);
    CRect clip = painter.ClipBox();
    int textHeight = painter.TextHeight(m_font);
    COLORREF window = system.GetSysColor(SysColor::Window);
    for (int r = m_firstRow; r < last; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            CRect cell = CellRect(r, c);
            if (!cell.Intersects(clip)) continue;
            char16_t code = static_cast<char16_t>(m_rows[r] + c);
            if (m_set.Has(code)) {
                bool selected = m_selection.Has(code);
                painter.Text(cell, (cell.left + cell.right) / 2, (cell.top + cell.bottom - textHeight) / 2,
                             std::u16string(1, code), m_font,
                             system.GetSysColor(selected ? SysColor::HighlightText : SysColor::WindowText),
                             system.GetSysColor(selected ? SysColor::Highlight : SysColor::Window));
            } else {
                painter.Fill(cell, window);
            }
        }
    }
    int cr = RowOf(m_current);
    if (cr >= m_firstRow && cr < last && (Host()->HasFocus() || (m_flags & kStyleAlwaysShowCurrent))) {
        painter.FocusRect(CellRect(cr, m_current - m_rows[cr]));
    }
}

void CSymbolsWndGantry::OnLButtonDown(CPoint p, int) {
    Host()->SetFocus();
    SetCurrent(HitTest(p), false);
    if (m_current >= 0) {
        m_pending = m_selection.Has(static_cast<char16_t>(m_current)) ? kOpRemove : kOpAdd;
        ApplySelectionOperation(m_pending);
        Host()->SetCapture();
    }
}

void CSymbolsWndGantry::OnMouseMove(CPoint p, int modifiers) {
    SetCurrent(HitTest(p), false);
    if (Host()->HasCapture() && (modifiers & MK_LBUTTON)) {
        ApplySelectionOperation(m_pending);
    } else {
        m_pending = kOpNone;
    }
}

void CSymbolsWndGantry::OnLButtonUp(CPoint, int) {
    if (Host()->HasCapture()) {
        Host()->ReleaseCapture();
        m_pending = kOpNone;
    }
}

void CSymbolsWndGantry::OnLButtonDblClk(CPoint, int) {
    if (m_current >= 0 && m_set.Has(static_cast<char16_t>(m_current))) Notify(kNotifyActivated);
}

bool CSymbolsWndGantry::OnChar(char16_t ch) {
    if (ch == u' ' || !m_set.Has(ch)) return false;
    SetCurrent(ch, false);
    if (m_flags & kStyleSingleSelection) {
        if (Host()) Host()->Invalidate();
        m_selection.Empty();
    }
    m_selection.Add(ch);
    InvalidateCode(ch);
    Notify(kNotifySelectionChanged);
    return true;
}

void CSymbolsWndGantry::MoveRight(int row, int column) {
    if (column >= m_columns - 1) {
        MoveTo(row + 1, 0);
    } else {
        MoveTo(row, column + 1);
    }
}

bool CSymbolsWndGantry::OnKeyDown(int key, int modifiers) {
    if (m_current < 0) {
        if (!m_rows.empty()) SetCurrent(m_rows[m_firstRow], false);
        return false;
    }
    bool current = m_selection.Has(static_cast<char16_t>(m_current));
    if (key == VK_SHIFT) {
        m_pending = current ? kOpRemove : kOpAdd;
        return false;
    }
    bool shift = modifiers & MK_SHIFT, control = modifiers & MK_CONTROL;
    if (shift && m_pending != kOpNone) {
        ApplySelectionOperation(m_pending);
    } else if (!shift) {
        m_pending = kOpNone;
    }
    int row = RowOf(m_current);
    MRW_ASSERT(row >= 0);
    int column = m_current - m_rows[row];
    int n = static_cast<int>(m_rows.size());
    switch (key) {
        case VK_SPACE: ApplySelectionOperation(kOpToggle); break;
        case VK_PRIOR: MoveTo(row - m_visibleRows, column); break;
        case VK_NEXT: MoveTo(row + m_visibleRows, column); break;
        case VK_END: control ? MoveTo(n - 1, m_columns - 1) : MoveTo(row, m_columns - 1); break;
        case VK_HOME: control ? MoveTo(0, 0) : MoveTo(row, 0); break;
        case VK_LEFT: column == 0 ? MoveTo(row - 1, m_columns - 1) : MoveTo(row, column - 1); break;
        case VK_RIGHT: MoveRight(row, column); break;
        case VK_UP: control ? ScrollTo(m_firstRow - 1) : MoveTo(row - 1, column); break;
        case VK_DOWN: control ? ScrollTo(m_firstRow + 1) : MoveTo(row + 1, column); break;
        case VK_INSERT:
            ApplySelectionOperation(kOpAdd);
            MoveRight(row, column);
            break;
        case VK_DELETE:
            if (m_set.Has(static_cast<char16_t>(m_current))) {
                m_selection.Remove(static_cast<char16_t>(m_current));
                InvalidateCode(m_current);
                Notify(kNotifySelectionChanged);
            }
            MoveRight(row, column);
            break;
        default: return false;
    }
    ApplySelectionOperation(m_pending);
    return true;
}

void CSymbolsWndGantry::OnMouseWheel(int delta, int modifiers) {
    if (modifiers & (MK_SHIFT | MK_CONTROL)) return;
    int lines = RequireWindowSystem().WheelScrollLines();
    if (lines == WHEEL_PAGESCROLL) {
        ScrollTo(m_firstRow + (delta > 0 ? -m_visibleRows : m_visibleRows));
    } else {
        ScrollTo(m_firstRow - MulDivRound(delta, lines, 120));
    }
}

void CSymbolsWndGantry::OnVScroll(int code, int pos) {
    switch (code) {
        case SB_LINEUP: ScrollTo(m_firstRow - 1); break;
        case SB_LINEDOWN: ScrollTo(m_firstRow + 1); break;
        case SB_PAGEUP: ScrollTo(m_firstRow - m_visibleRows); break;
        case SB_PAGEDOWN: ScrollTo(m_firstRow + m_visibleRows); break;
        case SB_THUMBTRACK: ScrollTo(pos); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(0x7FFFFFFF); break;
        default: break;
    }
}

void CSymbolsWndGantry::OnFocus(bool) {
    if (m_current >= 0) InvalidateCode(m_current);
}
