// The layer on the headless backend: templates, data exchange, modal loops, questions.
#include "platform/Gantry/Gantry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;

namespace {

struct SKinds {
    const char* tmpl;
    std::vector<std::pair<int, ControlKind>> controls;
};

// The controls the dialogs address, with the kinds their code expects.
const SKinds kExpected[] = {
    {"LUM_IDD_USER_PATTERN_TRAIN",
     {{1, ControlKind::PushButton}, {2, ControlKind::PushButton}, {3503, ControlKind::RichEdit},
      {3504, ControlKind::Static}, {3505, ControlKind::PushButton}, {3506, ControlKind::PushButton},
      {3507, ControlKind::PushButton}, {3508, ControlKind::PushButton}, {3509, ControlKind::Static},
      {3510, ControlKind::Static}, {3511, ControlKind::CheckBox}, {3512, ControlKind::CheckBox},
      {3513, ControlKind::CheckBox}, {3515, ControlKind::CheckBox}, {3520, ControlKind::PushButton}}},
    {"LUM_IDD_USER_PATTERN_EDIT",
     {{1, ControlKind::PushButton}, {2, ControlKind::PushButton}, {3514, ControlKind::ListView},
      {3500, ControlKind::PushButton}, {3501, ControlKind::PushButton}, {3521, ControlKind::RadioButton},
      {3522, ControlKind::RadioButton}}},
    {"LUM_IDD_USER_PATTERN_PROPERTIES",
     {{1, ControlKind::PushButton}, {2, ControlKind::PushButton}, {3517, ControlKind::Static},
      {3503, ControlKind::RichEdit}, {3504, ControlKind::Static}, {3520, ControlKind::PushButton},
      {3515, ControlKind::TriStateCheckBox}, {3513, ControlKind::TriStateCheckBox},
      {3511, ControlKind::TriStateCheckBox}, {3512, ControlKind::TriStateCheckBox}}},
    {"LUM_IDD_INSERT_SYMBOL",
     {{1, ControlKind::PushButton}, {2, ControlKind::PushButton}, {3523, ControlKind::ComboBox},
      {3524, ControlKind::Static}, {3525, ControlKind::Custom}, {3527, ControlKind::Static}}},
};

TEST(GantryLayer, EveryTemplateHasItsControlsWithTheirKinds) {
    EXPECT_EQ(AllTemplates().size(), std::size(kExpected));
    FakeWindowSystem fake;
    for (const auto& e : kExpected) {
        SCOPED_TRACE(e.tmpl);
        const SDialogTemplate* t = FindTemplate(e.tmpl);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->controls.size(), e.controls.size());
        CDialog dialog;
        dialog.Create(e.tmpl);
        auto* w = fake.Current();
        ASSERT_NE(w, nullptr);
        for (auto [id, kind] : e.controls) {
            ASSERT_NE(t->Find(id), nullptr) << id;
            EXPECT_EQ(w->Control(id).kind, kind) << id << " " << ControlKindName(kind);
            EXPECT_GT(t->Find(id)->cx, 0);
        }
        EXPECT_THROW(w->Control(9999), Mrw::CInternalError);
        // The OK button is the default: it has the focus after creation.
        EXPECT_EQ(w->GetFocus(), 1);
    }
    EXPECT_EQ(FindTemplate("LUM_IDD_NO_SUCH"), nullptr);
    CDialog unknown;
    EXPECT_THROW(unknown.Create("LUM_IDD_NO_SUCH"), Mrw::CInternalError);
}

// A dialog whose edit 3503 must not be empty when saved.
class CNameDialog : public CDialog {
public:
    std::u16string name = u"start";
    std::vector<std::string> passes;
    void DoDataExchange(CDataExchange& dx) override {
        auto& w = dx.Window();
        if (!dx.IsSaving()) {
            passes.push_back("load");
            w.SetText(3503, name);
            return;
        }
        passes.push_back("validate");
        std::u16string text = w.GetText(3503);
        if (text.empty()) dx.Fail(3503);
        passes.push_back("save");
        name = text;
    }
};

TEST(GantryLayer, DataExchangeLoadsThenValidatesAndSavesAndAFailureKeepsTheDialogOpen) {
    FakeWindowSystem fake;
    CNameDialog dialog;
    fake.Script([](FakeDialogWindow& w) {
        EXPECT_EQ(w.GetText(3503), u"start");
        w.SetText(3503, u"");
        w.SetFocus(1);
        w.Click(1);  // refused: the name is empty
        EXPECT_FALSE(w.Ended());
        EXPECT_EQ(w.GetFocus(), 3503);
    });
    fake.Script([](FakeDialogWindow& w) {
        w.SetText(3503, u"ok");
        w.Click(1);
    });
    EXPECT_EQ(dialog.DoModal("LUM_IDD_USER_PATTERN_PROPERTIES"), Mrw::IDOK);
    EXPECT_EQ(dialog.name, u"ok");
    EXPECT_EQ(dialog.passes, (std::vector<std::string>{"load", "validate", "validate", "save"}));
    EXPECT_FALSE(dialog.HasWindow());
}

