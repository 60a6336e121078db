// The headless backend: controls as records built from the templates, painter calls recorded,
// input and message-box answers from a script. An unscripted question, a script that runs out
// before the dialog ends, or an unknown control raises the internal error, which fails the
// test that drives it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/Gantry/Gantry.h"

namespace GANTRY {

// An owner-data list without a toolkit. Report view: a header row, then rows as high as the
// small images (at least 13) in columns of their widths, each cell's image at its left.
// Icon view: cells of iconCellWidth by iconCellHeight from the top left, a row of them as wide
// as the client allows, the large image centred at the cell's top and the label below.
class GANTRY_API FakeListView : public IListView {
public:
    explicit FakeListView(int width, int height) : client{0, 0, width, height} {}
    CRect client;
    int headerHeight = 20;
    int iconCellWidth = 80, iconCellHeight = 90;
    IListOwner* owner = nullptr;
    int count = 0;
    ListViewMode mode = ListViewMode::Icon;
    bool labelEditing = false;
    int editingItem = -1;
    std::vector<std::pair<std::u16string, int>> columns;
    SFont font, headerFont;
    struct SImages {
        int width = 0, height = 0;
        std::vector<CDibBitmap> images;
    } large, small;
    std::vector<int> states;
    bool redraw = true;
    int redrawCount = 0;
    int visibleItem = -1;

    // Input as the toolkit delivers it: the control's own handling first, then the owner.
    void Click(CPoint p, int modifiers = 0);
    void DoubleClick(CPoint p);
    void Key(int key, int modifiers = 0);
    void ClickColumn(int column);
    // Ends the open label edit with text, or cancels it (null).
    void EndLabelEdit(const std::u16string* text);
    // The owner's answers for every item and column as the control would show them.
    std::u16string Text(int item, int column) { return owner->ItemText(item, column); }
    int Image(int item, int column) { return owner->ItemImage(item, column); }
    // The rectangle of an item's cell (report view: of the column).
    CRect CellRect(int item, int column = 0) const;

    void SetOwner(IListOwner* o) override { owner = o; }
    void SetItemCount(int n) override;
    int GetItemCount() override { return count; }
    void SetView(ListViewMode m) override { mode = m; }
    ListViewMode GetView() override { return mode; }
    void EnableLabelEditing(bool enable) override { labelEditing = enable; }
    int InsertColumn(const std::u16string& title, int width) override;
    int GetColumnCount() override { return static_cast<int>(columns.size()); }
    void SetFont(const SFont& f) override { font = f; }
    void SetHeaderFont(const SFont& f) override { headerFont = f; }
    void SetImageSize(bool isLarge, int width, int height) override;
    int AddImage(bool isLarge, const CDibBitmap& bitmap) override;
    int GetImageCount(bool isLarge) override { return static_cast<int>(Images(isLarge).images.size()); }
    void TruncateImages(bool isLarge, int n) override;
    int GetItemState(int item, int mask) override;
    void SetItemState(int item, int state, int mask) override;
    int GetNextSelected(int after) override;
    int GetSelectedCount() override;
    void EnsureVisible(int item) override { visibleItem = item; }
    void EditLabel(int item) override;
    bool IsEditingLabel() override { return editingItem >= 0; }
    SListHit HitTest(CPoint p) override;
    CRect SubItemIconRect(int item, int subItem) override;
    CRect ClientRect() override { return client; }
    COLORREF BackgroundColour() override { return RGB(255, 255, 255); }
    // The font's pixel height, 13 for height 0 (as the recording painter measures).
    int TextHeight(const SFont& font) override;
    void SetRedraw(bool r) override { redraw = r; }
    void RedrawItems(int, int) override { ++redrawCount; }
    void SetFocus() override { focus = true; }
    bool focus = false;

private:
    SImages& Images(bool isLarge) { return isLarge ? large : small; }
    int RowHeight() const { return std::max(13, small.height); }
    int IconColumns() const { return std::max(1, client.Width() / iconCellWidth); }
};

struct SFakeControl {
    ControlKind kind = ControlKind::Static;
    CRect rect;  // dialog units, as the template gives them
    std::u16string text;
    bool enabled = true;
    bool visible = true;
    int check = 0;
    int selStart = 0, selEnd = 0;
    SFont font;
    std::vector<std::pair<std::u16string, intptr_t>> items;
    int curSel = -1;
    CChildWindow* child = nullptr;
    CBitmapPtr image;
    bool triState = false;
    CRect pixels;       // in the dialog's client pixels
    CRect formatRect;   // rich edit, in its client pixels
    std::unique_ptr<FakeListView> list;
    int redraws = 0;
};

class FakeWindowSystem;

class GANTRY_API FakeDialogWindow : public IDialogWindow {
public:
    FakeDialogWindow(FakeWindowSystem& system, const SDialogTemplate& tmpl, CDialog& dialog,
                     IDialogWindow* parent);
    ~FakeDialogWindow() override;

