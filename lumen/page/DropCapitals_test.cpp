// Drop capitals: the candidate test, the acceptance weights, the finder over a block's list
// with its classification request, and the lookup of a line's drop capital.
#include "lumen/page/DropCapitals.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/page/ImageReader.h"
#include "lumen/page/LineServices.h"
#include "lumen/page/TestHost.h"
#include "platform/Marrow/Exception.h"

namespace {

// The global translation table, built for one test.
struct STranslations {
    STranslations()
    {
        CreateTranslationPool();
        CreateGlobalTranslationTable();
    }
    ~STranslations()
    {
        DestroyGlobalTranslationTable();
        DestroyTranslationPool();
    }
};

// A page of width x height with the given rectangles inked.
testhost::CPage Page(int width, int height, const std::vector<Mrw::CRect>& inked)
{
    testhost::CPage p;
    p.width = width;
    p.height = height;
    p.ink.assign(size_t(width) * size_t(height), 0);
    for (const Mrw::CRect& r : inked)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) p.ink[size_t(y) * size_t(width) + size_t(x)] = 1;
    return p;
}

CRLEImage Image(const testhost::CPage& page, const Mrw::CRect& r)
{
    testhost::CImageSource source(page, 300);
    testhost::CRegion region;
    region.SetRect(r.left, r.top, r.right, r.bottom);
    CSimpleImageReader reader;
    return CRLEImage(reader.ReadWholeImage(source, region, 1).Get());
}

TEST(DropCapitals, CandidateTest)
{
    // Region [10, 10, 50, 60); an L-shaped letter and others.
    const Mrw::CRect region(10, 10, 50, 60);
    struct Case {
        const char* what;
        std::vector<Mrw::CRect> ink;
        bool anySize;
        bool candidate;
    } cases[] = {
        {"fills the region", {{12, 12, 20, 58}, {12, 50, 48, 58}}, false, true},
        {"leaves more than half its width free", {{12, 12, 20, 58}}, false, false},
        {"... unless the region says any size", {{12, 12, 20, 58}}, true, true},
        {"an empty row inside", {{12, 12, 48, 30}, {12, 32, 48, 58}}, false, false},
        {"no ink", {}, false, false},
    };
    for (const Case& c : cases) {
        const testhost::CPage page = Page(60, 70, c.ink);
        Mrw::CRect box;
        CRLEImage cropped;
        const CRLEImage image = Image(page, region);
        EXPECT_EQ(DropCapitals::IsCandidate(image, region, c.anySize, box, cropped), c.candidate) << c.what;
        if (c.candidate) { EXPECT_EQ(box, Mrw::CRect(12, 12, c.ink.size() == 2 ? 48 : 20, 58)) << c.what; }
    }
    // A host image whose size differs from its region is the host's error.
    const CRLEImage image = Image(Page(60, 70, {{12, 12, 48, 58}}), Mrw::CRect(10, 10, 50, 59));
    Mrw::CRect box;
    CRLEImage cropped;
    EXPECT_THROW(DropCapitals::IsCandidate(image, region, false, box, cropped), Mrw::CErrorException);
}

CShortRecResult Result(const char* name, int weight)
{
    CShortRecResult r;
    CRecVariant v;
    v.grapheme = GetGraphemeByName(name);
    v.weight = int16_t(weight);
    r.Insert(v);
    return r;
}