TEST(GantryLayer, ModalLoopEndsWithTheResultItsScriptGives) {
    FakeWindowSystem fake;
    CDialog dialog;
    int posted = 0;
    fake.Script([&](FakeDialogWindow& w) { w.PostTask([&] { ++posted; }); });
    fake.Script([&](FakeDialogWindow& w) {
        EXPECT_EQ(posted, 1);  // posted tasks run before the next turn
        w.Dialog().EndModalLoop(3);
    });
    EXPECT_EQ(dialog.DoModal("LUM_IDD_USER_PATTERN_TRAIN"), 3);

    fake.Script([](FakeDialogWindow& w) { w.Click(2); });
    EXPECT_EQ(dialog.DoModal("LUM_IDD_USER_PATTERN_TRAIN"), Mrw::IDCANCEL);

    // A script that runs out before the dialog ends fails whoever runs it.
    EXPECT_THROW(dialog.DoModal("LUM_IDD_USER_PATTERN_TRAIN"), Mrw::CInternalError);
}

TEST(GantryLayer, ModelessDialogHoldsItsModalStateAgainstItsParent) {
    FakeWindowSystem fake;
    CDialog parent, child;
    parent.Create("LUM_IDD_USER_PATTERN_EDIT");
    child.Create("LUM_IDD_USER_PATTERN_TRAIN", &parent);
    auto* w = fake.Current();
    child.Window().BeginModalState();
    EXPECT_TRUE(w->InModalState());
    child.DestroyWindow();
    EXPECT_NE(fake.Current(), w);
}

TEST(GantryLayer, MessageBoxTakesTheScriptedAnswerWhileABackendIsInstalled) {
    // Without a backend the library's default answers without asking.
    ASSERT_EQ(GetWindowSystem(), nullptr);
    EXPECT_EQ(Mrw::MessageBoxW(u"Save?", u"Lumen", 4, Mrw::IDYES), Mrw::IDYES);
    {
        FakeWindowSystem fake;
        fake.Answer(Mrw::IDNO);
        EXPECT_EQ(Mrw::MessageBoxW(u"Save?", u"Lumen", 4, Mrw::IDYES), Mrw::IDNO);
        EXPECT_EQ(fake.Questions(), std::vector<std::u16string>{u"Save?"});
        // An unscripted question fails the test that asks it.
        EXPECT_THROW(Mrw::MessageBoxW(u"Again?", u"Lumen", 4, Mrw::IDYES), Mrw::CInternalError);
    }
    EXPECT_EQ(Mrw::MessageBoxW(u"Save?", u"Lumen", 4, Mrw::IDNO), Mrw::IDNO);
}

// Without a display the companion refuses (or is missing): the caller gets the error.
TEST(GantryLayer, NoBackendMeansNoDialogs) {
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(v);
    CDialog dialog;
    try {
        dialog.Create("LUM_IDD_INSERT_SYMBOL");
        FAIL();
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), Mrw::ERR_CANT_LOAD_DLL.Id());
        EXPECT_NE(e.GetMessageText().ToUtf8().find("Gantry.so"), std::string::npos);
    }
}

TEST(GantryLayer, ControlsKeepTextSelectionsItemsAndChecks) {
    FakeWindowSystem fake;
    CDialog dialog;
    dialog.Create("LUM_IDD_INSERT_SYMBOL");
    IDialogWindow& w = dialog.Window();
    EXPECT_EQ(w.AddString(3523, u"Latin", 7), 0);
    EXPECT_EQ(w.AddString(3523, u"Greek", 9), 1);
    w.SetCurSel(3523, 1);
    EXPECT_EQ(w.GetItemData(3523, w.GetCurSel(3523)), 9);
    w.SetCurSel(3523, -1);
    EXPECT_EQ(w.GetCurSel(3523), -1);
    CDialog props;
    props.Create("LUM_IDD_USER_PATTERN_PROPERTIES");
    auto* p = fake.Current();
    p->SetText(3503, u"abc");
    p->SetSel(3503, 1, 2);
    p->ReplaceSel(3503, u"XY");
    EXPECT_EQ(p->GetText(3503), u"aXYc");
    for (int expected : {1, 2, 0}) {
        p->Click(3515);
        EXPECT_EQ(p->GetCheck(3515), expected);
    }
    // A two-state box skips the mixed state.
    p->SetTriState(3515, false);
    for (int expected : {1, 0}) {
        p->Click(3515);
        EXPECT_EQ(p->GetCheck(3515), expected);
    }
    EXPECT_EQ(p->GetDefaultButton(), 1);
    p->SetDefaultButton(2);
    EXPECT_EQ(p->GetDefaultButton(), 2);
    EXPECT_THROW(p->SetDefaultButton(3503), Mrw::CInternalError);
    // The image shown is a copy.
    auto image = std::make_shared<CDibBitmap>(4, 4, 0);
    p->SetImage(3517, image);
    image->SetPixel(0, 0, 0xFFFFFF);
    EXPECT_EQ(p->Control(3517).image->Pixel(0, 0), 0u);
}

