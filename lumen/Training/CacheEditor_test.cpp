/*
 * Drives the pattern editor through a fake window system, with no display, and checks the list,
 * the buttons and the cache behind them. Most tests use OpenEditor, which creates the dialog
 * without a modal loop and rolls the cache back at the end. The deletion and stored-view tests go
 * through the cache's Edit instead, where queued scripts act as the user inside the modal dialog.
 * Answers and scripts must be queued before the step that opens a message or dialog. Work the
 * dialog posts, such as restarting a label edit, shows only after RunPostedTasks.
 */
#include "lumen/Training/CacheEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

#include "lumen/Training/PatternCacheFixture_test.h"
#include "lumen/engine/ConfigValues.h"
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

// The editor open without a modal loop over a cache that records, rolled back afterwards.
struct OpenEditor {
    // Recording is switched on before the current step is taken, so every change made through the
    // dialog lies after that step and the destructor can undo it.
    explicit OpenEditor(CCache& c) : cache(&c) {
        cache->SetUndoRecording(true);
        step = cache->CurrentStep();
        editor = std::make_unique<CCacheEditor>(*cache, Mrw::CUnicodeString(u"DejaVu Sans"), 10);
        editor->Create("LUM_IDD_USER_PATTERN_EDIT");
        // w and list are borrowed from the window just created; they must not be used once the
        // editor is reset.
        w = system.Current();
        list = &w->List(CCacheEditor::kList);
    }
    // The editor goes first, so that no list items refer to patterns while the rollback changes
    // the cache. The rollback matters beyond one test, because several tests open the same shared
    // cache and expect its taught names and flags.
    ~OpenEditor() {
        editor.reset();
        cache->Rollback(step);
        cache->SetUndoRecording(false);
    }
    const std::vector<PatternListItem>& Items() { return editor->Patterns().Items(); }
    // Gives the first match in display order, or -1. The index holds only until the next sort,
    // rename or deletion, so tests look the name up again after each of these.
    int Find(const std::u16string& name) {
        for (size_t i = 0; i < Items().size(); ++i)
            if (Items()[i].name == name) return int(i);
        return -1;
    }
    // Clicks just inside the item's cell, then runs the posted tasks so that the dialog has
    // reacted to the new selection before the test goes on.
    void Select(int item) {
        list->Click({list->CellRect(item).left + 2, list->CellRect(item).top + 2});
        w->RunPostedTasks();
    }
    // As the first member it is destroyed last, so it outlives the editor and the cache reference.
    FakeWindowSystem system;
    // Counted, so the cache stays alive when a test passes a dereferenced temporary, as in
    // OpenEditor e(*SharedTaughtCache()).
    Mrw::CPtr<CCache> cache;
    int32_t step;
    std::unique_ptr<CCacheEditor> editor;
    FakeDialogWindow* w;
    FakeListView* list;
};

// Each test that stores configuration values gets a store of its own.
struct ConfigStore {
    // mkdtemp writes the final name over the X's, hence the writable string. The configuration
    // file is set before the values are built, so that they belong to the temporary store.
    ConfigStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumen-editor-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8((dir / "lumen.ini").string()));
        // Remembers whether this object built the values, so that the destructor leaves alone
        // those that existed before it.
        built = !setupPatternsIsReportView.IsBuilt();
        if (built) BuildConfigValues();
    }
    // Undoes the set-up in reverse, with the directory last. The error_code overload keeps a file
    // system error from being thrown out of a destructor.
    ~ConfigStore() {
        if (built) DestroyConfigValues();
        Mrw::SetConfigurationFile(Mrw::CUnicodeString());
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
    bool built;
};

}  // namespace

TEST(PatternCacheEditor, EmptyCacheGivesAnEmptyListWithoutFocusAndDisabledButtons) {
    Mrw::CPtr<CCache> empty = CCache::CreateCache();
    OpenEditor e(*empty);
    EXPECT_EQ(e.list->GetItemCount(), 0);
    EXPECT_TRUE(e.Items().empty());
    EXPECT_FALSE(e.w->IsEnabled(CCacheEditor::kDelete));
    EXPECT_FALSE(e.w->IsEnabled(CCacheEditor::kProperties));
    EXPECT_EQ(e.w->GetCheck(CCacheEditor::kIconView), 1);
    EXPECT_EQ(e.w->GetCheck(CCacheEditor::kReportView), 0);
    // The keys reach the list directly and bypass the disabled buttons, so the empty selection has
    // to be handled there too.
    e.list->Key(VK_DELETE);  // nothing to delete: no question
    e.list->Key(VK_RETURN);
    EXPECT_TRUE(e.system.Questions().empty());
}

