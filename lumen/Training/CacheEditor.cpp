#include "lumen/Training/CacheEditor.h"

#include <algorithm>
#include <cmath>

#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/DibBitmap.h"
#include "lumen/engine/MemoryDC.h"
#include "lumen/engine/StartupTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using GANTRY::CPoint;
using GANTRY::CRect;
using GANTRY::IDialogWindow;
using GANTRY::IListView;
using GANTRY::ListViewMode;
using GANTRY::SFont;

namespace {

constexpr int MB_YESNO = 4;
constexpr int MB_ICONQUESTION = 0x20;

// The column table: title, the style bit shown (0: the name) and the column repainted with it.
struct SPatternColumn {
    const char16_t* title;
    int bit;
    int alsoRedraw;
};
constexpr SPatternColumn kColumns[5] = {
    {u"MSG_LU_USER_PATTERN_EDITOR_COLUMN_NAME", 0, -1},
    {u"MSG_LU_USER_PATTERN_EDITOR_COLUMN_BOLD", USER_PATTERN_ITEM_BOLD, -1},
    {u"MSG_LU_USER_PATTERN_EDITOR_COLUMN_ITALIC", USER_PATTERN_ITEM_ITALIC, -1},
    {u"MSG_LU_USER_PATTERN_EDITOR_COLUMN_SUBSCRIPT", USER_PATTERN_ITEM_SUBSCRIPT, 4},
    {u"MSG_LU_USER_PATTERN_EDITOR_COLUMN_SUPERSCRIPT", USER_PATTERN_ITEM_SUPERSCRIPT, 3},
};

Mrw::CUnicodeString MessageText(const char16_t* id) { return Mrw::CMessage(id, 0).UnicodeStr(); }

bool Flag(const PatternListItem& item, int bit) { return item.pattern && (item.pattern->GetFlags() & bit) != 0; }

// Ordinal by 16-bit code units for the name; flag(b) - flag(a) for a flag, so that in
// ascending order the patterns with the flag come first.
int Compare(int column, const PatternListItem& a, const PatternListItem& b) {
    const int bit = kColumns[column].bit;
    if (bit == 0) return a.name.compare(b.name) < 0 ? -1 : a.name == b.name ? 0 : 1;
    return int(Flag(b, bit)) - int(Flag(a, bit));
}

// The layer's bitmaps hold 0x00RRGGBB; colour values hold red in the low byte.
uint32_t PixelOf(GANTRY::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

int SettingColour(CStaticObject<Mrw::CCacheSetupColor>& setup, int fallback) {
    return setup.IsBuilt() ? setup->Get() : fallback;
}

// A W x H cell in the background colour with a check box in square.
GANTRY::CDibBitmap CheckBoxImage(int width, int height, const CRect& square, uint32_t background, bool checked) {
    GANTRY::CDibBitmap b(width, height, background);
    for (int y = square.top; y < square.bottom; ++y) {
        for (int x = square.left; x < square.right; ++x) {
            const bool edge = x == square.left || y == square.top || x == square.right - 1 || y == square.bottom - 1;
            b.SetPixel(x, y, edge ? 0x808080 : 0xFFFFFF);
        }
    }
    if (checked) {
        // A tick of two strokes, three pixels thick, inside the frame.
        const int s = square.Width();
        auto dot = [&](double fx, double fy) {
            const int x = square.left + int(std::lround(fx * s)), y = square.top + int(std::lround(fy * s));
            for (int dy = 0; dy < 2; ++dy)
                if (x > square.left && x < square.right - 1 && y + dy > square.top && y + dy < square.bottom - 1)
                    b.SetPixel(x, y + dy, 0x000000);
        };
        for (int i = 0; i <= 4 * s; ++i) {
            const double t = i / (4.0 * s);
            dot(0.25 + 0.17 * t, 0.45 + 0.25 * t);
            dot(0.42 + 0.35 * t, 0.70 - 0.45 * t);
        }
    }
    return b;
}

}  // namespace

// --- the list -------------------------------------------------------------------------------

CPatternsList::CPatternsList(IUserPattern& cache, const Mrw::CUnicodeString& face, int points)
    : m_cache(&cache), m_face(face), m_points(points) {}

// The control goes with the dialog's window, which the dialog lets go of first.
CPatternsList::~CPatternsList() = default;

IListView& CPatternsList::List() {
    if (m_list == nullptr) MRW_INTERNAL_ERROR();
    return *m_list;
}

bool CPatternsList::IsReportView() { return List().GetView() == ListViewMode::Report; }

void CPatternsList::Initialize(GANTRY::CDialog& dialog, int id) {
    IDialogWindow& w = dialog.Window();
    m_dialog = &dialog;
    m_list = &w.List(id);
    m_dialogFont = w.GetFont(id);
    m_list->SetOwner(this);
    // In-place renaming everywhere: the layer's label edit is the same on every system.
    m_list->EnableLabelEditing(true);

    GANTRY::IWindowSystem& system = GANTRY::RequireWindowSystem();
    const SFont gui = system.DefaultGuiFont();
    const int ppi = system.ScreenPixelsPerInch();
    if (m_face.IsEmpty()) m_face = Mrw::CUnicodeString(gui.face);
    if (m_points < 1) {
        // -height * 72 / ppi, rounded to nearest with halves upward.
        m_points = int(std::floor(-double(gui.height) * 72.0 / ppi + 0.5));
    }
    if (m_points < 1) MRW_INTERNAL_ERROR();
    m_font = SFont{std::u16string(m_face.View().substr(0, 31)), GANTRY::FontHeightFromPoints(m_points, ppi),
                   gui.charset};
    m_list->SetFont(m_font);

    m_list->SetImageSize(true, kLargeImageSize, kLargeImageSize);
    const int t1 = m_list->TextHeight(m_font), t2 = m_list->TextHeight(m_dialogFont);
    m_smallHeight = std::max(t1, t2);
    m_smallWidth = m_smallHeight + 5;
    m_check.left = (m_smallWidth - t2) / 2;
    m_check.top = (m_smallHeight - t2) / 2;
    m_check.right = m_check.left + t2;
    m_check.bottom = m_check.top + t2;
    m_list->SetImageSize(false, m_smallWidth, m_smallHeight);
    AddCheckBoxImages();

    FillFromCache();
    m_list->SetItemCount(int(m_items.size()));
    if (!m_items.empty()) m_list->SetItemState(0, GANTRY::LVIS_FOCUSED, GANTRY::LVIS_FOCUSED);
    ResetImages();
}

void CPatternsList::AddCheckBoxImages() {
    const uint32_t background = PixelOf(m_list->BackgroundColour());
    if (m_list->AddImage(false, CheckBoxImage(m_smallWidth, m_smallHeight, m_check, background, false)) != 0 ||
        m_list->AddImage(false, CheckBoxImage(m_smallWidth, m_smallHeight, m_check, background, true)) != 1)
        MRW_INTERNAL_ERROR();
}

void CPatternsList::FillFromCache() {
    m_items.clear();
    Mrw::CArray<Mrw::CPtr<IUserPatternItem>> patterns;
    m_cache->GetItems(patterns);
    for (int i = 0; i < patterns.GetSize(); ++i) {
        PatternListItem item;
        item.pattern = patterns[i];
        item.name = std::u16string(patterns[i]->GetName().View());
        m_items.push_back(std::move(item));
    }
    Sort();
}

bool CPatternsList::Before(const PatternListItem& a, const PatternListItem& b) const {
    const int r = Compare(m_sortColumn, a, b);
    if (r != 0) return m_ascending ? r < 0 : r > 0;
    if (m_sortColumn != 0 && a.name != b.name) return a.name < b.name;
    // Equal names: the higher identifier first, in either direction.
    return a.pattern->GetId() > b.pattern->GetId();
}

void CPatternsList::Sort() {
    std::sort(m_items.begin(), m_items.end(),
              [this](const PatternListItem& a, const PatternListItem& b) { return Before(a, b); });
}

void CPatternsList::ResetImages() {
    IListView& list = List();
    list.TruncateImages(true, 0);
    list.TruncateImages(false, 2);
    for (PatternListItem& item : m_items) item.imageIndex = -1;
}

int CPatternsList::GetLargeImage(int index) {
    IListView& list = List();
    if (list.GetImageCount(true) > kMaxLargeImages) ResetImages();
    PatternListItem& item = m_items.at(size_t(index));
    if (item.imageIndex != -1) return item.imageIndex;

    const uint32_t background = PixelOf(list.BackgroundColour());
    // The large picture, framed with the drawing context.
    Mrw::CPtr<CDibBitmap> canvas = CreateDibSection(kLargeImageSize, kLargeImageSize, 32, 96, 96, nullptr, 0, false);
    CMemoryDC dc(canvas);
    CDrawBrush fill{0xFFFFFF};
    dc.FillRect({0, 0, kLargeImageSize, kLargeImageSize}, fill);
    if (item.pattern) {
        if (Mrw::CPtr<CDibBitmap> picture = item.pattern->GetBitmap(kLargeImageSize, kLargeImageSize)) {
            const GANTRY::CBitmapPtr copy = ToLayerBitmap(*picture);
            for (int y = 0; y < std::min(copy->Height(), kLargeImageSize); ++y)
                for (int x = 0; x < std::min(copy->Width(), kLargeImageSize); ++x) {
                    const uint32_t p = copy->Pixel(x, y);
                    dc.SetPixel(x, y, ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
                }
        }
    }
    CDrawBrush border{uint32_t(SettingColour(setupPatternImageBorderColor, 0xC0C0C0))};
    dc.FrameRect({0, 0, kLargeImageSize, kLargeImageSize}, border);
    const GANTRY::CBitmapPtr large = ToLayerBitmap(*canvas);

    // The small picture: H x H at the left of a W x H cell, a line in the face colour after it.
    GANTRY::CDibBitmap small(m_smallWidth, m_smallHeight, background);
    if (item.pattern) {
        if (GANTRY::CBitmapPtr p = PatternPicture(*item.pattern, m_smallHeight, m_smallHeight)) {
            for (int y = 0; y < p->Height(); ++y)
                for (int x = 0; x < p->Width(); ++x) small.SetPixel(x, y, p->Pixel(x, y));
        }
    }
    const uint32_t face = PixelOf(GANTRY::RequireWindowSystem().GetSysColor(GANTRY::SysColor::ButtonFace));
    if (m_smallHeight < m_smallWidth)
        for (int y = 0; y < m_smallHeight; ++y) small.SetPixel(m_smallHeight, y, face);

    item.imageIndex = list.AddImage(true, *large);
    if (list.AddImage(false, small) != item.imageIndex + 2) MRW_INTERNAL_ERROR();
    return item.imageIndex;
}

std::u16string CPatternsList::ItemText(int item, int column) {
    if (column == 0 && item >= 0 && item < int(m_items.size())) return m_items[size_t(item)].name;
    return {};
}

int CPatternsList::ItemImage(int item, int column) {
    if (item < 0 || item >= int(m_items.size())) return -1;
    if (column == 0) return GetLargeImage(item) + (IsReportView() ? 2 : 0);
    if (column < 1 || column > 4 || !IsReportView()) return -1;
    return Flag(m_items[size_t(item)], kColumns[column].bit) ? 1 : 0;
}

int CPatternsList::FindItem(const std::u16string& text, int start, bool wrap) {
    const int count = int(m_items.size());
    if (start < 0) start = 0;
    auto matches = [&](int i) {
        const std::u16string& name = m_items[size_t(i)].name;
        const size_t n = std::min(name.size(), text.size());
        for (size_t k = 0; k < n; ++k)
            if (!UnicodeLangInfo::AreCaseInsensitiveEqual(name[k], text[k], -1, 0)) return false;
        return true;
    };
    for (int i = start; i < count; ++i)
        if (matches(i)) return i;
    if (wrap)
        for (int i = 0; i < std::min(start, count); ++i)
            if (matches(i)) return i;
    return -1;
}

void CPatternsList::RefillAndSelect(int32_t id, int oldPosition) {
    IListView& list = List();
    list.SetRedraw(false);
    FillFromCache();
    list.SetItemCount(int(m_items.size()));
    ResetImages();
    int found = -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].pattern && m_items[i].pattern->GetId() == id) found = int(i);
    if (found < 0) MRW_INTERNAL_ERROR();
    constexpr int both = GANTRY::LVIS_SELECTED | GANTRY::LVIS_FOCUSED;
    if (oldPosition >= 0 && oldPosition < int(m_items.size())) list.SetItemState(oldPosition, 0, both);
    list.SetItemState(found, both, both);
    list.EnsureVisible(found);
    list.SetRedraw(true);
    list.RedrawItems();
}

