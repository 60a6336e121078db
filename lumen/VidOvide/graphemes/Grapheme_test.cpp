// Grapheme ids, names, codes and texts over Lumen's own catalog.
#include "lumen/VidOvide/graphemes/Grapheme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Exception.h"

namespace {

int Named(const char* utf8) {
    return GetGraphemeByName(Mrw::ToWindows1251(Mrw::CUnicodeString::FromUtf8(utf8)).Ptr());
}

TEST(GraphemeCodes, UserAndCharacterRanges) {
    EXPECT_EQ(GetGraphemeName(16384), u"G+04000");
    int id = 0;
    EXPECT_TRUE(FindGraphemeByName("G+04000", id));
    EXPECT_EQ(id, 16384);
    EXPECT_FALSE(FindGraphemeByName("G+00000", id));  // parses, but 0 is never defined
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(FindGraphemeByName("G+20000", id));  // beyond the id space
    EXPECT_FALSE(FindGraphemeByName("G+zz", id));
    EXPECT_EQ(FormatGraphemeCode(0x1FFFF), u"G+1FFFF");
    EXPECT_TRUE(FindGraphemeByText(u"一", id));  // U+4E00 has no named grapheme
    EXPECT_EQ(id, 85504);
    EXPECT_EQ(GetGraphemeText(85504), u"一");
    EXPECT_EQ(GetGraphemeName(85504), u"G+14E00");
    EXPECT_FALSE(FindGraphemeByText(u"\u0100\u0101\u0102", id));
    EXPECT_FALSE(FindGraphemeByText(u"\u00A0", id));  // a lone character whose grapheme is undefined
    EXPECT_FALSE(IsDefinedGrapheme(0));
    EXPECT_FALSE(IsDefinedGrapheme(-1));
    EXPECT_FALSE(IsDefinedGrapheme(GraphemeIdsCount));
    EXPECT_TRUE(IsDefinedGrapheme(LastUserGrapheme));
    EXPECT_FALSE(IsDefinedGrapheme(LastUserGrapheme + 1));
}

TEST(GraphemeCodes, NamesAliasesAndTexts) {
    int id = 0;
    ASSERT_TRUE(FindGraphemeByName("0", id));  // the digit zero is an alias of "O"
    EXPECT_EQ(id, GetGraphemeByName("O"));
    EXPECT_EQ(GetGraphemeByText(u"Ø"), GetGraphemeByName("O1"));
    EXPECT_EQ(GetGraphemeByText(u"О"), GetGraphemeByName("O"));  // Cyrillic О, decoded alias
    EXPECT_EQ(Named("о"), GetGraphemeByName("O"));
    EXPECT_EQ(GetGraphemeText(UnknownGrapheme), u"UNKNOWN");
    EXPECT_EQ(GetGraphemeName(UnknownGrapheme), u"UNKNOWN");
    EXPECT_EQ(GetGraphemeText(GetGraphemeByName("O1")), u"Ø");
    EXPECT_EQ(GetGraphemeText(GetGraphemeByName("TM")), u"™");
    // A one-character 8-bit name that is no alias is unknown: there is no character fallback.
    EXPECT_FALSE(FindGraphemeByName("\x98", id));
    EXPECT_NE(GetGraphemeByName("a"), GetGraphemeByName("A"));  // names are case-sensitive
}

// Short names stand for one character, which is the grapheme's text; names of several
// characters are their own text; both find the grapheme.
TEST(GraphemeCodes, TextsOfShortNamesAndVariants) {
    const struct {
        const char* name;
        const char16_t* text;
    } cases[] = {
        {"!=", u"≠"},     {"Fr", u"₣"},     {"Pts", u"₧"},   {"j_U+5516", u"唖"}, {"a1`", u"à1"},
        {"fe/", u"fé"},   {"1of2", u"½"},   {"ff", u"ff"},   {"fi", u"fi"},       {"a1", u"a1"},
        {"SPACE", u"SPACE"}, {"Tn", u"Tn"},  // Ћ is the text of the grapheme named by itself
    };
    for (const auto& c : cases) {
        int id = Named(c.name);
        EXPECT_EQ(GetGraphemeText(id), c.text) << c.name;
        EXPECT_EQ(GetGraphemeByText(c.text), id) << c.name;
        EXPECT_EQ(GetGraphemeByText(Mrw::CUnicodeString::FromUtf8(c.name)), id) << c.name;
    }
}

TEST(GraphemeCodes, CharacterGraphemesOfNamedCharacters) {
    const int cho = FirstCharacterGrapheme + 0x4E01;  // 丁 is the text of "j_CHO-6"
    EXPECT_EQ(GetGraphemeText(cho), u"G+14E01");
    EXPECT_TRUE(HasNamedGrapheme(cho));
    EXPECT_EQ(ToNamedGrapheme(cho), GetGraphemeByName("j_CHO-6"));
    EXPECT_FALSE(HasNamedGrapheme(85504));
    EXPECT_EQ(ToNamedGrapheme(85504), 85504);
    EXPECT_FALSE(HasNamedGrapheme(GetGraphemeByName("A")));
    EXPECT_EQ(ToNamedGrapheme(7), 7);
}

TEST(GraphemeCodes, FailuresAreInternalErrors) {
    EXPECT_THROW(GetGraphemeName(0), Mrw::CInternalError);
    EXPECT_THROW(GetGraphemeText(LastUserGrapheme + 1), Mrw::CInternalError);
    EXPECT_THROW(GetGraphemeByName("no such grapheme"), Mrw::CInternalError);
    EXPECT_THROW(GetGraphemeByText(u"no such grapheme"), Mrw::CInternalError);
    EXPECT_THROW(MakeCharacterString(0), Mrw::CInternalError);
}

// Every grapheme name the recognizer's tables use resolves, and names round-trip.
TEST(GraphemeCatalog, EveryUsedNameIsDefined) {
    const char* root = std::getenv("LUMEN_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/data/graphemes/used-names.txt");
    ASSERT_TRUE(in) << "data/graphemes/used-names.txt is missing";
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        ++count;
        Mrw::CString bytes = Mrw::ToWindows1251(Mrw::CUnicodeString::FromUtf8(line));
        int id = 0;
        EXPECT_TRUE(FindGraphemeByName(bytes.Ptr(), id)) << line;
    }
    EXPECT_GT(count, 0);
    for (int id = 1; id <= LastCatalogGrapheme(); ++id) {
        if (!IsDefinedGrapheme(id)) continue;
        EXPECT_EQ(GetGraphemeByText(GetGraphemeName(id)), id) << GetGraphemeName(id).ToUtf8();
        EXPECT_EQ(GetGraphemeByName(Mrw::ToWindows1251(GetGraphemeName(id)).Ptr()), id);
    }
}