// An owner that answers from a vector of names and records what the list told it.
struct SNamesOwner : IListOwner {
    std::vector<std::u16string> names;
    IListView* list = nullptr;
    std::vector<std::string> events;
    std::u16string ItemText(int item, int column) override { return column == 0 ? names.at(item) : u""; }
    int ItemImage(int item, int column) override { return column == 0 ? item : -1; }
    void OnEndLabelEdit(int item, const std::u16string* text) override {
        events.push_back(text ? "rename " + std::to_string(item) : "cancel " + std::to_string(item));
        if (text) names.at(item) = *text;
    }
    void OnColumnClick(int column) override { events.push_back("column " + std::to_string(column)); }
    void OnActivate() override { events.push_back("activate"); }
    bool OnKeyDown(int key, int) override {
        if (key != VK_DELETE) return false;
        events.push_back("delete");
        return true;
    }
    void OnLButtonDown(CPoint, int) override {
        // The control's selection is made before the owner hears of the click.
        events.push_back("click, selected " + std::to_string(list->GetNextSelected(-1)));
    }
};

TEST(GantryLayer, OwnerDataListAsksItsOwnerAndKeepsStatesImagesAndColumns) {
    FakeWindowSystem fake;
    CDialog dialog;
    dialog.Create("LUM_IDD_USER_PATTERN_EDIT");
    FakeListView& list = fake.Current()->List(3514);
    EXPECT_THROW(fake.Current()->List(3500), Mrw::CInternalError);
    SNamesOwner owner;
    owner.names = {u"a", u"b", u"c"};
    owner.list = &list;
    list.SetOwner(&owner);
    list.SetItemCount(3);
    EXPECT_EQ(list.Text(2, 0), u"c");

    list.SetView(ListViewMode::Report);
    list.SetImageSize(false, 18, 13);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.AddImage(false, CDibBitmap(18, 13)), i);
    list.TruncateImages(false, 2);
    EXPECT_EQ(list.GetImageCount(false), 2);
    EXPECT_THROW(list.AddImage(false, CDibBitmap(64, 64)), Mrw::CInternalError);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(list.InsertColumn(u"t", 40), c);

    // Row 1, column 2: its icon, then its label.
    CRect icon = list.SubItemIconRect(1, 2);
    EXPECT_EQ(icon, (CRect{80, 20 + 13, 98, 20 + 26}));
    SListHit hit = list.HitTest({icon.left + 1, icon.top + 1});
    EXPECT_EQ(hit.item, 1);
    EXPECT_EQ(hit.subItem, 2);
    EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
    EXPECT_EQ(list.HitTest({icon.right + 2, icon.top + 1}).flags, LVHT_ONITEMLABEL);
    EXPECT_EQ(list.HitTest({5, 20 + 3 * 13 + 1}).item, -1);

    list.Click({icon.left + 1, icon.top + 1});
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetItemState(1, LVIS_FOCUSED), 0);  // one item holds the focus
    EXPECT_EQ(list.GetSelectedCount(), 2);
    EXPECT_EQ(list.GetNextSelected(1), 2);
    list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 0);

    list.ClickColumn(3);
    list.Key(VK_DELETE);
    list.Key(VK_RETURN);
    list.EnableLabelEditing(true);
    list.EditLabel(0);
    EXPECT_TRUE(list.IsEditingLabel());
    list.EndLabelEdit(nullptr);
    list.EditLabel(0);
    std::u16string name = u"z";
    list.EndLabelEdit(&name);
    EXPECT_FALSE(list.IsEditingLabel());
    EXPECT_EQ(list.Text(0, 0), u"z");
    const std::vector<std::string> expected = {"click, selected 1", "column 3", "delete", "activate",
                                               "cancel 0", "rename 0"};
    EXPECT_EQ(owner.events, expected);
}

TEST(GantryLayer, FontHeightsFromPointsRoundHalvesUpward) {
    EXPECT_EQ(FontHeightFromPoints(24, 96), -32);
    EXPECT_EQ(FontHeightFromPoints(11, 96), -15);  // -14.67
    EXPECT_EQ(FontHeightFromPoints(9, 96), -12);
    EXPECT_EQ(FontHeightFromPoints(3, 12), 0);    // -0.5 rounds up to 0
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
}

}  // namespace
