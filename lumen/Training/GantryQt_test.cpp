// The widgets in real Qt windows, on Qt's offscreen platform, driven with QTest input.
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lumen/Training/InsertSymbolDlg.h"
#include "lumen/Training/ReferencePicture_test.h"
#include "lumen/Training/SymbolsWndGantry.h"
#include "lumen/Training/TrainingImageView.h"
#include "modules/GantryQt.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;

namespace {

// CI has no X server: the offscreen platform unless the caller chose one.
const bool g_offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();

void Up() {
    std::string why;
    ASSERT_TRUE(GantryQt::Install(&why)) << why;
}

struct Owner : ITrainingImageOwner {
    std::vector<CRect> rects;
    void OnFragmentRectChanged(const CRect& r) override { rects.push_back(r); }
};

// A 60 by 20 test card: black and white blocks of 3 by 2 pixels.
CBitmapPtr TestCard() {
    auto b = std::make_shared<CDibBitmap>(60, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) b->SetPixel(x, y, (x / 3 + y / 2) % 2 ? 0xFFFFFF : 0x000000);
    }
    return b;
}

struct ImageView {
    Owner owner;
    CTrainingImageView view{&owner};
    std::unique_ptr<QWidget> widget;
    ImageView() {
        widget.reset(GantryQt::CreateChildWidget(&view, 320, 200));
        widget->show();
        view.SetImage({10, 2, 30, 18}, TestCard(), {10, 0, 60, 20}, true);
    }
    ~ImageView() { widget.reset(); }
};

TEST(GantryQt, ImageViewGrabMatchesComputedPicture) {
    Up();
    ImageView v;
    ASSERT_EQ(v.view.Zoom(), 8);
    QImage grab = v.widget->grab().toImage();
    ASSERT_EQ(grab.size(), QSize(320, 200));

    // The picture from the zoom and the visible area: white, the image magnified, then the
    // tracker's frame one pixel outside the rectangle and its five handles.
    std::vector<uint32_t> expected(320 * 200, 0xFFFFFF);
    auto card = TestCard();
    const int z = v.view.Zoom();
    const CRect area = v.view.VisibleArea();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int ix = area.left + x / z, iy = area.top + y / z;
            if (y / z < area.Height() && x / z < area.Width() && ix >= 0 && iy >= 0 && ix < 60 && iy < 20) {
                expected[y * 320 + x] = card->Pixel(ix, iy);
            }
        }
    }
    const uint32_t green = 0x00C000;  // 0xRRGGBB
    auto fill = [&](int l, int t, int r, int b) {
        for (int y = std::max(0, t); y < std::min(200, b); ++y)
            for (int x = std::max(0, l); x < std::min(320, r); ++x) expected[y * 320 + x] = green;
    };
    const CRect s = v.view.SelectionWindowRect();
    ASSERT_EQ(s, (CRect{64, 32, 224, 160}));
    fill(s.left - 1, s.top - 1, s.right + 1, s.top);
    fill(s.left - 1, s.bottom, s.right + 1, s.bottom + 1);
    fill(s.left - 1, s.top - 1, s.left, s.bottom + 1);
    fill(s.right, s.top - 1, s.right + 1, s.bottom + 1);
    const int h = 5, cx = (s.left + s.right) / 2 + h / 2, cy = (s.top + s.bottom) / 2 + h / 2;
    fill(s.right, s.bottom, s.right + h, s.bottom + h);
    fill(s.right, s.top - h, s.right + h, s.top);
    fill(s.right, cy - h, s.right + h, cy);
    fill(cx - h, s.bottom, cx, s.bottom + h);
    fill(cx - h, s.top - h, cx, s.top);

    int differ = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) differ += (grab.pixel(x, y) & 0xFFFFFF) != expected[y * 320 + x];
    }
    std::printf("pixels differ: %d\n", differ);
    EXPECT_EQ(differ, 0);
}

