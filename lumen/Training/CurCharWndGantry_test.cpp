// The current character window on the headless backend.
#include "lumen/Training/CurCharWndGantry.h"

#include <gtest/gtest.h>

#include "platform/Gantry/FakeWindowSystem.h"

using namespace GANTRY;

namespace {

TEST(CurrentCharacterWindow, FontIsTwentyFourPointsButNeverTallerThanTheWindow) {
    FakeWindowSystem system;
    struct Case { int clientHeight; int height; };
    const Case cases[] = {{20, -18}, {100, -32}, {34, -32}, {33, -31}};
    for (const auto& c : cases) {
        FakeChildHost host(60, c.clientHeight);
        CCurCharWndGantry wnd;
        wnd.Attach(&host);
        wnd.SetFaceFont(u"DejaVu Sans");
        EXPECT_EQ(wnd.Font().height, c.height) << c.clientHeight;
        EXPECT_EQ(wnd.Font().face, u"DejaVu Sans");
        EXPECT_EQ(host.invalidations, 0);  // the font alone does not repaint
    }
    FakeChildHost host(60, 60);
    CCurCharWndGantry wnd;
    wnd.Attach(&host);
    wnd.SetFaceFont(u"");
    EXPECT_EQ(wnd.Font().face, system.DefaultGuiFont().face);
    wnd.SetFaceFont(Mrw::CUnicodeString(std::u16string(40, u'x')));
    EXPECT_EQ(wnd.Font().face.size(), 31u);
}

TEST(CurrentCharacterWindow, PaintsTheCharacterCentredAndTheSpaceAsBackgroundOnly) {
    FakeWindowSystem system;
    FakeChildHost host(60, 40);
    CCurCharWndGantry wnd;
    wnd.Attach(&host);
    wnd.SetFaceFont(u"Sans");  // 24 points: -32, within 40 - 2
    wnd.SetCharacter(u'Z');
    EXPECT_EQ(host.invalidations, 1);
    RecordingPainter p;
    wnd.OnPaint(p);
    ASSERT_EQ(p.ops.size(), 1u);
    EXPECT_EQ(p.ops[0].kind, SPaintOp::Text);
    EXPECT_EQ(p.ops[0].text, u"Z");
    EXPECT_EQ(p.ops[0].rect, (CRect{0, 0, 60, 40}));  // the whole client area is filled
    EXPECT_EQ(p.ops[0].at, (CPoint{30, 4}));          // (40 - 32) / 2

    wnd.SetCharacter(u' ');
    RecordingPainter blank;
    wnd.OnPaint(blank);
    ASSERT_EQ(blank.ops.size(), 1u);
    EXPECT_EQ(blank.ops[0].text, u" ");
    EXPECT_EQ(blank.ops[0].background, system.GetSysColor(SysColor::Window));
}

}  // namespace
