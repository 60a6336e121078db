#include "lumen/Training/PatternProperties.h"

#include <gtest/gtest.h>

#include "lumen/Training/PatternCacheFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;
using namespace PatternCacheTest;
using Mrw::IDCANCEL;
using Mrw::IDNO;
using Mrw::IDOK;
using Mrw::IDYES;

namespace {

constexpr int kBold = USER_PATTERN_ITEM_BOLD, kItalic = USER_PATTERN_ITEM_ITALIC,
              kSub = USER_PATTERN_ITEM_SUBSCRIPT, kSuper = USER_PATTERN_ITEM_SUPERSCRIPT;

// Taught once; kept to the end of the process (the grapheme tables it holds outlive the tests'
// environment otherwise).
const Mrw::CPtr<CCache>& Cache() {
    static const auto* cache = new Mrw::CPtr<CCache>(TaughtCache());
    return *cache;
}

// The properties dialog over the patterns of those names, open without a modal loop.
struct OpenDialog {
    explicit OpenDialog(std::vector<std::u16string> names) {
        Cache()->SetUndoRecording(true);
        step = Cache()->CurrentStep();
        for (const auto& n : names) items.push_back({ItemNamed(*Cache(), n), n, -1, -1});
        std::vector<PatternListItem*> pointers;
        for (auto& i : items) pointers.push_back(&i);
        dialog = std::make_unique<CPatternPropertiesDialog>(*Cache(), pointers, Mrw::CUnicodeString(u"DejaVu Sans"), 10);
        dialog->Create("LUM_IDD_USER_PATTERN_PROPERTIES");
        w = system.Current();
    }
    ~OpenDialog() {
        dialog.reset();
        Cache()->Rollback(step);
        Cache()->SetUndoRecording(false);
    }
    int Flags(size_t i) { return items[i].pattern->GetFlags(); }
    // Taught before the window system is up, where new ligatures are asked about.
    CCache* taught = Cache().Get();
    FakeWindowSystem system;
    int32_t step;
    std::vector<PatternListItem> items;
    std::unique_ptr<CPatternPropertiesDialog> dialog;
    FakeDialogWindow* w;
};

}  // namespace

TEST(PatternProperties, ThreePatternsOneBoldOpenMixedStayWhenLeftAllBoldWhenChecked) {
    for (int finalState : {2, 1, 0}) {
        OpenDialog d({u"b", u"c", u"d"});  // of these only "d" is bold
        ASSERT_EQ(d.Flags(2) & kBold, kBold);
        ASSERT_EQ(d.Flags(0) & kBold, 0);
        EXPECT_EQ(d.w->GetCheck(CPatternPropertiesDialog::kBold), 2);
        EXPECT_TRUE(d.w->Control(CPatternPropertiesDialog::kBold).triState);
        const int before[] = {d.Flags(0), d.Flags(1), d.Flags(2)};
        d.w->SetCheck(CPatternPropertiesDialog::kBold, finalState);
        d.w->Click(IDOK);
        ASSERT_TRUE(d.w->Ended());
        for (size_t i = 0; i < 3; ++i) {
            const int want = finalState == 2 ? before[i] : finalState == 1 ? before[i] | kBold : before[i] & ~kBold;
            EXPECT_EQ(d.Flags(i), want) << finalState << " item " << i;
        }
        EXPECT_EQ(d.dialog->Changed(), finalState != 2);
    }
}

TEST(PatternProperties, SubscriptAndNormalShowBothPositionsMixedAndSuperscriptMakesBoth) {
    OpenDialog d({u"k", u"l"});
    ASSERT_EQ(d.Flags(0) & (kSub | kSuper), kSub);
    ASSERT_EQ(d.Flags(1) & (kSub | kSuper), 0);
    EXPECT_EQ(d.w->GetCheck(CPatternPropertiesDialog::kSubscript), 2);
    EXPECT_EQ(d.w->GetCheck(CPatternPropertiesDialog::kSuperscript), 2);
    // Mixed, unchecked, checked: the other box follows each click.
    d.w->Click(CPatternPropertiesDialog::kSuperscript);
    EXPECT_EQ(d.w->GetCheck(CPatternPropertiesDialog::kSubscript), 0);
    d.w->Click(CPatternPropertiesDialog::kSuperscript);
    ASSERT_EQ(d.w->GetCheck(CPatternPropertiesDialog::kSuperscript), 1);
    EXPECT_EQ(d.w->GetCheck(CPatternPropertiesDialog::kSubscript), 0);
    d.w->Click(IDOK);
    ASSERT_TRUE(d.w->Ended());
    EXPECT_EQ(d.Flags(0) & (kSub | kSuper), kSuper);
    EXPECT_EQ(d.Flags(1) & (kSub | kSuper), kSuper);
}

