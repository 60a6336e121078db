// The omnifont character recognizer: which stages its mode word runs, the variant-count limits,
// the alphabet and Gothic filter, the first-variant restriction and related rows, the cache
// stage, and the structural checks through a scripted structural set.
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontCharRecognizerTestUtil_test.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/SubstitutionTable.h"
#include "lumen/engine/InterpreterError.h"

using namespace classifiers_test;
using namespace recognizer_test;

namespace {

CGraphemeSet Alphabet(const char* names) {
    CGraphemeSet set;
    set.FromString(names);
    return set;
}

// The recognizer with what a test needs around it.
struct CRun {
    Mrw::CPtr<CRecognizerImage> image = Block(8, 12, 12, 12);
    std::vector<CRecVariant> variants;
    CRecVariant best;
    CGraphemeSet alphabet = Alphabet("@ALL");
    uint32_t mode = 0, options = 0, textType = 0;
    IOmnifontPatternCache* cache = nullptr;

    COmnifontCharRecognizer Make() {
        return COmnifontCharRecognizer(image.Get(), 0, 0, variants, mode, options, textType, &best, alphabet, 0, cache);
    }
};

// A cache that answers scripted variants for the graphemes it is allowed.
class CScriptedCache : public IOmnifontPatternCache {
public:
    std::vector<CRecVariant> answers;
    std::vector<std::string> asked;  // the allowed set of every call
    int images = 0;

    std::unique_ptr<IPatternCacheImage> CreateImage(CRecognizerImage&, uint32_t, uint32_t) override {
        ++images;
        return std::make_unique<IPatternCacheImage>();
    }
    int Recognize(IPatternCacheImage&, std::vector<CRecVariant>& variants, const CGraphemeSet& allowed,
                  uint32_t) override {
        asked.push_back(allowed.ToString().ToUtf8());
        int best = -1;
        for (const CRecVariant& a : answers) {
            if (!allowed.Has(a.grapheme)) continue;
            variants.push_back(a);
            variants.back().flags |= RVF_CEstimate;
            if (best < 0 || a.weight > variants[size_t(best)].weight) best = int(variants.size() - 1);
        }
        return best;
    }
};

TEST(OmnifontRecognizer, ModeWithoutClassifiersOnlyNormalizes) {
    for (uint32_t mode : {0u, uint32_t(OCR_DifSort | OCR_NoDifSort), uint32_t(OCR_Raster)}) {
        CRun run;
        run.mode = mode;
        run.variants = {V("a", 30), V("b", 50), V("a", 20), V("c", 5)};
        auto r = run.Make();
        r.SetMinimalWeight(40);  // the end of the full pass would cut at 40
        EXPECT_FALSE(r.Recognize());
        EXPECT_EQ(Names(run.variants), (std::vector<std::string>{"b", "a"})) << mode;
        EXPECT_EQ(run.variants[1].weight, 30);
    }
    // With differential sorting asked for, the pass goes on and cuts at the minimal weight field.
    CRun run;
    run.mode = OCR_DifSort;
    run.variants = {V("a", 30), V("b", 50)};
    auto r = run.Make();
    r.SetMinimalWeight(40);
    r.Recognize();
    EXPECT_EQ(Names(run.variants), (std::vector<std::string>{"b"}));
}

// Saturated curves give every good match the same weight: among equals the closer raster match
// comes first and a grapheme keeps its closest pattern; variants without raster data (a related
// grapheme at its source's weight) follow, and the weight still decides first.
TEST(OmnifontRecognizer, EqualWeightsGoCloserRasterMatchFirst) {
    const auto raster = [](const char* name, int weight, int distance, int pattern) {
        CRecVariant v = V(name, weight, RVF_REstimate);
        v.r[0] = int16_t(weight);
        v.r[1] = int16_t(distance);
        v.r[2] = int16_t(pattern);
        return v;
    };
    std::vector<CRecVariant> list = {raster("I", 55, 25, 0), V("1", 55), raster("l", 55, 40, 0),
                                     raster("l", 55, -18, 1), raster("t", 50, -30, 0), raster("i", 56, 90, 0)};
    NormalizeVariants(list, 0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"i", "l", "I", "1", "t"}));
    EXPECT_EQ(list[1].r[1], -18);
    EXPECT_EQ(list[1].r[2], 1);
}

