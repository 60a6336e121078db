// The accent recognizer over scripted part readings: the cut rows of small images, thinning,
// composition weights and where composed readings go.
#include "lumen/VidOvide/classifiers/AccentRecognizer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace {

using classifiers_test::MakeImage;

CRecVariant Variant(const char* name, int weight, uint32_t flags = 0) {
    CRecVariant v;
    v.grapheme = GetGraphemeByName(name);
    v.weight = int16_t(weight);
    v.flags = flags;
    return v;
}

// Answers each kind of image with a fixed list and counts the recognitions.
class CScriptedParts : public IAccentPartRecognizer {
public:
    std::map<int, std::vector<CRecVariant>> answers;  // by CAccentRecognition::EKind
    std::vector<CRecVariant> lowerAccents;            // when given, for accents below the base
    std::vector<CAccentRecognition> asked;
    CRecResult wholeTakenIn;  // what the whole image's recognition found on entry
    CRecVariant extraTakenIn{};
    CScriptedParts* report = this;  // where the two above are written

    bool RecognizeImage(const CAccentRecognition& what, CRecResult& variants, CRecVariant& extra,
                        CAccentVerdicts*) override {
        asked.push_back(what);
        if (what.kind == CAccentRecognition::Whole) {
            report->wholeTakenIn = variants;
            report->extraTakenIn = extra;
        }
        variants.RemoveAll();
        const bool below = what.kind == CAccentRecognition::Accent && !what.upperAccent && !lowerAccents.empty();
        for (const CRecVariant& v : below ? lowerAccents : answers[what.kind]) variants.Add(v);
        return true;
    }
    CRLEImage BuildStick(const CMetricImage& image) override { return image.GetImage(); }
    int Count(CAccentRecognition::EKind kind) const {
        int n = 0;
        for (const CAccentRecognition& a : asked) n += a.kind == kind;
        return n;
    }
};

// The letter sets of a small Latin alphabet.
struct CSets {
    CGraphemeSet alphabet, upper, lower, upperLetters, lowerLetters, skip;
    CSets() {
        alphabet.FromString("a a/ a` e e/ e, /_up `_up ,_dn1 , .");
        upper.FromString("/_up `_up , .");
        lower.FromString(",_dn1");
        upperLetters.FromString("a e");
        lowerLetters.FromString("a e");
        skip.FromString("e");
    }
    CAccentSets Get() const { return {&alphabet, &upper, &lower, &upperLetters, &lowerLetters, &skip}; }
};

// An accent of 3 rows over a gap of 2 rows and a letter body of 10 rows, in a frame that it
// touches neither at the top nor at the bottom.
std::vector<std::string> AccentedRows() {
    std::vector<std::string> rows = {"..####..", "..####..", "..####..", "........", "........"};
    for (int y = 0; y < 10; ++y) rows.push_back(y % 3 == 0 ? "########" : "##....##");
    return rows;
}

CMetricImage Metric(const std::vector<std::string>& rows, int baseLine, int letterHeight, int top = 50) {
    const CRLEImage image = MakeImage(rows);
    const Mrw::CRect frame(100, top, 100 + image.GetWidth(), top + image.GetHeight());
    return CMetricImage(image, baseLine, letterHeight, frame, CMetricImage::kNoLowerLimit, 1,
                        CMetricImage::kNoUpperLimit, false);
}

struct CRun {
    CSets sets;
    CScriptedParts parts;
    CMetricImage metric;
    CRecResult whole;
    CRecVariant extra{};
    std::vector<CImagePartResult> output;
    bool flag = false;
    const CAccentsRecognizer::CAccentPart* firstPart = nullptr;
    std::vector<CAccentsRecognizer::CAccentPart> cached;

