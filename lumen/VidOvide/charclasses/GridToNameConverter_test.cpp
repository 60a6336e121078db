// Tests of the display text chosen for a grapheme.
#include "lumen/VidOvide/charclasses/GridToNameConverter.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {
namespace {

class GridToNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& unit : ConstantUnits())
            if (unit.label == "shared character sets") ModuleConstants().BuildUnit(unit);
        sources.isDefined = [](int g) { return g == 7; };
        sources.translations = [this](int) { return translations; };
        // "o" sits well on the reference, "O" badly, everything else in between.
        sources.graphemesOf = [](char16_t c) { return std::vector<int>{c}; };
        sources.penalty = [](int g, const std::vector<int16_t>&) {
            return g == 'o' ? 1 : g == 'O' ? 50 : 10;
        };
        Mrw::CUnicodeSet all;
        all.AddRange(1, 0xFFFD);
        converter.SetAllowedCharacters(all);
    }
    void TearDown() override { ModuleConstants().Clear(); }
    using T = SGridToNameSources::STranslation;
    std::vector<T> translations;
    SGridToNameSources sources;
    CGridToNameConverter converter;
};

TEST_F(GridToNameTest, PreferredCaseBeatsPenalty) {
    translations = {T{u"o", 8}, T{u"O", 8}};
    converter.SetReference({1, 2});
    EXPECT_EQ(ConvertGridToName(7, converter, sources), Mrw::CUnicodeString(u"o"));
    converter.SetPreferredCase(CGridToNameConverter::PC_Upper);
    EXPECT_EQ(ConvertGridToName(7, converter, sources), Mrw::CUnicodeString(u"O"));
}

TEST_F(GridToNameTest, CandidatesByFlagsAndAllowedCharacters) {
    translations = {T{u"a", 9}, T{u"b", 10}, T{u"c", 0}, T{u"\u0431", 8}, T{u"d", 8}};
    // Flags 9 and 10 have bit 0 or 1 set, 0 lacks bit 3; without a reference the lower script
    // block wins: Latin "d" over Cyrillic.
    EXPECT_EQ(ConvertGridToName(7, converter, sources), Mrw::CUnicodeString(u"d"));
    converter.SetAllowedCharacters(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"\u0431")));
    EXPECT_EQ(ConvertGridToName(7, converter, sources), Mrw::CUnicodeString(u"\u0431"));
    converter.SetAllowedCharacters(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"xyz")));
    EXPECT_TRUE(ConvertGridToName(7, converter, sources).IsEmpty());
}

TEST_F(GridToNameTest, LowercaseBreaksTheLastTieAndServiceCharactersAreNeverAllowed) {
    translations = {T{u"A", 8}, T{u"a", 8}};
    EXPECT_EQ(ConvertGridToName(7, converter, sources), Mrw::CUnicodeString(u"a"));
    EXPECT_FALSE(converter.AllowedCharacters().Has(UnicodeLangInfo::GetCharacter("UNKNOWN")));
    EXPECT_FALSE(converter.AllowedCharacters().Has(u' '));
    EXPECT_THROW(ConvertGridToName(8, converter, sources), Mrw::CInternalError);
}

// The module's own tables: grapheme "O" reads as Latin, Greek and Cyrillic O and o and as the
// digit zero (a translation that the converter never offers).
class GridToNameTablesTest : public GridToNameTest {
protected:
    static void SetUpTestSuite() {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        CreateGlobalTranslationTable();
    }
    static void TearDownTestSuite() {
        DestroyGlobalTranslationTable();
        DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }
};

TEST_F(GridToNameTablesTest, LetterOFromTheGlobalTable) {
    const int o = GetGraphemeByName("O");
    SGridToNameSources tables = GridToNameTableSources();
    EXPECT_EQ(ConvertGridToName(o, converter, tables), Mrw::CUnicodeString(u"o"));
    converter.SetPreferredCase(CGridToNameConverter::PC_Upper);
    EXPECT_EQ(ConvertGridToName(o, converter, tables), Mrw::CUnicodeString(u"O"));
    converter.SetPreferredCase(CGridToNameConverter::PC_None);
    converter.SetAllowedCharacters(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"\u041E\u043E0")));
    EXPECT_EQ(ConvertGridToName(o, converter, tables), Mrw::CUnicodeString(u"\u043E"));
    converter.SetAllowedCharacters(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"0")));
    EXPECT_TRUE(ConvertGridToName(o, converter, tables).IsEmpty());
    EXPECT_THROW(ConvertGridToName(0, converter, tables), Mrw::CInternalError);
    // A reference list needs the geometry description.
    converter.SetAllowedCharacters(Mrw::CUnicodeSet(Mrw::CUnicodeString(u"Oo")));
    converter.SetReference({1});
    EXPECT_THROW(ConvertGridToName(o, converter, tables), Mrw::CInternalError);
    SGridToNameSources withGeometry = GridToNameTableSources(
        [](int g, const std::vector<int16_t>&) { return g == GetGraphemeByName("O") ? 5 : 1; });
    EXPECT_EQ(ConvertGridToName(o, converter, withGeometry), Mrw::CUnicodeString(u"o"));
}

}  // namespace
}  // namespace Lumen
