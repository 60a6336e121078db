#include "platform/Gantry/FakeWindowSystem.h"

#include <algorithm>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"

namespace GANTRY {

namespace {

// Dialog units to pixels with a dialog font 6 pixels wide on average and 13 high.
CRect ToPixels(const CRect& du) {
    return {du.left * 6 / 4, du.top * 13 / 8, du.right * 6 / 4, du.bottom * 13 / 8};
}

// A child host inside a fake dialog: notifications become the dialog's commands.
class DialogChildHost : public FakeChildHost {
public:
    DialogChildHost(CDialog& dialog, int id, const CRect& px)
        : FakeChildHost(px.Width(), px.Height()), m_dialog(dialog), m_id(id) {}
    void Notify(int code) override {
        FakeChildHost::Notify(code);
        m_dialog.OnCommand(m_id, code);
    }

private:
    CDialog& m_dialog;
    int m_id;
};

}  // namespace

FakeDialogWindow::FakeDialogWindow(FakeWindowSystem& system, const SDialogTemplate& tmpl,
                                   CDialog& dialog, IDialogWindow*)
    : m_system(system), m_template(tmpl), m_dialog(dialog) {
    for (const auto& c : tmpl.controls) {
        SFakeControl rec;
        rec.kind = c.kind;
        rec.rect = {c.x, c.y, c.x + c.cx, c.y + c.cy};
        rec.text = std::u16string(c.caption, c.caption + std::char_traits<char>::length(c.caption));
        rec.font = system.DefaultGuiFont();
        rec.pixels = ToPixels(rec.rect);
        rec.triState = c.kind == ControlKind::TriStateCheckBox;
        rec.formatRect = {1, 1, rec.pixels.Width() - 4 - 1, rec.pixels.Height() - 4};
        if (c.kind == ControlKind::ListView) {
            rec.list = std::make_unique<FakeListView>(rec.pixels.Width(), rec.pixels.Height());
        }
        if (c.kind == ControlKind::PushButton && (c.style & 1)) m_default = c.id;
        m_controls.emplace(c.id, std::move(rec));
    }
    m_system.m_open.push_back(this);
}

FakeDialogWindow::~FakeDialogWindow() {
    for (auto& [id, c] : m_controls) {
        if (c.child) c.child->Attach(nullptr);
    }
    auto& open = m_system.m_open;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

SFakeControl& FakeDialogWindow::Control(int id) {
    auto it = m_controls.find(id);
    if (it == m_controls.end()) {
        Mrw::GenerateInternalError(0, u"no such control", Mrw::NumberToText(id), __FILE__, __LINE__);
    }
    return it->second;
}

void FakeDialogWindow::Click(int id) {
    SFakeControl& c = Control(id);
    MRW_ASSERT(c.enabled);
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::TriStateCheckBox) {
        c.check = c.triState ? (c.check + 1) % 3 : !c.check;
    }
    m_dialog.OnCommand(id, 0);
}

void FakeDialogWindow::SetText(int id, const std::u16string& text) {
    SFakeControl& c = Control(id);
    c.text = text;
    c.selStart = c.selEnd = static_cast<int>(text.size());
}

void FakeDialogWindow::SetFocus(int id) {
    Control(id);
    m_focus = id;
}

void FakeDialogWindow::GetSel(int id, int& start, int& end) {
    SFakeControl& c = Control(id);
    start = c.selStart;
    end = c.selEnd;
}

void FakeDialogWindow::SetSel(int id, int start, int end) {
    // Kept as given, as a control may report an end past the text.
    SFakeControl& c = Control(id);
    c.selStart = start;
    c.selEnd = end;
}

void FakeDialogWindow::ReplaceSel(int id, const std::u16string& text) {
    SFakeControl& c = Control(id);
    int n = static_cast<int>(c.text.size());
    int s = std::clamp(std::min(c.selStart, c.selEnd), 0, n);
    int e = std::clamp(std::max(c.selStart, c.selEnd), 0, n);
    c.text.replace(s, e - s, text);
    c.selStart = c.selEnd = s + static_cast<int>(text.size());
}

void FakeDialogWindow::ResetContent(int id) {
    SFakeControl& c = Control(id);
    c.items.clear();
    c.curSel = -1;
}

int FakeDialogWindow::AddString(int id, const std::u16string& text, intptr_t data) {
    SFakeControl& c = Control(id);
    c.items.emplace_back(text, data);
    return static_cast<int>(c.items.size()) - 1;
}

intptr_t FakeDialogWindow::GetItemData(int id, int index) {
    SFakeControl& c = Control(id);
    MRW_ASSERT(index >= 0 && index < static_cast<int>(c.items.size()));
    return c.items[index].second;
}

void FakeDialogWindow::SetCurSel(int id, int index) {
    SFakeControl& c = Control(id);
    c.curSel = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

void FakeDialogWindow::AttachChild(int id, CChildWindow* child) {
    SFakeControl& c = Control(id);
    if (c.child) c.child->Attach(nullptr);
    c.child = child;
    m_hosts.erase(id);
    if (child) {
        auto host = std::make_unique<DialogChildHost>(m_dialog, id, ToPixels(c.rect));
        child->Attach(host.get());
        m_hosts.emplace(id, std::move(host));
    }
}

void FakeDialogWindow::SetImage(int id, const CBitmapPtr& bitmap) {
    SFakeControl& c = Control(id);
    c.image = bitmap ? std::make_shared<CDibBitmap>(*bitmap) : nullptr;
}

void FakeDialogWindow::SetDefaultButton(int id) {
    MRW_ASSERT(Control(id).kind == ControlKind::PushButton);
    m_default = id;
}

void FakeDialogWindow::SetControlRect(int id, const CRect& rect) {
    SFakeControl& c = Control(id);
    c.pixels = rect;
    if (c.list) c.list->client = {0, 0, rect.Width(), rect.Height()};
}

CPoint FakeDialogWindow::WindowSizeForClient(int id, int width, int height) {
    MRW_ASSERT(Control(id).kind == ControlKind::RichEdit);
    return {width + 4, height + 4};
}

FakeListView& FakeDialogWindow::List(int id) {
    SFakeControl& c = Control(id);
    MRW_ASSERT(c.list != nullptr);
    return *c.list;
}

void FakeListView::SetItemCount(int n) {
    count = std::max(0, n);
    states.resize(count, 0);
    if (editingItem >= count) editingItem = -1;
}

int FakeListView::InsertColumn(const std::u16string& title, int width) {
    columns.emplace_back(title, width);
    return static_cast<int>(columns.size()) - 1;
}

void FakeListView::SetImageSize(bool isLarge, int width, int height) {
    SImages& list = Images(isLarge);
    list.width = width;
    list.height = height;
    list.images.clear();
}

int FakeListView::AddImage(bool isLarge, const CDibBitmap& bitmap) {
    SImages& list = Images(isLarge);
    MRW_ASSERT(bitmap.Width() == list.width && bitmap.Height() == list.height);
    list.images.push_back(bitmap);
    return static_cast<int>(list.images.size()) - 1;
}

void FakeListView::TruncateImages(bool isLarge, int n) {
    SImages& list = Images(isLarge);
    if (n >= 0 && n < static_cast<int>(list.images.size())) list.images.erase(list.images.begin() + n, list.images.end());
}

int FakeListView::GetItemState(int item, int mask) {
    MRW_ASSERT(item >= 0 && item < count);
    return states[item] & mask;
}

void FakeListView::SetItemState(int item, int state, int mask) {
    MRW_ASSERT(item >= -1 && item < count);
    for (int i = item < 0 ? 0 : item; i < (item < 0 ? count : item + 1); ++i) {
        // One item holds the focus.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
            for (int& s : states) s &= ~LVIS_FOCUSED;
        }
        states[i] = (states[i] & ~mask) | (state & mask);
    }
}

int FakeListView::GetNextSelected(int after) {
    for (int i = std::max(0, after + 1); i < count; ++i) {
        if (states[i] & LVIS_SELECTED) return i;
    }
    return -1;
}

int FakeListView::GetSelectedCount() {
    return static_cast<int>(std::count_if(states.begin(), states.end(), [](int s) { return s & LVIS_SELECTED; }));
}

void FakeListView::EditLabel(int item) {
    MRW_ASSERT(labelEditing && item >= 0 && item < count);
    editingItem = item;
}

void FakeListView::EndLabelEdit(const std::u16string* text) {
    MRW_ASSERT(editingItem >= 0);
    int item = editingItem;
    editingItem = -1;
    owner->OnEndLabelEdit(item, text);
}

CRect FakeListView::CellRect(int item, int column) const {
    if (mode == ListViewMode::Report) {
        int x = 0;
        for (int c = 0; c < column && c < static_cast<int>(columns.size()); ++c) x += columns[c].second;
        int w = column < static_cast<int>(columns.size()) ? columns[column].second : client.Width();
        int top = headerHeight + item * RowHeight();
        return {x, top, x + w, top + RowHeight()};
    }
    int left = item % IconColumns() * iconCellWidth, top = item / IconColumns() * iconCellHeight;
    return {left, top, left + iconCellWidth, top + iconCellHeight};
}

CRect FakeListView::SubItemIconRect(int item, int subItem) {
    CRect cell = CellRect(item, subItem);
    if (mode == ListViewMode::Report) return {cell.left, cell.top, cell.left + small.width, cell.top + small.height};
    int left = cell.left + (iconCellWidth - large.width) / 2;
    return {left, cell.top, left + large.width, cell.top + large.height};
}

SListHit FakeListView::HitTest(CPoint p) {
    SListHit hit;
    if (!client.Contains(p)) return hit;
    if (mode == ListViewMode::Report) {
        if (p.y < headerHeight) return hit;
        int item = (p.y - headerHeight) / RowHeight();
        if (item >= count) return hit;
        int x = 0;
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            if (p.x < x + columns[c].second) {
                hit.item = item;
                hit.subItem = c;
                hit.flags = SubItemIconRect(item, c).Contains(p) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
                return hit;
            }
            x += columns[c].second;
        }
        return hit;
    }
    int column = p.x / iconCellWidth;
    int item = p.y / iconCellHeight * IconColumns() + column;
    if (column >= IconColumns() || item >= count) return hit;
    hit.item = item;
    hit.flags = SubItemIconRect(item, 0).Contains(p) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    return hit;
}