TEST(GantryQt, DraggedBottomRightHandleReachesTheOwnerConstrained) {
    Up();
    ImageView v;
    const CRect s = v.view.SelectionWindowRect();
    QPoint handle(s.right + 2, s.bottom + 2);
    QTest::mousePress(v.widget.get(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(v.widget.get(), handle + QPoint(20, -40));
    QTest::mouseRelease(v.widget.get(), Qt::LeftButton, {}, handle + QPoint(20, -40));
    // Right 244 snaps to 240 (a grid of 8 anchored on the bound's right, 464), bottom 120 stays.
    ASSERT_EQ(v.owner.rects.size(), 1u);
    EXPECT_EQ(v.owner.rects[0], v.view.WindowToImage({s.left, s.top, 240, 120}));
    EXPECT_EQ(v.owner.rects[0], (CRect{10, 2, 32, 13}));

    // Escape during a drag leaves the owner's rectangle alone.
    QTest::mousePress(v.widget.get(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(v.widget.get(), handle + QPoint(30, 0));
    QTest::keyClick(v.widget.get(), Qt::Key_Escape);
    QTest::mouseRelease(v.widget.get(), Qt::LeftButton, {}, handle + QPoint(30, 0));
    EXPECT_EQ(v.owner.rects.size(), 1u);
}

QWidget* VisibleTopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
    }
    return nullptr;
}

TEST(GantryQt, InsertSymbolClickThenEnterPutsTheCharacterIntoTheEdit) {
    Up();
    CDialog target;
    target.Create("LUM_IDD_USER_PATTERN_PROPERTIES");
    target.Window().SetText(3503, u"xy");
    target.Window().SetSel(3503, 1, 1);
    Mrw::CUnicodeSet letters;
    letters.AddRange(u'A', u'Z');
    QObject guard;
    bool clicked = false;
    QTimer::singleShot(0, &guard, [&] {
        QWidget* dialog = VisibleTopLevel("LUM_IDD_INSERT_SYMBOL");
        ASSERT_NE(dialog, nullptr);
        QWidget* grid = dialog->findChild<QWidget*>("3524");
        ASSERT_NE(grid, nullptr);
        auto* symbols = dynamic_cast<CSymbolsWndGantry*>(GantryQt::ChildOf(grid));
        ASSERT_NE(symbols, nullptr);
        int r = symbols->RowOf(u'C');
        CRect c = symbols->CellRect(r, u'C' - symbols->Rows()[r]);
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2));
        QTest::keyClick(grid, Qt::Key_Return);
        clicked = true;
    });
    // A stuck dialog fails the test instead of hanging it.
    QTimer::singleShot(10000, &guard, [] {
        if (QWidget* d = VisibleTopLevel("LUM_IDD_INSERT_SYMBOL")) QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(InsertSymbol(letters, target, 3503));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(target.Window().GetText(3503), u"xCy");
}

TEST(GantryQt, SymbolsGridGrabMatchesTheReferencePictureWithGridLinesExact) {
    Up();
    CSymbolsWndGantry grid;
    Mrw::CUnicodeSet set;
    set.AddRange(u'A', u'Z');
    set.AddRange(u'0', u'9');
    grid.SetCharacterSet(set);
    std::unique_ptr<QWidget> w(GantryQt::CreateChildWidget(&grid, 300, 120));
    w->show();
    grid.SetSymbolsFont(u"DejaVu Sans", 9);
    QImage grab = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Grid lines exactly where the layout puts them.
    const int rows = static_cast<int>(grid.Rows().size());
    const int last = std::min(grid.FirstRow() + grid.VisibleRows(), rows);
    int misplaced = 0;
    for (int r = grid.FirstRow(); r <= last; ++r) {
        for (int x = 0; x < grid.CellAreaWidth(); ++x) misplaced += (grab.pixel(x, grid.Y(r)) & 0xFFFFFF) != 0;
    }
    for (int c = 0; c <= grid.Columns(); ++c) {
        for (int y = 0; y < grid.Y(last); ++y) misplaced += (grab.pixel(grid.X(c), y) & 0xFFFFFF) != 0;
    }
    EXPECT_EQ(misplaced, 0);

    // The whole picture against the committed reference: glyphs may differ by antialiasing
    // between font builds, so up to 3 % of the pixels may differ by more than 64 in a channel.
    const int differ = PixelsDifferingFromReference(grab, "symbols_grid.png");
    EXPECT_LE(differ, grab.width() * grab.height() * 3 / 100);
}

// An owner of many rows that counts what the list asks of it.
struct CountingOwner : IListOwner {
    IListView* list = nullptr;
    int asked = 0;
    std::vector<int> clicks, columns;
    std::u16string ItemText(int item, int column) override {
        ++asked;
        return column == 0 ? u"item " + std::u16string(1, static_cast<char16_t>(u'0' + item % 10)) : u"";
    }
    int ItemImage(int, int) override { return -1; }
    void OnColumnClick(int column) override { columns.push_back(column); }
    void OnLButtonDown(CPoint, int) override { clicks.push_back(list->GetNextSelected(-1)); }
};

TEST(GantryQt, OwnerDataListAsksRowsOnDemandAndSelectsBeforeTheOwnerHearsOfAClick) {
    Up();
    CDialog editor;
    editor.Create("LUM_IDD_USER_PATTERN_EDIT");
    QWidget* dialog = GantryQt::DialogWidget(editor.Window());
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    IListView& list = editor.Window().List(3514);
    CountingOwner owner;
    owner.list = &list;
    list.SetOwner(&owner);
    list.SetView(ListViewMode::Report);
    list.SetImageSize(false, 18, 13);
    for (int c = 0; c < 5; ++c) list.InsertColumn(u"column", 40);
    list.SetItemCount(100000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->grab();
    EXPECT_GT(owner.asked, 0);
    EXPECT_LT(owner.asked, 5000);

    // The middle of row 2, column 0, in the list's own pixels.
    list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    CRect icon = list.SubItemIconRect(2, 0);
    CPoint p{icon.left + 10, (icon.top + icon.bottom) / 2};
    SListHit hit = list.HitTest(p);
    EXPECT_EQ(hit.item, 2);
    EXPECT_EQ(hit.subItem, 0);
    auto* widget = GantryQt::ControlWidget(editor.Window(), 3514);
    auto* report = widget->findChild<QTreeView*>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->isVisible());
    QWidget* viewport = report->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(widget, QPoint(p.x, p.y)));
    EXPECT_EQ(owner.clicks, std::vector<int>{2});
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetSelectedCount(), 1);

    auto* header = widget->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
    EXPECT_EQ(owner.columns, std::vector<int>{3});
    list.SetOwner(nullptr);
}

TEST(GantryQt, WithoutAPlatformTheBackendRefusesWithAnError) {
    // Runs in a process of its own (each test does): no QApplication has been made yet.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(v);
    std::string why;
    EXPECT_FALSE(GantryQt::Install(&why));
    EXPECT_NE(why.find("No display"), std::string::npos);
    EXPECT_EQ(GetWindowSystem(), nullptr);
    CDialog dialog;
    try {
        dialog.Create("LUM_IDD_INSERT_SYMBOL");
        FAIL() << "a dialog without a display";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), Mrw::ERR_CANT_LOAD_DLL.Id());
        EXPECT_NE(e.GetMessageText().ToUtf8().find("Gantry.so"), std::string::npos);
    }
}

}  // namespace