    explicit CRun(CMetricImage image) : metric(std::move(image)) {}
    CAccentCuts cuts;
    void Recognize(uint32_t mode, int frameHeight = 200, uint32_t text = 0) {
        CAccentsRecognizer r(parts, metric.GetImage(), metric, 1, 2, sets.Get(), whole, extra, output);
        r.SetFlags(mode, text, 0);
        r.SetFrameHeight(frameHeight);
        flag = r.Recognize(false);
        cached = r.GetAccentParts();
        cuts = r.GetCuts();
    }
    // The part results whose frame rows are top .. bottom-1.
    std::vector<const CImagePartResult*> PartsAt(int top, int bottom) const {
        std::vector<const CImagePartResult*> found;
        for (const CImagePartResult& p : output)
            if (p.image.GetRect().top == top && p.image.GetRect().bottom == bottom) found.push_back(&p);
        return found;
    }
};

bool HasComposed(const CRecResult& result) {
    for (int n = 0; n < result.Count(); ++n)
        if (result[n].flags & kComposedVariantFlag) return true;
    return false;
}

TEST(AccentRecognizer, ImagesTooLowForCutsGiveNoPairs) {
    struct {
        int rows, letterHeight;
    } cases[] = {{4, 4}, {6, 20}};
    for (const auto& c : cases) {
        std::vector<std::string> rows(size_t(c.rows), "###");
        rows[1] = "...";
        CRun run(Metric(rows, c.rows, c.letterHeight));
        run.parts.answers[CAccentRecognition::Whole] = {Variant("a", 30)};
        run.Recognize(0x2);
        EXPECT_EQ(run.parts.asked.size(), 1u) << c.rows;
        EXPECT_TRUE(run.output.empty());
        // The final adjustment leaves an image off the frame top alone.
        EXPECT_EQ(run.whole[0].weight, 30);
    }
}

TEST(AccentRecognizer, ThinningKeepsEntryZeroAndTheBestRow) {
    for (int best = 0; best < 7; ++best) {
        CAccentCutList list{{0, 2, 4, 6, 8, 10, 12}, best};
        const int bestRow = list.rows[size_t(best)];
        ThinAccentCuts(list);
        ASSERT_EQ(list.Size(), 4) << best;
        EXPECT_EQ(list.rows[0], 0);
        EXPECT_EQ(list.rows[size_t(list.best)], bestRow) << best;
        EXPECT_TRUE(std::is_sorted(list.rows.begin(), list.rows.end()));
    }
}

TEST(AccentRecognizer, EqualGapsPreferTheLowerOneOnBothSides) {
    {
        // Upper scan: gaps of two rows at rows 1 and 4, the later one wins the tie.
        std::vector<std::string> rows = {"####", "....", "....", "####", "....", "...."};
        while (rows.size() < 20) rows.push_back("####");
        CMetricImage metric = Metric(rows, 20, 12);
        CAccentCutSetting s{20, 12, 50, 70, 200, false, false};
        const CAccentCuts cuts = FindAccentCuts(BuildAccentRowProfile(metric.GetImage()), s, metric);
        EXPECT_EQ(cuts.upper.rows, (std::vector<int32_t>{0, 1, 4}));
        EXPECT_EQ(cuts.upper.rows[size_t(cuts.upper.best)], 4);
        EXPECT_EQ(cuts.lower.rows, (std::vector<int32_t>{20}));
    }
    {
        // Lower scan: gaps at rows 15-16 and 12-13; the lowest row of a gap is the cut and a
        // tie keeps the first gap met from below.
        std::vector<std::string> rows(20, "####");
        for (int y : {12, 13, 15, 16}) rows[size_t(y)] = "....";
        CMetricImage metric = Metric(rows, 12, 12);
        CAccentCutSetting s{12, 12, 50, 70, 200, false, false};
        const CAccentCuts cuts = FindAccentCuts(BuildAccentRowProfile(metric.GetImage()), s, metric);
        EXPECT_EQ(cuts.lower.rows, (std::vector<int32_t>{20, 16, 13}));
        EXPECT_EQ(cuts.lower.best, 1);
        EXPECT_FALSE(cuts.upperFromMetric || cuts.lowerFromMetric);
    }
}

