// The teach dialog in a real Qt window, on Qt's offscreen platform, driven with QTest input
// from inside its modal loop.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

#include "lumen/Training/TeachDialog.h"
#include "lumen/Training/TeachDialog_test.h"
#include "modules/GantryQt.h"

using TeachDialogTest::FakeTeacher;
using D = CTeachCacheDialog;

namespace {

const bool g_offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();

QPoint Centre(const GANTRY::CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

TEST(TeachQt, NextThenADragThenATypedNameAndOk) {
    std::string why;
    ASSERT_TRUE(GantryQt::Install(&why)) << why;
    D dialog;
    dialog.Open();
    QWidget* window = GantryQt::DialogWidget(dialog.Window());
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    Mrw::CPtr<FakeTeacher> teacher(new FakeTeacher({{10, u"a"}, {20, u"ab"}}));
    dialog.AttachTeacher(teacher, false);
    auto* name = qobject_cast<QLineEdit*>(GantryQt::ControlWidget(dialog.Window(), D::kName));
    QWidget* view = GantryQt::ControlWidget(dialog.Window(), D::kImage);
    auto* next = window->findChild<QPushButton*>("3506");
    auto* ok = window->findChild<QPushButton*>("1");
    ASSERT_TRUE(name && view && next && ok);
    ASSERT_EQ(GantryQt::ChildOf(view), &dialog.ImageView());
    EXPECT_EQ(name->text(), QString("a"));

    QObject guard;
    bool driven = false;
    std::u16string afterNext, afterDrag;
    QTimer::singleShot(0, &guard, [&] {
        QTest::mouseClick(next, Qt::LeftButton);
        afterNext = name->text().toStdU16String();
        EXPECT_EQ(teacher->current, 1);
        EXPECT_FALSE(next->isEnabled());

        // The tracker's right-middle handle, two pixels right of the frame, dragged 40 pixels
        // further right.
        const GANTRY::CRect before = dialog.ImageView().SelectionWindowRect();
        const QPoint from(before.right + 2, Centre(before).y());
        const QPoint to = from + QPoint(40, 0);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        EXPECT_TRUE(dialog.ImageView().IsDragging());
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(view, from + QPoint(10 * step, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        afterDrag = name->text().toStdU16String();

        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "xy");
        QTest::mouseClick(ok, Qt::LeftButton);
        driven = true;
    });
    // A stuck question fails the test instead of hanging it.
    QTimer::singleShot(10000, &guard, [&] { dialog.EndModalLoop(-1); });
    const int outcome = dialog.RunModalLoop();
    ASSERT_TRUE(driven);
    EXPECT_EQ(afterNext, u"ab");
    ASSERT_EQ(teacher->drawn.size(), 1u);
    const Mrw::CRect drawn = teacher->drawn[0];
    // Widened from the second candidate's 20 columns, still from column 0, inside the line.
    EXPECT_EQ(drawn.left, 0);
    EXPECT_GT(drawn.right, 20);
    EXPECT_LE(drawn.right, FakeTeacher::kWidth);
    EXPECT_EQ(afterDrag, u"w" + std::u16string(1, char16_t(u'0' + drawn.Width() % 10)));
    EXPECT_EQ(outcome, LineFrag::TO_Accept);
    EXPECT_EQ(teacher->name, u"xy");
    EXPECT_EQ(teacher->fragment, drawn);

    dialog.DetachTeacher();
    dialog.DestroyWindow();
}
