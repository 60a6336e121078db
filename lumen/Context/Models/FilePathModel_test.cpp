#include "lumen/Context/Models/FilePathModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/AddressModelsTestSupport_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using addresstest::Letters;
using addresstest::Written;
using LineFrag::CContextVariant;
using modeltest::Reading;
using namespace Models;

class FilePathModel : public ::testing::Test, protected addresstest::CAddressFixture {
protected:
    void SetUp() override { FillFilePathExtensions(); }
    void TearDown() override { ClearFilePathExtensions(); }
    std::unique_ptr<CFilePathModel> Prepared()
    {
        Text("EnglishUnitedStates");
        auto model = std::make_unique<CFilePathModel>(*analyzer);
        EXPECT_TRUE(model->CheckAndPrepare());
        return model;
    }
    // What refinement leaves of word: each reading written, with its share.
    static std::vector<std::pair<std::u16string, int>> Refined(CFilePathModel& model, const std::u16string& word)
    {
        CVariantList list{Reading(Letters(word))};
        model.RefineVariants(list);
        std::vector<std::pair<std::u16string, int>> out;
        for (const CContextVariant& v : list) out.emplace_back(Written(v), v.DictionaryWeight);
        return out;
    }
    using Kept = std::vector<std::pair<std::u16string, int>>;
};

TEST_F(FilePathModel, DriveFolderFileAndExtension)
{
    auto model = Prepared();
    const CContextVariant word = Reading(Letters(u"C|c:|;\\|lwork\\notes.t|ix|Xt"));
    EXPECT_TRUE(model->CanAccept(word));
    ASSERT_EQ(model->AddVariant(word), 2);
    // The copy spelled with the extension comes first, 20 above the drive's 30.
    const CContextVariant& copy = model->Variants()[0];
    const CContextVariant& path = model->Variants()[1];
    EXPECT_EQ(Written(copy), u"C|c:\\work\\notes.txt");
    EXPECT_EQ(copy.DictionaryWeight, 50);
    EXPECT_EQ(Written(path), u"C|c:\\work\\notes.t|ix|Xt");
    EXPECT_EQ(path.DictionaryWeight, 30);
    EXPECT_LE(path.ShortestPiece, 4);
    EXPECT_TRUE(model->IsNonWord());
}

TEST_F(FilePathModel, Paths)
{
    auto model = Prepared();
    struct Case {
        const char16_t* word;
        Kept kept;
    } cases[] = {
        // A network prefix, and a path of folders that ends with "\" after two of them.
        {u"\\\\srv\\share\\", {{u"\\\\srv\\share\\", 0}}},
        {u"\\\\srv\\", {}},
        {u"\\\\\\srv\\share\\", {}},  // three backslashes
        {u"\\abcd", {{u"\\abcd", 0}}},
        // Without a prefix only a known extension keeps a reading, and the reading stays too.
        {u"notes.doc", {{u"notes.doc", 20}, {u"notes.doc", 0}}},
        {u"notes.d|Do|Oc|C", {{u"notes.doc", 20}, {u"notes.DOC", 20}, {u"notes.d|Do|Oc|C", 0}}},
        {u"notes.xyz", {}},
        {u"dir\\notes", {}},
        {u"a.html", {{u"a.html", 20}, {u"a.html", 0}}},
        {u"page.h|Ht|Tm|Ml|L", {{u"page.html", 20}, {u"page.HTML", 20}, {u"page.h|Ht|Tm|Ml|L", 0}}},
        // The dots: another "." two letters before, two next to each other, one opening or
        // closing the file name.
        {u"name\\a.b.txt", {}},
        {u"name\\a..txt", {}},
        {u"name\\ab.cd.txt", {{u"name\\ab.cd.txt", 20}, {u"name\\ab.cd.txt", 0}}},
        {u"C:\\.txt", {}},
        {u"C:\\abc.", {}},
        {u"C:\\a\\\\b.txt", {}},
        // A letter that is no path character.
        {u"C:\\a+b.txt", {}},
        // Four letters are never looked at, whatever they spell.
        {u"\\abc", {}},
        {u"C:\\a", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Refined(*model, c.word), c.kept) << Mrw::CUnicodeString(c.word).ToUtf8();
}

TEST_F(FilePathModel, ExtensionListAndWeights)
{
    const std::vector<Mrw::CUnicodeString>& list = FilePathExtensions();
    ASSERT_EQ(list.size(), 58u);
    EXPECT_EQ(list[0], Mrw::CUnicodeString(u"avi"));
    EXPECT_EQ(list[1], Mrw::CUnicodeString(u"AVI"));
    EXPECT_EQ(list[27], Mrw::CUnicodeString(u"HTML"));
    EXPECT_EQ(list[57], Mrw::CUnicodeString(u"ZIP"));
    ClearFilePathExtensions();
    EXPECT_TRUE(FilePathExtensions().empty());
    FillFilePathExtensions();
    EXPECT_EQ(FilePathExtensions().size(), 58u);  // filled again, not doubled

    auto model = Prepared();
    const int percents[] = {0, 0, 10, 30, 30, 40, 40, 40, 40};
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(model->GetDictionaryPercent(n, false), percents[n]) << n;
        EXPECT_EQ(model->GetModelWeight(n), std::max(WordWeight(n) / 2 - 1, 0)) << n;
        EXPECT_GE(model->GetModelWeight(n), 0) << n;
    }
    EXPECT_FALSE(model->CanAccept(Reading(Letters(u"a.tx"))));
    EXPECT_TRUE(model->CanAccept(Reading(Letters(u"a.txt"))));
    EXPECT_TRUE(model->CanAccept(Reading(Letters(u"\\abcd"))));
    EXPECT_FALSE(model->CanAccept(Reading(Letters(u"abcde"))));
}

TEST_F(FilePathModel, PathCheckOutsideBodyIsInternalError)
{
    auto model = Prepared();
    CContextVariant v = Reading(Letters(u"abc.txt"));
    EXPECT_THROW(model->CheckPath(v, v.CoreEnd), Mrw::CInternalError);
    EXPECT_THROW(model->CheckPath(v, -1), Mrw::CInternalError);
}

TEST_F(FilePathModel, NeedsCasedLatinLanguage)
{
    Text("Russian");
    CFilePathModel model(*analyzer);
    EXPECT_FALSE(model.CheckAndPrepare());
}

}  // namespace
