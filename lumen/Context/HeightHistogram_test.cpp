// The line height histogram: its bands, the thinning at a new line against exact fractions
// (tools/height_decay_golden.py), the votes of descriptions, the left context's copies, and the
// small-letter height of a rendered line.
#include "lumen/Context/HeightHistogram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "lumen/Context/GeometryDescription.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CHeightHistogram;

CHeightHistogram WithBins(std::initializer_list<std::pair<int, int>> bins, int size)
{
    std::vector<int32_t> b(size_t(size), 0);
    for (auto [h, w] : bins) b.at(size_t(h)) = w;
    CHeightHistogram histogram;
    histogram.SetBins(std::move(b));
    return histogram;
}

SHistogramLine Line(int height, int whole = 1, int numerator = 0, int denominator = 1, uint32_t flags = 0,
                    int graphicsType = 0)
{
    SHistogramLine l;
    l.id = 1;
    l.height = height;
    l.scaleWhole = whole, l.scaleNumerator = numerator, l.scaleDenominator = denominator;
    l.flags = flags;
    l.graphicsType = graphicsType;
    return l;
}

TEST(HeightHistogram, BandsAndTheirAnswers)
{
    const struct {
        std::initializer_list<std::pair<int, int>> bins;
        int size;
        int mean, secondMean;
        bool ambiguous;
        int height, reliable;
        const char* what;
    } cases[] = {
        {{}, 0, 0, 0, false, 0, 0, "empty"},
        {{{10, 400}, {11, 300}, {14, 500}}, 15, 10, 14, false, 10, 0, "[10, 12) holds 700, [13, 15) 500"},
        {{{12, 600}, {20, 550}}, 21, 12, 20, true, 0, 0, "the second band holds five sixths"},
        {{{10, 500}, {20, 500}}, 21, 10, 20, true, 0, 0, "equal bands: the lower is first"},
        {{{30, 1000}, {31, 500}}, 32, 30, 0, false, 30, 30, "one band of 1500 votes is reliable"},
        {{{30, 1000}, {31, 300}}, 32, 30, 0, false, 30, 0, "1300 votes are not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CHeightHistogram h = WithBins(c.bins, c.size);
        const Context::SHeightAnalysis a = h.Analyze();
        EXPECT_EQ(a.mean, c.mean);
        EXPECT_EQ(a.secondMean, c.secondMean);
        EXPECT_EQ(a.ambiguous, c.ambiguous);
        EXPECT_EQ(h.GetHeight(), c.height);
        EXPECT_EQ(h.Check(), c.height > 0);
        EXPECT_EQ(h.GetReliableHeight(), c.reliable);
        LineFrag::SHeightStatistics s;
        h.GetStatistics(s);
        EXPECT_EQ(s.flag == 0 && s.count >= 1400 ? s.value : 0, c.reliable);
        EXPECT_EQ(s.referenceHeight, c.height);
    }
}

TEST(HeightHistogram, WindowsGrowWithTheHeight)
{
    CHeightHistogram h = WithBins({{50, 100}, {59, 100}, {60, 100}}, 62);
    int64_t best = 0;
    int from = 0, to = 0;
    // At 50 the window is ten heights wide: [50, 60) holds two of the three.
    h.FindDensestWindow(1, 62, best, from, to);
    EXPECT_EQ(best, 200);
    EXPECT_EQ(from, 50);
    EXPECT_EQ(to, 60);
    EXPECT_THROW(h.FindDensestWindow(0, 62, best, from, to), Mrw::CInternalError);
    EXPECT_THROW(h.FindDensestWindow(1, 63, best, from, to), Mrw::CInternalError);
    int64_t count = 0;
    EXPECT_THROW(h.WeightedMean(1, 10, count), Mrw::CInternalError);  // no weight
    EXPECT_EQ(h.WeightedMean(59, 61, count), 60);                     // 59.5 rounds up
}

std::vector<int32_t> Numbers(const std::string& field)
{
    std::istringstream in(field);
    std::vector<int32_t> v;
    for (int32_t x; in >> x;) v.push_back(x);
    return v;
}

TEST(HeightHistogram, NewLineThinsTheBandAsExactFractionsDo)
{
    const char* root = std::getenv("LUMEN_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/lumen/Context/testdata/height_decay.txt");
    ASSERT_TRUE(in.good());
    int cases = 0, thinned = 0, emptied = 0;
    for (std::string text; std::getline(in, text);) {
        std::vector<std::string> f;
        std::istringstream fields(text);
        for (std::string s; std::getline(fields, s, '|');) f.push_back(s);
        ASSERT_EQ(f.size(), 5u) << text;
        const std::vector<int32_t> r = Numbers(f[0]), l = Numbers(f[1]);
        const int graphics = Numbers(f[2]).at(0);
        CHeightHistogram h;
        h.StartLine(Line(r[0], r[1], r[2], r[3], uint32_t(r[4]), graphics));
        EXPECT_TRUE(h.Bins().empty());  // an empty histogram only records the line
        const std::vector<int32_t> before = Numbers(f[3]);
        h.SetBins(before);
        h.StartLine(Line(l[0], l[1], l[2], l[3], uint32_t(l[4]), graphics));
        EXPECT_EQ(h.Bins(), Numbers(f[4])) << text;
        EXPECT_EQ(h.LineHeight(), l[0]);
        EXPECT_EQ(h.LineFlags(), uint32_t(l[4]));
        ++cases;
        thinned += !h.Bins().empty() && h.Bins() != before;
        emptied += h.Bins().empty();
    }
    EXPECT_GE(cases, 300);
    EXPECT_GT(thinned, 50);
    EXPECT_GT(emptied, 20);
}

TEST(HeightHistogram, NewLineOfAnotherKindEmptiesAndKeepsNoBandBelowFifty)
{
    CHeightHistogram h;
    h.StartLine(Line(40));
    h.SetBins({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3000});
    // A line of twice the height keeps min(count, 50) votes of the band.
    h.StartLine(Line(80));
    EXPECT_EQ(h.Bins().back(), 50);
    EXPECT_EQ(h.GetHeight(), 28);
    // Flags 0x300 changed: emptied, whatever the resemblance.
    h.StartLine(Line(80, 1, 0, 1, 0x100));
    EXPECT_TRUE(h.Bins().empty());
    EXPECT_FALSE(h.HasData());
    EXPECT_EQ(h.GetHeight(), 0);
    EXPECT_THROW(h.StartLine(Line(0)), Mrw::CInternalError);
    // Huge scale terms neither overflow nor stop the line.
    h.SetBins({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000});
    h.StartLine(Line(80, INT32_MAX, INT32_MAX - 1, INT32_MAX, 0x100));
    h.StartLine(Line(80, -INT32_MAX, 1, INT32_MAX, 0x100));
    EXPECT_EQ(h.Bins().back(), 50);
}

const CTranslationGeometry* Desc(int top, int secondTop, int bottom, int secondBottom)
{
    static std::vector<std::unique_ptr<CTranslationGeometry>> kept;
    kept.push_back(std::make_unique<CTranslationGeometry>(
        CTranslationGeometry{{&Context::GeometryElement(top), &Context::GeometryElement(secondTop),
                              &Context::GeometryElement(bottom), &Context::GeometryElement(secondBottom)}}));
    return kept.back().get();
}

TEST(HeightHistogram, VotesOfDescriptions)
{
    Context::SGeometryMeasures m;
    m.m[0] = 20, m.m[1] = 2;
    const struct {
        CGeometryList list;
        std::vector<std::pair<int, int>> bins;
        const char* what;
    } cases[] = {
        {{Desc(1, 0, 9, 8)}, {{22, 500}}, "small letter on the base line: 20 + 2"},
        {{Desc(1, 0, 10, 8)}, {{20, 500}}, "not on the base line: no adjustment"},
        {{Desc(4, 0, 9, 8)}, {{15, 200}}, "a capital: 22 / 1.45 = 15.2"},
        {{Desc(1, 0, 9, 8), Desc(4, 0, 9, 8)}, {{22, 100}, {15, 100}}, "either"},
        {{Desc(1, 0, 9, 8), Desc(4, 0, 9, 8), Desc(7, 0, 9, 8)}, {{22, 100}, {15, 100}}, "both and another"},
        {{Desc(7, 0, 9, 8)}, {}, "no top said"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHeightHistogram h;
        h.AddFragment(c.list, m, 145, 100, 0);
        std::vector<int32_t> expected;
        for (auto [bin, w] : c.bins) {
            if (expected.size() <= size_t(bin)) expected.resize(size_t(bin) + 1, 0);
            expected[size_t(bin)] += w;
        }
        EXPECT_EQ(h.Bins(), expected);
    }
    // The second top votes with its own weights; heights at or below 0 never count.
    CHeightHistogram h;
    Context::SGeometryMeasures low = m;
    low.m[0] = -10, low.m[2] = 12;
    h.AddFragment({Desc(1, 1, 9, 8)}, low, 145, 100, 0);
    ASSERT_EQ(h.Bins().size(), 15u);
    EXPECT_EQ(h.Bins()[14], 250);
    h.AddVotes(0, 1000);
    h.AddVotes(-3, 1000);
    EXPECT_EQ(h.Bins().size(), 15u);
    EXPECT_EQ(h.GetHeight(), 14);
}

int G(const char* name) { return GetGraphemeByName(name); }

// Left contexts with the histograms of context analysis.
class HeightHistogramContext : public ::testing::Test {
protected:
    HeightHistogramContext()
    {
        Context::InstallHeightHistograms();
        Context::InitGeometryCaches();
    }
    ~HeightHistogramContext() override
    {
        Context::FreeGeometryCaches();
        Context::RemoveHeightHistograms();
    }
};

struct CWord : ILeftContextFragment {
    uint8_t FirstMarkByte() const override { return 0; }
    uint8_t SecondMarkByte() const override { return 0; }
    uint32_t ContextFlags() const override { return 0x200; }
    int CharacterCount() const override { return 0; }
    const SCharacter& Character(int) const override { throw std::out_of_range("no character"); }
    int16_t LanguageEntry(int) const override { return 0; }
    int32_t WordIdentifier() const override { return 1; }
    bool ContinuesWord(const CLeftContext&) const override { return false; }
    const LineFrag::CContextVariant* Reading() const override { return reading; }
    const LineFrag::CContextVariant* reading = nullptr;
};

TEST_F(HeightHistogramContext, CopiesShareTheHistogramsUntilOneAddsAWord)
{
    CLeftContext a;
    ASSERT_NE(dynamic_cast<const CHeightHistogram*>(&a.Histogram(0)), nullptr);
    a.StartNewLine(Line(30));
    CLeftContext b(a), c(a);
    EXPECT_TRUE(a.SharesHistogramsWith(b));
    b.Update(CWord());
    EXPECT_FALSE(a.SharesHistogramsWith(b));
    EXPECT_TRUE(a.SharesHistogramsWith(c));
    // The words' statistics come from the first histogram.
    LineFrag::SHeightStatistics s = LineFrag::CWordContextStandIn().HeightStatistics(a);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.flag, 1);
    EXPECT_EQ(s.referenceHeight, 0);
}

// Rendered lines read by the oracle. Their arcs' measurements, voted with the descriptions of
// small letters and of capitals, give the renderer's x-height and its capitals' height over
// 1.45; a whole reading votes once per arc, and not at all when marked for ordering.
TEST_F(HeightHistogramContext, RenderedLinesGiveTheirSmallLetterHeight)
{
    const struct {
        const char* text;
        const char* glyph;  // whose box gives the expected height
        int top;            // the element of the letters' top
        int numerator, denominator;
    } cases[] = {{"xoxo nox", "x", 1, 1, 1}, {"HEXEN HEXEN NEH", "H", 4, 100, 145}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        wordtest::CReadLine read(c.text);
        CQueuedPiece piece = read.Piece();
        CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
        h.RecognizePiece(0);
        std::vector<LineFrag::SPathItem> path;
        for (CImageRecognizer* arc : h.Fragment(0).GetPath())
            if (arc->GetResult().Count() > 0 && arc->GetResult()[0].grapheme != G("UNKNOWN"))
                path.push_back({arc, 0, arc->GetResult()[0].grapheme});
        ASSERT_GE(path.size(), 6u);

        int expected = 0;
        for (const auto& cluster : read.line.truth.clusters)
            if (cluster.hasGrapheme && cluster.grapheme == G(c.glyph)) expected = cluster.ink.Height();
        ASSERT_GT(expected, 0);
        expected = (2 * expected * c.numerator + c.denominator) / (2 * c.denominator);
        CHeightHistogram measured;
        for (const LineFrag::SPathItem& item : path)
            measured.AddFragment({Desc(c.top, 0, 9, 8)}, Context::MeasuresOf(item.arc->GetInfo()), 145, 100, 0);
        EXPECT_NEAR(measured.GetHeight(), expected, 1);
        EXPECT_GE(measured.GetReliableHeight(), 1);

        std::unique_ptr<LineFrag::CContextVariant> v(
            LineFrag::CContextVariant::Create(path.data(), int(path.size()), 0, GetGlobalTranslationTable()));
        ASSERT_NE(v, nullptr);
        auto votes = [&](const LineFrag::CContextVariant& reading) {
            CLeftContext context;
            context.StartNewLine(*read.line.line);
            CWord word;
            word.reading = &reading;
            context.Update(word);
            const auto& first = dynamic_cast<const CHeightHistogram&>(context.Histogram(0));
            EXPECT_EQ(first.Bins(), dynamic_cast<const CHeightHistogram&>(context.Histogram(1)).Bins());
            int64_t sum = 0;
            for (int32_t b : first.Bins()) sum += b;
            return sum;
        };
        const int64_t all = votes(*v);
        EXPECT_GT(all, 0);
        // The second letter read on the first letter's arc adds no vote of its own.
        LineFrag::CContextVariant shared(*v);
        shared.Letters[1].Arc = shared.Letters[0].Arc;
        LineFrag::CContextVariant without(*v);
        without.Letters[1].Arc = nullptr;
        EXPECT_EQ(votes(shared), votes(without));
        EXPECT_LT(votes(without), all);
        LineFrag::CContextVariant ordering(*v);
        ordering.Flags |= LineFrag::CContextVariant::CV_Ordering;
        EXPECT_EQ(votes(ordering), 0);
    }
}

}  // namespace