    SFakeControl& Control(int id);
    CDialog& Dialog() { return m_dialog; }
    const SDialogTemplate& Template() const { return m_template; }
    bool Ended() const { return m_ended; }
    int Result() const { return m_result; }
    // A click on a button (its command) as the toolkit would send it.
    void Click(int id);

    std::u16string GetText(int id) override { return Control(id).text; }
    void SetText(int id, const std::u16string& text) override;
    void Enable(int id, bool enable) override { Control(id).enabled = enable; }
    bool IsEnabled(int id) override { return Control(id).enabled; }
    void Show(int id, bool show) override { Control(id).visible = show; }
    void SetFocus(int id) override;
    int GetFocus() override { return m_focus; }
    int GetCheck(int id) override { return Control(id).check; }
    void SetCheck(int id, int state) override { Control(id).check = state; }
    void GetSel(int id, int& start, int& end) override;
    void SetSel(int id, int start, int end) override;
    void ReplaceSel(int id, const std::u16string& text) override;
    SFont GetFont(int id) override { return Control(id).font; }
    void SetFont(int id, const SFont& font) override { Control(id).font = font; }
    void ResetContent(int id) override;
    int AddString(int id, const std::u16string& text, intptr_t data) override;
    int GetCount(int id) override { return static_cast<int>(Control(id).items.size()); }
    intptr_t GetItemData(int id, int index) override;
    int GetCurSel(int id) override { return Control(id).curSel; }
    void SetCurSel(int id, int index) override;
    void AttachChild(int id, CChildWindow* child) override;
    void SetImage(int id, const CBitmapPtr& bitmap) override;
    void SetTriState(int id, bool triState) override { Control(id).triState = triState; }
    void SetDefaultButton(int id) override;
    int GetDefaultButton() override { return m_default; }
    CRect GetControlRect(int id) override { return Control(id).pixels; }
    void SetControlRect(int id, const CRect& rect) override;
    // The fake rich edit has a 2-pixel frame on every side.
    CPoint WindowSizeForClient(int id, int width, int height) override;
    CRect GetFormatRect(int id) override { return Control(id).formatRect; }
    void SetFormatRect(int id, const CRect& rect) override { Control(id).formatRect = rect; }
    void Redraw(int id) override { ++Control(id).redraws; }
    FakeListView& List(int id) override;
    int RunModal() override;
    void EndModal(int result) override;
    void BeginModalState() override { m_modalState = true; }
    void PostTask(std::function<void()> task) override { m_tasks.push_back(std::move(task)); }
    bool InModalState() const { return m_modalState; }
    void RunPostedTasks();
    // The host of the child window attached to that control (internal error when none).
    class FakeChildHost& ChildHost(int id);

private:
    FakeWindowSystem& m_system;
    const SDialogTemplate& m_template;
    CDialog& m_dialog;
    std::map<int, SFakeControl> m_controls;
    int m_focus = 0;
    int m_default = 0;
    bool m_ended = false;
    bool m_modalState = false;
    int m_result = 0;
    std::deque<std::function<void()>> m_tasks;
    std::map<int, std::unique_ptr<class FakeChildHost>> m_hosts;
};

class GANTRY_API FakeWindowSystem : public IWindowSystem {
public:
    using Step = std::function<void(FakeDialogWindow&)>;
    // Installs itself; the destructor puts back what was installed before.
    FakeWindowSystem();
    ~FakeWindowSystem() override;

