#include "lumen/LineFrag/UserPatternItem.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lumen/LineFrag/CachePattern.h"
#include "lumen/LineFrag/CachePatternFixture_test.h"
#include "lumen/LineFrag/TrainingImagesFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace TrainingImagesTest;

// A cache of one pattern named name, learned with options, and its item.
struct OnePattern {
    explicit OnePattern(uint32_t options, const char16_t* name = u"a") {
        CTrainingImages images;
        images.items.emplace_back(new CRenderedTrainingImage(CachePatternTest::BlockImage(9, 20), 18));
        cache->AddPatterns(&images, Mrw::CUnicodeString(name), options);
        Mrw::CArray<Mrw::CPtr<IUserPatternItem>> items;
        cache->GetItems(items);
        EXPECT_EQ(items.GetSize(), 1);
        item = items[0];
    }
    Mrw::CPtr<CCache> cache = CCache::CreateCache();
    Mrw::CPtr<IUserPatternItem> item;
};

}  // namespace

TEST(UserPatternItem, FlagsNameIdAndComment) {
    OnePattern p(USER_PATTERN_BOLD | USER_PATTERN_SUPERSCRIPT);
    EXPECT_EQ(p.item->GetFlags(), 18);
    EXPECT_EQ(p.item->GetName(), Mrw::CUnicodeString(u"a"));
    EXPECT_EQ(p.item->GetId(), p.cache->Patterns().GetHead()->id);
    EXPECT_EQ(p.item->GetComment(), Mrw::CUnicodeString());
    EXPECT_TRUE(p.item->GetBitmap(16, 16));
    EXPECT_EQ(OnePattern(USER_PATTERN_ITALIC | USER_PATTERN_SUBSCRIPT).item->GetFlags(), 12);
}

TEST(UserPatternItem, SetFlagsCases) {
    struct Case {
        uint32_t options;
        int32_t value, mask, want;
    };
    const Case cases[] = {
        {USER_PATTERN_BOLD, 0, 2, 0},                                 // not bold
        {0, 2, 2, 2},                                                 // bold
        {USER_PATTERN_ITALIC, 0, 4, 0},
        {0, 4, 4, 4},
        {USER_PATTERN_SUPERSCRIPT, 8, 8, 8},                          // superscript becomes subscript
        {USER_PATTERN_SUPERSCRIPT, 0, 8, 16},                         // stays superscript
        {USER_PATTERN_SUBSCRIPT, 0, 8, 0},                            // subscript becomes normal
        {USER_PATTERN_SUBSCRIPT, 0, 16, 8},
        {USER_PATTERN_SUBSCRIPT, 16, 24, 16},                         // both bits: the value decides
        {USER_PATTERN_SUPERSCRIPT, 0, 24, 0},
        {USER_PATTERN_BOLD | USER_PATTERN_ITALIC, 4, 6, 4},
    };
    for (const Case& c : cases) {
        OnePattern p(c.options);
        p.cache->ClearModified();
        p.item->SetFlags(c.value, c.mask);
        EXPECT_EQ(p.item->GetFlags(), c.want) << c.options << " " << c.value << "/" << c.mask;
        EXPECT_EQ(p.cache->GetAttributes() & 1, 1);
    }
    OnePattern p(0);
    EXPECT_THROW(p.item->SetFlags(0, 1), Mrw::CInternalError);
    EXPECT_THROW(p.item->SetFlags(24, 24), Mrw::CInternalError);
}

TEST(UserPatternItem, RefusedNameChangesNothingAcceptedNameIsUndoable) {
    OnePattern p(0);
    p.cache->ClearModified();
    EXPECT_FALSE(p.item->SetName(Mrw::CUnicodeString(u"b\x01")));
    EXPECT_FALSE(p.item->SetName(Mrw::CUnicodeString()));
    EXPECT_EQ(p.item->GetName(), Mrw::CUnicodeString(u"a"));
    EXPECT_EQ(p.cache->GetAttributes() & 1, 0);

    p.cache->SetUndoRecording(true);
    const int32_t step = p.cache->CurrentStep();
    ASSERT_TRUE(p.item->SetName(Mrw::CUnicodeString(u"B")));
    EXPECT_EQ(p.item->GetName(), Mrw::CUnicodeString(u"B"));
    EXPECT_EQ(p.cache->Patterns().GetHead()->key.grapheme, GetGraphemeByName("B"));
    EXPECT_EQ(p.cache->Patterns().GetHead()->letterCase, 2);
    EXPECT_EQ(p.cache->GetAttributes() & 1, 1);
    p.cache->Rollback(step);
    EXPECT_EQ(p.item->GetName(), Mrw::CUnicodeString(u"a"));
}