// The one-pass walks answer what the plain per-id forms answer, over the whole id space.
TEST(GraphemeCatalog, DefinedWalkAndSingleCharactersMatchThePerIdForms) {
    std::vector<int> walked, partial;
    ForEachDefinedGrapheme([&](int id) { walked.push_back(id); });
    ForEachDefinedGrapheme(63, 85505, [&](int id) { partial.push_back(id); });
    std::vector<int> defined, definedPart;
    for (int id = -5; id < GraphemeIdsCount + 5; ++id) {
        if (!IsDefinedGrapheme(id)) continue;
        defined.push_back(id);
        if (id >= 63 && id <= 85505) definedPart.push_back(id);
    }
    EXPECT_EQ(walked, defined);
    EXPECT_EQ(partial, definedPart);

    int single = 0, named = 0, rows = 0;
    for (int id = 0; id < GraphemeIdsCount; ++id) {
        char16_t c = 0;
        const bool one = GetGraphemeCharacter(id, c);
        if (!IsDefinedGrapheme(id)) {
            EXPECT_FALSE(one) << id;
            continue;
        }
        Mrw::CUnicodeString text = GetGraphemeText(id);
        ASSERT_EQ(one, text.Length() == 1) << id;
        if (one) {
            EXPECT_EQ(c, text[0]) << id;
        }
        single += one;
        std::u16string_view name;
        rows += id < FirstUserGrapheme;
        if (GetCatalogName(id, name)) {
            EXPECT_EQ(name, GetGraphemeName(id).View()) << id;
            ++named;
        }
    }
    EXPECT_EQ(named, rows);  // every id below the user graphemes has its row
    EXPECT_GT(single, 20992);
}

}  // namespace