// Lists of every length the candidate stages give (short ones take the insertion, long ones
// the sort), with repeated graphemes, marks, ties and weights on both sides of the minimum:
// the same list as the whole stable sort followed by a search of the kept ones for each
// variant, estimates merged alike.
TEST(OmnifontRecognizer, NormalizeVariantsAsTheWholeSortAndSearch) {
    const auto reference = [](std::vector<CRecVariant> variants, int minimum) {
        std::stable_sort(variants.begin(), variants.end(), [](const CRecVariant& a, const CRecVariant& b) {
            const auto distance = [](const CRecVariant& v) {
                return (v.flags & RVF_REstimate) ? int32_t(v.r[1]) : INT32_MAX;
            };
            if (a.weight != b.weight) return a.weight > b.weight;
            return distance(a) < distance(b);
        });
        size_t kept = 0;
        for (size_t i = 0; i < variants.size() && variants[i].weight >= minimum; ++i) {
            size_t k = 0;
            while (k < kept && !variants[k].SameIdentity(variants[i])) ++k;
            if (k < kept) {
                variants[k].MergeEstimatesFrom(variants[i]);
                continue;
            }
            variants[kept++] = variants[i];
        }
        variants.resize(kept);
        return variants;
    };
    const char* names[] = {"a", "b", "c", "e", "i", "l", "I", "1", "o", "0"};
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const int length = int(random() % (round < 200 ? 40 : 300));
        std::vector<CRecVariant> list;
        for (int i = 0; i < length; ++i) {
            const uint32_t flags = (random() % 2 ? RVF_REstimate : 0u) | (random() % 2 ? RVF_OEstimate : 0u) |
                                   (random() % 5 == 0 ? RVF_Minus : 0u) | (random() % 7 == 0 ? RVF_Plus : 0u);
            CRecVariant v = V(names[random() % 10], int(random() % 12) * 5, flags);
            for (int k = 0; k < 3; ++k) {
                v.r[k] = int16_t(random() % 9 - 4);
                v.o[k] = int16_t(random() % 100);
            }
            if (round >= 300) {  // the ends of the weight and distance ranges
                const int16_t ends[] = {INT16_MIN, -1, 0, 1, INT16_MAX};
                v.weight = ends[random() % 5];
                v.r[1] = ends[random() % 5];
            }
            list.push_back(v);
        }
        const int minimum = round >= 300 ? INT16_MIN : int(random() % 40);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << length << " variants, minimum " << minimum);
        const std::vector<CRecVariant> expected = reference(list, minimum);
        NormalizeVariants(list, minimum);
        ASSERT_EQ(list.size(), expected.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].grapheme, expected[i].grapheme) << i;
            EXPECT_EQ(list[i].weight, expected[i].weight) << i;
            EXPECT_EQ(list[i].flags, expected[i].flags) << i;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(list[i].r[k], expected[i].r[k]) << i;
                EXPECT_EQ(list[i].o[k], expected[i].o[k]) << i;
            }
        }
    }
}

TEST(OmnifontRecognizer, VariantCountLimits) {
    const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
                             "l", "m", "n", "o", "p", "q", "r", "s", "t"};
    CRun run;
    run.mode = OCR_Contour;  // a classifier stage without its base: only the limits act
    for (int i = 0; i < 20; ++i) run.variants.push_back(V(letters[i], 100 - i));
    run.Make().Recognize();
    ASSERT_EQ(run.variants.size(), 12u);
    EXPECT_EQ(Names(run.variants).back(), "l");

    CScriptedCache cache;
    for (int i = 0; i < 20; ++i) cache.answers.push_back(V(letters[i], 30 + i));
    CRun shortRun;
    shortRun.mode = OCR_Cache | OCR_Raster;
    shortRun.cache = &cache;
    shortRun.Make().RecognizeRasterAndCache();
    ASSERT_EQ(shortRun.variants.size(), 8u);
    EXPECT_EQ(Names(shortRun.variants).front(), "t");
    EXPECT_EQ(shortRun.best.grapheme, G("t"));  // the cache's best became the best variant
}

TEST(OmnifontRecognizer, GothicNeedsItsTextType) {
    for (uint32_t textType : {0u, 1u << 17}) {
        CRun run;
        run.mode = OCR_Contour;
        run.textType = textType;
        run.alphabet = Alphabet("g_A A");
        run.variants = {V("g_A", 60), V("A", 50), V("B", 40)};
        run.Make().Recognize();
        EXPECT_EQ(Names(run.variants), textType ? (std::vector<std::string>{"g_A", "A"}) : (std::vector<std::string>{"A"}));
    }
}

