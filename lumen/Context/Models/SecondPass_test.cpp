#include "lumen/Context/Models/SecondPass.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lumen/Context/GeometryDescription.h"
#include "lumen/Context/LineAgreement.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"

namespace {

using LineFrag::CContextVariant;
using Models::CSecondPass;
using Models::CVariantList;

// A letter's fragment as the tests describe it: a token in place of the arc, never read.
struct SFakeCell {
    int32_t width = 10, height = 20;
    bool sansSerifOne = false;
    Models::SSecondPassRecord record;
};

CImageRecognizer* Token(int k) { return reinterpret_cast<CImageRecognizer*>(uintptr_t(0x1000 + 16 * k)); }

// The pass over hand-made fragments: every reader that would look at an arc answers from the
// table, keyed by the arc token.
class CFakePass : public CSecondPass {
public:
    CFakePass() : CSecondPass(nullptr, 0) {}
    std::map<const CImageRecognizer*, SFakeCell> cells;
    uint32_t textType = 0;
    bool rejectAll = false;

protected:
    uint32_t TextTypeFlags(const CContextVariant&) const override { return textType; }
    void CellSize(const CContextVariant& v, int i, int32_t& w, int32_t& h) const override
    {
        const SFakeCell& c = cells.at(v.Letters[i].Arc);
        w = c.width, h = c.height;
    }
    bool IsSansSerifOne(const CContextVariant& v, int i) const override { return cells.at(v.Letters[i].Arc).sansSerifOne; }
    Models::SSecondPassRecord CellRecord(const CContextVariant& v, int i) const override
    {
        return cells.at(v.Letters[i].Arc).record;
    }
    int GeometryPenalty(const CContextVariant&, int, char16_t) const override { return 0; }
    // The comparator's test reads the fragments, which are tokens here.
    bool HasCharacterConflict(const CContextVariant&, int, char16_t) const override { return false; }
    // The filter of its own tests; here it leaves every letter's characters alone.
    void FilterTranslations(CContextVariant&) override {}

public:
    int trigramChecks = 0;

protected:
    void CheckTrigrams(CContextVariant&) override { ++trigramChecks; }
    void RunMachines(CVariantList& result, CVariantList& rejected) override
    {
        if (!rejectAll) return;
        for (CContextVariant& v : result) rejected.push_back(std::move(v));
        result.clear();
    }
};

// A word whose letter i offers letters[i] on fragment i, with the grapheme named graphemes[i].
CContextVariant Word(const std::vector<std::u16string>& letters, const std::vector<const char*>& graphemes, CFakePass& pass)
{
    CContextVariant v = modeltest::Reading(letters);
    for (int i = 0; i < v.Length; ++i) {
        v.Letters[i].Arc = Token(i);
        v.Letters[i].Grapheme = GetGraphemeByName(graphemes.at(size_t(i)));
        pass.cells.emplace(Token(i), SFakeCell{});
    }
    return v;
}

std::vector<std::u16string> Texts(const CContextVariant& v)
{
    std::vector<std::u16string> t;
    for (int i = 0; i < v.Length; ++i) t.emplace_back(v.Letters[i].Text);
    return t;
}

using Texts_t = std::vector<std::u16string>;

// Two "O"-shaped letters of given proportions: which reading each copy gives them.
TEST(SecondPass, ZeroDecisionByProportions)
{
    struct SCase {
        int w1, h1, w2, h2;
        Texts_t first, second;  // the reading itself and the added copy
    } cases[] = {
        // 10 x 0.6 <= 9 x 0.9: the letters differ; the narrower is the zero in the copy.
        {6, 10, 9, 10, {u"O0", u"O0"}, {u"0", u"O"}},
        // 10 x 0.85 > 9 x 0.9: alike; the reading takes zeros, the copy keeps both.
        {17, 20, 9, 10, {u"0", u"0"}, {u"O0", u"O0"}},
    };
    for (const SCase& c : cases) {
        CFakePass pass;
        CVariantList work;
        work.push_back(Word({u"O0", u"O0"}, {"O", "O"}, pass));
        pass.cells[Token(0)].width = c.w1, pass.cells[Token(0)].height = c.h1;
        pass.cells[Token(1)].width = c.w2, pass.cells[Token(1)].height = c.h2;
        pass.DecideZeroOrO(work);
        ASSERT_EQ(work.size(), 2u) << c.w1;
        EXPECT_EQ(Texts(work[0]), c.first) << c.w1;
        EXPECT_EQ(Texts(work[1]), c.second) << c.w1;
    }
}

TEST(SecondPass, ZeroDecisionSureZeroAndSwitchedOff)
{
    {
        // A sure zero among the letters: the O letters lose the zero, no copy is added.
        CFakePass pass;
        CVariantList work;
        work.push_back(Word({u"0", u"O0", u"o0"}, {"O1", "O", "O"}, pass));
        pass.DecideZeroOrO(work);
        ASSERT_EQ(work.size(), 1u);
        EXPECT_EQ(Texts(work[0]), (Texts_t{u"0", u"O", u"o"}));
    }
    {
        CFakePass pass;
        pass.textType = 0x200;
        CVariantList work;
        work.push_back(Word({u"O0", u"O0"}, {"O", "O"}, pass));
        pass.cells[Token(0)].width = 6;
        pass.DecideZeroOrO(work);
        ASSERT_EQ(work.size(), 1u);
        EXPECT_EQ(Texts(work[0]), (Texts_t{u"O0", u"O0"}));
    }
    {
        CFakePass pass;
        CVariantList two;
        two.push_back(Word({u"O0"}, {"O"}, pass));
        two.push_back(two.front());
        EXPECT_THROW(pass.DecideZeroOrO(two), Mrw::CInternalError);
    }
}

// A fragment without height has no proportions: it takes no part in the decision, and the
// pass does not fail on it.
TEST(SecondPass, ZeroHeightFragmentGivesNoOpinion)
{
    CFakePass pass;
    CVariantList work;
    work.push_back(Word({u"O0", u"O0"}, {"O", "O"}, pass));
    pass.cells[Token(0)].height = 0;
    pass.cells[Token(1)].width = 6, pass.cells[Token(1)].height = 10;
    ASSERT_NO_THROW(pass.DecideZeroOrO(work));
    // Only the second letter was judged: alone, it is "alike" and reads as zero.
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(Texts(work[0]), (Texts_t{u"O0", u"0"}));
    EXPECT_EQ(Texts(work[1]), (Texts_t{u"O0", u"O0"}));

    CFakePass alone;
    CVariantList one;
    one.push_back(Word({u"O0"}, {"O"}, alone));
    alone.cells[Token(0)].height = 0;
    ASSERT_NO_THROW(alone.DecideZeroOrO(one));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Texts(one[0]), (Texts_t{u"O0"}));
}

