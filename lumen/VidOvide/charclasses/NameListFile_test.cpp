// Tests of the name-list file reader and the constant store's failure rules.
#include "lumen/VidOvide/charclasses/NameListFile.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {
namespace {

TEST(NameListFile, KeepsFieldsVerbatimAndGroupsEntries) {
    auto units = ParseNameListFile("t.txt",
                                   "# comment\n"
                                   "unit\tfirst\n"
                                   "characters\tA\t , . _ \"1  ,rev \n"
                                   "\n"
                                   "words\tW\t2\n"
                                   "\t:a b\n"
                                   "\t'text\n"
                                   "unit\tsecond\r\n"
                                   "grapheme\t\tUNKNOWN\n");
    ASSERT_EQ(units.size(), 2u);
    ASSERT_EQ(units[0].records.size(), 2u);
    EXPECT_EQ(units[0].records[0].fields.at(0), " , . _ \"1  ,rev ");
    EXPECT_EQ(units[0].records[1].entries.size(), 2u);
    EXPECT_EQ(units[0].records[1].entries[1].fields.at(0), "'text");
    EXPECT_EQ(units[1].label, "second");
    EXPECT_EQ(units[1].records[0].name, "");
    EXPECT_EQ(units[1].records[0].line, 9);
}

TEST(NameListFile, MisplacedLinesAreInternalErrors) {
    for (const char* text : {"characters\tA\ta\n", "unit\tu\n\tentry\n", "unit\tu\nlonely\n", "unit\n"})
        EXPECT_THROW(ParseNameListFile("t.txt", text), Mrw::CInternalError) << text;
}

void Build(CConstantRegistry& registry, const char* text) {
    for (const auto& unit : ParseNameListFile("t.txt", text)) registry.BuildUnit(unit);
}

void BuildFixture(const char* text) {
    CConstantRegistry registry;
    Build(registry, text);
}

TEST(ConstantRegistry, UnionBeforeItsOperandIsAnInternalErrorNotAnEmptySet) {
    EXPECT_THROW(BuildFixture("unit\tu\ncharacterunion\tU\t=Later\t:a\ncharacters\tLater\tb\n"),
                 Mrw::CInternalError);
    CConstantRegistry registry;
    Build(registry, "unit\tu\ncharacters\tFirst\tb\ncharacterunion\tU\t=First\t:a _ж\n");
    const Mrw::CUnicodeSet& u = registry.Get<Mrw::CUnicodeSet>("U");
    EXPECT_EQ(u.Count(), 3);
    EXPECT_TRUE(u.Has(u'ж'));
}

TEST(ConstantRegistry, BadRecordsAreInternalErrors) {
    const char* cases[] = {
        "unit\tu\ncharacters\tA\ta\ncharacters\tA\tb\n",  // built twice
        "unit\tu\nwords\tW\t3\n\t:a\n\t:b\n",              // count differs from the entries
        "unit\tu\nwords\tW\t1\n\tbare\n",                  // entry without ':' or '''
        "unit\tu\nsuffixes\tS\t1\n\t:s t\t1\t17\n",        // last-digit set not built
        "unit\tu\nnosuchkind\tA\ta\n",
        "unit\tu\ncharacterunion\tU\t:a\n",                // a union of one operand
        "unit\tu\ncharacters\tA\tno_such_character_name\n",
        "unit\tu\ncharacters\tA\t\xe4\xb8\x80\n",          // outside Windows-1251
        "unit\tu\nscripts\tS\t1\n\tNoSuchScript\n",
        "unit\tu\ncodeunits\tC\t0020 12345\n",
    };
    for (const char* text : cases) EXPECT_THROW(BuildFixture(text), Mrw::CInternalError) << text;
}

TEST(ConstantRegistry, ReadingAnUnbuiltOrOtherTypedConstantIsAnInternalError) {
    CConstantRegistry registry;
    Build(registry, "unit\tu\ncharacters\tA\ta\n");
    EXPECT_THROW(registry.Get<Mrw::CUnicodeSet>("B"), Mrw::CInternalError);
    EXPECT_THROW(registry.Get<Mrw::CUnicodeString>("A"), Mrw::CInternalError);
}

// Look-ups are remembered by the address of the name's characters: they must still answer for
// the registry asked, after the registry changes, and for whatever the characters now spell.
TEST(ConstantRegistry, RememberedLookupsFollowTheRegistryAndTheName) {
    CConstantRegistry one, two;
    Build(one, "unit\tu\ncharacters\tA\ta\ncharacters\tB\tb c\n");
    Build(two, "unit\tu\ncharacters\tA\td e f\n");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(one.Get<Mrw::CUnicodeSet>("A").Count(), 1);
        EXPECT_EQ(two.Get<Mrw::CUnicodeSet>("A").Count(), 3);
    }
    std::string name = "A";
    EXPECT_EQ(one.Get<Mrw::CUnicodeSet>(name).Count(), 1);
    name[0] = 'B';  // the same buffer, another name
    EXPECT_EQ(one.Get<Mrw::CUnicodeSet>(name).Count(), 2);
    two.Clear();
    EXPECT_THROW(two.Get<Mrw::CUnicodeSet>("A"), Mrw::CInternalError);
    Build(two, "unit\tu\ncharacters\tA\tg h\n");
    EXPECT_EQ(two.Get<Mrw::CUnicodeSet>("A").Count(), 2);
    EXPECT_THROW(two.Get<Mrw::CUnicodeString>("A"), Mrw::CInternalError);
}

TEST(ConstantRegistry, SuffixLastDigitsAndTableEnd) {
    CConstantRegistry registry;
    Build(registry, "unit\tu\ntextset\tSuffixDigits1\t1\nsuffixes\tS\t2\n\t:s t\t1\t17\n\t't h\t-\t0\n");
    const CSuffixTable& table = registry.Get<CSuffixTable>("S");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].text, Mrw::CUnicodeString(u"st"));
    EXPECT_TRUE(table[0].AcceptsLastDigit(u'1'));
    EXPECT_FALSE(table[0].AcceptsLastDigit(u'2'));
    EXPECT_EQ(table[0].flags, 17u);
    EXPECT_EQ(table[1].text, Mrw::CUnicodeString(u"t h"));  // a literal keeps its spaces
    EXPECT_TRUE(table[1].AcceptsLastDigit(u'7'));
    EXPECT_TRUE(table[2].text.IsEmpty());
}

}  // namespace
}  // namespace Lumen