TEST(OmnifontRecognizer, ExclusionMask) {
    struct {
        uint32_t options, textType, mask;
    } cases[] = {
        {0, 0, 0x1 | 0x2 | 0x4 | 0x8 | 16 | 32 | 256 | 512},
        {0x1B, 0xF, 64 | 128},
        {0x1, 0x5, 0x2 | 0x8 | 64 | 32 | 256 | 512},
    };
    for (const auto& c : cases) EXPECT_EQ(COmnifontCharRecognizer::ExclusionMask(c.options, c.textType), c.mask);
}

// Tables: a -> d and a -> o, m -> rn (-2) with an entry excluded unless option bit 0 is set.
struct CTables {
    CSubstitutionTable orientation, related, confusion;
    CTables() {
        orientation.Add(G("a"), G("d"), 0, 0);
        orientation.Add(G("a"), G("o"), 0, 0);
        orientation.Add(G("a"), G("q"), 0, 0x10);
        orientation.Finalize();
        related.Add(G("m"), G("rn"), -2, 0);
        related.Add(G("m"), G("n"), -3, 0x10);
        related.Finalize();
        confusion.Finalize();
    }
    COmnifontSubstitutionTables Get() {
        COmnifontSubstitutionTables t;
        t.orientation[0] = t.orientation[1] = &orientation;
        t.related = &related;
        t.confusion = &confusion;
        return t;
    }
};

TEST(OmnifontRecognizer, RelatedRowsAndTheCacheRestriction) {
    CTables tables;
    for (uint32_t options : {0u, 1u}) {
        CScriptedCache cache;
        cache.answers = {V("rn", 45), V("d", 44), V("n", 20)};
        CRun run;
        run.mode = OCR_Cache | OCR_RestrictToRelated;
        run.options = options;
        run.cache = &cache;
        run.alphabet = Alphabet("a d q m rn n");  // o is not in the alphabet
        run.variants = {V("a", 40, RVF_REstimate), V("m", 30, RVF_REstimate)};
        auto r = run.Make();
        r.SetSubstitutionTables(tables.Get());
        r.Recognize();
        // The restriction of the first variant: d (and q when the option admits it), never o.
        ASSERT_GE(cache.asked.size(), 2u);
        EXPECT_EQ(cache.asked[0], options ? "d q" : "d");
        // The related rows of m: rn (-2), n only when admitted.
        EXPECT_EQ(cache.asked[1], options ? "n rn" : "rn");
        EXPECT_EQ(cache.images, 1);
        bool sawRelated = false;
        for (const CRecVariant& v : run.variants)
            if (v.grapheme == G("rn") && (v.flags & RVF_MarkI)) sawRelated = true;
        EXPECT_TRUE(sawRelated || run.variants[0].grapheme == G("rn"));
    }
}

TEST(OmnifontRecognizer, UnsubstitutedFirstVariantForcesFullComparison) {
    COmnifontPatterns base(u"Normal");
    base.SetPatterns({omnifont_test::Record(G("x"), 0, 10, 0), omnifont_test::Record(G("d"), 0, 10, 0)});
    CTables tables;
    struct {
        const char* first;
        bool full;
    } cases[] = {{"x", true}, {"a", false}};
    for (const auto& c : cases) {
        CRun run;
        run.mode = OCR_Omnifont | OCR_RestrictToRelated;
        run.variants = {V(c.first, 60, RVF_REstimate)};
        auto r = run.Make();
        r.SetOmnifontBase(&base);
        r.SetSubstitutionTables(tables.Get());
        const int before = COmnifontCharRecognizer::FullComparisonCount();
        r.Recognize();
        EXPECT_EQ(COmnifontCharRecognizer::FullComparisonCount() - before, c.full ? 1 : 0) << c.first;
        if (!c.full) {
            // The comparison went grapheme by grapheme over the restriction: d got omnifont data.
            bool d = false;
            for (const CRecVariant& v : run.variants) d |= v.grapheme == G("d") && (v.flags & RVF_OEstimate);
            EXPECT_TRUE(d);
        }
    }
}

// A structural set whose answers the test scripts.
class CScriptedChecks : public IOmnifontStructuralChecks {
public:
    EDecision decision = EDecision::DontKnow;
    std::optional<bool> boolean;
    bool raise = false;
    int applied = 0;
    std::vector<std::string> run;

