/*
 * Checks the emergency model and its processor against a real analyzer with one cased text
 * language. The first test follows readings through the model from preparation to flush. The other
 * two initialize the analyzer before the processor, then check the translation filter and the
 * finished grapheme table, whose entries must together cover the ordinary mask.
 */
#include "lumen/Context/Models/EmergencyModel.h"

#include <gtest/gtest.h>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace Models;
using modeltest::Reading;
using modeltest::SGlobalTable;

class EmergencyModel : public ::testing::Test {
protected:
    // Members are built in the order declared: the analyzer takes its language from text, so text
    // must stay above it.
    const SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase);
    Context::CContextAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(text.Get()), 0};
};

TEST_F(EmergencyModel, TakesAnyReadingAndCutsTrailingLineEnds)
{
    CEmergencyModel model(analyzer, false);
    ASSERT_TRUE(model.CheckAndPrepare());
    EXPECT_TRUE(model.IsNonWord());
    EXPECT_EQ(model.LanguageId(), analyzer.GetLanguage());
    // The superscript set stands for the body sets of the other scripts, which Prepare fills in
    // the same loop.
    const Mrw::CUnicodeSet& body = model.GetSet(PartBody, ScriptSuperscript);
    EXPECT_TRUE(body.Has(u'\x01') && body.Has(u'\uFFFF') && body.Has(UnknownCharacter()));
    EXPECT_FALSE(body.Has(0) || body.Has(NewLineCharacter()) || body.Has(CarryCharacter()));
    EXPECT_TRUE(model.GetSet(PartTrailing, ScriptNormal).Has(NewLineCharacter()));
    EXPECT_EQ(model.GetModelWeight(0), 0);
    EXPECT_EQ(model.GetModelWeight(20), 0);

    const std::u16string nl(1, NewLineCharacter());
    // The second letter may also be "x", yet one line-end alternative is enough for the cut, so
    // nothing is left of the body.
    EXPECT_EQ(model.AddVariant(Reading({nl, nl + u"x"})), 0);  // every letter may be a line end
    EXPECT_TRUE(model.Variants().empty());
    EXPECT_EQ(model.AddVariant(Reading({u"a", u"b", nl, nl})), 1);
    ASSERT_EQ(model.Variants().size(), 1u);
    const LineFrag::CContextVariant& v = model.Variants().front();
    EXPECT_EQ(v.CoreBegin, 0);
    EXPECT_EQ(v.CoreEnd, 2);
    EXPECT_EQ(v.Model, &model);
    // Letter 3 lies behind CoreEnd = 2; its language shows that the cut letters are labelled as
    // well.
    EXPECT_EQ(v.Letters[3].Language, int16_t(analyzer.GetLanguage()));
    CVariantList out;
    model.FlushVariants(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().Weight2, 0);
    EXPECT_TRUE(model.Variants().empty());
}

TEST_F(EmergencyModel, ProcessorFilterReadsTheFlagsOfATranslation)
{
    analyzer.Initialize();
    CEmergencyProcessor processor(analyzer, 0);
    ASSERT_TRUE(processor.Initialize());
    EXPECT_FALSE(processor.Union().Has(CarryCharacter()));
    struct Case {
        uint16_t flags;
        bool mode0;
    };
    // Each row changes bits of 0x308, which passes in mode 0. Dropping 0x200 changes nothing
    // (0x108), dropping 0x100 or 0x8 refuses it (0x208, 0x300), adding 0x1 refuses it (0x309), and
    // adding 0x4 is ignored (0x30C).
    const Case cases[] = {{0x308, true}, {0x108, true}, {0x208, false}, {0x008, false},
                          {0x300, false}, {0x309, false}, {0x30C, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const CTranslation& t = *InternTranslation(u"a", *DefaultTranslationGeometry(), c.flags, 0x7FF, nullptr);
        EXPECT_EQ(processor.IsAllowed(0, t), c.mode0);
    }
    // A character outside what the processor reads.
    const Mrw::CUnicodeSet& all = processor.Union();
    // Finds the lowest character above 0 that the union lacks. Its translation carries the
    // accepted flags 0x308, so only the text can be the cause of the refusal.
    char16_t outside = 1;
    while (all.Has(outside)) ++outside;
    EXPECT_FALSE(processor.IsAllowed(0, *InternTranslation(std::u16string(1, outside).c_str(),
                                                            *DefaultTranslationGeometry(), 0x308, 0x7FF, nullptr)));
}

TEST_F(EmergencyModel, EveryGraphemeReadsSomethingUnderEverySelector)
{
    analyzer.Initialize();
    CEmergencyProcessor processor(analyzer, 0);
    ASSERT_TRUE(processor.Initialize());
    // Needs the initialized processor, since the filter applied while the table is copied reads
    // the union.
    processor.BuildGridSets();
    const CTranslationTable& table = *processor.Translations();
    const CTranslationTable& source = *analyzer.Translations();
    const CGraphemeSet& graphemes = analyzer.ExtendedGraphemes();
    int complete = 0;
    for (int g = graphemes.GetFirst(); g >= 0; g = graphemes.GetNext(g)) {
        SCOPED_TRACE(g);
        const CTranslationTable::CEntry& e = table.Get(g);
        uint16_t covered = 0;
        int unknown = 0;
        uint16_t unknownMask = 0, otherMask = 0;
        for (int i = 0; i < e.count; ++i) {
            const CTranslation& t = *e.translations[i];
            covered |= t.Mask();
            // An added entry is told from a kept one by both its first character and its exact
            // flags; a kept translation that merely contains the unknown character counts as
            // other.
            if (t.Text()[0] == UnknownCharacter() && t.Flags() == TF_Unicode) {
                ++unknown;
                unknownMask |= t.Mask();
                EXPECT_EQ(t.Length(), std::max<int>(1, e.length));
            } else {
                otherMask |= t.Mask();
            }
        }
        EXPECT_EQ(covered & OrdinaryTranslationMask, OrdinaryTranslationMask);
        EXPECT_LE(unknown, 1);
        // "UNKNOWN" covers exactly the bits the kept translations lack.
        if (unknown == 1) EXPECT_EQ(unknownMask, uint16_t(OrdinaryTranslationMask & ~otherMask));
        // Counts graphemes that needed no filling. The check after the loop that some exist guards
        // against a filter that refuses everything, which the coverage checks alone would not
        // notice.
        if (unknown == 0) ++complete;
        // With no source translations nothing can be kept, so the single unknown entry must carry
        // the whole ordinary mask.
        if (source.Get(g).count == 0) {
            EXPECT_EQ(unknown, 1);
            EXPECT_EQ(unknownMask, OrdinaryTranslationMask);
        }
    }
    EXPECT_GT(complete, 0);
    // Line ends and unknown characters read too.
    for (const char* name : {"NewLine", "UNKNOWN"}) EXPECT_GT(table.Get(GetGraphemeByName(name)).count, 0) << name;
    // k / 3 and k % 3 run through the nine pairs from (0, 0) to (2, 2), one for each grid set
    // asked for.
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(processor.GetGraphemeSet(k / 3, k % 3).Has(GetGraphemeByName("a")));
}

}  // namespace
