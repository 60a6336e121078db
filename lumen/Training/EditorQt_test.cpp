// The pattern editor in real Qt windows, on Qt's offscreen platform, driven with QTest input.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "lumen/Training/CacheEditor.h"
#include "lumen/Training/PatternCacheFixture_test.h"
#include "lumen/Training/ReferencePicture_test.h"
#include "modules/GantryQt.h"

using namespace GANTRY;

namespace {

const bool g_offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();

// Eight single letters of DejaVu Sans, "c" bold: no question is asked while teaching them.
Mrw::CPtr<CCache> LetterCache() {
    LumenRender::CRenderer renderer;
    Mrw::CPtr<CCache> cache = CCache::CreateCache();
    for (char c = 'a'; c <= 'h'; ++c)
        PatternCacheTest::Teach(*cache, renderer, PatternCacheTest::kSans, std::string(1, c),
                                c == 'c' ? USER_PATTERN_BOLD : 0);
    return cache;
}

QWidget* VisibleTopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
    return nullptr;
}

// The editor, open and shown, over the cache.
struct ShownEditor {
    explicit ShownEditor(CCache& cache) : editor(cache, Mrw::CUnicodeString(u"DejaVu Sans"), 10) {
        std::string why;
        EXPECT_TRUE(GantryQt::Install(&why)) << why;
        editor.Create("LUM_IDD_USER_PATTERN_EDIT");
        dialog = GantryQt::DialogWidget(editor.Window());
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        control = GantryQt::ControlWidget(editor.Window(), CCacheEditor::kList);
        icons = control->findChild<QListView*>();
    }
    CCacheEditor editor;
    QWidget* dialog = nullptr;
    QWidget* control = nullptr;
    QListView* icons = nullptr;
};

}  // namespace

TEST(EditorQt, DoubleClickOpensThePropertiesAndBoldCheckedWithOkBoldsThePattern) {
    Mrw::CPtr<CCache> cache = LetterCache();
    ShownEditor e(*cache);
    ASSERT_NE(e.icons, nullptr);
    const std::vector<PatternListItem>& items = e.editor.Patterns().Items();
    ASSERT_EQ(items.size(), 8u);
    ASSERT_EQ(items[4].name, u"e");
    ASSERT_EQ(items[4].pattern->GetFlags() & USER_PATTERN_ITEM_BOLD, 0);

    QObject guard;
    bool answered = false;
    QTimer::singleShot(0, &guard, [&] {
        QWidget* properties = VisibleTopLevel("LUM_IDD_USER_PATTERN_PROPERTIES");
        ASSERT_NE(properties, nullptr);
        auto* bold = properties->findChild<QCheckBox*>("3515");
        ASSERT_NE(bold, nullptr);
        EXPECT_EQ(bold->checkState(), Qt::Unchecked);
        QTest::mouseClick(bold, Qt::LeftButton);
        EXPECT_EQ(bold->checkState(), Qt::Checked);
        auto* ok = properties->findChild<QPushButton*>("1");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        answered = true;
    });
    // A stuck dialog fails the test instead of hanging it.
    QTimer::singleShot(10000, &guard, [] {
        if (QWidget* d = VisibleTopLevel("LUM_IDD_USER_PATTERN_PROPERTIES")) QTest::keyClick(d, Qt::Key_Escape);
    });
    const CRect icon = e.editor.Window().List(CCacheEditor::kList).SubItemIconRect(4, 0);
    const QPoint at = e.icons->viewport()->mapFrom(e.control, QPoint((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2));
    // A click, then the second press followed by the double click as widgets receive them.
    QWidget* viewport = e.icons->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    EXPECT_TRUE(answered);
    const int e4 = [&] {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].name == u"e") return int(i);
        return -1;
    }();
    ASSERT_GE(e4, 0);
    EXPECT_EQ(items[size_t(e4)].pattern->GetFlags() & USER_PATTERN_ITEM_BOLD, USER_PATTERN_ITEM_BOLD);
    EXPECT_EQ(e.editor.Window().List(CCacheEditor::kList).GetItemState(e4, LVIS_SELECTED), LVIS_SELECTED);
}

