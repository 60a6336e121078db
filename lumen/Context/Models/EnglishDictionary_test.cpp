// A model of English attaches the build's English dictionary through the morphology holder: its
// checks spell look-alike readings as dictionary words and its machine steers by the words'
// prefixes.
#include <gtest/gtest.h>

#include "lumen/Context/DictionaryFixture_test.h"
#include "lumen/Context/MachineRecorder_test.h"
#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "lumen/Context/Trigramms/TestEngine_test.h"

namespace {

using dictfixture::CContextVariant;
using dictfixture::Reading;

// The states reached from states by one letter of alternatives.
std::vector<Mrw::CPtr<IMachineState>> Step(const std::vector<Mrw::CPtr<IMachineState>>& states, const char16_t* letter) {
    // One recorder serves all the states, so the result joins their successors; an empty result
    // means that no state accepts any of the letter's alternatives.
    machinetest::CRecorder c;
    for (const auto& s : states) s->Step(letter, MS_Normal, c);
    return c.added;
}

class EnglishDictionary : public TrigrammTest::CEngineSuite {};

TEST_F(EnglishDictionary, AModelOfEnglishSpellsLookAlikesAsTheDictionaryWord) {
    const Mrw::CPtr<ITextLanguage> text = modeltest::OneLanguage(Models::LF_LetterCase);
    Context::CContextAnalyzer analyzer(text, 0);
    const IRecognitionLanguage* english = modeltest::FirstLanguage(dynamic_cast<const testhost::CTextLanguage&>(*text));
    modeltest::CFixedModel model(analyzer, english, u"abcdefghijklmnopqrstuvwxyz");
    // The model has to hold the dictionary before its processor can be asked for below.
    model.AttachDictionary(1, &english, 0);
    ASSERT_TRUE(model.HasDictionary());
    CDictionaryRequestProcessor& processor = *model.DictionaryProcessor();

    // The alternatives allow 1 * 1 * 3 * 3 * 2 = 18 spellings, among them "hello" and "he11o". The
    // first choice of the fourth letter is "l" but that of the third is "l" too, with "1" and "I"
    // in different orders, so the order of the look-alikes varies.
    const CContextVariant word = Reading({u"h", u"e", u"l1I", u"lI1", u"o0"});
    CDictionaryRequest request;
    request.AddWord(word);
    CDictionaryResults results;
    processor.CheckRequest(&request, false, results);
    std::vector<std::u16string> spelled;
    for (const CDictionaryResult& r : results) spelled.emplace_back(r.text.View());
    EXPECT_NE(std::find(spelled.begin(), spelled.end(), u"hello"), spelled.end());
    // "he11o" can be spelled from the same letters, so its absence shows that the dictionary
    // decides and not the alternatives alone.
    EXPECT_EQ(std::find(spelled.begin(), spelled.end(), u"he11o"), spelled.end());

    const Mrw::CPtr<IMachine> machine = processor.CreateMachine();
    ASSERT_TRUE(machine);
    std::vector<Mrw::CPtr<IMachineState>> states{machine->CreateState(nullptr)};
    // The third letter keeps a look-alike, so the machine must find its way past the "1" to the
    // prefix "hell".
    for (const char16_t* letter : {u"h", u"e", u"l1", u"l"}) {
        states = Step(states, letter);
        ASSERT_FALSE(states.empty()) << "no English word begins with the letters read";
    }
    // No word goes on from "hell" with "q", "x" or "z", so the states must run out here.
    EXPECT_TRUE(Step(states, u"qxz").empty());
    // Steps from the same "hell" states as the line above, since Step leaves its input vector
    // unchanged. One final state is enough, as others may belong to longer words.
    const auto ending = Step(states, u"o");
    EXPECT_TRUE(std::any_of(ending.begin(), ending.end(), [](const auto& s) { return s->IsFinal(); }));
}

}  // namespace
