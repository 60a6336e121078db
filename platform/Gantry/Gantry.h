// The window layer: windows, dialogs, controls and painting, behind one process-wide backend.
//
// The module never links a toolkit: its dialogs are written against these classes, and a
// backend (IWindowSystem) draws them. The Qt companion installs one when it loads; tests
// install the headless one (FakeWindowSystem.h). With none installed, the first dialog loads
// the companion; when that cannot be had, creating a dialog raises "ERR_CANT_LOAD_DLL".
//
// The names the dialog code is written in, beside ours:
//   CDialog, Create, DoModal, EndModalLoop, OnInitDialog   -> CDialog (same names)
//   CDataExchange, DoDataExchange, Fail                    -> CDataExchange (same names)
//   CModalState::Begin                                     -> CDialog::BeginModalState
//   CWnd, CStatic subclassing, WM_PAINT/WM_*BUTTON*/WM_KEYDOWN/WM_MOUSEWHEEL/WM_VSCROLL/
//   WM_SETFOCUS/WM_KILLFOCUS/WM_SIZE                        -> CChildWindow and its On* events
//   WM_COMMAND notifications to the parent                 -> IChildHost::Notify
//   device context (FillRect, MoveTo/LineTo, Rectangle, ExtTextOutW, DrawFocusRect,
//   StretchBlt in BLACKONWHITE, R2_NOTXORPEN frames)        -> IPainter
//   LOGFONT (face, lfHeight, lfCharSet) / CFont             -> SFont
//   GetSysColor, GetSystemMetrics(SM_CXVSCROLL), DEFAULT_GUI_FONT -> IWindowSystem queries
//   HBITMAP, CBitmap                                        -> CDibBitmap (counted)
//   MessageBoxW                                             -> IWindowSystem::MessageBox
//   CListCtrl (owner data, LVN_GETDISPINFO, LVN_ODFINDITEM,
//   LVN_ENDLABELEDIT, LVN_COLUMNCLICK, NM_RETURN/NM_DBLCLK)  -> IListView and IListOwner
//   CImageList                                              -> IListView image lists
//   WM_SETREDRAW, RedrawItems, SubItemHitTest, GetSubItemRect -> IListView (same tasks)
//   STM_SETIMAGE, BS_AUTO3STATE, DM_SETDEFID                -> SetImage, SetTriState, SetDefaultButton
//   EM_GETRECT/EM_SETRECT, AdjustWindowRectEx, MoveWindow   -> Get/SetFormatRect, WindowSizeForClient,
//                                                              Get/SetControlRect
//
// One session per process: every call runs on the thread that drives the session.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Marrow/UnicodeString.h"

#define GANTRY_API __attribute__((visibility("default")))