TEST(AccentRecognizer, BaseAndAccentComposeWithTheirMeanWeight) {
    CRun run(Metric(AccentedRows(), 15, 10));
    run.parts.answers[CAccentRecognition::Whole] = {Variant("a", 50)};
    run.parts.answers[CAccentRecognition::Base] = {Variant("a", 70)};
    run.parts.answers[CAccentRecognition::Accent] = {Variant("/_up", 60)};
    run.Recognize(0x2);
    ASSERT_EQ(run.parts.Count(CAccentRecognition::Accent), 1);
    // 55 - (110 - 60 - 70) / 2, the accent centred over the letter: no offset penalty.
    ASSERT_FALSE(run.whole.IsEmpty());
    EXPECT_EQ(run.whole[0].grapheme, GetGraphemeByName("a/"));
    EXPECT_EQ(run.whole[0].weight, 65);
    EXPECT_EQ(run.whole[0].flags & kComposedVariantFlag, kComposedVariantFlag);
    EXPECT_TRUE(run.flag);
    // The plain reading of the base part loses to the composed one: 70 - (5 + 2) = 63.
    ASSERT_EQ(run.output.size(), 1u);
    EXPECT_EQ(run.output[0].result[0].grapheme, GetGraphemeByName("a"));
    EXPECT_EQ(run.output[0].result[0].weight, 63);
}

TEST(AccentRecognizer, CommaOrPeriodAboveIsNeverAnAccent) {
    CRun run(Metric(AccentedRows(), 15, 10));
    run.parts.answers[CAccentRecognition::Whole] = {Variant("a", 50)};
    run.parts.answers[CAccentRecognition::Base] = {Variant("a", 70)};
    run.parts.answers[CAccentRecognition::Accent] = {Variant(",", 80), Variant(".", 70)};
    run.Recognize(0x2);
    ASSERT_EQ(run.cached.size(), 1u);
    EXPECT_TRUE(run.cached[0].result.IsEmpty());
    EXPECT_EQ(run.whole[0].grapheme, GetGraphemeByName("a"));
    EXPECT_FALSE(HasComposed(run.whole));
    for (const CImagePartResult& p : run.output) EXPECT_FALSE(HasComposed(p.result));
}

TEST(AccentRecognizer, WithoutPatternModeBitsNothingIsStored) {
    CRun run(Metric(AccentedRows(), 15, 10));
    run.parts.answers[CAccentRecognition::Whole] = {Variant("a", 50)};
    run.parts.answers[CAccentRecognition::Base] = {Variant("a", 70)};
    run.parts.answers[CAccentRecognition::Accent] = {Variant("/_up", 60)};
    run.Recognize(0x1);
    // The accent was read and composed, yet no result holds the composition.
    EXPECT_EQ(run.parts.Count(CAccentRecognition::Accent), 1);
    ASSERT_EQ(run.whole.Count(), 1);
    EXPECT_EQ(run.whole[0].grapheme, GetGraphemeByName("a"));
    EXPECT_FALSE(HasComposed(run.whole));
    for (const CImagePartResult& p : run.output) EXPECT_FALSE(HasComposed(p.result));
}

TEST(AccentRecognizer, ConfidentSkipLetterInsideTheFrameIsNotSearched) {
    CRun run(Metric(AccentedRows(), 15, 10));
    run.parts.answers[CAccentRecognition::Whole] = {Variant("e", 60)};
    run.Recognize(0x2);
    EXPECT_EQ(run.parts.asked.size(), 1u);
    EXPECT_TRUE(run.output.empty());
}

TEST(AccentRecognizer, HeavierUpperPartIsRetriedAsTheLetter) {
    // A full body over a small mark: the cut above the mark leaves the body as an upper part,
    // so the mark's first row becomes a lower cut and the body is read as the letter.
    std::vector<std::string> rows(10, "########");
    for (const char* r : {"........", "........", "...##...", "...##..."}) rows.push_back(r);
    CRun run(Metric(rows, 14, 3));
    run.parts.answers[CAccentRecognition::Whole] = {Variant("a", 50)};
    run.parts.answers[CAccentRecognition::Base] = {Variant("a", 70)};
    run.Recognize(0x2);
    EXPECT_EQ(run.cuts.upper.rows, (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(run.cuts.lower.rows, (std::vector<int32_t>{14, 12}));
    // Forced: no accent is read, the cut-off mark only lowers the body: 70 - 1.
    const auto body = run.PartsAt(50, 60);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0]->result[0].weight, 69);
    EXPECT_EQ(run.parts.Count(CAccentRecognition::Accent), 0);
}

