// Tests of the grapheme-to-representative table and of handing out representative numbers.
#include "lumen/VidOvide/results/GridToReprTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/ReprSubstitutions.h"
#include "platform/Marrow/Exception.h"

namespace {

int G(const char* name) { return GetGraphemeByName(name); }

TEST(RepresentativeTable, EachRepresentativeIsAppendedWithItsZero) {
    Mrw::CArray<char> bytes;
    bytes.Add('x');  // what the trigram table held before
    CGridToReprTable table(bytes);
    EXPECT_EQ(table.GetLastGrapheme(), -1);

    table.SetRepresentative(G("b"), "ab");
    table.SetRepresentative(G("a"), "ab");  // the same text again: a second copy
    EXPECT_EQ(table.GetRepresentative(G("b")), 1);
    EXPECT_EQ(table.GetRepresentative(G("a")), 4);
    ASSERT_EQ(bytes.GetSize(), 7);
    EXPECT_EQ(std::memcmp(bytes.GetBuffer(), "xab\0ab", 7), 0);
    EXPECT_EQ(table.GetLastGrapheme(), std::max(G("a"), G("b")));

    // A grapheme on a page of its own, far above the others.
    int high = -1;
    ForEachDefinedGrapheme([&](int id) { high = id; });
    table.SetRepresentative(high, "");
    EXPECT_EQ(table.GetRepresentative(high), 7);
    EXPECT_EQ(table.GetLastGrapheme(), high);
}

TEST(RepresentativeTable, MisuseIsAnInternalError) {
    Mrw::CArray<char> bytes;
    CGridToReprTable table(bytes);
    table.SetRepresentative(G("a"), "a");
    EXPECT_THROW(table.SetRepresentative(G("a"), "b"), Mrw::CInternalError);  // has a value
    EXPECT_THROW(table.GetRepresentative(G("b")), Mrw::CInternalError);      // has none
    int undefined = 0;
    while (IsDefinedGrapheme(undefined)) ++undefined;
    for (int g : {undefined, -1, GraphemeIdsCount})
        EXPECT_THROW(table.SetRepresentative(g, "c"), Mrw::CInternalError) << g;
    EXPECT_EQ(bytes.GetSize(), 2);  // nothing appended by the refused calls
}

TEST(RepresentativeTable, NumbersStopAtEighty) {
    // The message identifiers come from the start-up table, which this program runs.
    int32_t count = 79;
    EXPECT_EQ(AddRepresentative(count), 79);
    EXPECT_EQ(count, 80);
    try {
        AddRepresentative(count);
        ADD_FAILURE() << "the 81st representative was handed out";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_LU_TRIGRAMMS_TOO_MANY_REPRESENTATIVES"));
        EXPECT_EQ(e.Param(0), Mrw::CUnicodeString(u"80"));
        EXPECT_TRUE(e.Param(1).IsEmpty());
        EXPECT_TRUE(e.Param(2).IsEmpty());
    }
    EXPECT_EQ(count, 81);  // the count keeps its raised value

    int32_t fresh = 0;
    for (int i = 0; i < MaxRepresentatives; ++i) EXPECT_EQ(AddRepresentative(fresh), i);
}

}  // namespace
