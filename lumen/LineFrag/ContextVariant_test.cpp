// Context variants: the build over a path, the narrowing of letters and the total order.
#include "lumen/LineFrag/ContextVariant.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using LineFrag::SPathItem;
using Variant = std::unique_ptr<CContextVariant>;

// Our own graphemes, far from the catalog's, with translations of our own.
constexpr int kA = 20001, kLigature = 20002, kBare = 20003, kWide = 20004, kCase = 20005;

// Three recognized arcs over "abc" and a table of our graphemes.
class ContextVariant : public ::testing::Test {
protected:
    ContextVariant() : read("abc"), piece(read.Piece()), h(CLeftContext(), &piece, 1, 0, nullptr)
    {
        h.RecognizePiece(0);
        arcs = h.Fragment(0).GetPath();
        const CTranslationGeometry& any = *DefaultTranslationGeometry();
        AddTranslation(kA, u"a", TF_Small, table, any, 0x1);
        AddTranslation(kA, u"\u03B1", TF_Small, table, any, 0x2);
        AddTranslation(kA, u"a", TF_Small | 0x0100, table, any, 0x3);  // a repeat: collected once
        AddTranslation(kLigature, u"fi", TF_Small, table, any);
        AddTranslation(kWide, u"xy", TF_Small, table, any);
        AddTranslation(kWide, u"zw", TF_Small, table, any);
        AddTranslation(kWide, u"uv", TF_Small, table, any);
        AddTranslation(kCase, u"o", TF_Small, table, any);
        AddTranslation(kCase, u"O", TF_Capital, table, any);
        AddTranslation(kCase, u"0", 0x0001 | TF_Small, table, any);  // kind 0x01: never accepted
        unknown = GetGraphemeByName("UNKNOWN");
        AddTranslation(unknown, u"?", TF_Small, table, any);
        stroke = GetGraphemeByName("||");
        AddTranslation(stroke, u"|", TF_Small, table, any);
    }

    // An item on arc i reading its variant 0, which is given grapheme g.
    SPathItem Item(int i, int g, int weight = 55)
    {
        CShortRecResult& r = arcs.at(size_t(i))->GetResult();
        r[0].grapheme = g;
        r[0].weight = int16_t(weight);
        return {arcs[size_t(i)], 0, g};
    }
    Variant Make(std::vector<SPathItem> path, int selector = 0)
    {
        return Variant(CContextVariant::Create(path.data(), int(path.size()), selector, table));
    }
    static std::u16string Text(const CContextVariant& v, int i) { return v.Letters[i].Text; }

    wordtest::CReadLine read;
    CQueuedPiece piece;
    CNormalHypothesis h;
    std::vector<CImageRecognizer*> arcs;
    CTranslationTable table;
    int unknown = 0, stroke = 0;
};

TEST_F(ContextVariant, CreateGivesLettersFromTheSelectedTranslations)
{
    Variant v = Make({Item(0, kA, 50), Item(1, kLigature, 40)});
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->Length, 3);  // the ligature gives two letters on one arc
    EXPECT_EQ(v->CoreBegin, 0);
    EXPECT_EQ(v->CoreEnd, 3);
    EXPECT_EQ(v->TailEnd, 3);
    EXPECT_EQ(Text(*v, 0), u"a");  // selector 0 takes masks with bit 0 only, the repeat once
    EXPECT_EQ(Text(*v, 1), u"f");
    EXPECT_EQ(Text(*v, 2), u"i");
    EXPECT_EQ(v->Letters[1].Arc, v->Letters[2].Arc);
    EXPECT_EQ(v->Letters[1].VariantIndex, v->Letters[2].VariantIndex);
    EXPECT_EQ(v->ArcGroupCount(), 2);
    EXPECT_EQ(v->Weight1, -(5 + 15));
    EXPECT_TRUE(v->Has(CContextVariant::CV_FirstVariants));
    EXPECT_EQ(v->Model, nullptr);

    Variant second = Make({Item(0, kA)}, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Text(*second, 0), u"\u03B1a");
    EXPECT_EQ(Make({Item(0, kA)}, 2), nullptr);  // no translation has mask bit 2
}

TEST_F(ContextVariant, UnknownCountedAndCopiedAndStrokeKept)
{
    Variant v = Make({Item(0, unknown), Item(1, stroke), Item(2, unknown)});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->UnknownCount, 2);
    // No variant of the stroke's arc is marked excluded: "||" stays the letter's grapheme.
    EXPECT_EQ(v->Letters[1].Grapheme, stroke);
    EXPECT_TRUE(v->Has(CContextVariant::CV_VerticalStroke));

    const CContextVariant copy(*v);
    EXPECT_NE(copy.Id, v->Id);
    EXPECT_EQ(copy.UnknownCount, 2);
    EXPECT_EQ(CContextVariant::Compare(copy, *v), 0);
    for (int i = 0; i < copy.Length; ++i) {
        EXPECT_EQ(Text(copy, i), Text(*v, i));
        EXPECT_NE(copy.Letters[i].Text, v->Letters[i].Text);  // its own pool
    }
}