void FakeListView::Click(CPoint p, int modifiers) {
    SListHit hit = HitTest(p);
    if (hit.item >= 0) {
        if (!(modifiers & MK_CONTROL)) SetItemState(-1, 0, LVIS_SELECTED);
        SetItemState(hit.item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else if (!(modifiers & MK_CONTROL)) {
        SetItemState(-1, 0, LVIS_SELECTED);
    }
    if (owner) owner->OnLButtonDown(p, modifiers);
}

void FakeListView::DoubleClick(CPoint p) {
    Click(p);
    if (owner && HitTest(p).item >= 0) owner->OnActivate();
}

void FakeListView::Key(int key, int modifiers) {
    if (owner && owner->OnKeyDown(key, modifiers)) return;
    if (key == VK_RETURN && owner) owner->OnActivate();
}

void FakeListView::ClickColumn(int column) {
    MRW_ASSERT(mode == ListViewMode::Report && column >= 0 && column < static_cast<int>(columns.size()));
    if (owner) owner->OnColumnClick(column);
}

FakeChildHost& FakeDialogWindow::ChildHost(int id) {
    auto it = m_hosts.find(id);
    MRW_ASSERT(it != m_hosts.end());
    return *it->second;
}

int FakeDialogWindow::RunModal() {
    m_ended = false;
    while (!m_ended) {
        RunPostedTasks();
        if (m_ended) break;
        FakeWindowSystem::Step step;
        if (!m_system.NextStep(step)) {
            Mrw::GenerateInternalError(0, u"the script ended before the dialog",
                                       Mrw::CUnicodeString::FromUtf8(m_template.name), __FILE__, __LINE__);
        }
        step(*this);
    }
    return m_result;
}

void FakeDialogWindow::EndModal(int result) {
    m_ended = true;
    m_result = result;
}

void FakeDialogWindow::RunPostedTasks() {
    while (!m_tasks.empty()) {
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        task();
    }
}

FakeWindowSystem::FakeWindowSystem() : m_previous(SetWindowSystem(this)) {}

FakeWindowSystem::~FakeWindowSystem() { SetWindowSystem(m_previous); }

bool FakeWindowSystem::NextStep(Step& step) {
    if (m_steps.empty()) return false;
    step = std::move(m_steps.front());
    m_steps.pop_front();
    return true;
}

std::unique_ptr<IDialogWindow> FakeWindowSystem::CreateDialog(const SDialogTemplate& tmpl, CDialog& dialog,
                                                              IDialogWindow* parent) {
    return std::make_unique<FakeDialogWindow>(*this, tmpl, dialog, parent);
}

int FakeWindowSystem::MessageBox(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString&, int, int) {
    m_questions.emplace_back(text.View());
    if (m_answers.empty()) {
        Mrw::GenerateInternalError(0, u"unscripted question", text, __FILE__, __LINE__);
    }
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

COLORREF FakeWindowSystem::GetSysColor(SysColor which) {
    switch (which) {
        case SysColor::Window: return RGB(255, 255, 255);
        case SysColor::WindowText: return RGB(0, 0, 0);
        case SysColor::Highlight: return RGB(0, 120, 215);
        case SysColor::HighlightText: return RGB(255, 255, 255);
        case SysColor::ButtonFace: return RGB(240, 240, 240);
    }
    return 0;
}

static SPaintOp Op(SPaintOp::Kind kind, const CRect& rect, COLORREF colour = 0, COLORREF background = 0) {
    SPaintOp op;
    op.kind = kind;
    op.rect = rect;
    op.colour = colour;
    op.background = background;
    return op;
}

void RecordingPainter::Fill(const CRect& rect, COLORREF colour) {
    ops.push_back(Op(SPaintOp::Fill, rect, colour));
}
void RecordingPainter::Line(int x0, int y0, int x1, int y1, COLORREF colour) {
    ops.push_back(Op(SPaintOp::Line, {x0, y0, x1, y1}, colour));
}
void RecordingPainter::Frame(const CRect& rect, COLORREF colour) {
    ops.push_back(Op(SPaintOp::Frame, rect, colour));
}
void RecordingPainter::Text(const CRect& rect, int centreX, int top, const std::u16string& text, const SFont&,
                            COLORREF foreground, COLORREF background) {
    SPaintOp op = Op(SPaintOp::Text, rect, foreground, background);
    op.text = text;
    op.at = {centreX, top};
    ops.push_back(op);
}
void RecordingPainter::FocusRect(const CRect& rect) { ops.push_back(Op(SPaintOp::FocusRect, rect)); }
void RecordingPainter::StretchImage(const CRect& dst, const CDibBitmap&, const CRect& src) {
    SPaintOp op = Op(SPaintOp::StretchImage, dst);
    op.src = src;
    ops.push_back(op);
}
void RecordingPainter::DragFrame(const CRect& rect) { ops.push_back(Op(SPaintOp::DragFrame, rect)); }

static int FakeTextHeight(const SFont& font) { return font.height == 0 ? 13 : std::abs(font.height); }
int RecordingPainter::TextHeight(const SFont& font) { return FakeTextHeight(font); }
int FakeChildHost::TextHeight(const SFont& font) { return FakeTextHeight(font); }
int FakeListView::TextHeight(const SFont& font) { return FakeTextHeight(font); }

void FakeChildHost::SetScrollBar(bool shown, int max, int pos) {
    scrollShown = shown;
    scrollMax = max;
    scrollPos = pos;
}

}  // namespace GANTRY