void CPatternsList::OnEndLabelEdit(int item, const std::u16string* text) {
    if (text == nullptr || item < 0 || item >= int(m_items.size())) return;
    IListView& list = List();
    auto restart = [this, item] {
        m_dialog->Window().PostTask([this, item] {
            if (m_list != nullptr && item < m_list->GetItemCount()) m_list->EditLabel(item);
        });
    };
    if (text->empty()) {
        restart();
        return;
    }
    PatternListItem& entry = m_items[size_t(item)];
    if (*text == entry.name || !entry.pattern) return;
    if (!entry.pattern->SetName(Mrw::CUnicodeString(*text))) {
        list.SetFocus();
        restart();
        return;
    }
    entry.name = *text;
    RefillAndSelect(entry.pattern->GetId(), item);
    Changed();
}

void CPatternsList::OnColumnClick(int column) {
    IListView& list = List();
    if (column < 0 || column >= 5 || column >= list.GetColumnCount()) MRW_INTERNAL_ERROR();
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_sortColumn = column;
        m_ascending = true;
    }
    constexpr int both = GANTRY::LVIS_SELECTED | GANTRY::LVIS_FOCUSED;
    for (size_t i = 0; i < m_items.size(); ++i) m_items[i].savedState = list.GetItemState(int(i), both);
    ResetImages();
    Sort();
    list.SetRedraw(false);
    int focused = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const int state = std::max(0, m_items[i].savedState);
        list.SetItemState(int(i), state, both);
        if (state & GANTRY::LVIS_FOCUSED) focused = int(i);
        m_items[i].savedState = -1;
    }
    if (focused >= 0) list.EnsureVisible(focused);
    list.SetRedraw(true);
    list.RedrawItems();
}