TEST(PatternCacheEditor, ListShowsEveryPatternWithItsNameAndFocusesTheFirst) {
    OpenEditor e(*SharedTaughtCache());
    ASSERT_EQ(e.list->GetItemCount(), int(Items(*SharedTaughtCache()).size()));
    EXPECT_EQ(e.list->GetItemState(0, LVIS_FOCUSED), LVIS_FOCUSED);
    // Name order by code units, equal names by descending id.
    for (int i = 0; i + 1 < e.list->GetItemCount(); ++i) {
        EXPECT_LE(e.list->Text(i, 0), e.list->Text(i + 1, 0));
        if (e.Items()[i].name == e.Items()[i + 1].name)
            EXPECT_GT(e.Items()[i].pattern->GetId(), e.Items()[i + 1].pattern->GetId());
    }
    // Code unit order puts "A" (0x41) before "a" (0x61); the shared cache holds two patterns named
    // "a", which take the next two places.
    EXPECT_EQ(e.list->Text(0, 0), u"A");
    EXPECT_EQ(e.list->Text(1, 0), u"a");
    EXPECT_EQ(e.list->Text(2, 0), u"a");
    // Font: the face given at its points for 96 pixels per inch; small cells as high as the
    // taller of it and the dialog's font (11), the box as high as the dialog's font.
    EXPECT_EQ(e.list->font, (SFont{u"DejaVu Sans", -13, ANSI_CHARSET}));
    // 10 points at 96 pixels per inch are 10 * 96 / 72 = 13.33, so 13 pixels, which beats the
    // dialog font's 11.
    EXPECT_EQ(e.list->small.height, 13);
    EXPECT_EQ(e.list->small.width, 18);
    // The box is 11 by 11 (3 to 14, 1 to 12), which leaves one pixel above and one below in the 13
    // pixel cell.
    EXPECT_EQ(e.editor->Patterns().CheckBoxSquare(), (CRect{3, 1, 14, 12}));
    // Only the two check box images exist so far: item pictures are built when an item's image is
    // first asked for.
    EXPECT_EQ(e.list->small.images.size(), 2u);
}

TEST(PatternCacheEditor, BoldColumnTwiceSortsBoldFirstThenLastTiesByNameAndDescendingId) {
    OpenEditor e(*SharedTaughtCache());
    e.w->Click(CCacheEditor::kReportView);
    ASSERT_EQ(e.list->GetColumnCount(), 5);
    EXPECT_EQ(e.list->columns[1].first, u"Bold");
    // The first click moves the sort from the name column to Bold, ascending, which here means
    // bold first; the second click on the same column reverses it.
    for (bool boldFirst : {true, false}) {
        e.list->ClickColumn(1);
        EXPECT_EQ(e.editor->Patterns().SortAscending(), boldFirst);
        const auto& items = e.Items();
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            const bool a = items[i].pattern->GetFlags() & kBold, b = items[i + 1].pattern->GetFlags() & kBold;
            if (a != b) {
                // Wherever the flag changes between neighbours, the upper one must be of the
                // leading kind. That also rules out a second change further down, since its upper
                // item would be of the other kind.
                EXPECT_EQ(a, boldFirst) << i;
                continue;
            }
            EXPECT_LE(items[i].name, items[i + 1].name) << i;  // ties by name, always ascending
            if (items[i].name == items[i + 1].name)
                EXPECT_GT(items[i].pattern->GetId(), items[i + 1].pattern->GetId());
        }
        // Both "a" patterns are bold: they stand together, the later taught first.
        const int first = e.Find(u"a");
        ASSERT_GE(first, 0);
        EXPECT_EQ(e.Items()[first + 1].name, u"a");
    }
}

