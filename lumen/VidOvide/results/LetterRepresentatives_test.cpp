// The letter-to-representative table's relation, grouping, masks and size.
#include <gtest/gtest.h>

#include "lumen/VidOvide/results/ReprSubstitutions.h"
#include "platform/Marrow/Exception.h"

namespace {

Mrw::CUnicodeSet Set(std::u16string_view text) { return Mrw::CUnicodeSet(Mrw::CUnicodeString(text)); }

}  // namespace

TEST(LetterRepresentatives, RelationSlotsDefaultsAndIteration) {
    CLetterRelation relation(Set(u"x"));
    EXPECT_EQ(relation.Get(u'a'), Set(u"ax"));  // no slot: the default set and the letter
    relation.GetOrCreate(u'b').Add(u'c');
    EXPECT_EQ(relation.Get(u'b'), Set(u"bcx"));
    relation.GetOrCreate(u'\u0430');
    relation.GetOrCreate(u'\uFFFF');
    std::u16string slots;
    for (int c = relation.Next(0); c >= 0; c = relation.Next(c + 1)) slots += char16_t(c);
    EXPECT_EQ(slots, u"b\u0430\uFFFF");
    CLetterRelation empty;
    EXPECT_EQ(empty.Next(0), -1);
    EXPECT_EQ(empty.Get(u'q'), Set(u"q"));
}

TEST(LetterRepresentatives, GroupsAreMutualRelations) {
    CLetterRelation relation;
    // a and A both ways; b holds c, c does not hold b; d is related to a letter outside the input.
    relation.GetOrCreate(u'a').Add(u'A');
    relation.GetOrCreate(u'A').Add(u'a');
    relation.GetOrCreate(u'b').Add(u'c');
    relation.GetOrCreate(u'd').Add(u'D');
    relation.GetOrCreate(u'D').Add(u'd');
    CLetterToReprTable table;
    int32_t count = 1;
    table.Build(count, relation, Set(u"Aabcd"));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(table.GetRepresentative(u'A'), table.GetRepresentative(u'a'));
    EXPECT_NE(table.GetRepresentative(u'b'), table.GetRepresentative(u'c'));  // one way only
    EXPECT_EQ(table.GetRepresentative(u'D'), table.GetRepresentative(u'd'));  // outside the input
    for (char16_t c : std::u16string_view(u"AabcdD")) {
        EXPECT_NE(table.GetRepresentative(c), 0) << char(c);
        EXPECT_TRUE(table.GetLetters().Has(c));
    }
    // A letter that two groups would take: the relation is not an equivalence.
    CLetterRelation broken;
    broken.GetOrCreate(u'a').Add(u'b');
    broken.GetOrCreate(u'b').Add(u'a');
    broken.GetOrCreate(u'b').Add(u'c');
    broken.GetOrCreate(u'c').Add(u'b');
    CLetterToReprTable twice;
    int32_t n = 1;
    twice.SetRepresentative(u'b', 9);
    EXPECT_THROW(twice.Build(n, broken, Set(u"a")), Mrw::CInternalError);
}

TEST(LetterRepresentatives, MasksLimitAndSize) {
    CLetterToReprTable table;
    EXPECT_EQ(table.RepresentativeMask(Set(u"xyz")), (std::array<uint32_t, 3>{1, 0, 0}));  // no slots: bit 0
    EXPECT_EQ(table.RepresentativeMask({}), (std::array<uint32_t, 3>{0, 0, 0}));
    table.SetRepresentative(u'a', 33);
    table.SetRepresentative(u'b', 95);
    EXPECT_EQ(table.RepresentativeMask(Set(u"ab")), (std::array<uint32_t, 3>{0, 2, 0x80000000}));
    // The 81st representative is refused with the limit; the letters before keep theirs.
    CLetterRelation relation;
    std::u16string many;
    for (int i = 0; i < 90; ++i) many += char16_t(0x4E00 + i);
    CLetterToReprTable full;
    int32_t count = 1;
    try {
        full.Build(count, relation, Set(many));
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id().ToUtf8(), "ERR_LU_TRIGRAMMS_TOO_MANY_REPRESENTATIVES");
        EXPECT_EQ(e.Param(0).ToUtf8(), "80");
    }
    EXPECT_EQ(full.GetRepresentative(char16_t(0x4E00 + 78)), 79);
    EXPECT_EQ(full.GetRepresentative(char16_t(0x4E00 + 79)), 0);
    // Shrinking to 300 keeps two pages and drops the entries from 300 on.
    CLetterToReprTable sized;
    for (int c : {5, 299, 300, 511, 512, 40000}) sized.SetRepresentative(char16_t(c), 7);
    sized.SetSize(300);
    EXPECT_EQ(sized.GetSize(), 300);
    for (int c : {5, 299}) EXPECT_EQ(sized.GetRepresentative(char16_t(c)), 7) << c;
    for (int c : {300, 511, 512, 40000}) EXPECT_FALSE(sized.HasEntry(char16_t(c))) << c;
    sized.SetSize(65536);
    EXPECT_EQ(sized.GetRepresentative(char16_t(300)), 0);
    EXPECT_THROW(sized.SetSize(-1), Mrw::CInternalError);
}