TEST(UserPatternItem, DeletedPatternLeavesAnInertItem) {
    OnePattern p(USER_PATTERN_BOLD);
    const int32_t id = p.item->GetId();
    p.cache->DeleteItem(p.item.Get());
    EXPECT_EQ(p.cache->PatternCount(), 0);
    EXPECT_EQ(p.item->GetId(), id);
    EXPECT_EQ(p.item->GetName(), Mrw::CUnicodeString());
    EXPECT_FALSE(p.item->GetBitmap(16, 16));
    EXPECT_FALSE(p.item->SetName(Mrw::CUnicodeString(u"c")));
    p.item->SetFlags(0, 2);
    EXPECT_EQ(p.item->GetFlags(), 0);
    p.cache->DeleteItem(p.item.Get());  // unknown id: nothing
    p.cache->DeleteItem(nullptr);
}

namespace {

// An editor that renames the first pattern, deletes the second and ends with a scripted
// result; it notes whether the cache recorded while it ran.
struct SEditorScript {
    int result = 1;
    bool recording = false;
    bool throws = false;
    int calls = 0;
};
SEditorScript g_script;

int ScriptedEditor(uintptr_t, IUserPattern& patterns, const Mrw::CUnicodeString&, int) {
    ++g_script.calls;
    g_script.recording = dynamic_cast<CCache&>(patterns).IsRecording();
    Mrw::CArray<Mrw::CPtr<IUserPatternItem>> items;
    patterns.GetItems(items);
    items[0]->SetFlags(USER_PATTERN_ITEM_BOLD, USER_PATTERN_ITEM_BOLD);
    patterns.DeleteItem(items[1].Get());
    if (g_script.throws) throw std::runtime_error("editor");
    return g_script.result;
}

struct SEditorScope {
    explicit SEditorScope(UserPatternEditor e) { SetUserPatternEditor(e); }
    ~SEditorScope() { SetUserPatternEditor(nullptr); }
};

}  // namespace

TEST(UserPatternItem, EditKeepsAnAcceptedEditAndRollsBackEveryOtherEnd) {
    struct Case {
        UserPatternEditor editor;
        int result;
        bool throws;
        bool kept;
    } cases[] = {
        {&ScriptedEditor, 1, false, true},
        {&ScriptedEditor, 2, false, false},
        {&ScriptedEditor, 0, false, false},
        {&ScriptedEditor, 1, true, false},
        {nullptr, 1, false, false},
    };
    for (const Case& c : cases) {
        OnePattern p(0, u"a");
        CTrainingImages more;
        more.items.emplace_back(new CRenderedTrainingImage(CachePatternTest::BlockImage(12, 20), 18));
        p.cache->AddPatterns(&more, Mrw::CUnicodeString(u"b"), 0);
        p.cache->SetAttributes(1, 0);
        g_script = SEditorScript{c.result, false, c.throws, 0};
        SEditorScope scope(c.editor);
        IUserPattern& patterns = *p.cache;
        bool answer = false;
        if (c.throws)
            EXPECT_THROW(patterns.Edit(0, Mrw::CUnicodeString(u"Serif"), 12), std::runtime_error);
        else
            answer = patterns.Edit(0, Mrw::CUnicodeString(u"Serif"), 12);
        EXPECT_EQ(answer, c.kept && !c.throws);
        EXPECT_EQ(g_script.calls, c.editor != nullptr ? 1 : 0);
        if (c.editor != nullptr) EXPECT_TRUE(g_script.recording);
        EXPECT_FALSE(p.cache->IsRecording());
        EXPECT_EQ(p.cache->PatternCount(), c.kept ? 1 : 2);
        Mrw::CArray<Mrw::CPtr<IUserPatternItem>> items;
        p.cache->GetItems(items);
        EXPECT_EQ(items[0]->GetFlags(), c.kept ? USER_PATTERN_ITEM_BOLD : 0);
        EXPECT_EQ(p.cache->GetAttributes(), c.kept ? 1u : 0u);
    }
}
