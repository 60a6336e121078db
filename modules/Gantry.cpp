// The companion Gantry.so: the window layer drawn by Qt 6 Widgets. Controls are laid out at
// the template's absolute positions, converted from dialog units with the dialog font's
// metrics; our own windows are widgets that paint through a QPainter; a modal loop is a
// nested event loop on the calling thread.
#include "modules/GantryQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QAbstractTableModel>
#include <QEventLoop>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTreeView>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;

namespace {

QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
QString ToQString(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
std::u16string FromQString(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

QFont ToQFont(const SFont& f) {
    QFont font = QApplication::font();
    if (!f.face.empty()) font.setFamily(ToQString(f.face));
    if (f.height != 0) font.setPixelSize(std::abs(f.height));
    return font;
}

// A painter over a QPainter, pixel exact: lines, frames and images are drawn pixel by pixel
// or as filled rectangles, never antialiased.
class QtPainter : public IPainter {
public:
    QtPainter(QPainter& p, const QRect& clip) : m_p(p), m_clip(clip) {}
    CRect ClipBox() const override {
        return {m_clip.left(), m_clip.top(), m_clip.right() + 1, m_clip.bottom() + 1};
    }
    void Fill(const CRect& r, COLORREF c) override {
        if (!r.IsEmpty()) m_p.fillRect(ToQRect(r), ToQColor(c));
    }
    void Line(int x0, int y0, int x1, int y1, COLORREF c) override {
        if (y0 == y1) {
            Fill({std::min(x0, x1), y0, std::max(x0, x1), y0 + 1}, c);
        } else if (x0 == x1) {
            Fill({x0, std::min(y0, y1), x0 + 1, std::max(y0, y1)}, c);
        } else {
            m_p.setPen(ToQColor(c));
            m_p.drawLine(x0, y0, x1, y1);
        }
    }
    void Frame(const CRect& r, COLORREF c) override {
        if (r.IsEmpty()) return;
        Fill({r.left, r.top, r.right, r.top + 1}, c);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, c);
        Fill({r.left, r.top, r.left + 1, r.bottom}, c);
        Fill({r.right - 1, r.top, r.right, r.bottom}, c);
    }
    void Text(const CRect& r, int centreX, int top, const std::u16string& text, const SFont& font,
              COLORREF fg, COLORREF bg) override {
        Fill(r, bg);
        QFont f = ToQFont(font);
        QFontMetrics fm(f);
        QString s = ToQString(text);
        m_p.save();
        m_p.setClipRect(ToQRect(r));
        m_p.setFont(f);
        m_p.setPen(ToQColor(fg));
        m_p.drawText(centreX - fm.horizontalAdvance(s) / 2, top + fm.ascent(), s);
        m_p.restore();
    }
    void FocusRect(const CRect& r) override { Dots(r, false); }
    void StretchImage(const CRect& dst, const CDibBitmap& bmp, const CRect& src) override {
        if (dst.IsEmpty() || src.IsEmpty()) return;
        QImage out(dst.Width(), dst.Height(), QImage::Format_RGB32);
        const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
        for (int y = 0; y < dh; ++y) {
            // The source rows this window row covers; reductions AND them, which keeps black.
            int y0 = src.top + static_cast<int>(static_cast<long long>(y) * sh / dh);
            int y1 = std::max(y0 + 1, src.top + static_cast<int>(static_cast<long long>(y + 1) * sh / dh));
            for (int x = 0; x < dw; ++x) {
                int x0 = src.left + static_cast<int>(static_cast<long long>(x) * sw / dw);
                int x1 = std::max(x0 + 1, src.left + static_cast<int>(static_cast<long long>(x + 1) * sw / dw));
                uint32_t v = 0xFFFFFF;
                for (int yy = y0; yy < y1; ++yy) {
                    for (int xx = x0; xx < x1; ++xx) {
                        if (xx >= 0 && yy >= 0 && xx < bmp.Width() && yy < bmp.Height()) v &= bmp.Pixel(xx, yy);
                    }
                }
                out.setPixel(x, y, 0xFF000000u | v);
            }
        }
        m_p.drawImage(dst.left, dst.top, out);
    }
    void DragFrame(const CRect& r) override { Dots(r, true); }
    int TextHeight(const SFont& font) override { return QFontMetrics(ToQFont(font)).height(); }

private:
    // A dotted frame on the edges of r: every other pixel inverted (or black).
    void Dots(const CRect& r, bool invert) {
        if (r.IsEmpty()) return;
        m_p.save();
        m_p.setCompositionMode(invert ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_SourceOver);
        auto dot = [&](int x, int y) {
            if (((x + y) & 1) == 0) m_p.fillRect(x, y, 1, 1, Qt::black);
        };
        for (int x = r.left; x < r.right; ++x) {
            dot(x, r.top);
            if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
        }
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            dot(r.left, y);
            if (r.right - 1 > r.left) dot(r.right - 1, y);
        }
        m_p.restore();
    }

    QPainter& m_p;
    QRect m_clip;
};

int Modifiers(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
    int r = 0;
    if (m & Qt::ShiftModifier) r |= MK_SHIFT;
    if (m & Qt::ControlModifier) r |= MK_CONTROL;
    if (b & Qt::LeftButton) r |= MK_LBUTTON;
    return r;
}

int VirtualKey(int key) {
    switch (key) {
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Backspace: return VK_BACK;
        default: return key >= Qt::Key_A && key <= Qt::Key_Z ? key : 0;
    }
}

// A window of ours as a widget, with its vertical scroll bar.
class ChildWidget : public QWidget, public IChildHost {
public:
    ChildWidget(CChildWindow* child, QWidget* parent, std::function<void(int)> notify)
        : QWidget(parent), m_child(child), m_notify(std::move(notify)), m_bar(new QScrollBar(Qt::Vertical, this)) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(false);
        m_bar->hide();
        QObject::connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) { OnBar(action); });
    }
    ~ChildWidget() override {
        if (m_child && m_child->Host() == this) m_child->Attach(nullptr);
    }
    CChildWindow* Child() const { return m_child; }
    void Start() { m_child->Attach(this); }

    CRect ClientRect() const override {
        return {0, 0, width() - (m_bar->isVisibleTo(const_cast<ChildWidget*>(this)) ? m_bar->width() : 0), height()};
    }
    int PixelsPerInch() const override { return logicalDpiY(); }
    void Invalidate(const CRect* r) override { r ? update(ToQRect(*r)) : update(); }
    void SetFocus() override { setFocus(Qt::MouseFocusReason); }
    bool HasFocus() const override { return hasFocus(); }
    void SetCapture() override { m_capture = true; }
    void ReleaseCapture() override { m_capture = false; }
    bool HasCapture() const override { return m_capture; }
    void SetCursor(Cursor c) override {
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
                                                 Qt::SizeHorCursor, Qt::SizeVerCursor};
        setCursor(shapes[static_cast<int>(c)]);
    }
    void SetScrollBar(bool shown, int max, int pos) override {
        QSignalBlocker block(m_bar);
        int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        m_bar->setGeometry(width() - w, 0, w, height());
        m_bar->setRange(0, max);
        m_bar->setPageStep(1);
        m_bar->setValue(pos);
        m_bar->setVisible(shown);
    }
    void Notify(int code) override {
        if (m_notify) m_notify(code);
    }
    int TextHeight(const SFont& font) override { return QFontMetrics(ToQFont(font)).height(); }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        QtPainter painter(p, e->rect());
        m_child->OnPaint(painter);
    }
    void resizeEvent(QResizeEvent*) override {
        int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        m_bar->setGeometry(width() - w, 0, w, height());
        m_child->OnSize();
    }
    void mousePressEvent(QMouseEvent* e) override {
        CPoint p{e->position().toPoint().x(), e->position().toPoint().y()};
        int m = Modifiers(e->modifiers(), e->buttons());
        if (e->button() == Qt::LeftButton) m_child->OnLButtonDown(p, m);
        if (e->button() == Qt::RightButton) m_child->OnRButtonDown(p, m);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            m_child->OnLButtonUp({e->position().toPoint().x(), e->position().toPoint().y()},
                                 Modifiers(e->modifiers(), e->buttons()));
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            m_child->OnLButtonDblClk({e->position().toPoint().x(), e->position().toPoint().y()},
                                     Modifiers(e->modifiers(), e->buttons()));
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        CPoint p{e->position().toPoint().x(), e->position().toPoint().y()};
        if (!m_child->OnSetCursor(p)) unsetCursor();
        m_child->OnMouseMove(p, Modifiers(e->modifiers(), e->buttons()));
    }
    void keyPressEvent(QKeyEvent* e) override {
        int key = VirtualKey(e->key());
        bool handled = key && m_child->OnKeyDown(key, Modifiers(e->modifiers()));
        if (!handled && !e->text().isEmpty() && e->text()[0].isPrint()) {
            handled = m_child->OnChar(static_cast<char16_t>(e->text()[0].unicode()));
        }
        handled ? e->accept() : e->ignore();
    }
    void wheelEvent(QWheelEvent* e) override {
        m_child->OnMouseWheel(e->angleDelta().y(), Modifiers(e->modifiers()));
    }
    void focusInEvent(QFocusEvent*) override { m_child->OnFocus(true); }
    void focusOutEvent(QFocusEvent*) override { m_child->OnFocus(false); }