TEST(PatternCacheEditor, ASortKeepsTheSelectionWithItsItem) {
    OpenEditor e(*SharedTaughtCache());
    e.w->Click(CCacheEditor::kReportView);
    const int b = e.Find(u"b");
    e.Select(b);
    e.list->ClickColumn(1);
    const int now = e.Find(u"b");
    // Makes sure the sort really moved the item; otherwise the checks below would pass even if the
    // selection stayed at its old index.
    EXPECT_NE(now, b);
    EXPECT_EQ(e.list->GetItemState(now, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    // A count of one shows that the old position did not stay selected as well.
    EXPECT_EQ(e.list->GetSelectedCount(), 1);
    EXPECT_EQ(e.list->visibleItem, now);
}

TEST(PatternCacheEditor, SubscriptOnASuperscriptPatternShowsBothCellsChanged) {
    OpenEditor e(*SharedTaughtCache());
    e.w->Click(CCacheEditor::kReportView);
    const int s = e.Find(u"s");
    ASSERT_EQ(e.list->Image(s, 4), 1);
    ASSERT_EQ(e.list->Image(s, 3), 0);
    // Taken before the click, because the list fetches images from its owner: a changed flag shows
    // on screen only once the cells are redrawn.
    const int redraws = e.list->redrawCount;
    const CRect icon = e.list->SubItemIconRect(s, 3);
    const CRect& box = e.editor->Patterns().CheckBoxSquare();
    // The box square is relative to the icon cell, so both offsets are added; 3 more pixels land
    // well inside its 11.
    e.list->Click({icon.left + box.left + 3, icon.top + box.top + 3});
    // Masking both bits proves that setting subscript also cleared superscript, not just that
    // subscript was added.
    EXPECT_EQ(e.Items()[s].pattern->GetFlags() & (kSub | kSuper), kSub);
    EXPECT_EQ(e.list->Image(s, 3), 1);
    EXPECT_EQ(e.list->Image(s, 4), 0);
    EXPECT_GT(e.list->redrawCount, redraws);
    // Beside the box (on the cell's label) nothing toggles.
    const CRect cell = e.list->CellRect(s, 3);
    e.list->Click({cell.right - 2, cell.top + 2});
    EXPECT_EQ(e.Items()[s].pattern->GetFlags() & (kSub | kSuper), kSub);
    // The box images: unchecked at 0, checked at 1, pictures from 2 on.
    EXPECT_GE(e.list->Image(s, 0), 2);
}

TEST(PatternCacheEditor, RenameRestartsOnEmptyOrRefusedAndKeepsTheAcceptedItemSelected) {
    OpenEditor e(*SharedTaughtCache());
    const int c = e.Find(u"c");
    e.Select(c);
    e.list->Key(VK_F2);
    ASSERT_EQ(e.list->editingItem, c);
    // An empty name restarts the edit without a message, while the refused one shows a message
    // first, so only that one needs a queued answer.
    for (const std::u16string text : {std::u16string(u""), std::u16string(u"c\x02")}) {
        if (!text.empty()) e.system.Answer(IDOK);  // the message that the character cannot be trained
        e.list->EndLabelEdit(&text);
        // The edit has ended here and comes back only with the posted tasks.
        EXPECT_FALSE(e.list->IsEditingLabel());
        e.w->RunPostedTasks();
        EXPECT_EQ(e.list->editingItem, c);
        EXPECT_EQ(e.Items()[c].name, u"c");
    }
    const std::u16string accepted = u"zz";  // a new ligature, answered Yes
    e.system.Answer(IDYES);
    e.list->EndLabelEdit(&accepted);
    e.w->RunPostedTasks();
    EXPECT_FALSE(e.list->IsEditingLabel());
    const int now = e.Find(u"zz");
    ASSERT_EQ(now, e.list->GetItemCount() - 1);  // sorted last
    EXPECT_EQ(e.list->GetItemState(now, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    // Index c now belongs to another item, since the renamed one moved to the end; it must not
    // have inherited the selection.
    EXPECT_EQ(e.list->GetItemState(c, LVIS_SELECTED | LVIS_FOCUSED), 0);
    EXPECT_EQ(e.list->visibleItem, now);
    EXPECT_EQ(e.Items()[now].pattern->GetName(), Mrw::CUnicodeString(u"zz"));
    // Cancelled: nothing.
    e.list->EditLabel(now);
    // A null text means the edit was cancelled, unlike the empty string above, which starts it
    // again.
    e.list->EndLabelEdit(nullptr);
    EXPECT_EQ(e.Items()[now].name, u"zz");
}

TEST(PatternCacheEditor, SeventyPatternsInIconViewRebuildTheirPicturesWhenScrolledThrough) {
    const Mrw::CPtr<CCache> cache = TaughtCache("BCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+!?%&#@$/[](){}");
    OpenEditor e(*cache);
    const int count = e.list->GetItemCount();
    // More items than the 64 large pictures kept at a time, so one pass through the list has to
    // discard some and the second pass has to build them again.
    ASSERT_GE(count, 70);
    std::vector<std::vector<uint32_t>> first(static_cast<size_t>(count));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const int index = e.list->Image(i, 0);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, int(e.list->large.images.size()));
            ASSERT_LE(e.list->large.images.size(), size_t(CPatternsList::kMaxLargeImages + 1));
            // Both image lists grow and are reset together; the small one is ahead by its two
            // check box images.
            EXPECT_EQ(e.list->small.images.size(), e.list->large.images.size() + 2);
            // Read straight after asking for the image, because a later request may reset the list
            // and give the index to another item. The first pass therefore keeps copies.
            const auto& pixels = e.list->large.images[size_t(index)].Pixels();
            if (pass == 0) first[size_t(i)] = pixels;
            else EXPECT_EQ(pixels, first[size_t(i)]) << "item " << i;
        }
    }
    // Framed in the border colour; the glyph inside.
    const GANTRY::CDibBitmap& picture = e.list->large.images[size_t(e.list->Image(0, 0))];
    EXPECT_EQ(picture.Pixel(0, 0), 0xC0C0C0u);
    EXPECT_EQ(picture.Pixel(63, 40), 0xC0C0C0u);
    int ink = 0;
    // Counts dark pixels by their lowest byte; the border's 0xC0 is 192, so the frame does not
    // count as ink.
    for (uint32_t p : picture.Pixels()) ink += (p & 0xFF) < 100;
    EXPECT_GT(ink, 30);
}

TEST(PatternCacheEditor, TwoLetterTypeAheadMatchesTheWholeOtherCaseLetterAndThePrefix) {
    OpenEditor e(*SharedTaughtCache());
    const int upper = e.Find(u"A"), a = e.Find(u"a"), ab = e.Find(u"ab"), b = e.Find(u"b");
    ASSERT_LT(upper, a);
    // With both "a" items side by side, a start of a + 2 below skips them and reaches the longer
    // name.
    ASSERT_EQ(e.Items()[a + 1].name, u"a");
    CPatternsList& list = e.editor->Patterns();
    EXPECT_EQ(list.FindItem(u"aB", 0, false), upper);  // "A" is its first letter in the other case
    EXPECT_EQ(list.FindItem(u"aB", a + 2, false), ab);
    // "A" and "ab" both sort before "b", so a search from there finds nothing unless it wraps
    // round to the top.
    EXPECT_EQ(list.FindItem(u"aB", b, false), -1);
    EXPECT_EQ(list.FindItem(u"aB", b, true), upper);
    EXPECT_EQ(list.FindItem(u"", b, false), b);
    // A negative start counts as the top of the list, and "f" matches as the whole first letter
    // typed, in the other case.
    EXPECT_EQ(list.FindItem(u"Fi", -5, false), e.Find(u"f"));
}

TEST(PatternCacheEditor, DeleteAskedNoKeepsYesRemovesAndCancelGivesThemBack) {
    const Mrw::CPtr<CCache> cache = SharedTaughtCache();
    const size_t before = Items(*cache).size();
    // The editor is a global hook that Edit calls, so the test installs it and takes it out again
    // at the end.
    SetUserPatternEditor(&EditUserPatterns);
    FakeWindowSystem system;
    std::vector<std::u16string> names;
    // Edit runs once for both scripts: this one leaves the dialog open, and the next continues in
    // it, finds Delete disabled because nothing is selected any more, and cancels.
    system.Script([&](FakeDialogWindow& w) {
        FakeListView& list = w.List(CCacheEditor::kList);
        list.Click({list.CellRect(3).left + 2, list.CellRect(3).top + 2});
        // MK_CONTROL adds the item to the selection instead of replacing it, so two patterns are
        // selected.
        list.Click({list.CellRect(5).left + 2, list.CellRect(5).top + 2}, MK_CONTROL);
        w.RunPostedTasks();  // the toolkit's turn: the buttons follow the selection
        system.Answer(IDNO);
        w.Click(CCacheEditor::kDelete);
        EXPECT_EQ(list.GetItemCount(), int(before));
        EXPECT_EQ(Items(*cache).size(), before);
        system.Answer(IDYES);
        list.Key(VK_DELETE);
        EXPECT_EQ(list.GetItemCount(), int(before) - 2);
        EXPECT_EQ(Items(*cache).size(), before - 2);
        EXPECT_EQ(list.GetSelectedCount(), 0);
    });
    system.Script([&](FakeDialogWindow& w) {
        EXPECT_FALSE(w.IsEnabled(CCacheEditor::kDelete));
        w.Click(IDCANCEL);
    });
    EXPECT_FALSE(cache->Edit(0, Mrw::CUnicodeString(), 0));
    SetUserPatternEditor(nullptr);
    // One question for each request, not for each pattern: the button's, answered No, and the
    // key's, answered Yes.
    EXPECT_EQ(system.Questions().size(), 2u);
    // The deletion had already reached the cache inside the dialog; cancelling made Edit roll it
    // back.
    EXPECT_EQ(Items(*cache).size(), before);
}

TEST(PatternCacheEditor, OkStoresTheViewAndTheNextEditorOpensInIt) {
    // Declared first, so that the stored view is available to both dialogs and goes away after
    // everything else in the test.
    ConfigStore store;
    const Mrw::CPtr<CCache> cache = SharedTaughtCache();
    SetUserPatternEditor(&EditUserPatterns);
    FakeWindowSystem system;
    system.Script([&](FakeDialogWindow& w) {
        EXPECT_EQ(w.List(CCacheEditor::kList).mode, ListViewMode::Icon);
        w.Click(CCacheEditor::kIconView);  // either button switches
        EXPECT_EQ(w.List(CCacheEditor::kList).mode, ListViewMode::Report);
        EXPECT_EQ(w.GetCheck(CCacheEditor::kReportView), 1);
        w.Click(IDOK);
    });
    EXPECT_TRUE(cache->Edit(0, Mrw::CUnicodeString(), 0));
    EXPECT_TRUE(setupPatternsIsReportView->Get());
    // The default font's 11 pixels give 11 * 72 / 96 = 8.25, so 8 points, and these give 8 * 96 /
    // 72 = 10.67, so 11 pixels again.
    system.Script([&](FakeDialogWindow& w) {
        EXPECT_EQ(w.List(CCacheEditor::kList).mode, ListViewMode::Report);
        // An empty face and no size take the default GUI font: 11 pixels at 96 are 8 points.
        EXPECT_EQ(w.List(CCacheEditor::kList).font, (SFont{u"Sans", -11, ANSI_CHARSET}));
        w.Click(IDCANCEL);
    });
    EXPECT_FALSE(cache->Edit(0, Mrw::CUnicodeString(), 0));
    SetUserPatternEditor(nullptr);
    EXPECT_TRUE(setupPatternsIsReportView->Get());
}

TEST(PatternCacheEditor, SinglePatternPropertiesRenameReselectsTheItem) {
    OpenEditor e(*SharedTaughtCache());
    const int g = e.Find(u"g");
    e.Select(g);
    // Queued before the double click, which opens the properties dialog and returns once the
    // script has closed it.
    e.system.Script([](FakeDialogWindow& w) {
        EXPECT_STREQ(w.Template().name, "LUM_IDD_USER_PATTERN_PROPERTIES");
        w.SetText(3503, u"Q");
        w.SetCheck(3515, 0);
        w.Click(IDOK);
    });
    e.list->DoubleClick({e.list->CellRect(g).left + 2, e.list->CellRect(g).top + 2});
    // Looked up by the new name, because "Q" (0x51) sorts before "g" (0x67) and the old index no
    // longer fits.
    const int q = e.Find(u"Q");
    ASSERT_GE(q, 0);
    EXPECT_EQ(e.Items()[q].pattern->GetFlags() & kBold, 0);
    EXPECT_EQ(e.list->GetItemState(q, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(e.list->visibleItem, q);
}
