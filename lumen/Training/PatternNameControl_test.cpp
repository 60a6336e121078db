#include "lumen/Training/PatternNameControl.h"

#include <gtest/gtest.h>

#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;

TEST(PatternNameControl, LineHeightRule) {
    struct Case {
        int twips, ppi, pixels;
    } cases[] = {{200, 96, 16}, {240, 96, 19}, {200, 120, 19}, {180, 96, 14}, {-200, 96, 16}, {0, 96, 0}};
    for (const Case& c : cases) EXPECT_EQ(CPatternNameControl::LineHeight(c.twips, c.ppi), c.pixels) << c.twips;
}

TEST(PatternNameControl, TenPointFaceGivesASixteenPixelLineAndTheNeighboursFollow) {
    FakeWindowSystem system;
    CDialog dialog;
    dialog.Create("LUM_IDD_USER_PATTERN_PROPERTIES");
    FakeDialogWindow& w = *system.Current();
    const CRect neighbour = w.GetControlRect(3504), button = w.GetControlRect(3520), name = w.GetControlRect(3503);
    CPatternNameControl control;
    control.Subclass(w, 3503);
    control.SetNeighbours(3504, 3520);
    control.SetNameFont(Mrw::CUnicodeString(u"DejaVu Sans"), 10);
    EXPECT_EQ(w.GetFont(3503).face, u"DejaVu Sans");
    EXPECT_EQ(w.GetFont(3503).height, -13);
    const CRect format = w.GetFormatRect(3503);
    EXPECT_EQ(format.top, 1);
    EXPECT_EQ(format.Height(), 16);
    // The fake edit's frame is 2 pixels a side; the control stays where it was.
    const CRect r = w.GetControlRect(3503);
    EXPECT_EQ(r.left, name.left);
    EXPECT_EQ(r.top, name.top);
    EXPECT_EQ(r.Height(), 20);
    for (auto [id, before] : {std::pair{3504, neighbour}, std::pair{3520, button}}) {
        const CRect n = w.GetControlRect(id);
        EXPECT_EQ(n.left, before.left);
        EXPECT_EQ(n.top, before.top);
        EXPECT_EQ(n.Width(), before.Width());
        EXPECT_EQ(n.Height(), 20);
        EXPECT_GT(w.Control(id).redraws, 0);
    }
    EXPECT_EQ(control.FontSize(), 10);

    EXPECT_THROW(control.SetNameFont(Mrw::CUnicodeString(), 10), Mrw::CInternalError);
    EXPECT_THROW(control.SetNameFont(Mrw::CUnicodeString(u"DejaVu Sans"), 0), Mrw::CInternalError);
    control.SetNeighbours(3504, 9999);
    EXPECT_THROW(control.AdjustSize(), Mrw::CInternalError);
}

TEST(PatternNameControl, NameCharactersAreTheGraphicalOnesButTheSpecials) {
    const Mrw::CUnicodeSet& allowed = PatternNameCharacters();
    for (char16_t c : {u'a', u'Z', u'1', u'\x00E9', u'\x0416', u'!'}) EXPECT_TRUE(allowed.Has(c)) << int(c);
    for (const char* name : {"UNKNOWN", "CARRY", "SPACE", "NewLine"})
        EXPECT_FALSE(allowed.Has(UnicodeLangInfo::GetCharacter(name))) << name;
    EXPECT_FALSE(allowed.Has(u'\x0001'));
    EXPECT_EQ(&allowed, &PatternNameCharacters());
}
