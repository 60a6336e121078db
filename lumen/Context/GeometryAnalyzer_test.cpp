// The geometry analyzer over readings of rendered lines: the analyzer's own descriptions, the
// marked arcs, the fragments of one arc, and its letter and word penalties against each other.
#include "lumen/Context/GeometryAnalyzer.h"

#include <gtest/gtest.h>

#include <memory>

#include "lumen/Context/GeometryDescription.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CGeometryAnalyzer;
using LineFrag::CContextVariant;

int G(const char* name) { return GetGraphemeByName(name); }

// A line read by the oracle and its reading from the best path.
class GeometryAnalyzer : public ::testing::Test {
protected:
    GeometryAnalyzer() { Context::InitGeometryCaches(); }
    ~GeometryAnalyzer() override { Context::FreeGeometryCaches(); }

    void Read(const char* text)
    {
        read = std::make_unique<wordtest::CReadLine>(text);
        piece = read->Piece();
        hypothesis = std::make_unique<CNormalHypothesis>(CLeftContext(), &piece, 1, 0, nullptr);
        hypothesis->RecognizePiece(0);
        std::vector<LineFrag::SPathItem> path;
        for (CImageRecognizer* arc : hypothesis->Fragment(0).GetPath())
            if (arc->GetResult().Count() > 0) path.push_back({arc, 0, arc->GetResult()[0].grapheme});
        variant.reset(CContextVariant::Create(path.data(), int(path.size()), 0, GetGlobalTranslationTable()));
        ASSERT_NE(variant, nullptr);
        ASSERT_EQ(variant->Length, int(std::string(text).size()));
        // Each letter as the character rendered.
        for (int i = 0; i < variant->Length; ++i) {
            const char16_t c[2] = {char16_t(text[i]), 0};
            variant->SetLetterText(i, c);
        }
    }
    void Mark(int letter)
    {
        CImageRecognizer& arc = *variant->Letters[letter].Arc;
        arc.SetState(arc.GetState() | CImageRecognizer::RS_Forced);
    }

    std::unique_ptr<wordtest::CReadLine> read;
    CQueuedPiece piece;
    std::unique_ptr<CNormalHypothesis> hypothesis;
    std::unique_ptr<CContextVariant> variant;
};