namespace GANTRY {

// A colour as the configuration table holds it: red in the low byte, then green, then blue.
using COLORREF = uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct CPoint {
    int x = 0, y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

// Right and bottom are exclusive.
struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool Intersects(const CRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    CRect Normalized() const;
    friend bool operator==(const CRect&, const CRect&) = default;
};

// A font as the dialogs choose one: face, height in pixels (negative: the character height,
// as the toolkit's logical fonts have it) and character set.
struct SFont {
    std::u16string face;
    int height = 0;
    int charset = 0;
    friend bool operator==(const SFont&, const SFont&) = default;
};
constexpr int ANSI_CHARSET = 0;
// The height of a font of the given points at the given pixels per inch, rounded to nearest
// with halves upward: -points * ppi / 72.
GANTRY_API int FontHeightFromPoints(int points, int pixelsPerInch);

// An in-memory 32-bit bitmap (0x00RRGGBB a pixel, rows top down). Shared by count: a copy of
// the pointer is another handle to the same pixels.
class GANTRY_API CDibBitmap {
public:
    CDibBitmap(int width, int height, uint32_t fill = 0xFFFFFF);
    virtual ~CDibBitmap();
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint32_t Pixel(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    void SetPixel(int x, int y, uint32_t v) { m_pixels[static_cast<size_t>(y) * m_width + x] = v; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

private:
    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
};
using CBitmapPtr = std::shared_ptr<CDibBitmap>;

enum class SysColor { Window, WindowText, Highlight, HighlightText, ButtonFace };

// What a child window paints with. Coordinates are client pixels.
class GANTRY_API IPainter {
public:
    virtual ~IPainter();
    // The part of the window that needs painting.
    virtual CRect ClipBox() const = 0;
    virtual void Fill(const CRect& rect, COLORREF colour) = 0;
    // A one-pixel line from (x0, y0) to (x1, y1), the end point excluded.
    virtual void Line(int x0, int y0, int x1, int y1, COLORREF colour) = 0;
    // A one-pixel frame on the edges of rect (right and bottom exclusive), not filled.
    virtual void Frame(const CRect& rect, COLORREF colour) = 0;
    // Fills rect with background and draws text centred horizontally at the top y given.
    virtual void Text(const CRect& rect, int centreX, int top, const std::u16string& text,
                      const SFont& font, COLORREF foreground, COLORREF background) = 0;
    virtual void FocusRect(const CRect& rect) = 0;
    // Copies src of bitmap into dst, stretched; reductions keep black pixels.
    virtual void StretchImage(const CRect& dst, const CDibBitmap& bitmap, const CRect& src) = 0;
    // The dotted frame of a drag, inverting: drawn twice it leaves the window as it was.
    virtual void DragFrame(const CRect& rect) = 0;
    virtual int TextHeight(const SFont& font) = 0;
};

enum Key { VK_BACK = 8, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_ESCAPE = 27,
           VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37,
           VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F2 = 113 };
enum Modifier { MK_SHIFT = 1, MK_CONTROL = 2, MK_LBUTTON = 4 };
enum Scroll { SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK,
              SB_TOP, SB_BOTTOM };
enum class Cursor { Arrow, SizeNESW, SizeNWSE, SizeWE, SizeNS };
// The wheel setting that means a page a notch.
constexpr int WHEEL_PAGESCROLL = -1;

// What the backend does for a child window: the window's side of the toolkit.
class GANTRY_API IChildHost {
public:
    virtual ~IChildHost();
    virtual CRect ClientRect() const = 0;
    virtual int PixelsPerInch() const = 0;
    virtual void Invalidate(const CRect* rect = nullptr) = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetCursor(Cursor cursor) = 0;
    // The vertical scroll bar: shown or hidden, range and position.
    virtual void SetScrollBar(bool shown, int max, int pos) = 0;
    // A notification to the parent dialog, as a command (control id, code).
    virtual void Notify(int code) = 0;
    // Measures text heights outside painting.
    virtual int TextHeight(const SFont& font) = 0;
};

// A window of our own drawn inside a dialog control (or standing alone in tests).
class GANTRY_API CChildWindow {
public:
    virtual ~CChildWindow();
    // The host is not owned and outlives the attachment; null detaches.
    void Attach(IChildHost* host);
    IChildHost* Host() const { return m_host; }
    bool IsAttached() const { return m_host != nullptr; }

    virtual void OnPaint(IPainter&) {}
    virtual void OnSize() {}
    virtual void OnLButtonDown(CPoint, int /*modifiers*/) {}
    virtual void OnLButtonUp(CPoint, int) {}
    virtual void OnLButtonDblClk(CPoint, int) {}
    virtual void OnRButtonDown(CPoint, int) {}
    virtual void OnMouseMove(CPoint, int) {}
    // Answers true when the key was handled.
    virtual bool OnKeyDown(int /*key*/, int /*modifiers*/) { return false; }
    virtual bool OnChar(char16_t) { return false; }
    virtual void OnMouseWheel(int /*delta*/, int /*modifiers*/) {}
    virtual void OnVScroll(int /*code*/, int /*pos*/) {}
    virtual void OnFocus(bool /*gained*/) {}
    // The cursor for a point; false leaves the default.
    virtual bool OnSetCursor(CPoint) { return false; }

private:
    IChildHost* m_host = nullptr;
};

enum class ControlKind { PushButton, CheckBox, TriStateCheckBox, RadioButton, Static,
                         StaticImage, RichEdit, ComboBox, ListView, Custom };
GANTRY_API const char* ControlKindName(ControlKind kind);

struct SControlTemplate {
    int id;
    ControlKind kind;
    int x, y, cx, cy;  // dialog units
    int style;         // 1: the default button
    const char* caption;
};
struct SDialogTemplate {
    const char* name;
    int x, y, cx, cy;
    std::vector<SControlTemplate> controls;
    const SControlTemplate* Find(int id) const;
};
// The template of that name, or null.
GANTRY_API const SDialogTemplate* FindTemplate(std::string_view name);
GANTRY_API const std::vector<SDialogTemplate>& AllTemplates();

class CDialog;

// The owner-data list: the control keeps the item count, the views, columns, image lists and
// item states; the owner answers each item's text and image when the control asks.
enum class ListViewMode { Icon, Report };
enum ListItemState { LVIS_FOCUSED = 1, LVIS_SELECTED = 2 };
enum ListHitFlags { LVHT_NOWHERE = 1, LVHT_ONITEMICON = 2, LVHT_ONITEMLABEL = 4, LVHT_ONITEMSTATEICON = 8 };
struct SListHit {
    int item = -1;
    int subItem = 0;
    int flags = LVHT_NOWHERE;
};

// What an owner-data list asks of its owner, and what it tells it. Pointer events come after
// the control's own handling (selection); the key handler answers true when it took the key.
class GANTRY_API IListOwner {
public:
    virtual ~IListOwner();
    virtual std::u16string ItemText(int item, int column) = 0;
    // An index in the image list of the current view (large in icon view, small in report
    // view), or -1 for none.
    virtual int ItemImage(int item, int column) = 0;
    // Type-ahead: the item matching text from start on (wrapping when asked), or -1.
    virtual int FindItem(const std::u16string& /*text*/, int /*start*/, bool /*wrap*/) { return -1; }
    // A label edit ended; text is null when it was cancelled.
    virtual void OnEndLabelEdit(int /*item*/, const std::u16string* /*text*/) {}
    virtual void OnColumnClick(int /*column*/) {}
    // Return, or a double click on an item.
    virtual void OnActivate() {}
    virtual bool OnKeyDown(int /*key*/, int /*modifiers*/) { return false; }
    virtual void OnLButtonDown(CPoint, int /*modifiers*/) {}
};

class GANTRY_API IListView {
public:
    virtual ~IListView();
    // Not owned; null detaches.
    virtual void SetOwner(IListOwner* owner) = 0;
    virtual void SetItemCount(int count) = 0;
    virtual int GetItemCount() = 0;
    virtual void SetView(ListViewMode mode) = 0;
    virtual ListViewMode GetView() = 0;
    virtual void EnableLabelEditing(bool enable) = 0;
    // Report view columns: answers the new column's index.
    virtual int InsertColumn(const std::u16string& title, int width) = 0;
    virtual int GetColumnCount() = 0;
    virtual void SetFont(const SFont& font) = 0;
    virtual void SetHeaderFont(const SFont& font) = 0;
    // The image lists: large (icon view) or small (report view). Setting the size empties it.
    virtual void SetImageSize(bool large, int width, int height) = 0;
    // Adds a copy of the bitmap; answers its index.
    virtual int AddImage(bool large, const CDibBitmap& bitmap) = 0;
    virtual int GetImageCount(bool large) = 0;
    // Drops the images from count on.
    virtual void TruncateImages(bool large, int count) = 0;
    // States of LVIS_FOCUSED and LVIS_SELECTED under mask; item -1 sets them on every item.
    virtual int GetItemState(int item, int mask) = 0;
    virtual void SetItemState(int item, int state, int mask) = 0;
    // The first selected item after after (-1: from the start), or -1.
    virtual int GetNextSelected(int after) = 0;
    virtual int GetSelectedCount() = 0;
    virtual void EnsureVisible(int item) = 0;
    // Starts the in-place label edit of the item; IsEditingLabel tells whether one is open.
    virtual void EditLabel(int item) = 0;
    virtual bool IsEditingLabel() = 0;
    // In the list's client pixels.
    virtual SListHit HitTest(CPoint point) = 0;
    virtual CRect SubItemIconRect(int item, int subItem) = 0;
    virtual CRect ClientRect() = 0;
    virtual COLORREF BackgroundColour() = 0;
    // The height of a line of text in the font, in pixels.
    virtual int TextHeight(const SFont& font) = 0;
    // Suspends (false) and resumes (true) repainting.
    virtual void SetRedraw(bool redraw) = 0;
    // Repaints items first to last; no arguments: the whole list.
    virtual void RedrawItems(int first = 0, int last = -1) = 0;
    virtual void SetFocus() = 0;
};

// A dialog window as the backend keeps it; the dialog's code reaches its controls through it.
// Every call naming a control that the template lacks raises the internal error.
class GANTRY_API IDialogWindow {
public:
    virtual ~IDialogWindow();
    virtual std::u16string GetText(int id) = 0;
    virtual void SetText(int id, const std::u16string& text) = 0;
    virtual void Enable(int id, bool enable) = 0;
    virtual bool IsEnabled(int id) = 0;
    virtual void Show(int id, bool show) = 0;
    virtual void SetFocus(int id) = 0;
    virtual int GetFocus() = 0;
    // Check and tri-state buttons: 0, 1, 2 (mixed).
    virtual int GetCheck(int id) = 0;
    virtual void SetCheck(int id, int state) = 0;
    // Rich edit: selection in UTF-16 units, end exclusive; replacing keeps no undo.
    virtual void GetSel(int id, int& start, int& end) = 0;
    virtual void SetSel(int id, int start, int end) = 0;
    virtual void ReplaceSel(int id, const std::u16string& text) = 0;
    virtual SFont GetFont(int id) = 0;
    virtual void SetFont(int id, const SFont& font) = 0;
    // Combo box: items with data; the selection is an index or -1.
    virtual void ResetContent(int id) = 0;
    virtual int AddString(int id, const std::u16string& text, intptr_t data) = 0;
    virtual int GetCount(int id) = 0;
    virtual intptr_t GetItemData(int id, int index) = 0;
    virtual int GetCurSel(int id) = 0;
    virtual void SetCurSel(int id, int index) = 0;
    // A window of ours drawn in the control's place; not owned.
    virtual void AttachChild(int id, CChildWindow* child) = 0;
    // Static image: shows a copy of the bitmap (null: none). Its text, set later, replaces it.
    virtual void SetImage(int id, const CBitmapPtr& bitmap) = 0;
    // Check box: whether a click cycles through the mixed state too.
    virtual void SetTriState(int id, bool triState) = 0;
    // The push button that Enter presses.
    virtual void SetDefaultButton(int id) = 0;
    virtual int GetDefaultButton() = 0;
    // A control's rectangle in the dialog's client pixels; setting it moves and resizes it.
    virtual CRect GetControlRect(int id) = 0;
    virtual void SetControlRect(int id, const CRect& rect) = 0;
    // Rich edit: the control's size for a client area of that size (its frame added).
    virtual CPoint WindowSizeForClient(int id, int width, int height) = 0;
    // Rich edit: the formatting rectangle, in the control's client pixels.
    virtual CRect GetFormatRect(int id) = 0;
    virtual void SetFormatRect(int id, const CRect& rect) = 0;
    virtual void Redraw(int id) = 0;
    // The owner-data list of a list control.
    virtual IListView& List(int id) = 0;
    // Runs the nested loop until EndModal; answers its result.
    virtual int RunModal() = 0;
    virtual void EndModal(int result) = 0;
    // Disables the parent while this modeless dialog is up, until the dialog is destroyed.
    virtual void BeginModalState() = 0;
    virtual void PostTask(std::function<void()> task) = 0;
};

// The toolkit behind the layer.
class GANTRY_API IWindowSystem {
public:
    virtual ~IWindowSystem();
    // Builds the template's controls for dialog; parent may be null.
    virtual std::unique_ptr<IDialogWindow> CreateDialog(const SDialogTemplate& tmpl, CDialog& dialog,
                                                        IDialogWindow* parent) = 0;
    virtual int MessageBox(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString& caption,
                           int flags, int defaultAnswer) = 0;
    virtual COLORREF GetSysColor(SysColor which) = 0;
    virtual int ScrollBarWidth() = 0;
    virtual SFont DefaultGuiFont() = 0;
    virtual int ScreenPixelsPerInch() = 0;
    // Lines a wheel notch scrolls, or WHEEL_PAGESCROLL.
    virtual int WheelScrollLines() = 0;
};

// Installs the process-wide backend (null removes it); not owned. While one is installed,
// Mrw::MessageBoxW asks through it. Answers the previous one.
GANTRY_API IWindowSystem* SetWindowSystem(IWindowSystem* system);
// The installed backend, or null.
GANTRY_API IWindowSystem* GetWindowSystem();
// The installed backend. With none, the companion Gantry.so is loaded from this library's
// folder and asked to install its own; when it is missing or cannot (no display), this raises
// "ERR_CANT_LOAD_DLL" naming it.
GANTRY_API IWindowSystem& RequireWindowSystem();

// Data exchange: load (false) or validate-and-save (true).
class GANTRY_API CDataExchange {
public:
    CDataExchange(IDialogWindow& window, bool save) : m_window(window), m_save(save) {}
    bool IsSaving() const { return m_save; }
    IDialogWindow& Window() { return m_window; }
    // Ends the exchange as failed: the focus goes to the control, the dialog stays open, and
    // a non-empty message is shown.
    [[noreturn]] void Fail(int controlId, const Mrw::CUnicodeString& message = {});

private:
    IDialogWindow& m_window;
    bool m_save;
};

// Thrown by CDataExchange::Fail; caught by UpdateData.
struct GANTRY_API CDataExchangeFailure {
    explicit CDataExchangeFailure(int id) : controlId(id) {}
    int controlId;
    virtual ~CDataExchangeFailure();
};

class GANTRY_API CDialog {
public:
    CDialog();
    virtual ~CDialog();
    // Builds the window from the template of that name (internal error for an unknown name).
    void Create(std::string_view templateName, CDialog* parent = nullptr);
    // Create, then the modal loop; answers its result (IDOK, IDCANCEL or EndModalLoop's).
    int DoModal(std::string_view templateName, CDialog* parent = nullptr);
    void EndModalLoop(int result);
    void DestroyWindow();
    bool HasWindow() const { return m_window != nullptr; }
    IDialogWindow& Window();

    // Runs the exchange; false (and the focus on the failed control) when it failed.
    bool UpdateData(bool save);

    // Called by the backend.
    // After the controls exist: loads the data; answers true to let the default focus stand.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange&) {}
    // A command from a control (buttons: code 0).
    virtual void OnCommand(int id, int code);
    // Validates and saves; ends with IDOK when that worked.
    virtual void OnOK();
    virtual void OnCancel();

private:
    std::unique_ptr<IDialogWindow> m_window;
};

}  // namespace GANTRY