// A word split by a hyphen into two segments of doubtful case.
TEST(SecondPass, HyphenatedWordCaseVariants)
{
    CFakePass pass;
    const CContextVariant v = Word({u"Ww", u"Oo", u"-", u"Ww", u"e"}, {"W", "O", "-", "W", "e"}, pass);
    const std::vector<Models::SCaseSegment> segments = pass.FindCaseSegments(v);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].start, 0);
    EXPECT_EQ(segments[0].end, 2);
    EXPECT_EQ(segments[1].start, 3);
    EXPECT_EQ(segments[0].mask, Models::CM_Mixed | Models::CM_Lower | Models::CM_Upper | Models::CM_Capitalised);
    EXPECT_EQ(segments[1].mask, Models::CM_Mixed | Models::CM_Lower | Models::CM_Capitalised);

    CVariantList result;
    pass.AddCasePatternVariants(v, result);
    // All lower, all capitalised, the first capitalised; no all-upper ("e" has no capital) and
    // no mixed one (both segments would be capitalised, as the previous one).
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(Texts(result[0]), (Texts_t{u"w", u"o", u"-", u"w", u"e"}));
    EXPECT_EQ(Texts(result[1]), (Texts_t{u"W", u"o", u"-", u"W", u"e"}));
    EXPECT_EQ(Texts(result[2]), (Texts_t{u"W", u"o", u"-", u"w", u"e"}));

    // An upper-case and a lower-case segment already certain of their case add nothing.
    CFakePass certain;
    CVariantList none;
    certain.AddCasePatternVariants(Word({u"A", u"B", u"-", u"c", u"d"}, {"A", "B", "-", "c", "d"}, certain), none);
    EXPECT_TRUE(none.empty());

    // An upper-case segment before one that may be capitalised: only the mixed reading.
    CFakePass mixed;
    CVariantList m;
    mixed.AddCasePatternVariants(Word({u"A", u"B", u"-", u"Cc", u"d"}, {"A", "B", "-", "C", "d"}, mixed), m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(Texts(m[0]), (Texts_t{u"A", u"B", u"-", u"C", u"d"}));
}