private:
    void OnBar(int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: m_child->OnVScroll(SB_LINEDOWN, 0); break;
            case QAbstractSlider::SliderSingleStepSub: m_child->OnVScroll(SB_LINEUP, 0); break;
            case QAbstractSlider::SliderPageStepAdd: m_child->OnVScroll(SB_PAGEDOWN, 0); break;
            case QAbstractSlider::SliderPageStepSub: m_child->OnVScroll(SB_PAGEUP, 0); break;
            case QAbstractSlider::SliderToMinimum: m_child->OnVScroll(SB_TOP, 0); break;
            case QAbstractSlider::SliderToMaximum: m_child->OnVScroll(SB_BOTTOM, 0); break;
            case QAbstractSlider::SliderMove: m_child->OnVScroll(SB_THUMBTRACK, m_bar->sliderPosition()); break;
            default: break;
        }
    }

    CChildWindow* m_child;
    std::function<void(int)> m_notify;
    QScrollBar* m_bar;
    bool m_capture = false;
};

QImage ToQImage(const CDibBitmap& b) {
    QImage image(b.Width(), b.Height(), QImage::Format_RGB32);
    for (int y = 0; y < b.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < b.Width(); ++x) row[x] = 0xFF000000u | b.Pixel(x, y);
    }
    return image;
}