TEST(DropCapitals, AcceptanceWeights)
{
    STranslations tables;
    // A character whose translation has flag 8 (and neither 1 nor 2) and lies in the alphabet
    // needs 40; any other needs 43.
    struct Case {
        const char* name;
        int weight;
        const char16_t* alphabet;
        bool accepted;
    } cases[] = {
        {"a", 40, u"a", true},  {"a", 39, u"a", false},  {"a", 40, u"bc", false}, {"a", 42, u"bc", false},
        {"a", 43, u"bc", true}, {"A", 40, u"AB", true},  {"A", 40, u"ab", false}, {"A", 43, u"ab", true},
        {"a", 40, u"", false},  {"a", 43, u"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropCapitals::Accepts(Result(c.name, c.weight), c.alphabet), c.accepted) << c.name << " " << c.weight;
    EXPECT_FALSE(DropCapitals::Accepts(CShortRecResult(), u""));
}

// The accents recognizer of the tests: answers one letter and records the request.
uint32_t g_extraFlags = 0;
int g_weight = 0;

class CAnswer : public IAccentsRecognizer {
public:
    void Run(IPatternSet*, IPatternSet*) override
    {
        m_variants = {{GetGraphemeByName("a"), int16_t(g_weight), 0}, {GetGraphemeByName("o"), 29, 0}};
    }
    const std::vector<CClassifierVariant>& GetVariants() const override { return m_variants; }
    bool GetResultFlag() const override { return false; }

private:
    std::vector<CClassifierVariant> m_variants;
};

std::unique_ptr<IAccentsRecognizer> CreateAnswer(const CSingleCharRequest& request, IPatternSet*, void*)
{
    g_extraFlags = request.extraFlags;
    return std::make_unique<CAnswer>();
}

TEST(DropCapitals, FinderOverTheBlockList)
{
    STranslations tables;
    SetAccentsRecognizerFactory(&CreateAnswer);
    g_weight = 40;
    // A tall letter at [12, 12, 48, 58) and a flat one three times as wide as high.
    testhost::CPage page = Page(200, 100, {{12, 12, 48, 58}, {100, 20, 190, 50}});
    Mrw::CPtr<testhost::CImageSource> source(new testhost::CImageSource(page, 300));
    testhost::CBlock block(source, Mrw::CRect(0, 0, 200, 100));
    block.dropCaps->items.push_back(
        Mrw::CPtr<IRecognizerDropCap>(new testhost::CDropCap(Mrw::CRect(10, 10, 50, 60), 0)));
    std::vector<SDropCapital> found = DropCapitals::Find(0, block, 3, u"a");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rect, Mrw::CRect(12, 12, 48, 58));
    EXPECT_EQ(found[0].block, 3);
    ASSERT_EQ(found[0].result.Count(), 1);  // the weight of 29 is dropped
    EXPECT_NE(g_extraFlags & 0x1u, 0u);     // with the omnifont pass
    // The parameters' flag 0x100 leaves the list empty.
    EXPECT_TRUE(DropCapitals::Find(0x100, block, 3, u"a").empty());
    // An aspect of 3 gives no omnifont pass.
    block.dropCaps->items = {
        Mrw::CPtr<IRecognizerDropCap>(new testhost::CDropCap(Mrw::CRect(98, 18, 192, 52), 1))};
    found = DropCapitals::Find(0, block, 3, u"a");
    EXPECT_EQ(g_extraFlags & 0x1u, 0u);
    ASSERT_EQ(found.size(), 1u);
    // A weight of 40 for a letter outside the alphabet is not enough.
    EXPECT_TRUE(DropCapitals::Find(0, block, 3, u"xyz").empty());
    SetAccentsRecognizerFactory(nullptr);
    // The stand-in answers nothing: no drop capital.
    EXPECT_TRUE(DropCapitals::Find(0, block, 3, u"a").empty());
}

// The answer of the pattern-weight test: a mark that outweighs every letter, a letter the
// recognizer weighs high but the patterns only at 35, and one the patterns weigh at 45.
class CPatternAnswer : public IAccentsRecognizer {
public:
    void Run(IPatternSet*, IPatternSet*) override
    {
        m_variants = {{GetGraphemeByName("."), 90, 0, 90},
                      {GetGraphemeByName("a"), 60, 0, 35},
                      {GetGraphemeByName("o"), 29, 0, 45},
                      {GetGraphemeByName("e"), 50, 0, 20},
                      {GetGraphemeByName("c"), 31, 0, -1}};
    }
    const std::vector<CClassifierVariant>& GetVariants() const override { return m_variants; }
    bool GetResultFlag() const override { return false; }

private:
    std::vector<CClassifierVariant> m_variants;
};

std::unique_ptr<IAccentsRecognizer> CreatePatternAnswer(const CSingleCharRequest&, IPatternSet*, void*)
{
    return std::make_unique<CPatternAnswer>();
}

// A drop capital's variants weigh what the better of the raster and omnifont patterns gave
// them (the recognizer's weight when neither did), those below 30 go, and so do marks and
// punctuation however heavy.
TEST(DropCapitals, VariantsWeighByTheirPatternsAndMarksAreExcluded)
{
    STranslations tables;
    SetAccentsRecognizerFactory(&CreatePatternAnswer);
    testhost::CPage page = Page(200, 100, {{12, 12, 48, 58}});
    Mrw::CPtr<testhost::CImageSource> source(new testhost::CImageSource(page, 300));
    testhost::CBlock block(source, Mrw::CRect(0, 0, 200, 100));
    block.dropCaps->items.push_back(
        Mrw::CPtr<IRecognizerDropCap>(new testhost::CDropCap(Mrw::CRect(10, 10, 50, 60), 0)));
    const std::vector<SDropCapital> found = DropCapitals::Find(0, block, 0, u"aoec");
    SetAccentsRecognizerFactory(nullptr);
    ASSERT_EQ(found.size(), 1u);
    const CShortRecResult& r = found[0].result;
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r[0].grapheme, GetGraphemeByName("o"));
    EXPECT_EQ(r[0].weight, 45);
    EXPECT_EQ(r[1].grapheme, GetGraphemeByName("a"));
    EXPECT_EQ(r[1].weight, 35);
    EXPECT_EQ(r[2].grapheme, GetGraphemeByName("c"));
    EXPECT_EQ(r[2].weight, 31);
}