    void SortFirstTwo(COmnifontCharRecognizer&, bool, int32_t, int) override { run.push_back("sort"); }
    EPattern FindPattern(int32_t) override { return EPattern::Enabled; }
    EDecision Apply(COmnifontCharRecognizer&, int) override {
        ++applied;
        return decision;
    }
    std::optional<bool> RunBoolean(COmnifontCharRecognizer&, const char* module, const char*, bool) override {
        run.push_back(module);
        if (raise) throw CInterpreterError(Mrw::CUnicodeString(u"Division by zero."));
        return boolean;
    }
    std::optional<int> RunFixed(COmnifontCharRecognizer&, const char* module, const char*, bool) override {
        run.push_back(module);
        return 1;
    }
};

TEST(OmnifontRecognizer, ApprovalWithDefaultConfiguration) {
    using D = IOmnifontStructuralChecks::EDecision;
    struct {
        D decision;
        std::vector<int> weights;
    } cases[] = {{D::Approved, {50, 45, 44}}, {D::Rejected, {40, 39, 38}}, {D::DontKnow, {50, 45, 44}}};
    for (const auto& c : cases) {
        CScriptedChecks checks;
        checks.decision = c.decision;
        CRun run;
        run.mode = OCR_StructApproval;
        run.variants = {V("a", 50), V("b", 45), V("c", 44)};
        auto r = run.Make();
        r.SetStructuralChecks(&checks);
        r.Recognize();
        std::vector<int> w;
        for (const CRecVariant& v : run.variants) w.push_back(v.weight);
        EXPECT_EQ(w, c.weights);
        EXPECT_EQ(checks.applied, 1);
    }
}

TEST(OmnifontRecognizer, WeightsSaturate) {
    EXPECT_EQ(SaturatedWeight(INT16_MIN + 5, -10), INT16_MIN);
    EXPECT_EQ(SaturatedWeight(INT16_MAX, 1), INT16_MAX);
    EXPECT_EQ(SaturatedWeight(100, -1), 99);
    // A related row with a rising delta on a strong variant stays strong instead of wrapping.
    CSubstitutionTable related, empty;
    related.Add(G("m"), G("rn"), 20, 0);
    related.Finalize();
    empty.Finalize();
    COmnifontSubstitutionTables tables;
    tables.orientation[0] = &empty;
    tables.related = &related;
    CRun run;
    run.mode = OCR_RestrictToRelated;
    run.variants = {V("m", 32760, RVF_REstimate)};
    auto r = run.Make();
    r.SetSubstitutionTables(tables);
    r.Recognize();
    EXPECT_EQ(Names(run.variants), (std::vector<std::string>{"rn", "m"}));
    EXPECT_EQ(run.variants[0].weight, INT16_MAX);
}

TEST(OmnifontRecognizer, StructuralStagesSkipWithoutPrograms) {
    // No structural set: the merge verdict is false and no stage changes the list.
    CRun run;
    run.mode = OCR_StructDifSort | OCR_StructApproval | OCR_MergeCheck | OCR_LetterOrDigitProgram | OCR_OneProgram;
    run.textType = 1u << 14;
    run.variants = {V("m", 40), V("O", 38)};
    EXPECT_FALSE(run.Make().Recognize());
    EXPECT_EQ(Names(run.variants), (std::vector<std::string>{"m", "O"}));

    // With one: "m" is always doubtful for the merge check, and the letter-or-digit answer 1
    // renames the first "O" only.
    CScriptedChecks checks;
    checks.boolean = true;
    CRun with;
    with.mode = OCR_MergeCheck | OCR_OnlyDoubtful | OCR_LetterOrDigitProgram;
    with.textType = 1u << 14;
    with.best = V("m", 50);
    with.variants = {V("m", 40, RVF_OEstimate), V("O", 38), V("O", 30, RVF_Minus)};
    auto r = with.Make();
    r.SetStructuralChecks(&checks);
    EXPECT_TRUE(r.Recognize());
    EXPECT_EQ(checks.run, (std::vector<std::string>{"check_merge_m", "letter_or_digit"}));
    EXPECT_EQ(Names(with.variants), (std::vector<std::string>{"m", "ocra_0", "O"}));
}

TEST(OmnifontRecognizer, CommaRules) {
    struct {
        int w, h;
        uint32_t mode;
        bool raise;
        bool verdict;
        size_t programs;
    } cases[] = {
        {2, 4, OCR_CommaProgram, false, false, 0},  // h <= 4: nothing
        {2, 6, OCR_CommaProgram, false, true, 0},   // 3w < 2h: true without a program
        {5, 6, 0, false, false, 0},                 // no program asked for
        {5, 6, OCR_CommaProgram, false, true, 1},   // the program's answer
        {5, 6, OCR_CommaProgram, true, false, 1},   // an error of the program: false, and on
    };
    for (const auto& c : cases) {
        CScriptedChecks checks;
        checks.boolean = true;
        checks.raise = c.raise;
        CRun run;
        run.image = Block(c.w, c.h, c.h, 12);
        run.mode = c.mode;
        run.variants = {V(",", 40)};
        auto r = run.Make();
        r.SetStructuralChecks(&checks);
        EXPECT_NO_THROW(r.Recognize());
        EXPECT_EQ(r.CommaVerdict(), c.verdict) << c.w << "x" << c.h;
        EXPECT_EQ(checks.run.size(), c.programs);
    }
}