// The owner-data list's rows: only the count is kept, texts and images are asked of the
// owner as the views paint.
class OwnerDataModel : public QAbstractTableModel {
public:
    IListOwner* owner = nullptr;
    int count = 0;
    bool report = false;
    bool editable = false;
    std::vector<QString> titles;
    std::vector<QPixmap> large, small;
    QSize largeSize, smallSize;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : std::max(1, static_cast<int>(titles.size()));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!owner || !index.isValid() || index.row() >= count) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            return ToQString(owner->ItemText(index.row(), index.column()));
        }
        if (role == Qt::DecorationRole) {
            const auto& images = report ? small : large;
            int i = owner->ItemImage(index.row(), index.column());
            if (i >= 0 && i < static_cast<int>(images.size())) return images[i];
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < static_cast<int>(titles.size())) {
            return titles[section];
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (editable && index.column() == 0) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !owner) return false;
        std::u16string text = FromQString(value.toString());
        owner->OnEndLabelEdit(index.row(), &text);
        return true;
    }
    // Type-ahead goes to the owner.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override {
        if (!owner || role != Qt::DisplayRole) return QAbstractTableModel::match(start, role, value, hits, flags);
        int row = owner->FindItem(FromQString(value.toString()), start.isValid() ? start.row() : 0,
                                  flags.testFlag(Qt::MatchWrap));
        return row >= 0 && row < count ? QModelIndexList{index(row, 0)} : QModelIndexList{};
    }
    // The model shows one column before the first is inserted, so the first only gains a title.
    int AddColumn(const QString& title) {
        int column = static_cast<int>(titles.size());
        if (column > 0) beginInsertColumns({}, column, column);
        titles.push_back(title);
        if (column > 0) endInsertColumns();
        else emit headerDataChanged(Qt::Horizontal, 0, 0);
        return column;
    }
    void Reset(int n) {
        beginResetModel();
        count = std::max(0, n);
        endResetModel();
    }
    void Changed(int first, int last) {
        if (count > 0) emit dataChanged(index(first, 0), index(last, columnCount({}) - 1));
    }
};