TEST(AccentRecognizer, StackedModeBaseTakesTheLowerAccentFirst) {
    std::vector<std::string> rows = AccentedRows();
    for (const char* r : {"........", "........", "...##...", "...##..."}) rows.push_back(r);
    CRun run(Metric(rows, 15, 10));
    run.parts.answers[CAccentRecognition::Whole] = {Variant("e", 40)};
    run.parts.answers[CAccentRecognition::Base] = {Variant("e", 70)};
    run.parts.answers[CAccentRecognition::Accent] = {Variant("/_up", 60)};
    run.parts.lowerAccents = {Variant(",_dn1", 60)};
    run.Recognize(0x2, 200, kStackedAccentText);
    bool composedBase = false;
    for (const CImagePartResult* p : run.PartsAt(55, 65))
        composedBase |= !p->result.IsEmpty() && p->result[0].grapheme == GetGraphemeByName("e,") &&
                        (p->result[0].flags & kComposedVariantFlag);
    EXPECT_TRUE(composedBase);
    // The letter with both accents spans the whole image.
    EXPECT_TRUE(HasComposed(run.whole));
}

TEST(AccentRecognizer, WithoutEmptyRowsOnlyTheFrameTopAsksTheMetricImage) {
    // An accent touching the letter: no empty row, the outline widens at row 2.
    std::vector<std::string> rows = {"..####..", "..####..", "..####.."};
    for (int y = 0; y < 10; ++y) rows.push_back("########");
    for (int top : {0, 50}) {
        CRun run(Metric(rows, 13, 10, top));
        run.parts.answers[CAccentRecognition::Whole] = {Variant("a", 50)};
        run.parts.answers[CAccentRecognition::Base] = {Variant("a", 70)};
        run.Recognize(0x2);
        if (top == 0) {
            EXPECT_TRUE(run.cuts.upperFromMetric);
            EXPECT_EQ(run.cuts.upper.rows, (std::vector<int32_t>{0, 2}));
            // Cuts from the metric image only lower the base; no accent is read there.
            EXPECT_EQ(run.parts.Count(CAccentRecognition::Base), 1);
            EXPECT_EQ(run.parts.Count(CAccentRecognition::Accent), 0);
            ASSERT_EQ(run.output.size(), 1u);
            EXPECT_LT(run.output[0].result[0].weight, 70);
        } else {
            EXPECT_EQ(run.parts.asked.size(), 1u);
        }
    }
}

TEST(AccentRecognizer, TouchingAccentAddsAtLeastOne) {
    CRun run(Metric(AccentedRows(), 15, 10));
    CAccentsRecognizer r(run.parts, run.metric.GetImage(), run.metric, 0, 0, run.sets.Get(), run.whole, run.extra,
                         run.output);
    std::vector<std::string> letter(10, "########");
    const CMetricImage base = Metric(letter, 10, 10, 55);  // rows 55 .. 64 of the frame
    CAccentsRecognizer::CAccentPart part;
    part.left = 102;
    part.right = 106;
    part.black = 4;
    struct {
        int top, bottom;
        bool atLeastOne;
    } cases[] = {{52, 55, true}, {50, 56, true}, {50, 53, false}};
    for (const auto& c : cases) {
        part.top = int16_t(c.top);
        part.bottom = int16_t(c.bottom);
        EXPECT_EQ(r.AccentContactPenalty(true, base, part) >= 1, c.atLeastOne) << c.top << " " << c.bottom;
    }
    // Centred: no offset penalty; a quarter of the width off: the most, 4.
    part.top = 52;
    part.bottom = 54;
    EXPECT_EQ(r.AccentOffsetPenalty(part, base, false), 0);
    part.left = 104;
    part.right = 110;
    EXPECT_EQ(r.AccentOffsetPenalty(part, base, false), 4);
}

