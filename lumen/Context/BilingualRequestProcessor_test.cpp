// The bilingual processor over small dictionaries of our own: which dictionaries it takes, the
// order of its pairs and their weights.
#include "lumen/Context/BilingualRequestProcessor.h"

#include <gtest/gtest.h>

#include "lumen/Context/DictionaryFixture_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace dictfixture;
using Found_t = std::vector<std::pair<std::u16string, int>>;

class BilingualRequests : public CDictionarySuite {};

TEST_F(BilingualRequests, PairsInOrderWithTheSmallerWeight) {
    // First language: A1 English (100), A2 French (60); second: B1 German (80).
    const auto first = Language(English(), {Standard(English(), 100), Standard(French(), 60)});
    const auto second = Language(German(), {Standard(German(), 80)});
    CBilingualDictionaryRequestProcessor p;
    ASSERT_TRUE(p.Init(*first, *second, nullptr, false));
    EXPECT_TRUE(p.UseFirstCheckForSimpleVariants());
    EXPECT_TRUE(p.SupportsSecondCheck());
    EXPECT_FALSE(p.CreateMachine());

    const CContextVariant hello = Plain(u"hello"), haus = Plain(u"haus"), chat = Plain(u"chat");
    CDictionaryRequest request;
    request.AddWord(hello);
    request.AddWord(haus);
    request.AddWord(chat);
    // What each pair finds at 100 percent, to weigh.
    const auto alone = [&](int16_t a, int16_t b) {
        CMorphologyDictionaryDescription x(*Standard(a), {}, u"x"), y(*Standard(b), {}, u"y");
        Morphology::IContextLanguage* pair[] = {&x, &y};
        CDictionaryResults r;
        CDictionaryRequestProcessor::RunRequest(r, &request, pair, nullptr, 0, false, 100);
        return Found(r);
    };
    Found_t expected = {{u"earlier", 5}};
    for (auto [word, weight] : alone(English(), German())) expected.emplace_back(word, ScaleDictionaryWeight(weight, 80));
    for (auto [word, weight] : alone(French(), German())) expected.emplace_back(word, ScaleDictionaryWeight(weight, 60));

    CDictionaryResults results;
    const CContextVariant earlier = Plain(u"earlier");
    results.emplace_back(earlier, u"earlier", 5, 100);
    p.CheckRequest(&request, false, results);
    EXPECT_EQ(Found(results), expected);
    // Every pair finds the words of both its dictionaries: (A1, B1) hello and haus, then (A2, B1)
    // haus and chat.
    std::vector<std::u16string> texts;
    for (const auto& [t, w] : Found(results)) texts.push_back(t);
    std::sort(texts.begin() + 1, texts.begin() + 3);
    std::sort(texts.begin() + 3, texts.end());
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"earlier", u"haus", u"hello", u"chat", u"haus"}));
    EXPECT_THROW(p.CheckRequest(nullptr, false, results), Mrw::CInternalError);
}

TEST_F(BilingualRequests, BothLanguagesNeedAStandardDictionary) {
    const Mrw::CPtr<CWordListDictionary> host(new CWordListDictionary({u"cat"}));
    const Mrw::CPtr<testhost::CUserDictionary> user(new testhost::CUserDictionary);
    user->fileName = u"/nonexistent/words.txt";  // never opened: user dictionaries are skipped
    const auto withStandard = Language(German(), {Standard(German())});
    const auto userAndHostOnly = Language(English(), {user, External(host)});
    const auto mixed = Language(English(), {user, Standard(English()), External(host)});
    CBilingualDictionaryRequestProcessor p;
    EXPECT_FALSE(p.Init(*userAndHostOnly, *withStandard, nullptr, false));
    EXPECT_FALSE(p.Init(*withStandard, *userAndHostOnly, nullptr, false));
    EXPECT_TRUE(p.Init(*mixed, *withStandard, nullptr, false));
    // Only the standard dictionary of the mixed list is asked: one pair.
    const CContextVariant cat = Plain(u"cat");
    CDictionaryRequest request;
    request.AddWord(cat);
    CDictionaryResults results;
    p.CheckRequest(&request, false, results);
    EXPECT_EQ(host->checks, 0);
    EXPECT_FALSE(results.empty());
}

}  // namespace