TEST(PatternProperties, MixedPositionClickedBackToMixedMakesTheOtherMixed) {
    OpenDialog e({u"k", u"l"});
    e.w->Click(CPatternPropertiesDialog::kSubscript);  // mixed -> unchecked
    e.w->Click(CPatternPropertiesDialog::kSubscript);  // checked
    e.w->Click(CPatternPropertiesDialog::kSubscript);  // mixed
    EXPECT_EQ(e.w->GetCheck(CPatternPropertiesDialog::kSuperscript), 2);
}

TEST(PatternProperties, SeveralPatternsDisableTheNameAndShowTheMultipleSelectionText) {
    OpenDialog several({u"b", u"c"});
    for (int id : {CPatternPropertiesDialog::kName, CPatternPropertiesDialog::kNameNeighbour,
                   CPatternPropertiesDialog::kInsertSymbol})
        EXPECT_FALSE(several.w->IsEnabled(id)) << id;
    EXPECT_NE(several.w->GetText(CPatternPropertiesDialog::kImage), u"");
    EXPECT_EQ(several.w->Control(CPatternPropertiesDialog::kImage).image, nullptr);

    OpenDialog one({u"b"});
    EXPECT_TRUE(one.w->IsEnabled(CPatternPropertiesDialog::kName));
    EXPECT_EQ(one.w->GetText(CPatternPropertiesDialog::kName), u"b");
    const CBitmapPtr& image = one.w->Control(CPatternPropertiesDialog::kImage).image;
    ASSERT_NE(image, nullptr);
    const CRect r = one.w->GetControlRect(CPatternPropertiesDialog::kImage);
    EXPECT_EQ(image->Width(), r.Width());
    EXPECT_EQ(image->Height(), r.Height());
    int ink = 0;
    for (uint32_t p : image->Pixels()) ink += (p & 0xFF) < 128;
    EXPECT_GT(ink, 20);  // the glyph is drawn dark on light
}

TEST(PatternProperties, StyleClearedBeforeARefusedEmptyNameIsClearedByTheLaterOk) {
    OpenDialog d({u"d"});
    ASSERT_EQ(d.Flags(0) & kBold, kBold);
    d.w->SetCheck(CPatternPropertiesDialog::kBold, 0);
    d.w->SetText(CPatternPropertiesDialog::kName, u"");
    d.w->Click(IDOK);
    EXPECT_FALSE(d.w->Ended());
    EXPECT_EQ(d.w->GetFocus(), CPatternPropertiesDialog::kName);
    EXPECT_EQ(d.Flags(0) & kBold, kBold);  // nothing saved yet
    d.w->SetText(CPatternPropertiesDialog::kName, u"D");
    d.w->Click(IDOK);
    ASSERT_TRUE(d.w->Ended());
    EXPECT_EQ(d.Flags(0) & kBold, 0);
    EXPECT_EQ(d.items[0].pattern->GetName(), Mrw::CUnicodeString(u"D"));
    EXPECT_TRUE(d.dialog->Changed());
}

TEST(PatternProperties, RefusedNameLeavesTheGraphemeAndNameAsTheyWere) {
    OpenDialog d({u"e"});
    const int32_t id = d.items[0].pattern->GetId();
    const int grapheme = Cache()->FindPatternById(id)->key.grapheme;
    ASSERT_EQ(grapheme, GetGraphemeByName("e"));
    struct Case {
        const char16_t* name;
        int answer;  // to the new-ligature question; 0: none is asked
    } cases[] = {{u"e\x01", 0}, {u"qzq", IDNO}};
    for (const Case& c : cases) {
        const size_t asked = d.system.Questions().size();
        if (c.answer) d.system.Answer(c.answer);
        d.w->SetText(CPatternPropertiesDialog::kName, c.name);
        d.w->Click(IDOK);
        EXPECT_FALSE(d.w->Ended());
        EXPECT_EQ(d.system.Questions().size(), asked + (c.answer ? 1 : 0));
        EXPECT_EQ(d.items[0].pattern->GetName(), Mrw::CUnicodeString(u"e"));
        EXPECT_EQ(Cache()->FindPatternById(id)->key.grapheme, grapheme);
        EXPECT_EQ(d.items[0].name, u"e");
    }
    // A new ligature accepted once is asked about once, and the pattern takes it on OK.
    const size_t asked = d.system.Questions().size();
    d.system.Answer(IDYES);
    d.w->SetText(CPatternPropertiesDialog::kName, u"ez");
    d.w->Click(IDOK);
    ASSERT_TRUE(d.w->Ended());
    EXPECT_EQ(d.system.Questions().size(), asked + 1);
    EXPECT_EQ(d.items[0].pattern->GetName(), Mrw::CUnicodeString(u"ez"));
    EXPECT_NE(Cache()->FindPatternById(id)->key.grapheme, grapheme);
}

TEST(PatternProperties, NoItemsIsAnInternalError) {
    EXPECT_THROW(CPatternPropertiesDialog(*Cache(), {}, Mrw::CUnicodeString(), 0), Mrw::CInternalError);
}