TEST_F(ContextVariant, StrokeTakesTheFirstMarkedVariantThatHasTranslations)
{
    CShortRecResult& r = arcs[1]->GetResult();
    r.RemoveAll();
    CRecVariant read, bare, spelled;
    read.grapheme = stroke;
    read.weight = 55;
    bare.grapheme = kBare;  // marked, but without a record: passed over
    bare.weight = 10;
    bare.unused = 1;
    spelled.grapheme = kA;
    spelled.weight = 5;
    spelled.unused = 1;
    for (const CRecVariant& v : {read, bare, spelled}) r.Insert(v);
    ASSERT_EQ(r.Count(), 3);
    const SPathItem item{arcs[1], 0, stroke};
    Variant v = Make({item});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Letters[0].Grapheme, kA);
    EXPECT_FALSE(v->Has(CContextVariant::CV_VerticalStroke));
    EXPECT_EQ(Text(*v, 0), u"|");  // the characters stay those of the variant read
}

TEST_F(ContextVariant, CreateFailsWithoutTranslationsAndFreesTheVariant)
{
    const uint32_t before = CContextVariant::SequenceCounter();
    EXPECT_EQ(Make({Item(0, kA), Item(1, kBare)}), nullptr);
    EXPECT_GT(CContextVariant::SequenceCounter(), before);  // built, then destroyed
    EXPECT_THROW(CContextVariant::Create(nullptr, 1, 0, table), Mrw::CInternalError);
    EXPECT_THROW(CContextVariant::Create(nullptr, 0, 32, table), Mrw::CInternalError);
}

TEST_F(ContextVariant, PathGraphemeOtherThanTheVariantsBuildsFromTheVariantsRecord)
{
    // The item names a one-letter grapheme, its arc variant a two-letter one with three
    // translations: the pool is counted and filled from the variant's record.
    SPathItem item = Item(0, kWide);
    item.grapheme = kA;
    Variant v = Make({item});
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->Length, 2);
    EXPECT_EQ(Text(*v, 0), u"xzu");
    EXPECT_EQ(Text(*v, 1), u"ywv");
}

TEST_F(ContextVariant, RecognitionScoreRoundsHalfAwayFromZero)
{
    // Expected values computed with exact fractions.
    const struct {
        int w, m, drop;
    } cases[] = {{55, 256, 0}, {0, 256, 55}, {54, 1, 0},     {54, 128, 1},   {53, 64, 1},
                 {55, -100, 0}, {0, -128, -28}, {0, -129, -28}, {10, -3, -1},  {100, 77, -14},
                 {-20, 300, 88}, {1, -384, -81}, {2, -50, -10},  {54, -128, -1}, {56, 128, -1}};
    for (const auto& c : cases) EXPECT_EQ(LineFrag::RecognitionScoreDrop(c.w, c.m), c.drop) << c.w << " " << c.m;
}

TEST_F(ContextVariant, LetterTextNarrowsInPlaceOnly)
{
    Variant v = Make({Item(0, kA)}, 1);
    ASSERT_NE(v, nullptr);
    char16_t* where = v->Letters[0].Text;
    v->SetLetterText(0, u"a");
    EXPECT_EQ(Text(*v, 0), u"a");
    EXPECT_EQ(v->Letters[0].Text, where);
    EXPECT_THROW(v->SetLetterText(0, u""), Mrw::CInternalError);
    EXPECT_THROW(v->SetLetterText(0, u"ab"), Mrw::CInternalError);
    EXPECT_THROW(v->SetLetterText(1, u"a"), Mrw::CInternalError);
}

// Rejects the characters it is given, at every letter.
class CRejecting : public LineFrag::IRepresentativeTest {
public:
    explicit CRejecting(std::u16string rejected) : m_rejected(std::move(rejected)) {}
    bool IsRejected(const CContextVariant&, int, char16_t c) const override
    {
        return m_rejected.find(c) != std::u16string::npos;
    }

private:
    std::u16string m_rejected;
};