// The list control: an icon view and a report view over one model and one selection.
class QtListView : public QStackedWidget, public IListView {
public:
    explicit QtListView(QWidget* parent)
        : QStackedWidget(parent), m_icons(new QListView(this)), m_report(new QTreeView(this)) {
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setResizeMode(QListView::Adjust);
        m_icons->setMovement(QListView::Static);
        m_icons->setUniformItemSizes(true);
        m_report->setRootIsDecorated(false);
        m_report->setUniformRowHeights(true);
        m_report->setAllColumnsShowFocus(true);
        m_report->header()->setSectionsClickable(true);
        for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(m_icons), static_cast<QAbstractItemView*>(m_report)}) {
            v->setModel(&m_model);
            v->setSelectionMode(QAbstractItemView::ExtendedSelection);
            v->setSelectionBehavior(QAbstractItemView::SelectRows);
            v->setEditTriggers(QAbstractItemView::NoEditTriggers);
            v->installEventFilter(this);
            v->viewport()->installEventFilter(this);
            QObject::connect(v, &QAbstractItemView::activated, this, [this] {
                if (m_model.owner) m_model.owner->OnActivate();
            });
            QObject::connect(v->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                             [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                                 int item = m_editing;
                                 m_editing = -1;
                                 if (hint == QAbstractItemDelegate::RevertModelCache && m_model.owner && item >= 0) {
                                     m_model.owner->OnEndLabelEdit(item, nullptr);
                                 }
                             });
        }
        m_report->setSelectionModel(m_icons->selectionModel());
        QObject::connect(m_report->header(), &QHeaderView::sectionClicked, this, [this](int section) {
            if (m_model.owner) m_model.owner->OnColumnClick(section);
        });
        addWidget(m_icons);
        addWidget(m_report);
        setCurrentWidget(m_icons);
    }

    void SetOwner(IListOwner* owner) override { m_model.owner = owner; m_model.Reset(m_model.count); }
    void SetItemCount(int count) override { m_model.Reset(count); }
    int GetItemCount() override { return m_model.count; }
    void SetView(ListViewMode mode) override {
        m_model.report = mode == ListViewMode::Report;
        setCurrentWidget(m_model.report ? static_cast<QWidget*>(m_report) : m_icons);
        m_model.Changed(0, m_model.count - 1);
    }
    ListViewMode GetView() override { return m_model.report ? ListViewMode::Report : ListViewMode::Icon; }
    void EnableLabelEditing(bool enable) override { m_model.editable = enable; }
    int InsertColumn(const std::u16string& title, int width) override {
        int column = m_model.AddColumn(ToQString(title));
        m_report->setColumnWidth(column, width);
        return column;
    }
    int GetColumnCount() override { return static_cast<int>(m_model.titles.size()); }
    void SetFont(const SFont& font) override {
        m_icons->setFont(ToQFont(font));
        m_report->setFont(ToQFont(font));
    }
    void SetHeaderFont(const SFont& font) override { m_report->header()->setFont(ToQFont(font)); }
    void SetImageSize(bool large, int width, int height) override {
        (large ? m_model.largeSize : m_model.smallSize) = QSize(width, height);
        (large ? m_model.large : m_model.small).clear();
        (large ? static_cast<QAbstractItemView*>(m_icons) : m_report)->setIconSize(QSize(width, height));
    }
    int AddImage(bool large, const CDibBitmap& bitmap) override {
        auto& images = large ? m_model.large : m_model.small;
        images.push_back(QPixmap::fromImage(ToQImage(bitmap)));
        return static_cast<int>(images.size()) - 1;
    }
    int GetImageCount(bool large) override { return static_cast<int>((large ? m_model.large : m_model.small).size()); }
    void TruncateImages(bool large, int count) override {
        auto& images = large ? m_model.large : m_model.small;
        if (count >= 0 && count < static_cast<int>(images.size())) images.resize(count);
    }
    int GetItemState(int item, int mask) override {
        int state = 0;
        QItemSelectionModel* sel = m_icons->selectionModel();
        if (sel->isRowSelected(item, {})) state |= LVIS_SELECTED;
        if (sel->currentIndex().isValid() && sel->currentIndex().row() == item) state |= LVIS_FOCUSED;
        return state & mask;
    }
    void SetItemState(int item, int state, int mask) override {
        QItemSelectionModel* sel = m_icons->selectionModel();
        auto apply = [&](int row) {
            QModelIndex index = m_model.index(row, 0);
            if (mask & LVIS_SELECTED) {
                sel->select(index, (state & LVIS_SELECTED ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                       QItemSelectionModel::Rows);
            }
            if (mask & LVIS_FOCUSED) {
                if (state & LVIS_FOCUSED) sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                else if (sel->currentIndex().row() == row) sel->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
            }
        };
        if (item >= 0) apply(item);
        else for (int row = 0; row < m_model.count; ++row) apply(row);
    }
    int GetNextSelected(int after) override {
        for (int row = std::max(0, after + 1); row < m_model.count; ++row) {
            if (m_icons->selectionModel()->isRowSelected(row, {})) return row;
        }
        return -1;
    }
    int GetSelectedCount() override { return static_cast<int>(m_icons->selectionModel()->selectedRows().size()); }
    void EnsureVisible(int item) override { View()->scrollTo(m_model.index(item, 0)); }
    void EditLabel(int item) override {
        if (!m_model.editable) return;
        m_editing = item;
        View()->edit(m_model.index(item, 0));
    }
    bool IsEditingLabel() override { return m_editing >= 0; }
    SListHit HitTest(CPoint p) override {
        SListHit hit;
        QPoint q = View()->viewport()->mapFrom(this, QPoint(p.x, p.y));
        QModelIndex index = View()->indexAt(q);
        if (!index.isValid()) return hit;
        hit.item = index.row();
        hit.subItem = index.column();
        hit.flags = SubItemIconRect(hit.item, hit.subItem).Contains(p) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
        return hit;
    }
    CRect SubItemIconRect(int item, int subItem) override {
        QRect cell = View()->visualRect(m_model.index(item, subItem));
        QSize icon = View()->iconSize();
        QPoint tl = View()->viewport()->mapTo(this, cell.topLeft());
        int left = m_model.report ? tl.x() : tl.x() + (cell.width() - icon.width()) / 2;
        return {left, tl.y(), left + icon.width(), tl.y() + icon.height()};
    }
    CRect ClientRect() override { return {0, 0, width(), height()}; }
    COLORREF BackgroundColour() override { return FromQColor(View()->palette().color(QPalette::Base)); }
    int TextHeight(const SFont& font) override { return QFontMetrics(ToQFont(font)).height(); }
    void SetRedraw(bool redraw) override {
        setUpdatesEnabled(redraw);
        if (redraw) update();
    }
    void RedrawItems(int first, int last) override {
        m_model.Changed(std::max(0, first), last < 0 ? m_model.count - 1 : std::min(last, m_model.count - 1));
    }
    void SetFocus() override { View()->setFocus(Qt::OtherFocusReason); }
    QAbstractItemView* View() const {
        return m_model.report ? static_cast<QAbstractItemView*>(m_report) : m_icons;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        IListOwner* owner = m_model.owner;
        if (!owner) return false;
        if (e->type() == QEvent::KeyPress && watched == View()) {
            auto* k = static_cast<QKeyEvent*>(e);
            int key = VirtualKey(k->key());
            if (key == 0 && k->key() == Qt::Key_F2) key = VK_F2;
            return key && owner->OnKeyDown(key, Modifiers(k->modifiers()));
        }
        if (e->type() == QEvent::MouseButtonPress && watched == View()->viewport()) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton || m_inDefault) return false;
            // The control's own handling (selection) first, then the owner's.
            m_inDefault = true;
            QCoreApplication::sendEvent(View()->viewport(), e);
            m_inDefault = false;
            QPoint p = View()->viewport()->mapTo(this, m->position().toPoint());
            owner->OnLButtonDown({p.x(), p.y()}, Modifiers(m->modifiers(), m->buttons()));
            return true;
        }
        return false;
    }

