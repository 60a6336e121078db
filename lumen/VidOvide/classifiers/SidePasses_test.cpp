// The side passes of the omnifont recognizer: the raised and lowered style passes and their
// merge, the related graphemes with the dash condition, and punctuation by position.
#include "lumen/VidOvide/classifiers/SidePasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizerTestUtil_test.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/SubstitutionTable.h"

using namespace classifiers_test;
using namespace recognizer_test;

namespace {

// A base whose patterns of the graphemes match every fragment at distance 0 (weight class 0).
std::unique_ptr<COmnifontPatterns> MatchingBase(std::initializer_list<const char*> names) {
    auto base = std::make_unique<COmnifontPatterns>(u"Normal");
    std::vector<CPatternRecord> records;
    for (const char* n : names) records.push_back(omnifont_test::Record(G(n), 0, 10, 0));
    base->SetPatterns(records);
    return base;
}

struct CRun {
    Mrw::CPtr<CRecognizerImage> image;
    std::vector<CRecVariant> variants;
    CRecVariant best;
    CGraphemeSet alphabet;
    uint32_t mode = 0, textType = 0;
    CRun(Mrw::CPtr<CRecognizerImage> i, uint32_t m) : image(std::move(i)), mode(m) { alphabet.FromString("@ALL"); }
    COmnifontCharRecognizer Make() {
        return COmnifontCharRecognizer(image.Get(), 0, 0, variants, mode, 0, textType, &best, alphabet, 0, nullptr);
    }
};

TEST(SidePasses, StylePassesAddFormsOutsideTheirExcludedSets) {
    const auto base = MatchingBase({"a", "'", ","});
    struct {
        const char* name;
        int h, y;
        uint32_t mode, textType, form;
        std::vector<std::string> names;
    } cases[] = {
        {"raised", 3, 12, OCR_RaisedStyle, 0, RVF_Plus, {",", "a"}},
        {"lowered", 3, 2, OCR_LoweredStyle, 0, RVF_Minus, {"a"}},
        {"raised wins over lowered", 3, 12, OCR_RaisedStyle | OCR_LoweredStyle, 0, RVF_Plus, {",", "a"}},
        {"not raised enough", 3, 6, OCR_RaisedStyle, 0, 0, {}},
        {"text type without forms", 3, 12, OCR_RaisedStyle, 1u << 5, 0, {}},
        {"too tall", 16, 20, OCR_RaisedStyle, 0, 0, {}},
    };
    for (const auto& c : cases) {
        CRun run(Block(4, c.h, c.y, 12), c.mode);
        run.textType = c.textType;
        auto r = run.Make();
        r.SetOmnifontBase(base.get());
        SidePasses::StylePasses(r);
        std::vector<std::string> names = Names(run.variants);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.name;
        for (const CRecVariant& v : run.variants) EXPECT_EQ(v.flags & RVF_Marks, c.form) << c.name;
    }
}

TEST(SidePasses, EqualStyledWeightGoesAfterTheListVariant) {
    const auto base = MatchingBase({"a"});
    CRun probe(Block(4, 3, 12, 12), OCR_RaisedStyle);
    auto p = probe.Make();
    p.SetOmnifontBase(base.get());
    SidePasses::StylePasses(p);
    ASSERT_EQ(probe.variants.size(), 1u);
    const int w = probe.variants[0].weight;

    CRun run(Block(4, 3, 12, 12), OCR_RaisedStyle);
    run.variants = {V("b", w), V("d", w - 1)};
    auto r = run.Make();
    r.SetOmnifontBase(base.get());
    SidePasses::StylePasses(r);
    EXPECT_EQ(Names(run.variants), (std::vector<std::string>{"b", "a", "d"}));
    EXPECT_EQ(run.variants[1].weight, w - 1);
    EXPECT_EQ(run.variants[2].weight, w - 2);  // strictly decreasing after an equal weight
}

TEST(SidePasses, RelatedGraphemesAndTheDashCondition) {
    CSubstitutionTable confusion;
    confusion.Add(G("x"), G("-"), -1, 0);
    confusion.Add(G("x"), G("y"), -2, 0x800);  // only for a lowered variant
    confusion.Add(G("x"), G("z"), -3, 0x1000);  // gives a raised variant
    confusion.Add(G("x"), G("k"), -1, 0x10);   // excluded by the default options
    confusion.Finalize();
    COmnifontSubstitutionTables tables;
    tables.confusion = &confusion;
    struct {
        int y;
        std::vector<std::string> names;
    } cases[] = {{5, {"x", "-", "z", "w", "x"}}, {13, {"x", "z", "w", "x"}}};
    for (const auto& c : cases) {
        CRun run(Block(6, 2, c.y, 12), OCR_AddRelated);
        run.variants = {V("x", 40), V("w", 30), V("x", 10, RVF_Minus)};
        auto r = run.Make();
        r.SetSubstitutionTables(tables);
        r.Recognize();
        EXPECT_EQ(Names(run.variants), c.names) << c.y;
        for (const CRecVariant& v : run.variants)
            if (v.grapheme == G("z")) {
                EXPECT_EQ(v.flags, RVF_MarkI | RVF_Plus);
                EXPECT_EQ(v.weight, 37);
            }
    }
}

TEST(SidePasses, PunctuationByPosition) {
    const auto base = MatchingBase({"."});
    const int w = base->PositionWeight(0);
    ASSERT_GT(w, 10);
    struct {
        const char* name;
        std::vector<CRecVariant> list;
        int dot, comma;
    } cases[] = {
        {"no reading", {}, w, w - 10},
        {"a comma was read", {V(",", 5, RVF_OEstimate)}, w - 10, w},
        {"a dot was read", {V(".", 5, RVF_OEstimate)}, w, w - 10},
    };
    for (const auto& c : cases) {
        CRun run(Block(2, 2, 2, 12), 0);
        run.variants = c.list;
        auto r = run.Make();
        r.SetOmnifontBase(base.get());
        SidePasses::PunctuationByPosition(r);
        // The entries without patterns (' " - _) add nothing.
        ASSERT_EQ(run.variants.size(), 2u) << c.name;
        for (const CRecVariant& v : run.variants) {
            EXPECT_EQ(v.flags, RVF_PEstimate);
            EXPECT_EQ(v.p[1], -1);
            EXPECT_EQ(v.weight, v.grapheme == G(".") ? c.dot : c.comma) << c.name;
        }
    }
    // Through the pass: only a weak first variant on a small fragment.
    struct {
        int h;
        int firstWeight;
        bool added;
    } gates[] = {{2, -1, true}, {2, 19, true}, {2, 35, false}, {12, -1, false}};
    for (const auto& g : gates) {
        CRun run(Block(2, g.h, g.h, 12), OCR_PunctuationByPosition);
        if (g.firstWeight >= 0) run.variants = {V("a", g.firstWeight)};
        auto r = run.Make();
        r.SetOmnifontBase(base.get());
        r.Recognize();
        bool dot = false;
        for (const CRecVariant& v : run.variants) dot |= v.grapheme == G(".");
        EXPECT_EQ(dot, g.added) << g.h << " " << g.firstWeight;
    }
}

}  // namespace
