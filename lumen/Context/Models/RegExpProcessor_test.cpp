/*
 * Checks how the processor is built and how punctuation around the expression is treated. Most
 * cases step the driver from CreateMachine directly, letter by letter, instead of running a search
 * over a word's graph. The last part adds a framed word to the model itself and looks at the core
 * it finds.
 */
#include "lumen/Context/Models/RegExpProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Models/RegExpCompanion_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;
using modeltest::Word;
using namespace Models;

class RegExpProcessor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The quotation mark is in both sets, so it may stand before the word or after it. The
        // sets are filled before the analyzer is initialized.
        text->sets[2] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"(\""));
        text->sets[3] = Mrw::CUnicodeSet(Mrw::CUnicodeString(u").,\""));
        analyzer.Initialize();
    }
    const IRegExpDictionaryDescription* Description(const char16_t* expression)
    {
        Mrw::CPtr<testhost::CRegExpDictionary> d(new testhost::CRegExpDictionary);
        d->expression = Mrw::CUnicodeString(expression);
        // The caller gets a plain pointer; this list keeps the dictionary alive until the fixture
        // goes.
        descriptions.push_back(d);
        return d.Get();
    }
    // Steps a new driver of the processor over the letters.
    static bool Accepts(CRegExpProcessor& processor, const std::vector<std::u16string>& letters)
    {
        Mrw::CPtr<INondeterministicMachineState> s = processor.CreateMachine();
        if (!s) return false;
        for (const std::u16string& l : letters) {
            // The whole letter goes into one step, so a letter passes if at least one of its
            // characters can go on. A null state means that none could.
            s = s->Step(l.c_str(), MS_Normal);
            if (!s) return false;
        }
        // Having stepped every letter is not enough: a quotation mark and a full stop alone pass
        // the outer machines' characters but leave the expression unread.
        return s->IsAccepting();
    }

    const modeltest::SGlobalTable global;
    const modeltest::SRegExpCompanion companion;
    Mrw::CPtr<testhost::CTextLanguage> text = modeltest::OneLanguage(LF_LetterCase, u"ABCDabcd0123456789");
    Context::CContextAnalyzer analyzer{Mrw::CPtr<ITextLanguage>(text.Get()), 0};
    std::vector<Mrw::CPtr<testhost::CRegExpDictionary>> descriptions;
};

TEST_F(RegExpProcessor, OwnsOneExpressionModelOfItsLanguage)
{
    CRegExpProcessor processor(analyzer, modeltest::FirstLanguage(*text), Description(u"[AB][0-9]+"));
    EXPECT_EQ(processor.GetKind(), PK_RegExp);
    EXPECT_EQ(processor.SearchKind(), SK_Ordinary);
    EXPECT_EQ(processor.Mode(), 0);
    EXPECT_EQ(processor.Models().size(), 1u);
    EXPECT_EQ(processor.Model().Kind(), LineFrag::EModelKind::RegExp);
    EXPECT_FALSE(processor.CreateMachine());  // nothing before Initialize
    EXPECT_THROW(CRegExpProcessor(analyzer, modeltest::FirstLanguage(*text), nullptr), Mrw::CInternalError);
    EXPECT_THROW(CRegExpProcessor(analyzer, nullptr, Description(u"A")), Mrw::CInternalError);

    // The language's flag alone decides the mode, so this part needs a language and an analyzer of
    // its own.
    Mrw::CPtr<testhost::CTextLanguage> second = modeltest::OneLanguage(LF_SecondKind, u"AB01");
    Context::CContextAnalyzer secondAnalyzer(Mrw::CPtr<ITextLanguage>(second.Get()), 0);
    CRegExpProcessor secondKind(secondAnalyzer, modeltest::FirstLanguage(*second), Description(u"A"));
    EXPECT_EQ(secondKind.Mode(), 1);
    EXPECT_TRUE(secondKind.Model().IsSecondKind());

    // A processor whose expression reads nothing of the language is not usable.
    CRegExpProcessor unusable(analyzer, modeltest::FirstLanguage(*text), Description(u"[xyz]+"));
    EXPECT_FALSE(unusable.Initialize());
}

TEST_F(RegExpProcessor, PunctuationAroundTheExpressionIsAbsorbed)
{
    CRegExpProcessor processor(analyzer, modeltest::FirstLanguage(*text), Description(u"[AB][0-9]+"));
    ASSERT_TRUE(processor.Initialize());
    // In the last case B and 1 carry the word through, while D and the letter l beside them fit
    // nothing in [AB][0-9]+. A full stop between A and 1 fails because trailing punctuation may
    // only start once the expression is complete.
    struct Case {
        const char* name;
        std::vector<std::u16string> letters;
        bool accepted;
    } cases[] = {
        {"the word alone", {u"A", u"1", u"2"}, true},
        {"a quotation mark before, a full stop after", {u"\"", u"A", u"1", u"."}, true},
        {"runs of punctuation", {u"(", u"\"", u"B", u"7", u"\"", u")", u"."}, true},
        {"punctuation inside the word", {u"A", u".", u"1"}, false},
        {"punctuation alone", {u"\"", u"."}, false},
        {"a word the expression refuses", {u"\"", u"C", u"1", u"."}, false},
        {"look-alikes, one of them right", {u"\"", u"BD", u"1l", u"."}, true},
    };
    // One processor serves all cases, as each call of Accepts takes a new driver from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Accepts(processor, c.letters), c.accepted);
    }

    // The model takes the framed word, its body the expression's part only.
    CRegExpModel& model = processor.Model();
    // Of the four letters only A and 1 are body, so the core runs from 1 up to but not including
    // 3. The weight expected below is that of two letters, not four.
    ASSERT_EQ(model.AddVariant(Word({u"\"", u"A", u"1", u"."})), 1);
    CVariantList out;
    model.FlushVariants(out);
    // The reading and its digit twin, both framed alike.
    ASSERT_FALSE(out.empty());
    for (const CContextVariant& v : out) {
        EXPECT_EQ(v.CoreBegin, 1);
        EXPECT_EQ(v.CoreEnd, 3);
        EXPECT_EQ(v.Model, &model);
        EXPECT_EQ(v.Weight2, NumberWeight(2));
    }
}

}  // namespace