private:
    OwnerDataModel m_model;
    QListView* m_icons;
    QTreeView* m_report;
    int m_editing = -1;
    bool m_inDefault = false;
};

class QtDialogWindow;

// The dialog widget: Escape and the close box cancel through the dialog's own handler.
class LayerDialog : public QDialog {
public:
    LayerDialog(CDialog& dialog, QWidget* parent) : QDialog(parent), m_dialog(dialog) {}
    void reject() override { m_dialog.OnCommand(Mrw::IDCANCEL, 0); }

private:
    CDialog& m_dialog;
};

class QtDialogWindow : public IDialogWindow {
public:
    QtDialogWindow(const SDialogTemplate& tmpl, CDialog& dialog, QWidget* parent)
        : m_dialog(dialog), m_widget(new LayerDialog(dialog, parent)) {
        m_widget->setObjectName(QString::fromUtf8(tmpl.name));
        QFontMetrics fm(m_widget->font());
        m_baseX = std::max(1, fm.averageCharWidth());
        m_baseY = std::max(1, fm.height());
        m_widget->setFixedSize(Px(tmpl.cx, m_baseX, 4), Px(tmpl.cy, m_baseY, 8));
        for (const auto& c : tmpl.controls) Make(c);
    }
    ~QtDialogWindow() override {
        if (m_disabledParent) m_disabledParent->setEnabled(true);
        if (m_loop) m_loop->exit(Mrw::IDCANCEL);
        for (auto& [id, w] : m_controls) {
            if (auto* child = dynamic_cast<ChildWidget*>(w)) child->Child()->Attach(nullptr);
        }
        delete m_widget;
    }
    QWidget* Widget() const { return m_widget; }
    QWidget* Control(int id) const {
        auto it = m_controls.find(id);
        return it == m_controls.end() ? nullptr : it->second;
    }