TEST_F(ContextVariant, NarrowingKeepsWhatTheGraphemeSpellsOrACaseFormOfIt)
{
    // Selector 0 takes all three: "o" (small), "O" (capital) and "0", whose kind 0x01 no
    // reading accepts.
    Variant v = Make({Item(0, kCase), Item(1, kCase)});
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(Text(*v, 0), u"oO0");
    EXPECT_FALSE(v->IsSpelledByGrapheme(0, table));

    CContextVariant strict(*v), loose(*v), capital(*v);
    strict.RestrictToGraphemeTranslations(0, true, false, table);
    EXPECT_EQ(Text(strict, 0), u"o");
    EXPECT_TRUE(strict.IsSpelledByGrapheme(0, table));
    loose.RestrictToGraphemeTranslations(0, false, false, table);
    EXPECT_EQ(Text(loose, 0), u"oO");  // "O" stays through "o"
    capital.Flags |= CContextVariant::CV_CapitalSelector;
    capital.RestrictToGraphemeTranslations(1, true, false, table);
    EXPECT_EQ(Text(capital, 1), u"O");

    // Every character spelled, or none: unchanged.
    CContextVariant none(*v);
    none.SetLetterText(0, u"0O");
    none.RestrictToGraphemeTranslations(0, true, false, table);
    EXPECT_EQ(Text(none, 0), u"0O");

    const CRejecting rejecting(u"O0");
    CContextVariant r1(*v), r2(*v), r3(*v);
    r1.RemoveRejectedCharacters(0, rejecting, true, false);
    EXPECT_EQ(Text(r1, 0), u"o");
    r2.RemoveRejectedCharacters(0, rejecting, false, false);
    EXPECT_EQ(Text(r2, 0), u"oO");
    r3.RemoveRejectedCharacters(0, LineFrag::NoRepresentativeTest(), true, false);
    EXPECT_EQ(Text(r3, 0), u"oO0");
}

TEST_F(ContextVariant, CapitalCKeepsItsLookAlikeE)
{
    const int c = GetGraphemeByName("C");
    AddTranslation(c, u"C", TF_Capital, table, *DefaultTranslationGeometry());
    AddTranslation(c, u"e", 0x0001 | TF_Capital, table, *DefaultTranslationGeometry());
    Variant v = Make({Item(0, c)});
    ASSERT_NE(v, nullptr);
    v->Flags |= CContextVariant::CV_CapitalSelector;
    CContextVariant kept(*v);
    kept.RestrictToGraphemeTranslations(0, true, true, table);
    EXPECT_EQ(Text(kept, 0), u"Ce");
    v->RestrictToGraphemeTranslations(0, true, false, table);
    EXPECT_EQ(Text(*v, 0), u"C");
}

TEST_F(ContextVariant, CommonCharacterOfALetterRange)
{
    Variant v = Make({Item(0, kCase), Item(1, kCase), Item(2, kA)}, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->FindCommonCharacter(2, 2, u"zqb"), u'b');  // the set's smallest
    EXPECT_EQ(v->FindCommonCharacter(1, 1, u""), 0);
    EXPECT_EQ(v->FindCommonCharacter(0, 2, u"0O"), u'O');  // in letter 0's order
    v->SetLetterText(1, u"0");
    EXPECT_EQ(v->FindCommonCharacter(0, 2, u"0O"), u'0');
    EXPECT_EQ(v->FindCommonCharacter(0, 3, u"0O"), 0);  // "a" holds neither
}

// Variants over the same arcs with random headers and texts: Compare is a total order that
// overflows nowhere, and a copy equals its source.
TEST_F(ContextVariant, CompareIsATotalOrder)
{
    std::mt19937 rng(62);
    const int32_t extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    auto pick = [&] { return (rng() % 3 == 0) ? extremes[rng() % 7] : int32_t(rng() % 5) - 2; };
    const LineFrag::CModel models[] = {LineFrag::CModel(LineFrag::EModelKind::Word),
                                       LineFrag::CModel(LineFrag::EModelKind::Number)};
    std::vector<CContextVariant> vs;
    for (int n = 0; n < 60; ++n) {
        Variant v = Make({Item(0, kCase), Item(1, kCase)});
        ASSERT_NE(v, nullptr);
        v->Weight1 = pick();
        v->Weight2 = pick();
        v->Weight3 = pick();
        v->Weight4 = pick();
        if (rng() % 2) v->Flags |= CContextVariant::CV_Weight4Valid;
        if (rng() % 4 == 0) v->Flags ^= CContextVariant::CV_Spelled;
        v->Model = (rng() % 3 == 0) ? nullptr : &models[rng() % 2];
        static const char16_t* texts[] = {u"o", u"oO", u"O0", u"oO0"};
        v->SetLetterText(1, texts[rng() % 4]);
        vs.push_back(*v);
    }
    auto sign = [](int x) { return (x > 0) - (x < 0); };
    for (const CContextVariant& a : vs) {
        EXPECT_EQ(CContextVariant::Compare(a, CContextVariant(a)), 0);
        for (const CContextVariant& b : vs) {
            const int ab = sign(CContextVariant::Compare(a, b));
            ASSERT_EQ(ab, -sign(CContextVariant::Compare(b, a)));
            for (const CContextVariant& c : vs) {
                const int bc = sign(CContextVariant::Compare(b, c));
                if (ab >= 0 && bc >= 0) {
                    ASSERT_GE(sign(CContextVariant::Compare(a, c)), std::max(ab, bc) > 0 ? 1 : 0);
                }
            }
        }
    }
    // The total weight decides first, greater first; INT_MAX sums do not wrap.
    CContextVariant big(vs[0]), small(vs[0]);
    big.Weight1 = big.Weight2 = INT_MAX;
    small.Weight1 = INT_MIN;
    small.Weight2 = 0;
    EXPECT_GT(CContextVariant::Compare(big, small), 0);
}

}  // namespace
