#include "lumen/Training/TeachDialog.h"

#include <gtest/gtest.h>

#include "lumen/Training/InsertSymbolDlg.h"
#include "lumen/Training/TeachDialog_test.h"
#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

using namespace GANTRY;
using TeachDialogTest::FakeTeacher;
using D = CTeachCacheDialog;
using Mrw::IDCANCEL;
using Mrw::IDNO;
using Mrw::IDOK;
using Mrw::IDYES;

namespace {

// The dialog open and idle, as the training manager leaves it between questions.
struct IdleDialog {
    IdleDialog() {
        dialog.Open();
        w = system.Current();
    }
    // A question over a teacher of two candidates, "a" (10 wide) and "ab" (20 wide).
    Mrw::CPtr<FakeTeacher> Ask(bool canSkip = true, int flags = 0) {
        Mrw::CPtr<FakeTeacher> teacher(new FakeTeacher({{10, u"a"}, {20, u"ab"}}, flags));
        dialog.AttachTeacher(teacher, canSkip);
        return teacher;
    }
    void Type(const std::u16string& name) { w->SetText(D::kName, name); }
    FakeWindowSystem system;
    D dialog;
    FakeDialogWindow* w = nullptr;
};

}  // namespace

TEST(TeachDialog, IdleDisablesEverythingAndAQuestionLoadsTheTeacher) {
    IdleDialog d;
    EXPECT_TRUE(d.w->InModalState());
    for (const auto& c : FindTemplate(D::kTemplate)->controls) {
        const bool idleEnabled = c.id == D::kImage || c.id == D::kInfo;
        EXPECT_EQ(d.w->IsEnabled(c.id), idleEnabled) << c.id;
    }
    EXPECT_EQ(d.w->GetFocus(), IDCANCEL);
    EXPECT_EQ(d.w->GetDefaultButton(), IDCANCEL);
    // The name control is one line high, its companions as high as it.
    EXPECT_EQ(d.w->GetControlRect(D::kNameNeighbour).Height(), d.w->GetControlRect(D::kName).Height());
    EXPECT_EQ(d.w->GetControlRect(D::kInsertSymbol).Height(), d.w->GetControlRect(D::kName).Height());
    d.dialog.SetNameFont(Mrw::CUnicodeString(u"DejaVu Sans"), 20);
    EXPECT_EQ(d.dialog.NameControl().FontSize(), 20);
    d.dialog.SetNameFont(Mrw::CUnicodeString(), 0);  // no face given: the font stays
    EXPECT_EQ(d.dialog.NameControl().FontSize(), 20);
    EXPECT_EQ(d.w->GetControlRect(D::kInsertSymbol).Height(), d.w->GetControlRect(D::kName).Height());

    auto teacher = d.Ask(true, LineFrag::TF_Bold | LineFrag::TF_Subscript);
    EXPECT_EQ(d.w->GetText(D::kInfo), u"patterns.lup");
    EXPECT_EQ(d.w->GetText(D::kName), u"a");
    int start = -1, end = -1;
    d.w->GetSel(D::kName, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(d.w->GetFocus(), D::kName);
    EXPECT_EQ(d.w->GetDefaultButton(), IDOK);
    EXPECT_EQ(d.w->GetCheck(D::kBold), 1);
    EXPECT_EQ(d.w->GetCheck(D::kItalic), 0);
    EXPECT_EQ(d.w->GetCheck(D::kSubscript), 1);
    EXPECT_EQ(d.w->GetCheck(D::kSuperscript), 0);
    EXPECT_FALSE(d.w->IsEnabled(D::kPrevious));
    EXPECT_TRUE(d.w->IsEnabled(D::kNext));
    for (int id : {int(IDOK), int(IDCANCEL), int(D::kAcceptNormal), int(D::kName), int(D::kInsertSymbol), int(D::kBold)})
        EXPECT_TRUE(d.w->IsEnabled(id)) << id;
    // The view shows the fragment framed in the line.
    EXPECT_FALSE(d.dialog.ImageView().SelectionWindowRect().IsEmpty());
    EXPECT_GT(d.dialog.ImageView().Zoom(), 0);

    EXPECT_THROW(d.Ask(), Mrw::CInternalError);
}

TEST(TeachDialog, DetachClearsTheNameAtOnceAndTheRestAtTheNextTurn) {
    IdleDialog d;
    auto teacher = d.Ask();
    d.dialog.DetachTeacher();
    EXPECT_FALSE(d.dialog.HasTeacher());
    EXPECT_EQ(d.w->GetText(D::kName), u"");
    EXPECT_EQ(d.dialog.ImageView().Zoom(), 0);  // the view holds no picture
    EXPECT_EQ(d.w->GetText(D::kInfo), u"patterns.lup");
    d.w->RunPostedTasks();
    EXPECT_EQ(d.w->GetText(D::kInfo), u"");
    EXPECT_FALSE(d.w->IsEnabled(IDOK));
    EXPECT_FALSE(d.w->IsEnabled(D::kNext));
    EXPECT_EQ(d.w->GetFocus(), IDCANCEL);
    EXPECT_EQ(d.w->GetDefaultButton(), IDCANCEL);
    // The teacher was released: only ours is left.
    EXPECT_EQ(teacher->RefCount(), 1);

    // A new question attached before the posted clearing ran keeps its own look.
    d.Ask();
    d.dialog.DetachTeacher();
    auto next = d.Ask();
    d.w->RunPostedTasks();
    EXPECT_EQ(d.w->GetText(D::kInfo), u"patterns.lup");
    EXPECT_TRUE(d.w->IsEnabled(IDOK));
    EXPECT_EQ(d.w->GetDefaultButton(), IDOK);
}

TEST(TeachDialog, SkipOnlyWhenTheQuestionMayBeSkipped) {
    for (bool canSkip : {false, true}) {
        IdleDialog d;
        auto teacher = d.Ask(canSkip);
        EXPECT_EQ(d.w->IsEnabled(D::kSkip), canSkip);
        // The button's key reaches the dialog as its command even while it is disabled.
        d.dialog.OnCommand(D::kSkip, 0);
        EXPECT_EQ(d.w->Ended(), canSkip);
        if (canSkip) {
            EXPECT_EQ(d.w->Result(), LineFrag::TO_Skip);
        }
    }
}

TEST(TeachDialog, SubscriptAndSuperscriptExcludeEachOther) {
    IdleDialog d;
    auto teacher = d.Ask();
    d.w->Click(D::kSubscript);
    EXPECT_EQ(d.w->GetCheck(D::kSubscript), 1);
    d.w->Click(D::kSuperscript);
    EXPECT_EQ(d.w->GetCheck(D::kSuperscript), 1);
    EXPECT_EQ(d.w->GetCheck(D::kSubscript), 0);
    d.w->Click(D::kSubscript);
    EXPECT_EQ(d.w->GetCheck(D::kSubscript), 1);
    EXPECT_EQ(d.w->GetCheck(D::kSuperscript), 0);
    d.w->Click(D::kItalic);
    d.w->Click(IDOK);
    ASSERT_TRUE(d.w->Ended());
    EXPECT_EQ(d.w->Result(), LineFrag::TO_Accept);
    EXPECT_EQ(teacher->flags, LineFrag::TF_Subscript | LineFrag::TF_Italic);
    EXPECT_EQ(teacher->name, u"a");
}

TEST(TeachDialog, BothPositionsFromTheTeacherAreAnInternalError) {
    IdleDialog d;
    EXPECT_THROW(d.Ask(true, LineFrag::TF_Subscript | LineFrag::TF_Superscript), Mrw::CInternalError);
}

TEST(TeachDialog, OkWithAnEmptyOrRefusedNameKeepsTheQuestionOnTheName) {
    struct {
        std::u16string typed;
        bool offered;  // whether the teacher was asked
    } cases[] = {{u"", false}, {u"a?", true}};
    for (const auto& c : cases) {
        IdleDialog d;
        auto teacher = d.Ask();
        d.Type(c.typed);
        d.w->SetFocus(IDOK);
        d.w->Click(IDOK);
        EXPECT_FALSE(d.w->Ended());
        EXPECT_EQ(d.w->GetFocus(), D::kName);
        EXPECT_EQ(teacher->names.size(), c.offered ? 1u : 0u);
        EXPECT_EQ(teacher->name, u"a");
        // Mended, the same question ends.
        d.Type(u"x");
        d.w->Click(IDOK);
        ASSERT_TRUE(d.w->Ended());
        EXPECT_EQ(d.w->Result(), LineFrag::TO_Accept);
        EXPECT_EQ(teacher->name, u"x");
    }
}

TEST(TeachDialog, AcceptNormalEndsWithTheTeachersAnswerNotTheTypedName) {
    IdleDialog d;
    auto teacher = d.Ask(true, LineFrag::TF_Bold);
    d.Type(u"typed");
    d.w->Click(D::kItalic);
    d.w->Click(D::kAcceptNormal);
    ASSERT_TRUE(d.w->Ended());
    EXPECT_EQ(d.w->Result(), LineFrag::TO_AcceptNormal);
    EXPECT_TRUE(teacher->names.empty());
    EXPECT_EQ(teacher->name, u"a");
    EXPECT_EQ(teacher->flags, LineFrag::TF_Bold);
}

TEST(TeachDialog, CancelAsksWhetherToKeepThePatterns) {
    struct {
        int answer;
        bool ends;
        std::optional<bool> save;
    } cases[] = {{IDCANCEL, false, std::nullopt}, {IDYES, true, true}, {IDNO, true, false}};
    for (bool closeBox : {false, true}) {
        for (const auto& c : cases) {
            IdleDialog d;
            auto teacher = d.Ask();
            d.system.Answer(c.answer);
            if (closeBox) d.dialog.OnClose();
            else d.w->Click(IDCANCEL);
            ASSERT_EQ(d.system.Questions().size(), 1u);
            EXPECT_EQ(d.system.Questions()[0], u"Keep the patterns trained so far?");
            EXPECT_EQ(d.w->Ended(), c.ends) << c.answer << closeBox;
            if (c.ends) {
                EXPECT_EQ(d.w->Result(), LineFrag::TO_Stop);
            }
            EXPECT_EQ(teacher->savePatterns, c.save) << c.answer << closeBox;
        }
    }
    // Idle, neither asks.
    IdleDialog d;
    d.dialog.OnClose();
    d.dialog.OnCommand(IDCANCEL, 0);
    EXPECT_TRUE(d.system.Questions().empty());
    EXPECT_FALSE(d.w->Ended());
}

TEST(TeachDialog, NeighboursReloadTheNameAndTheirButtons) {
    IdleDialog d;
    auto teacher = d.Ask();
    d.Type(u"typed");
    d.w->SetFocus(IDOK);
    d.w->Click(D::kNext);
    EXPECT_EQ(teacher->current, 1);
    EXPECT_EQ(d.w->GetText(D::kName), u"ab");
    EXPECT_EQ(d.w->GetFocus(), D::kName);
    EXPECT_TRUE(d.w->IsEnabled(D::kPrevious));
    EXPECT_FALSE(d.w->IsEnabled(D::kNext));
    // Its command with no neighbour left changes nothing.
    d.dialog.OnCommand(D::kNext, 0);
    EXPECT_EQ(teacher->current, 1);
    d.w->Click(D::kPrevious);
    EXPECT_EQ(teacher->current, 0);
    EXPECT_EQ(d.w->GetText(D::kName), u"a");
}

TEST(TeachDialog, ADrawnFragmentGoesToTheTeacherAndAnEmptyOneIsRefused) {
    IdleDialog d;
    EXPECT_THROW(d.dialog.OnFragmentRectChanged({0, 0, 5, 5}), Mrw::CInternalError);
    auto teacher = d.Ask();
    d.dialog.OnFragmentRectChanged({0, 1, 14, 19});
    ASSERT_EQ(teacher->drawn.size(), 1u);
    EXPECT_EQ(teacher->drawn[0], Mrw::CRect(0, 1, 14, 19));
    EXPECT_EQ(d.w->GetText(D::kName), u"w4");

    // A fragment of no width: both ways of accepting show the message and keep the question.
    IdleDialog e;
    Mrw::CPtr<FakeTeacher> empty(new FakeTeacher({{0, u"e"}}));
    e.dialog.AttachTeacher(empty, false);
    ASSERT_TRUE(e.dialog.ImageView().SelectionWindowRect().IsEmpty());
    e.system.Answer(IDOK);
    e.system.Answer(IDOK);
    e.w->Click(D::kAcceptNormal);
    e.w->Click(IDOK);
    EXPECT_FALSE(e.w->Ended());
    ASSERT_EQ(e.system.Questions().size(), 2u);
    EXPECT_EQ(e.system.Questions()[0], u"The selected image is empty.");
    EXPECT_EQ(e.system.Questions()[1], u"The selected image is empty.");
}

TEST(TeachDialog, InsertSymbolOffersTheTeachersCharactersAndPutsTheChoiceIntoTheName) {
    IdleDialog d;
    auto teacher = d.Ask();
    d.Type(u"xy");
    d.w->SetSel(D::kName, 1, 2);
    d.w->SetDefaultButton(IDCANCEL);
    d.system.Script([&](FakeDialogWindow& w) {
        auto& symbols = dynamic_cast<CInsertSymbolDlg&>(w.Dialog()).Symbols();
        EXPECT_TRUE(symbols.CharacterSet().Contains(u'q'));
        EXPECT_FALSE(symbols.CharacterSet().Contains(u'Q'));
        EXPECT_TRUE(symbols.OnChar(u'q'));
        w.Click(IDOK);
    });
    d.w->Click(D::kInsertSymbol);
    EXPECT_EQ(d.w->GetText(D::kName), u"xq");
    EXPECT_EQ(d.w->GetFocus(), D::kName);
    EXPECT_EQ(d.w->GetDefaultButton(), IDOK);
    EXPECT_FALSE(d.w->Ended());
}
