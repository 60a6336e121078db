// Tests of the grapheme class tables: building from name lists, the two ways of adding a class,
// and the lists that break the rules.
#include "lumen/VidOvide/charclasses/GraphemeClasses.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {
namespace {

class GraphemeClassesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CGraphemeSet::InitAllocator(); }
    static void TearDownTestSuite() { CGraphemeSet::ReleaseAllocator(); }
    static int G(const char* name) { return GetGraphemeByName(name); }
    static CGraphemeSet Set(const char* names) {
        CGraphemeSet set;
        set.FromString(names);
        return set;
    }
};

TEST_F(GraphemeClassesTest, ListsBecomeClassesHeadedByTheirFirstGrapheme) {
    const char* const lists[] = {"| 1 l I l1 | ", "U u1", nullptr};
    CGraphemeClasses classes(lists);
    for (const char* name : {"|", "1", "l", "I", "l1"})
        EXPECT_EQ(classes.GetClass(G(name)), G("|")) << name;
    EXPECT_EQ(classes.GetClass(G("u1")), G("U"));
    EXPECT_EQ(classes.GetClass(G("a")), G("a"));  // named by no list
    EXPECT_EQ(classes.GetClass(0), 0);
    EXPECT_EQ(classes.GetClass(CGraphemeClasses::ClassedIdsCount),
              CGraphemeClasses::ClassedIdsCount);
    EXPECT_EQ(classes.GetClass(FirstCharacterGrapheme + 0x4E00), FirstCharacterGrapheme + 0x4E00);
    EXPECT_EQ(classes.Representatives(), Set("| U"));
    CGraphemeClasses copy(classes);
    EXPECT_EQ(copy.GetClass(G("l1")), G("|"));
    EXPECT_EQ(copy.Representatives(), classes.Representatives());
}

TEST_F(GraphemeClassesTest, BrokenListsAreInternalErrors) {
    const char* const twoClasses[] = {"| 1", "l 1", nullptr};
    EXPECT_THROW(CGraphemeClasses{twoClasses}, Mrw::CInternalError);
    const char* const emptyClass[] = {"| 1", "  ", nullptr};
    EXPECT_THROW(CGraphemeClasses{emptyClass}, Mrw::CInternalError);
    const char* const unknown[] = {"| no_such_grapheme", nullptr};
    EXPECT_THROW(CGraphemeClasses{unknown}, Mrw::CInternalError);
    EXPECT_THROW(CGraphemeClasses{static_cast<const char* const*>(nullptr)}, Mrw::CInternalError);
    // A character grapheme lies beyond the classed ids.
    EXPECT_THROW((CGraphemeClasses{{{G("|"), FirstCharacterGrapheme + 0x4E00}}}),
                 Mrw::CInternalError);
}

TEST_F(GraphemeClassesTest, AddingAClassOfASet) {
    const char* const lists[] = {"U u1", nullptr};
    CGraphemeClasses classes(lists);
    classes.AddClass(G("O"), Set("0 O1"));
    EXPECT_EQ(classes.GetClass(G("0")), G("O"));
    EXPECT_EQ(classes.GetClass(G("O1")), G("O"));
    EXPECT_TRUE(classes.Representatives().Has(G("O")));
    // The representative must be its own class, the set must meet no representative and hold
    // only graphemes of their own class.
    EXPECT_THROW(classes.AddClass(G("u1"), Set("a")), Mrw::CInternalError);
    EXPECT_THROW(classes.AddClass(G("a"), Set("b U")), Mrw::CInternalError);
    EXPECT_THROW(classes.AddClass(G("a"), Set("b u1")), Mrw::CInternalError);
    EXPECT_THROW(classes.AddClass(0, Set("b")), Mrw::CInternalError);  // id 0 is never defined
    EXPECT_EQ(classes.GetClass(G("b")), G("b"));
}

}  // namespace
}  // namespace Lumen