TEST(OmnifontRecognizer, BuiltInOneTest) {
    const std::vector<std::string> flagged = {"...##.", "..###.", ".####.", "##.##.", "...##.", "...##.",
                                              "...##.", "...##.", "...##.", "...##.", "...##.", "...##."};
    std::vector<std::string> narrow = flagged;
    for (std::string& s : narrow) s.pop_back();
    std::vector<std::string> leftHeavy = flagged;
    for (std::string& s : leftHeavy) s = std::string(s.rbegin(), s.rend());
    std::vector<std::string> lowerLeft(12, "...##.");
    lowerLeft[11] = "#..##.";
    const std::vector<std::string> stem(12, "...##.");
    struct {
        const char* name;
        std::vector<std::string> rows;
        bool one;
    } cases[] = {{"flagged", flagged, true},     {"too narrow", narrow, false}, {"left-heavy", leftHeavy, false},
                 {"lower-left", lowerLeft, false}, {"plain stem", stem, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(StructuralChecks::BuiltInOneTest(MakeImage(c.rows)), c.one) << c.name;
        CRun run;
        run.image = Image(c.rows, 12, 12);
        run.variants = {V("1", 40)};
        auto r = run.Make();
        r.Recognize();
        EXPECT_EQ(r.OneVerdict(), c.one) << c.name;
    }
    // A "T-" above 30 anywhere in the list says no; option bit 0 skips the check.
    for (auto [tWeight, options, one] : {std::tuple{31, 0u, false}, {30, 0u, true}, {20, 1u, false}}) {
        CRun run;
        run.image = Image(flagged, 12, 12);
        run.options = options;
        run.variants = {V("1", 40), V("T-", tWeight)};
        auto r = run.Make();
        r.Recognize();
        EXPECT_EQ(r.OneVerdict(), one) << tWeight;
    }
}

// Narrow glyphs of a worn book face: a "!" first is kept only where a gap parts a dot below
// the stroke; a solid stem gives the next reading, a dot above gives the "i" of the list.
TEST(OmnifontRecognizer, ExclamationNeedsItsDotBelow) {
    std::vector<std::string> mark(12, ".##."), stem(12, ".##."), letter(12, ".##.");
    mark[8] = mark[9] = "....";          // stroke, gap, dot
    letter[2] = letter[3] = "....";      // dot, gap, stem
    std::vector<std::string> margins = stem;  // empty rows outside the ink are no gap
    margins.front() = margins.back() = "....";
    struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<CRecVariant> variants;
        std::vector<std::string> read;
    } cases[] = {
        {"dot below", mark, {V("!", 50), V("l", 48), V("i", 40)}, {"!", "l", "i"}},
        {"solid stem", stem, {V("!", 50), V("l", 48), V("i", 40)}, {"l", "!", "i"}},
        {"margins", margins, {V("!", 50), V("l", 48)}, {"l", "!"}},
        {"dot above", letter, {V("!", 50), V("l", 48), V("i", 40)}, {"i", "!", "l"}},
        {"dot above, no i", letter, {V("!", 50), V("l", 48)}, {"l", "!"}},
        {"alone", stem, {V("!", 50)}, {"!"}},
    };
    for (const auto& c : cases) {
        CRun run;
        run.image = Image(c.rows, 12, 12);
        run.variants = c.variants;
        auto r = run.Make();
        r.Recognize();
        EXPECT_EQ(Names(run.variants), c.read) << c.name;
        for (size_t i = 1; i < run.variants.size(); ++i)
            EXPECT_LE(run.variants[i].weight, run.variants[i - 1].weight) << c.name << " " << i;
    }
    EXPECT_EQ(StructuralChecks::RowGaps(MakeImage(mark)).lower, true);
    EXPECT_EQ(StructuralChecks::RowGaps(MakeImage(letter)).upper, true);
    EXPECT_EQ(StructuralChecks::RowGaps(MakeImage(margins)).upper || StructuralChecks::RowGaps(MakeImage(margins)).lower,
              false);
}

}  // namespace