TEST_F(GeometryAnalyzer, OwnDescriptions)
{
    CContextVariant plain, capital;
    capital.Flags |= CContextVariant::CV_CapitalSelector;
    EXPECT_THROW(CGeometryAnalyzer(plain, 0, 0), Mrw::CInternalError);
    Context::SGeometryMeasures m, second, deep;
    second.m[2] = 12;
    m.m[1] = -4;
    deep.m[1] = -5;
    const int p = G("p"), tm = G("TM"), seven = G("7");
    const int shortI = Lumen::ModuleConstants().Get<int32_t>("GeometryAnalyzerGrid3");
    const struct {
        const CContextVariant& v;
        uint32_t patternFlags;
        const Context::SGeometryMeasures& m;
        int grapheme;
        char16_t c;
        bool handled;
        const CTranslationGeometry* added;
        const char* what;
    } cases[] = {
        {plain, 0, m, p, u'p', true, &Context::DescSmallDescender(), "p without a second top"},
        {plain, 0, second, p, u'p', true, &Context::DescSecondSmallDescender(), "p with a second top"},
        {plain, 0, m, p, u'\u0440', true, &Context::DescSmallDescender(), "the Cyrillic er"},
        {capital, 0, second, p, u'p', false, nullptr, "capital selector: the table's"},
        {plain, 0, m, tm, u'T', true, &Context::DescTrademark(), "m1 = -4 at scale 14: 12 <= 14"},
        {plain, 0, deep, tm, u'T', true, &Context::DescAny(), "m1 = -5 at scale 14: 15 > 14"},
        {plain, 0x20, m, shortI, u'\u0419', true, &Context::DescHighTop(), "short I with pattern flag 0x20"},
        {plain, 0, m, shortI, u'\u0419', false, nullptr, "short I without it"},
        {plain, 0, m, seven, u'7', false, nullptr, "a digit without a language of graphics type 4"},
        {plain, 0, m, UnknownGrapheme, u'x', true, nullptr, "the omnifont base keeps no descriptions of characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CGeometryAnalyzer a(c.v, 14, c.patternFlags);
        CGeometryList list;
        EXPECT_EQ(a.AddSpecialDescriptions(c.m, list, c.grapheme, c.c), c.handled);
        if (c.added != nullptr) EXPECT_EQ(list, CGeometryList{c.added});
        else EXPECT_TRUE(list.empty());
    }
    // The two small descriptions are equal by value, and still two.
    EXPECT_NE(&Context::DescSmallDigit(), &Context::DescSmallMark());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(*Context::DescSmallDigit().levels[k], *Context::DescSmallMark().levels[k]);
}

TEST_F(GeometryAnalyzer, MarkedLowercaseLetterCostsTen)
{
    Read("xpx");
    const CGeometryAnalyzer a(*variant, 20, 0);
    const int unmarked = a.VariantPenalty();
    const int own = a.LetterPenalty(u'p', 1);
    // The reading's "p" on a measured arc takes the analyzer's descender description.
    EXPECT_EQ(a.CollectDescriptions(1, u"p", false), CGeometryList{&Context::DescSmallDescender()});
    Mark(1);
    EXPECT_EQ(a.LetterPenalty(u'p', 1), 10);
    EXPECT_EQ(a.VariantPenalty(), unmarked - own + 10);
    // Read as a capital it has no descriptions on a marked arc: no penalty at all.
    EXPECT_EQ(a.LetterPenalty(u'P', 1), 0);
    EXPECT_TRUE(a.CollectDescriptions(1, u"p", true).empty());
}

TEST_F(GeometryAnalyzer, LetterAndWordPenaltiesAgree)
{
    Read("xpxo");
    for (int scale : {12, 20, 40}) {
        SCOPED_TRACE(scale);
        const CGeometryAnalyzer a(*variant, scale, 0);
        int sum = 0;
        for (int i = 0; i < variant->Length; ++i) sum += a.LetterPenalty(variant->Letters[i].Text[0], i);
        EXPECT_EQ(a.VariantPenalty(), sum);
    }
    // Two fragments: the pair penalty is the first letter's neighbour penalty.
    CContextVariant two(*variant);
    two.Length = 2;
    two.CoreEnd = 2;
    for (int scale : {10, 30}) {
        const CGeometryAnalyzer a(two, scale, 0);
        EXPECT_EQ(a.VariantPairPenalty(), a.LetterNeighbourPenalty(two.Letters[0].Text[0], 0)) << scale;
        EXPECT_EQ(a.VariantPairPenalty(), a.LetterNeighbourPenalty(two.Letters[1].Text[0], 1)) << scale;
    }
}

TEST_F(GeometryAnalyzer, OneArcAndUnknownReadings)
{
    Read("xpx");
    CContextVariant oneArc(*variant);
    for (int i = 0; i < oneArc.Length; ++i) oneArc.Letters[i].Arc = oneArc.Letters[0].Arc;
    EXPECT_EQ(CGeometryAnalyzer(oneArc, 5, 0).VariantPairPenalty(), 0);
    CContextVariant oneLetter(*variant);
    oneLetter.Length = 1;
    EXPECT_EQ(CGeometryAnalyzer(oneLetter, 5, 0).VariantPairPenalty(), 0);
    // The middle letter's neighbours are found past the letters of its own arc.
    CContextVariant ligature(*variant);
    ligature.Letters[1].Arc = ligature.Letters[0].Arc;
    const CGeometryAnalyzer l(ligature, 5, 0);
    EXPECT_EQ(l.LetterNeighbourPenalty(u'x', 0), l.LetterNeighbourPenalty(u'x', 1));

    // An unknown reading takes nothing, at the core's edge (from the omnifont base, which keeps
    // no descriptions of characters) or elsewhere.
    CContextVariant unknown(*variant);
    unknown.Letters[0].VariantIndex = -1;
    unknown.Letters[0].Grapheme = UnknownGrapheme;
    const CGeometryAnalyzer u(unknown, 20, 0);
    EXPECT_TRUE(u.CollectDescriptions(0, u"x", true).empty());
    EXPECT_TRUE(u.CollectDescriptions(0, u"x", false).empty());
    EXPECT_EQ(u.LetterPenalty(u'x', 0), 0);
    EXPECT_GE(u.VariantPairPenalty(), 0);
    // A letter without an arc has no measurements.
    CContextVariant bare(*variant);
    bare.Letters[2].Arc = nullptr;
    EXPECT_EQ(CGeometryAnalyzer(bare, 20, 0).LetterPenalty(u'x', 2), 0);
}

}  // namespace