bool CPatternsList::OnKeyDown(int key, int) {
    if (key == GANTRY::VK_DELETE) {
        DeleteSelected();
        return true;
    }
    if (key == GANTRY::VK_F2) {
        IListView& list = List();
        if (list.GetSelectedCount() == 1) list.EditLabel(list.GetNextSelected(-1));
        return true;
    }
    Changed();
    return false;
}

void CPatternsList::OnLButtonDown(CPoint point, int) {
    IListView& list = List();
    Changed();
    const GANTRY::SListHit hit = list.HitTest(point);
    if (hit.item < 0 || hit.subItem == 0 || !(hit.flags & GANTRY::LVHT_ONITEMICON)) return;
    if (!IsReportView() || hit.subItem > 4) MRW_INTERNAL_ERROR();
    const CRect icon = list.SubItemIconRect(hit.item, hit.subItem);
    if (!m_check.Contains({point.x - icon.left, point.y - icon.top})) return;
    PatternListItem& item = m_items.at(size_t(hit.item));
    if (!item.pattern) return;
    const int bit = kColumns[hit.subItem].bit;
    item.pattern->SetFlags(Flag(item, bit) ? 0 : bit, bit);
    // Subscript and superscript exclude each other: the other cell may change too.
    list.RedrawItems(hit.item, hit.item);
}