TEST(SecondPass, CasePatternErrors)
{
    CFakePass pass;
    CContextVariant v = Word({u"a", u"b"}, {"a", "b"}, pass);
    const Models::SCaseSegment segment{0, 2, Models::CM_Lower};
    CVariantList result;
    EXPECT_THROW(CSecondPass::AddCasePatternVariant(v, {segment}, {1, 1}, result), Mrw::CInternalError);
    EXPECT_THROW(CSecondPass::ApplyCasePattern(v, segment, Models::CP_Upper), Mrw::CInternalError);
    EXPECT_THROW(CSecondPass::ApplyCasePattern(v, segment, 4), Mrw::CInternalError);
}

TEST(SecondPass, SmallCapitalsWithoutLowerCaseKeepTheFirst)
{
    CFakePass pass;
    CVariantList result;
    for (const char16_t* t : {u"A", u"B", u"C"}) {
        result.push_back(Word({t}, {"A"}, pass));
        result.back().Flags |= CContextVariant::CV_CapitalSelector;
    }
    CVariantList all = result;
    CSecondPass::DropSmallCapitalsWithoutLowerCase(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(Texts(all[0]), (Texts_t{u"A"}));

    // A reading with a lower-case candidate, or one not for small capitals, stays.
    result[1].SetLetterText(0, u"b");
    result[2].Flags &= ~CContextVariant::CV_CapitalSelector;
    CSecondPass::DropSmallCapitalsWithoutLowerCase(result);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(Texts(result[0]), (Texts_t{u"b"}));
    EXPECT_EQ(Texts(result[1]), (Texts_t{u"C"}));
}

TEST(SecondPass, MachinesRejectingAllGiveBackTheFirst)
{
    CFakePass pass;
    pass.rejectAll = true;
    CVariantList result;
    result.push_back(Word({u"a"}, {"a"}, pass));
    result.push_back(Word({u"b"}, {"b"}, pass));
    pass.RunPunctuationMachines(result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(Texts(result[0]), (Texts_t{u"a"}));

    CVariantList empty;
    EXPECT_THROW(pass.RunPunctuationMachines(empty), Mrw::CInternalError);
}

// The whole pass over one reading: the copies are the pass's own, the word's reading is left
// as it was, and a letter still ambiguous at the end keeps its first candidate with the forced
// mark.
TEST(SecondPass, AmbiguousLettersForcedToTheFirst)
{
    CFakePass pass;
    CVariantList readings;
    readings.push_back(Word({u"xy", u"z"}, {"x", "z"}, pass));
    CVariantList result;
    pass.CompareSecondPass(readings, result);
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(Texts(readings[0]), (Texts_t{u"xy", u"z"}));
    EXPECT_NE(result[0].Id, readings[0].Id);
    for (const CContextVariant& v : result)
        for (int i = 0; i < v.Length; ++i) EXPECT_EQ(v.TextLength(i), 1);
    EXPECT_EQ(Texts(result[0]), (Texts_t{u"x", u"z"}));
    EXPECT_TRUE(result[0].Has(Models::VF_CandidatesForced));
}

// The recognizer's case verdict settles a letter; the digit one's rules settle sticks.
TEST(SecondPass, NarrowByCaseVerdictAndDigitOne)
{
    CFakePass pass;
    CContextVariant v = Word({u"Ss", u"Cc"}, {"S", "C"}, pass);
    pass.cells[Token(0)].record = {0x01, 1, GetGraphemeByName("S")};
    pass.cells[Token(1)].record = {0x00, 2, GetGraphemeByName("C")};  // no flag: no verdict
    EXPECT_FALSE(pass.NarrowByCaseVerdict(v));
    EXPECT_EQ(Texts(v), (Texts_t{u"s", u"Cc"}));

    // A sans-serif "1" settles itself and takes the digit from the other sticks.
    CFakePass sticks;
    CContextVariant w = Word({u"1l", u"l1"}, {"1", "l"}, sticks);
    sticks.cells[Token(0)].sansSerifOne = true;
    sticks.NarrowByReadings(w);
    EXPECT_EQ(Texts(w), (Texts_t{u"1", u"l"}));
}

TEST(SecondPass, DictionaryWordsAreNotWeighedByTrigrams)
{
    CFakePass pass;
    CVariantList result;
    result.push_back(Word({u"a"}, {"a"}, pass));
    result.push_back(Word({u"b"}, {"b"}, pass));
    result[0].Flags |= CContextVariant::CV_Spelled;
    pass.WeighByTrigramms(result);
    EXPECT_EQ(pass.trigramChecks, 1);
}

TEST(SecondPass, InstalledForTheLineAgreement)
{
    const Context::ReadWordSecondPassFunction installed = Context::SetReadWordSecondPassFunction(nullptr);
    EXPECT_EQ(installed, &Models::CompareSecondPass);
    Context::SetReadWordSecondPassFunction(installed);
}

}  // namespace

// The geometry penalties wait for a measured small-letter height: a reading context's height
// alone leaves every candidate of a letter in place, and no fragment is read for it.
TEST(SecondPass, GeometryWithoutMeasuredLineKeepsEveryCandidate)
{
    class CUnmeasured : public CFakePass {
    public:
        CUnmeasured() { m_agreement = 34; }
        int Penalty(const CContextVariant& v, int i, char16_t c) const { return CSecondPass::GeometryPenalty(v, i, c); }
    } pass;
    CContextVariant v = Word({u"Oo", u"Cc", u"f"}, {"O", "C", "f"}, pass);
    EXPECT_EQ(pass.Penalty(v, 0, u'O'), 0);
    EXPECT_EQ(pass.Penalty(v, 0, u'o'), 0);
    EXPECT_FALSE(pass.NarrowByGeometry(v));
    EXPECT_EQ(Texts(v), (Texts_t{u"Oo", u"Cc", u"f"}));
}

namespace {

// A rendered line read by the oracle: its letters' fragments are real, with their measured
// heights over the base line, and a reading of it offers what the translation table gives each
// letter's grapheme.
class SecondPassOnLine : public ::testing::Test {
protected:
    SecondPassOnLine() { Context::InitGeometryCaches(); }
    ~SecondPassOnLine() override { Context::FreeGeometryCaches(); }

    // Reads text; each letter offers its grapheme's characters.
    void Read(const char* text)
    {
        read = std::make_unique<wordtest::CReadLine>(text);
        piece = read->Piece();
        fragment = LineFrag::CreateFragment(*read->line.line, &context, piece, 0, nullptr);
        fragment->Recognize();
        std::vector<LineFrag::SPathItem> path;
        for (CImageRecognizer* arc : fragment->GetPath())
            if (arc->GetResult().Count() > 0) path.push_back({arc, 0, arc->GetResult()[0].grapheme});
        reading.reset(CContextVariant::Create(path.data(), int(path.size()), 0, GetGlobalTranslationTable()));
        ASSERT_NE(reading, nullptr);
        ASSERT_EQ(reading->Length, int(std::string(text).size()));
    }
    // Letter i keeps the characters of keep that it offers (at least one).
    void Keep(int i, std::u16string_view keep)
    {
        std::u16string kept;
        for (const char16_t* c = reading->Letters[i].Text; *c != 0; ++c)
            if (keep.find(*c) != keep.npos) kept.push_back(*c);
        ASSERT_FALSE(kept.empty()) << i;
        reading->SetLetterText(i, kept.c_str());
    }
    int32_t HeightOf(int i) const
    {
        const CFragmentInfo& f = reading->Letters[i].Arc->GetInfo();
        return int32_t(f.ascent) + f.descent;
    }

    std::unique_ptr<wordtest::CReadLine> read;
    CQueuedPiece piece;
    CLeftContext context;
    Mrw::CPtr<CLineFragment> fragment;
    std::unique_ptr<CContextVariant> reading;
};

// The pass over one rendered line, its geometry on the measured small-letter height.
class CMeasuredPass : public CSecondPass {
public:
    CMeasuredPass(int32_t agreement, int32_t smallLetterHeight) : CSecondPass(nullptr, agreement, smallLetterHeight) {}

protected:
    uint32_t TextTypeFlags(const CContextVariant&) const override { return 0; }
};

// Only letters that stand between the base line and the small-letter line whatever they read
// measure the line; a shape that may be a capital ("o" or "O") or a tall letter does not.
TEST_F(SecondPassOnLine, SmallLetterHeightFromCertainLetters)
{
    Read("Oomane");
    for (int i = 2; i < 6; ++i) Keep(i, u"mane");
    Keep(0, u"Oo"), Keep(1, u"Oo");
    const int32_t measured = Models::MeasureSmallLetterHeight({reading.get()});
    ASSERT_GT(measured, 0);
    EXPECT_NEAR(measured, HeightOf(3), 1);  // the height of "a"
    EXPECT_LT(measured, HeightOf(0));       // the capital stands higher

    // Two certain letters are too few; small capitals and a missing reading measure nothing.
    CContextVariant few(*reading);
    few.Length = 4;  // "Ooma"
    EXPECT_EQ(Models::MeasureSmallLetterHeight({&few}), 0);
    CContextVariant capitals(*reading);
    capitals.Flags |= CContextVariant::CV_CapitalSelector;
    EXPECT_EQ(Models::MeasureSmallLetterHeight({&capitals, nullptr}), 0);
    EXPECT_EQ(Models::MeasureSmallLetterHeight({}), 0);
}

// On the measured height the geometry settles the case of same-shape letters by their heights:
// the tall "O" reads as the capital, the short one as the small letter.
TEST_F(SecondPassOnLine, GeometryOnMeasuredHeightSettlesCase)
{
    Read("Oomane");
    for (int i = 2; i < 6; ++i) Keep(i, u"mane");
    Keep(0, u"Oo"), Keep(1, u"Oo");
    ASSERT_EQ(std::u16string(reading->Letters[0].Text).size(), 2u);
    ASSERT_EQ(std::u16string(reading->Letters[1].Text).size(), 2u);
    const int32_t measured = Models::MeasureSmallLetterHeight({reading.get()});
    ASSERT_GT(measured, 0);

    CContextVariant v(*reading);
    CMeasuredPass pass(measured, measured);
    EXPECT_TRUE(pass.NarrowByGeometry(v));
    EXPECT_EQ(std::u16string(v.Letters[0].Text), u"O");
    EXPECT_EQ(std::u16string(v.Letters[1].Text), u"o");

    // Weighed on the whole letter height instead, both look like small letters.
    CContextVariant w(*reading);
    CMeasuredPass tall(measured, HeightOf(0) * 2);
    tall.NarrowByGeometry(w);
    EXPECT_EQ(std::u16string(w.Letters[0].Text), u"o");
    EXPECT_EQ(std::u16string(w.Letters[1].Text), u"o");
}

}  // namespace