    // The steps a modal loop runs, in order, one a turn, until its dialog ends.
    void Script(Step step) { m_steps.push_back(std::move(step)); }
    // The answer of the next message box.
    void Answer(int answer) { m_answers.push_back(answer); }
    // The questions asked so far.
    const std::vector<std::u16string>& Questions() const { return m_questions; }
    // The dialog most recently created and not yet destroyed, or null.
    FakeDialogWindow* Current() const { return m_open.empty() ? nullptr : m_open.back(); }

    std::unique_ptr<IDialogWindow> CreateDialog(const SDialogTemplate& tmpl, CDialog& dialog,
                                                IDialogWindow* parent) override;
    int MessageBox(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString& caption, int flags,
                   int defaultAnswer) override;
    COLORREF GetSysColor(SysColor which) override;
    int ScrollBarWidth() override { return scrollBarWidth; }
    SFont DefaultGuiFont() override { return {u"Sans", -11, ANSI_CHARSET}; }
    int ScreenPixelsPerInch() override { return 96; }
    int WheelScrollLines() override { return wheelLines; }

    int scrollBarWidth = 17;
    int wheelLines = 3;

private:
    friend class FakeDialogWindow;
    bool NextStep(Step& step);

    IWindowSystem* m_previous;
    std::deque<Step> m_steps;
    std::deque<int> m_answers;
    std::vector<std::u16string> m_questions;
    std::vector<FakeDialogWindow*> m_open;
};

// A recorded painter call.
struct SPaintOp {
    enum Kind { Fill, Line, Frame, Text, FocusRect, StretchImage, DragFrame } kind = Fill;
    CRect rect;  // lines: (x0, y0, x1, y1)
    COLORREF colour = 0, background = 0;
    std::u16string text;
    CPoint at;  // text: centre x and top
    CRect src;  // stretched image: the source rectangle
};

// Records what is painted; text heights are the font's pixel height (13 for height 0).
class GANTRY_API RecordingPainter : public IPainter {
public:
    explicit RecordingPainter(CRect clip = {-100000, -100000, 100000, 100000}) : m_clip(clip) {}
    std::vector<SPaintOp> ops;

    CRect ClipBox() const override { return m_clip; }
    void Fill(const CRect& rect, COLORREF colour) override;
    void Line(int x0, int y0, int x1, int y1, COLORREF colour) override;
    void Frame(const CRect& rect, COLORREF colour) override;
    void Text(const CRect& rect, int centreX, int top, const std::u16string& text, const SFont& font,
              COLORREF foreground, COLORREF background) override;
    void FocusRect(const CRect& rect) override;
    void StretchImage(const CRect& dst, const CDibBitmap& bitmap, const CRect& src) override;
    void DragFrame(const CRect& rect) override;
    int TextHeight(const SFont& font) override;

private:
    CRect m_clip;
};

// A child window's host without a toolkit: a fixed client size, and records of what the
// window asked for.
class GANTRY_API FakeChildHost : public IChildHost {
public:
    explicit FakeChildHost(int width, int height, int ppi = 96) : client{0, 0, width, height}, ppi(ppi) {}
    CRect client;  // without the scroll bar
    int ppi;
    int scrollBarWidth = 17;
    bool focus = false, capture = false;
    Cursor cursor = Cursor::Arrow;
    bool scrollShown = false;
    int scrollMax = 0, scrollPos = 0;
    int invalidations = 0;
    std::vector<int> notifications;

    // The client area shrinks by the scroll bar while it is shown.
    CRect ClientRect() const override {
        CRect r = client;
        if (scrollShown) r.right -= scrollBarWidth;
        return r;
    }
    int PixelsPerInch() const override { return ppi; }
    void Invalidate(const CRect*) override { ++invalidations; }
    void SetFocus() override { focus = true; }
    bool HasFocus() const override { return focus; }
    void SetCapture() override { capture = true; }
    void ReleaseCapture() override { capture = false; }
    bool HasCapture() const override { return capture; }
    void SetCursor(Cursor c) override { cursor = c; }
    void SetScrollBar(bool shown, int max, int pos) override;
    void Notify(int code) override { notifications.push_back(code); }
    int TextHeight(const SFont& font) override;
};

}  // namespace GANTRY