void CPatternsList::DeleteSelected() {
    IListView& list = List();
    if (list.GetSelectedCount() == 0) return;
    static const Mrw::CMessage confirm(u"MSG_LU_USER_PATTERN_CONFIRM_DELETE", 0);
    if (Mrw::MessageBoxW(confirm.UnicodeStr(), u"Lumen", MB_YESNO | MB_ICONQUESTION, Mrw::IDNO) != Mrw::IDYES) return;
    for (int i = list.GetNextSelected(-1); i >= 0; i = list.GetNextSelected(i)) {
        PatternListItem& item = m_items[size_t(i)];
        if (!item.pattern) continue;
        m_cache->DeleteItem(item.pattern.Get());
        item.pattern = nullptr;
    }
    list.SetRedraw(false);
    // The control keeps no item of its own: the states of the kept items follow them.
    std::vector<int> states;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].pattern) states.push_back(list.GetItemState(int(i), GANTRY::LVIS_FOCUSED));
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const PatternListItem& p) { return !p.pattern; }),
                  m_items.end());
    list.SetItemState(-1, 0, GANTRY::LVIS_SELECTED | GANTRY::LVIS_FOCUSED);
    list.SetItemCount(int(m_items.size()));
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i]) list.SetItemState(int(i), states[i], GANTRY::LVIS_FOCUSED);
    ResetImages();
    list.SetRedraw(true);
    list.RedrawItems();
    list.SetFocus();
    Changed();
}