TEST(EditorQt, IconViewGrabMatchesTheReferencePicture) {
    Mrw::CPtr<CCache> cache = LetterCache();
    ShownEditor e(*cache);
    QImage grab = e.control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Every picture is framed in the border colour: 252 pixels a frame.
    int frame = 0;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x) frame += (grab.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0;
    EXPECT_GE(frame, 8 * 252 * 9 / 10);

    // The whole picture against the committed reference: glyph pictures are ours and exact,
    // labels may differ by antialiasing between font builds, so up to 3 % of the pixels may
    // differ by more than 64 in a channel.
    const int differ = PixelsDifferingFromReference(grab, "pattern_editor_icons.png");
    EXPECT_LE(differ, grab.width() * grab.height() * 3 / 100);
}

TEST(EditorQt, F2RenamesInPlaceAndEscapeEndsTheEditWithoutClosingTheEditor) {
    Mrw::CPtr<CCache> cache = LetterCache();
    ShownEditor e(*cache);
    IListView& list = e.editor.Window().List(CCacheEditor::kList);
    const CRect icon = list.SubItemIconRect(1, 0);
    QWidget* viewport = e.icons->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      viewport->mapFrom(e.control, QPoint((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2)));
    ASSERT_EQ(list.GetNextSelected(-1), 1);

    QTest::keyClick(e.icons, Qt::Key_F2);
    ASSERT_TRUE(list.IsEditingLabel());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(list.IsEditingLabel());
    EXPECT_TRUE(e.dialog->isVisible());
    EXPECT_EQ(e.editor.Patterns().Items()[1].name, u"b");

    QTest::keyClick(e.icons, Qt::Key_F2);
    ASSERT_TRUE(list.IsEditingLabel());
    editor = QApplication::focusWidget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Return);
    // The list is rebuilt on the event loop's next turn.
    const auto& items = e.editor.Patterns().Items();
    for (int turn = 0; turn < 200 && items[0].name != u"X"; ++turn) QTest::qWait(5);
    EXPECT_FALSE(list.IsEditingLabel());
    EXPECT_TRUE(e.dialog->isVisible());
    // "X" sorts first; it stays the selected item.
    ASSERT_EQ(items[0].name, u"X");
    EXPECT_EQ(items[0].pattern->GetName(), Mrw::CUnicodeString(u"X"));
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 1);
    EXPECT_EQ(e.icons->model()->data(e.icons->model()->index(0, 0)).toString(), QString("X"));
}

TEST(EditorQt, ReportViewCheckBoxClickTogglesTheFlag) {
    Mrw::CPtr<CCache> cache = LetterCache();
    ShownEditor e(*cache);
    auto* report = e.control->findChild<QTreeView*>();
    ASSERT_NE(report, nullptr);
    QTest::mouseClick(e.dialog->findChild<QWidget*>("3521"), Qt::LeftButton);
    ASSERT_TRUE(e.editor.Patterns().IsReportView());
    ASSERT_TRUE(report->isVisible());
    IListView& list = e.editor.Window().List(CCacheEditor::kList);
    // "c" is the bold one; item 2 in name order.
    const auto& items = e.editor.Patterns().Items();
    ASSERT_EQ(items[2].name, u"c");
    const CRect& box = e.editor.Patterns().CheckBoxSquare();
    for (int want : {0, int(USER_PATTERN_ITEM_BOLD)}) {
        const CRect icon = list.SubItemIconRect(2, 1);
        const QPoint at = report->viewport()->mapFrom(
            e.control, QPoint(icon.left + (box.left + box.right) / 2, icon.top + (box.top + box.bottom) / 2));
        QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(items[2].pattern->GetFlags() & USER_PATTERN_ITEM_BOLD, want);
    }
}