CScriptedParts* g_scripted = nullptr;

std::unique_ptr<IAccentPartRecognizer> ScriptedFactory(const CSingleCharRequest&, IPatternSet*, IPatternSet*,
                                                       IPatternSet*, void*) {
    if (!g_scripted) return nullptr;
    auto parts = std::make_unique<CScriptedParts>();
    parts->answers = g_scripted->answers;
    parts->report = g_scripted;
    return parts;
}

TEST(AccentRecognizer, SingleCharacterFrontComposesOrFallsBackToNothing) {
    CSingleCharRequest request;
    request.hasImage = true;
    request.image.image = MakeImage(AccentedRows());
    request.image.rect = Mrw::CRect(0, 0, 8, 15);
    request.modeMask = 0x2;
    CScriptedParts script;
    script.answers[CAccentRecognition::Whole] = {Variant("a", 40)};
    script.answers[CAccentRecognition::Base] = {Variant("a", 70)};
    script.answers[CAccentRecognition::Accent] = {Variant("/_up", 60)};

    InstallAccentsRecognizer(&ScriptedFactory);
    g_scripted = &script;
    std::unique_ptr<IAccentsRecognizer> front = CreateAccentsRecognizer(request, nullptr, nullptr);
    front->Run(nullptr, nullptr);
    ASSERT_FALSE(front->GetVariants().empty());
    EXPECT_EQ(front->GetVariants()[0].grapheme, GetGraphemeByName("a/"));
    EXPECT_EQ(front->GetVariants()[0].weight, 65);
    EXPECT_TRUE(front->GetResultFlag());

    // The same image with its own metric through the entry the line's accent pass uses: the
    // composed reading, and the base part among the part readings.
    const CMetricImage metric = Metric(AccentedRows(), 15, 10);
    CAccentsRunRequest run;
    run.image = &metric;
    run.mode = 0x2;
    run.frameHeight = 100;
    CAccentsRunResult result;
    ASSERT_TRUE(RunInstalledAccentsRecognizer(run, nullptr, nullptr, nullptr, result));
    ASSERT_FALSE(result.whole.IsEmpty());
    EXPECT_EQ(result.whole[0].grapheme, GetGraphemeByName("a/"));
    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.parts.empty());
    EXPECT_TRUE(script.wholeTakenIn.IsEmpty());

    // The whole image's result and extra variant are in/out: a reading handed in reaches the
    // whole image's recognition.
    CAccentsRunResult seeded;
    seeded.whole.Add(Variant("o", 47));
    seeded.extra = Variant("o", 47);
    ASSERT_TRUE(RunInstalledAccentsRecognizer(run, nullptr, nullptr, nullptr, seeded));
    ASSERT_EQ(script.wholeTakenIn.Count(), 1);
    EXPECT_EQ(script.wholeTakenIn[0].grapheme, GetGraphemeByName("o"));
    EXPECT_EQ(script.extraTakenIn.grapheme, GetGraphemeByName("o"));
    ASSERT_FALSE(seeded.whole.IsEmpty());
    EXPECT_EQ(seeded.whole[0].grapheme, GetGraphemeByName("a/"));

    // A blank image is no character: nothing is run, and no error.
    CSingleCharRequest blank = request;
    blank.image.image = MakeImage(std::vector<std::string>(15, "........"));
    front = CreateAccentsRecognizer(blank, nullptr, nullptr);
    EXPECT_NO_THROW(front->Run(nullptr, nullptr));
    EXPECT_TRUE(front->GetVariants().empty());

    // Sets without bases, and no installed recognizer: no variants.
    g_scripted = nullptr;
    front = CreateAccentsRecognizer(request, nullptr, nullptr);
    front->Run(nullptr, nullptr);
    EXPECT_TRUE(front->GetVariants().empty());
    InstallAccentsRecognizer(nullptr);
    front = CreateAccentsRecognizer(request, nullptr, nullptr);
    front->Run(nullptr, nullptr);
    EXPECT_TRUE(front->GetVariants().empty());
}

}  // namespace