void CPatternsList::ShowProperties() {
    IListView& list = List();
    std::vector<PatternListItem*> selected;
    for (int i = list.GetNextSelected(-1); i >= 0; i = list.GetNextSelected(i))
        if (m_items[size_t(i)].pattern) selected.push_back(&m_items[size_t(i)]);
    if (selected.empty()) return;
    const int position = list.GetNextSelected(-1);
    const int32_t id = selected[0]->pattern->GetId();
    bool changed = false;
    {
        CPatternPropertiesDialog dialog(*m_cache, selected, m_face, m_points);
        changed = dialog.DoModal("LUM_IDD_USER_PATTERN_PROPERTIES", m_dialog) == Mrw::IDOK && dialog.Changed();
    }
    if (changed && selected.size() == 1) RefillAndSelect(id, position);
    list.RedrawItems();
    Changed();
}

void CPatternsList::ToggleView() {
    IListView& list = List();
    list.SetRedraw(false);
    const bool report = !IsReportView();
    list.SetView(report ? ListViewMode::Report : ListViewMode::Icon);
    if (report && list.GetColumnCount() == 0) {
        const int width = list.ClientRect().Width() / 5;
        for (const SPatternColumn& c : kColumns) list.InsertColumn(std::u16string(MessageText(c.title).View()), width);
        list.SetHeaderFont(m_dialogFont);
        if (list.GetColumnCount() != 5) MRW_INTERNAL_ERROR();
    }
    ResetImages();
    list.SetRedraw(true);
    list.RedrawItems();
}

void CPatternsList::Changed() {
    if (m_changed) m_changed();
}

// --- the dialog -----------------------------------------------------------------------------

CCacheEditor::CCacheEditor(IUserPattern& cache, const Mrw::CUnicodeString& face, int points)
    : m_list(cache, face, points) {}

CCacheEditor::~CCacheEditor() {
    // The list lets go of the control before the window goes.
    m_list.SetChangeListener(nullptr);
    if (HasWindow() && m_list.IsInitialized()) m_list.List().SetOwner(nullptr);
    DestroyWindow();
}

bool CCacheEditor::OnInitDialog() {
    m_list.Initialize(*this, kList);
    // Selection follows the toolkit's own handling of the event: the buttons are brought up to
    // date once it has run.
    m_list.SetChangeListener([this] {
        if (HasWindow()) Window().PostTask([this] { DoUpdateUI(); });
    });
    const bool report = setupPatternsIsReportView.IsBuilt() && setupPatternsIsReportView->Get();
    if (report) OnCommand(kReportView, 0);
    const bool result = CDialog::OnInitDialog();
    DoUpdateUI();
    return result;
}

void CCacheEditor::DoUpdateUI() {
    IDialogWindow& w = Window();
    const bool report = m_list.IsReportView();
    w.SetCheck(kReportView, report ? 1 : 0);
    w.SetCheck(kIconView, report ? 0 : 1);
    const bool any = m_list.List().GetSelectedCount() > 0;
    for (int id : {static_cast<int>(kProperties), static_cast<int>(kDelete)}) {
        w.Enable(id, any);
        if (!any && w.GetFocus() == id) m_list.List().SetFocus();
    }
}

void CCacheEditor::OnOK() {
    if (setupPatternsIsReportView.IsBuilt()) setupPatternsIsReportView->Set(m_list.IsReportView());
    CDialog::OnOK();
}

void CCacheEditor::OnCommand(int id, int code) {
    if (code == 0 && id == kProperties) {
        m_list.ShowProperties();
    } else if (code == 0 && id == kDelete) {
        m_list.DeleteSelected();
    } else if (code == 0 && (id == kReportView || id == kIconView)) {
        // Either button switches the view, also the one already checked.
        m_list.ToggleView();
        const bool report = m_list.IsReportView();
        Window().SetCheck(kReportView, report ? 1 : 0);
        Window().SetCheck(kIconView, report ? 0 : 1);
        m_list.List().SetFocus();
    } else {
        CDialog::OnCommand(id, code);
        return;
    }
    DoUpdateUI();
}

int EditUserPatterns(uintptr_t parentWindow, IUserPattern& patterns, const Mrw::CUnicodeString& fontFace,
                     int fontSize) {
    CCacheEditor editor(patterns, fontFace, fontSize);
    return editor.DoModal("LUM_IDD_USER_PATTERN_EDIT", reinterpret_cast<GANTRY::CDialog*>(parentWindow));
}

namespace {

void InstallPatternEditor() { SetUserPatternEditor(&EditUserPatterns); }
void RemovePatternEditor() { SetUserPatternEditor(nullptr); }

LUMEN_STARTUP_STEP(kPatternEditorStep, EStartupRank::CreatableClasses, 6, "pattern editor", InstallPatternEditor,
                   RemovePatternEditor);

}  // namespace