    std::u16string GetText(int id) override {
        QWidget* w = Need(id);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQString(e->text());
        if (auto* l = qobject_cast<QLabel*>(w)) return FromQString(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQString(b->text());
        if (auto* c = qobject_cast<QComboBox*>(w)) return FromQString(c->currentText());
        return {};
    }
    void SetText(int id, const std::u16string& text) override {
        QWidget* w = Need(id);
        QString s = ToQString(text);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(s);
        else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(s);
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(s);
    }
    void Enable(int id, bool enable) override { Need(id)->setEnabled(enable); }
    bool IsEnabled(int id) override { return Need(id)->isEnabled(); }
    void Show(int id, bool show) override { Need(id)->setVisible(show); }
    void SetFocus(int id) override { Need(id)->setFocus(Qt::OtherFocusReason); }
    int GetFocus() override {
        QWidget* f = m_widget->focusWidget();
        for (auto& [id, w] : m_controls) {
            if (w == f) return id;
        }
        return 0;
    }
    int GetCheck(int id) override {
        auto* b = qobject_cast<QCheckBox*>(Need(id));
        if (b) return b->checkState() == Qt::Checked ? 1 : b->checkState() == Qt::PartiallyChecked ? 2 : 0;
        auto* r = qobject_cast<QAbstractButton*>(Need(id));
        return r && r->isChecked() ? 1 : 0;
    }
    void SetCheck(int id, int state) override {
        if (auto* b = qobject_cast<QCheckBox*>(Need(id))) {
            b->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        } else if (auto* r = qobject_cast<QAbstractButton*>(Need(id))) {
            r->setChecked(state == 1);
        }
    }
    void GetSel(int id, int& start, int& end) override {
        auto* e = Edit(id);
        if (e->hasSelectedText()) {
            start = e->selectionStart();
            end = start + static_cast<int>(e->selectedText().size());
        } else {
            start = end = e->cursorPosition();
        }
    }
    void SetSel(int id, int start, int end) override {
        auto* e = Edit(id);
        int n = static_cast<int>(e->text().size());
        start = std::clamp(start, 0, n);
        end = std::clamp(end, 0, n);
        e->setSelection(start, end - start);
    }
    void ReplaceSel(int id, const std::u16string& text) override { Edit(id)->insert(ToQString(text)); }
    SFont GetFont(int id) override {
        QFont f = Need(id)->font();
        return {FromQString(f.family()), -QFontMetrics(f).ascent(), ANSI_CHARSET};
    }
    void SetFont(int id, const SFont& font) override { Need(id)->setFont(ToQFont(font)); }
    void ResetContent(int id) override { Combo(id)->clear(); }
    int AddString(int id, const std::u16string& text, intptr_t data) override {
        auto* c = Combo(id);
        QSignalBlocker block(c);
        c->addItem(ToQString(text), QVariant::fromValue<qlonglong>(data));
        c->setCurrentIndex(-1);
        return c->count() - 1;
    }
    int GetCount(int id) override { return Combo(id)->count(); }
    intptr_t GetItemData(int id, int index) override {
        return static_cast<intptr_t>(Combo(id)->itemData(index).toLongLong());
    }
    int GetCurSel(int id) override { return Combo(id)->currentIndex(); }
    void SetCurSel(int id, int index) override {
        QSignalBlocker block(Combo(id));
        Combo(id)->setCurrentIndex(index);
    }
    void AttachChild(int id, CChildWindow* child) override {
        QWidget* old = Need(id);
        QRect g = old->geometry();
        auto* w = new ChildWidget(child, m_widget, [this, id](int code) { m_dialog.OnCommand(id, code); });
        w->setObjectName(old->objectName());
        w->setGeometry(g);
        w->show();
        delete old;
        m_controls[id] = w;
        w->Start();
    }
    void SetImage(int id, const CBitmapPtr& bitmap) override {
        auto* l = qobject_cast<QLabel*>(Need(id));
        MRW_ASSERT(l != nullptr);
        if (bitmap) l->setPixmap(QPixmap::fromImage(ToQImage(*bitmap)));
        else l->clear();
    }
    void SetTriState(int id, bool triState) override {
        auto* b = qobject_cast<QCheckBox*>(Need(id));
        MRW_ASSERT(b != nullptr);
        b->setTristate(triState);
    }
    void SetDefaultButton(int id) override {
        auto* b = qobject_cast<QPushButton*>(Need(id));
        MRW_ASSERT(b != nullptr);
        for (auto& [other, w] : m_controls) {
            if (auto* p = qobject_cast<QPushButton*>(w)) p->setDefault(p == b);
        }
    }
    int GetDefaultButton() override {
        for (auto& [id, w] : m_controls) {
            if (auto* p = qobject_cast<QPushButton*>(w); p && p->isDefault()) return id;
        }
        return 0;
    }
    CRect GetControlRect(int id) override {
        QRect g = Need(id)->geometry();
        return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    void SetControlRect(int id, const CRect& r) override { Need(id)->setGeometry(ToQRect(r)); }
    CPoint WindowSizeForClient(int id, int width, int height) override {
        QLineEdit* e = Edit(id);
        QMargins m = e->contentsMargins() + e->textMargins();
        // The frame the style draws round the text.
        int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
        return {width + m.left() + m.right() + 2 * frame, height + m.top() + m.bottom() + 2 * frame};
    }
    CRect GetFormatRect(int id) override {
        QLineEdit* e = Edit(id);
        QMargins m = e->textMargins();
        return {m.left(), m.top(), e->width() - m.right(), e->height() - m.bottom()};
    }
    void SetFormatRect(int id, const CRect& r) override {
        QLineEdit* e = Edit(id);
        e->setTextMargins(r.left, r.top, std::max(0, e->width() - r.right), std::max(0, e->height() - r.bottom));
    }
    void Redraw(int id) override { Need(id)->update(); }
    IListView& List(int id) override {
        auto* l = dynamic_cast<QtListView*>(Need(id));
        MRW_ASSERT(l != nullptr);
        return *l;
    }
    int RunModal() override {
        m_widget->show();
        m_widget->raise();
        m_widget->activateWindow();
        if (m_ended) return m_result;
        QEventLoop loop;
        m_loop = &loop;
        int result = loop.exec();
        m_loop = nullptr;
        m_widget->hide();
        m_ended = false;
        return result;
    }
    void EndModal(int result) override {
        m_result = result;
        m_ended = true;
        if (m_loop) m_loop->exit(result);
    }
    void BeginModalState() override {
        QWidget* parent = m_widget->parentWidget();
        if (parent && parent->isEnabled()) {
            parent->setEnabled(false);
            m_widget->setEnabled(true);
            m_disabledParent = parent;
        }
        m_widget->show();
    }
    void PostTask(std::function<void()> task) override { QTimer::singleShot(0, m_widget, std::move(task)); }

private:
    static int Px(int du, int base, int div) { return (du * base + div / 2) / div; }
    QWidget* Need(int id) {
        QWidget* w = Control(id);
        if (!w) Mrw::GenerateInternalError(0, u"no such control", {}, __FILE__, __LINE__);
        return w;
    }
    QLineEdit* Edit(int id) {
        auto* e = qobject_cast<QLineEdit*>(Need(id));
        MRW_ASSERT(e != nullptr);
        return e;
    }
    QComboBox* Combo(int id) {
        auto* c = qobject_cast<QComboBox*>(Need(id));
        MRW_ASSERT(c != nullptr);
        return c;
    }
    void Make(const SControlTemplate& c) {
        QString caption = QString::fromUtf8(c.caption);
        QWidget* w = nullptr;
        int id = c.id;
        auto command = [this, id] { m_dialog.OnCommand(id, 0); };
        switch (c.kind) {
            case ControlKind::PushButton: {
                auto* b = new QPushButton(caption, m_widget);
                b->setAutoDefault(false);
                if (c.style & 1) b->setDefault(true);
                QObject::connect(b, &QPushButton::clicked, m_widget, command);
                w = b;
                break;
            }
            case ControlKind::CheckBox:
            case ControlKind::TriStateCheckBox: {
                auto* b = new QCheckBox(caption, m_widget);
                b->setTristate(c.kind == ControlKind::TriStateCheckBox);
                QObject::connect(b, &QCheckBox::clicked, m_widget, command);
                w = b;
                break;
            }
            case ControlKind::RadioButton: {
                auto* b = new QRadioButton(caption, m_widget);
                QObject::connect(b, &QRadioButton::clicked, m_widget, command);
                w = b;
                break;
            }
            case ControlKind::Static:
            case ControlKind::StaticImage: w = new QLabel(caption, m_widget); break;
            case ControlKind::RichEdit: w = new QLineEdit(caption, m_widget); break;
            case ControlKind::ComboBox: {
                auto* b = new QComboBox(m_widget);
                QObject::connect(b, &QComboBox::activated, m_widget, [this, id] { m_dialog.OnCommand(id, 1); });
                w = b;
                break;
            }
            case ControlKind::ListView: w = new QtListView(m_widget); break;
            case ControlKind::Custom: w = new QWidget(m_widget); break;
        }
        w->setObjectName(QString::number(c.id));
        int height = Px(c.cy, m_baseY, 8);
        if (c.kind == ControlKind::ComboBox) height = w->sizeHint().height();
        w->setGeometry(Px(c.x, m_baseX, 4), Px(c.y, m_baseY, 8), Px(c.cx, m_baseX, 4), height);
        m_controls[c.id] = w;
    }

    CDialog& m_dialog;
    LayerDialog* m_widget;
    int m_baseX = 6, m_baseY = 13;
    std::map<int, QWidget*> m_controls;
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
    int m_result = 0;
    QPointer<QWidget> m_disabledParent;
};

class QtWindowSystem : public IWindowSystem {
public:
    std::unique_ptr<IDialogWindow> CreateDialog(const SDialogTemplate& tmpl, CDialog& dialog,
                                                IDialogWindow* parent) override {
        auto* p = dynamic_cast<QtDialogWindow*>(parent);
        return std::make_unique<QtDialogWindow>(tmpl, dialog, p ? p->Widget() : nullptr);
    }
    int MessageBox(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString& caption, int flags,
                   int) override {
        using B = QMessageBox;
        static const QMessageBox::StandardButtons sets[] = {
            B::Ok, B::Ok | B::Cancel, B::Abort | B::Retry | B::Ignore, B::Yes | B::No | B::Cancel,
            B::Yes | B::No, B::Retry | B::Cancel};
        int kind = flags & 0xF;
        QMessageBox box(QMessageBox::NoIcon, ToQString(std::u16string(caption.View())),
                        ToQString(std::u16string(text.View())), kind < 6 ? sets[kind] : B::Ok);
        switch (box.exec()) {
            case B::Ok: return Mrw::IDOK;
            case B::Cancel: return Mrw::IDCANCEL;
            case B::Abort: return Mrw::IDABORT;
            case B::Retry: return Mrw::IDRETRY;
            case B::Ignore: return Mrw::IDIGNORE;
            case B::Yes: return Mrw::IDYES;
            case B::No: return Mrw::IDNO;
            default: return Mrw::IDCANCEL;
        }
    }
    COLORREF GetSysColor(SysColor which) override {
        QPalette p = QApplication::palette();
        switch (which) {
            case SysColor::Window: return FromQColor(p.color(QPalette::Base));
            case SysColor::WindowText: return FromQColor(p.color(QPalette::Text));
            case SysColor::Highlight: return FromQColor(p.color(QPalette::Highlight));
            case SysColor::HighlightText: return FromQColor(p.color(QPalette::HighlightedText));
            case SysColor::ButtonFace: return FromQColor(p.color(QPalette::Button));
        }
        return 0;
    }
    int ScrollBarWidth() override { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }
    SFont DefaultGuiFont() override {
        QFont f = QApplication::font();
        return {FromQString(f.family()), -QFontMetrics(f).ascent(), ANSI_CHARSET};
    }
    int ScreenPixelsPerInch() override {
        QScreen* s = QApplication::primaryScreen();
        return s ? static_cast<int>(s->logicalDotsPerInchY() + 0.5) : 96;
    }
    int WheelScrollLines() override { return QApplication::wheelScrollLines(); }
};

QtWindowSystem g_system;

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

namespace GantryQt {

bool Install(std::string* reason) {
    if (GetWindowSystem() == &g_system) return true;
    if (!QCoreApplication::instance()) {
        if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
            if (reason) *reason = "No display: set DISPLAY, or QT_QPA_PLATFORM=offscreen.";
            return false;
        }
        // Kept for the life of the process: the host may make windows of its own later.
        static int argc = 1;
        static char name[] = "lumen";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (reason) *reason = "The host's Qt application has no widgets.";
        return false;
    }
    SetWindowSystem(&g_system);
    return true;
}

QWidget* DialogWidget(IDialogWindow& dialog) {
    auto* d = dynamic_cast<QtDialogWindow*>(&dialog);
    return d ? d->Widget() : nullptr;
}

QWidget* ControlWidget(IDialogWindow& dialog, int id) {
    auto* d = dynamic_cast<QtDialogWindow*>(&dialog);
    return d ? d->Control(id) : nullptr;
}

QWidget* CreateChildWidget(CChildWindow* child, int width, int height, QWidget* parent) {
    auto* w = new ChildWidget(child, parent, nullptr);
    w->resize(width, height);
    w->Start();
    return w;
}

CChildWindow* ChildOf(QWidget* widget) {
    auto* w = dynamic_cast<ChildWidget*>(widget);
    return w ? w->Child() : nullptr;
}

}  // namespace GantryQt

// The entry the layer calls after loading this module: 1 when the backend is installed,
// else 0 and the reason in reason (size bytes, ends with a zero).
extern "C" GANTRY_API int LumenGantryInstall(char* reason, int size) {
    std::string why;
    if (GantryQt::Install(&why)) return 1;
    if (reason && size > 0) {
        std::strncpy(reason, why.c_str(), static_cast<size_t>(size) - 1);
        reason[size - 1] = 0;
    }
    return 0;
}