TEST(DropCapitals, LookupForALine)
{
    SDropCapital a, b, c;
    a.block = 2, a.line = 0, a.rect = Mrw::CRect(10, 10, 40, 50), a.result = Result("a", 50);
    b.block = 2, b.line = 0, b.rect = Mrw::CRect(12, 10, 44, 50), b.result = Result("b", 50);
    c.block = 3, c.line = 0, c.rect = Mrw::CRect(10, 10, 90, 50), c.result = Result("c", 50);
    DropCapitals::SetPageList({a, b, c});
    CShortRecResult result;
    Mrw::CRect rect;
    ASSERT_TRUE(DropCapitals::ForLine(2, 0, 1, 4, 6, result, rect));
    EXPECT_EQ(result[0].grapheme, GetGraphemeByName("b"));
    EXPECT_EQ(rect, Mrw::CRect(20, 14, 84, 94));
    ASSERT_TRUE(DropCapitals::ForLine(2, 0, -1, 0, 0, result, rect));
    EXPECT_EQ(rect, Mrw::CRect(6, 5, 22, 25));
    EXPECT_FALSE(DropCapitals::ForLine(2, 1, 0, 0, 0, result, rect));

    // Through a line's request: its page line number less the block's first line gives its
    // line of the block, and the image comes at the line's scale.
    b.image = Image(Page(3, 2, {{0, 0, 3, 2}}), Mrw::CRect(0, 0, 3, 2));
    DropCapitals::SetPageList({a, b, c}, 7);
    CLineRequest line;
    line.blockIndex = 2;
    line.lineNumber = 7;
    line.blockScale = 1;
    line.originX = 4;
    line.originY = 6;
    CRLEImage image;
    ASSERT_TRUE(DropCapitals::ForLine(line, result, rect, image));
    EXPECT_EQ(result[0].grapheme, GetGraphemeByName("b"));
    EXPECT_EQ(rect, Mrw::CRect(20, 14, 84, 94));
    EXPECT_EQ(image.GetWidth(), 6);
    EXPECT_EQ(image.GetHeight(), 4);
    line.lineNumber = 8;
    EXPECT_FALSE(DropCapitals::ForLine(line, result, rect, image));
    DropCapitals::SetPageList({});
}

}  // namespace
