// Dictionary request processors over small dictionaries of our own and host dictionaries: the
// order and weights of their results, their checks and machines, the host's bad answers, and
// the memory manager the engine and the results are made under.
#include "lumen/Context/DictionaryRequestProcessor.h"

#include <gtest/gtest.h>

#include "lumen/Context/AlternationMachine.h"
#include "lumen/Context/DictionaryFixture_test.h"
#include "lumen/Context/ExternalDictionaryMachine.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

using namespace dictfixture;
using Found_t = std::vector<std::pair<std::u16string, int>>;

// Expected engine weights are taken from the engine at run time through Weight, not written down
// as numbers, so these tests check how a processor orders and scales results and do not depend on
// what a dictionary weighs a word.
class DictionaryRequestProcessor : public CDictionarySuite {
protected:
    // The weight the engine gives word at 100 percent in language.
    static int Weight(int16_t language, std::u16string_view word) {
        const CContextVariant v = Plain(word);
        CDictionaryRequest request;
        request.AddWord(v);
        CMonolingualDictionaryRequestProcessor p;
        // A processor of its own with one standard dictionary and no context object, so nothing
        // but the plain weight of the word comes back.
        EXPECT_TRUE(p.Initialize(*Language(language, {Standard(language)}), nullptr, false));
        CDictionaryResults results;
        p.CheckRequest(&request, false, results);
        EXPECT_EQ(results.size(), 1u);
        // The expectation above records a failure but does not stop the function, so an empty
        // result has to be caught here before front() is called on it. The -1 then makes the
        // caller's comparison fail too.
        return results.empty() ? -1 : results.front().weight;
    }
};

TEST_F(DictionaryRequestProcessor, StandardDictionariesThenExternalOnesEachWithItsWeight) {
    const Mrw::CPtr<CWordListDictionary> host(new CWordListDictionary({u"hullo"}, 0, 77));
    // The percentages differ so that each result shows which dictionary it came from: 100 leaves
    // the weight as it is, 50 halves it, and the host's 77 at 80 percent is 61.6, which rounds to
    // 62.
    const auto english = Language(English(), {Standard(English(), 100), Standard(German(), 50), External(host, 80)});
    CMonolingualDictionaryRequestProcessor p;
    ASSERT_TRUE(p.Initialize(*english, nullptr, false));
    // Standard dictionaries and host dictionaries are counted apart: English and German here, the
    // host's one below.
    EXPECT_EQ(p.GetDescriptionCount(), 2);
    EXPECT_EQ(p.GetExternalCount(), 1);
    EXPECT_TRUE(p.UseFirstCheckForSimpleVariants());
    EXPECT_TRUE(p.SupportsSecondCheck());

    // The second letter carries three alternatives, so this single reading matches hello in
    // English, hallo in German and hullo in the host's list.
    const CContextVariant greeting = Reading({u"h", u"aeu", u"l", u"l", u"o"});
    const CContextVariant cat = Plain(u"cat");
    CDictionaryRequest request;
    request.AddWord(greeting);
    request.AddWord(cat);
    CDictionaryResults results;
    results.emplace_back(cat, u"cat", 1, 100);  // the output is appended to, not emptied
    p.CheckRequest(&request, false, results);
    const int hello = Weight(English(), u"hello"), catEn = Weight(English(), u"cat");
    const int hallo = Weight(German(), u"hallo"), catDe = Weight(German(), u"cat");
    // The outer order is that of the dictionaries, with the host's last; inside one dictionary the
    // results follow the order in which the words were added to the request. The leading cat of
    // weight 1 is the entry put in before the check.
    EXPECT_EQ(Found(results), (Found_t{{u"cat", 1},
                                       {u"hello", hello},
                                       {u"cat", catEn},
                                       {u"hallo", ScaleDictionaryWeight(hallo, 50)},
                                       {u"cat", ScaleDictionaryWeight(catDe, 50)},
                                       {u"hullo", ScaleDictionaryWeight(77, 80)}}));
    // Results are tied to the caller's variants by address, not to copies of them, so the variants
    // have to outlive both the request and the results.
    EXPECT_EQ(results[1].variant, &greeting);
    EXPECT_EQ(results[2].variant, &cat);
    EXPECT_EQ(results[5].variant, &greeting);
    // The request holds two words, yet the host is asked once: the whole request goes over in one
    // call.
    EXPECT_EQ(host->checks, 1);
}

TEST_F(DictionaryRequestProcessor, WeightZeroGivesResultsOfWeightZero) {
    const Mrw::CPtr<CWordListDictionary> host(new CWordListDictionary({u"cat"}, 0, 90));
    CMonolingualDictionaryRequestProcessor p;
    // A percentage of 0 does not switch a dictionary off. Both are still asked and their finds are
    // kept, with the weight scaled down to 0, so a caller can still tell that the word is known.
    ASSERT_TRUE(p.Initialize(*Language(English(), {Standard(English(), 0), External(host, 0)}), nullptr, false));
    const CContextVariant cat = Plain(u"cat");
    CDictionaryRequest request;
    request.AddWord(cat);
    CDictionaryResults results;
    p.CheckRequest(&request, true, results);
    EXPECT_EQ(Found(results), (Found_t{{u"cat", 0}, {u"cat", 0}}));
}

TEST_F(DictionaryRequestProcessor, WhatALanguageListsDecidesWhetherThereIsAProcessor) {
    const Mrw::CPtr<testhost::CRegExpDictionary> expression(new testhost::CRegExpDictionary);
    const Mrw::CPtr<CWordListDictionary> host(new CWordListDictionary({u"cat"}));
    // Each case gives the list of a language and what Initialize should make of it. An expression
    // dictionary adds to neither count, so a list with nothing else in it is treated like an empty
    // one, and it does not get in the way of a standard dictionary listed after it.
    struct Case {
        const char* what;
        std::vector<Mrw::CPtr<IDictionaryDescription>> list;
        bool kept;
        int descriptions, external;
    } cases[] = {
        {"nothing", {}, false, 0, 0},
        {"only an expression", {expression}, false, 0, 0},
        {"only a host dictionary", {External(host)}, true, 0, 1},
        {"a standard one and an expression", {expression, Standard(English())}, true, 1, 0},
    };
    for (const Case& c : cases) {
        CMonolingualDictionaryRequestProcessor p;
        // Initialize returns false when no usable dictionary was found. The counts are checked in
        // that case as well: they stay at 0.
        EXPECT_EQ(p.Initialize(*Language(English(), c.list), nullptr, false), c.kept) << c.what;
        EXPECT_EQ(p.GetDescriptionCount(), c.descriptions) << c.what;
        EXPECT_EQ(p.GetExternalCount(), c.external) << c.what;
    }
}

TEST_F(DictionaryRequestProcessor, HostFlagsTurnTheExtendedCheckAndTheMachineOff) {
    // The second argument holds the flags the dictionary reports: 0 for no restriction, 1 to stay
    // out of the extended check, 2 for having no prefix machine.
    const Mrw::CPtr<CWordListDictionary> plain(new CWordListDictionary({u"cat"}, 0));
    const Mrw::CPtr<CWordListDictionary> plainOnly(new CWordListDictionary({u"cat"}, 1));
    const Mrw::CPtr<CWordListDictionary> noMachine(new CWordListDictionary({u"cat"}, 2));
    const auto make = [](std::vector<Mrw::CPtr<IDictionaryDescription>> list) {
        auto p = std::make_unique<CMonolingualDictionaryRequestProcessor>();
        EXPECT_TRUE(p->Initialize(*Language(English(), std::move(list)), nullptr, false));
        return p;
    };
    // One host dictionary with flag 1 is enough to turn the extended check off for the whole
    // processor, although the standard dictionary beside it supports it. Flag 2 leaves the check
    // alone.
    EXPECT_FALSE(make({Standard(English()), External(plainOnly)})->SupportsSecondCheck());
    EXPECT_TRUE(make({Standard(English()), External(noMachine)})->SupportsSecondCheck());

    // One machine alone, several as one alternation in order, none when a host dictionary
    // offers no prefix machine, whatever else the language has.
    const Mrw::CPtr<IMachine> engineOnly = make({Standard(English())})->CreateMachine();
    ASSERT_TRUE(engineOnly);
    // A single machine is handed out as it is, not wrapped in an alternation of one.
    EXPECT_EQ(dynamic_cast<Lumen::CAlternationMachine*>(engineOnly.Get()), nullptr);
    const Mrw::CPtr<IMachine> hostOnly = make({External(plain)})->CreateMachine();
    EXPECT_NE(dynamic_cast<CExternalDictionaryMachine*>(hostOnly.Get()), nullptr);
    const Mrw::CPtr<IMachine> three = make({Standard(English()), Standard(German()), External(plain)})->CreateMachine();
    const auto* alternation = dynamic_cast<Lumen::CAlternationMachine*>(three.Get());
    ASSERT_NE(alternation, nullptr);
    EXPECT_EQ(alternation->GetMachineCount(), 3);
    // Three of the four dictionaries could give a machine, but an alternation of those three would
    // leave out the words of the fourth, so the result is no machine at all.
    EXPECT_FALSE(make({Standard(English()), Standard(German()), External(plain), External(noMachine)})->CreateMachine());
}

TEST_F(DictionaryRequestProcessor, TheMixedProcessorAsksEveryLanguageWithTheExtendedCheckOnly) {
    testhost::CTextLanguage page;
    page.Add(English(), 0, Mrw::CUnicodeSet());
    page.Add(German(), 0, Mrw::CUnicodeSet());
    CMixedDictionaryRequestProcessor p;
    ASSERT_TRUE(p.Initialize(page, nullptr));
    // One description for each language of the page. Unlike the processor for one language, this
    // one offers no machine and no first check, just the extended one.
    EXPECT_EQ(p.GetDescriptionCount(), 2);
    EXPECT_FALSE(p.UseFirstCheckForSimpleVariants());
    EXPECT_TRUE(p.SupportsSecondCheck());
    EXPECT_FALSE(p.CreateMachine());
    const CContextVariant greeting = Reading({u"h", u"ae", u"l", u"l", u"o"});
    CDictionaryRequest request;
    request.AddWord(greeting);
    CDictionaryResults results;
    // Asking for the plain check is an error of the caller and is raised, not quietly answered
    // with an extended check. A null request is refused in the same way.
    EXPECT_THROW(p.CheckRequest(&request, false, results), Mrw::CInternalError);
    EXPECT_THROW(p.CheckRequest(nullptr, true, results), Mrw::CInternalError);
    p.CheckRequest(&request, true, results);
    // The reading allows e or a in its second letter, so each language finds one word, and the
    // results come in the order in which the languages were added to the page.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(std::u16string(results[0].text.View()), u"hello");
    EXPECT_EQ(std::u16string(results[1].text.View()), u"hallo");

    // A page without languages leaves nothing to ask, and Initialize reports that by returning
    // false.
    testhost::CTextLanguage none;
    CMixedDictionaryRequestProcessor empty;
    EXPECT_FALSE(empty.Initialize(none, nullptr));
}

TEST_F(DictionaryRequestProcessor, WordsOfTheContextObjectWeighMore) {
    const Mrw::CPtr<Morphology::IContext> context = CMorphologyHolder::GetMorphology()->CreateContext();
    // The number 15 given here is the one passed to Clear further down, which takes the word out
    // of the context again.
    context->AddWord(u"cat", 15, English());
    CMonolingualDictionaryRequestProcessor p;
    ASSERT_TRUE(p.Initialize(*Language(English(), {Standard(English())}), context.Get(), true));
    const CContextVariant cat = Plain(u"cat");
    CDictionaryRequest request;
    request.AddWord(cat);
    CDictionaryResults results;
    p.CheckRequest(&request, false, results);
    // The word is known to both the standard dictionary and the context, but it is reported once,
    // with the flag set and 10 added to its usual weight.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].flagA & Morphology::kMatchFromContext);
    EXPECT_EQ(results[0].weight, Weight(English(), u"cat") + 10);
    // The processor is not initialized again after this. The next check already misses the word,
    // so the context is consulted at each check and not copied when the processor is set up.
    context->Clear(15);
    // CheckRequest appends to its output, so without this the result of the first check would
    // still be at index 0.
    results.clear();
    p.CheckRequest(&request, false, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].flagA & Morphology::kMatchFromContext);
}

TEST_F(DictionaryRequestProcessor, BadArgumentsAreInternalErrors) {
    const CContextVariant cat = Plain(u"cat");
    // A request without words is refused by both static checks just as a null one is, so callers
    // must not send one.
    CDictionaryRequest request, empty;
    request.AddWord(cat);
    CMonolingualDictionaryRequestProcessor p;
    ASSERT_TRUE(p.Initialize(*Language(English(), {Standard(English())}), nullptr, false));
    CMorphologyDictionaryDescription description(*Standard(English()), {}, u"English");
    Morphology::IContextLanguage* one[] = {&description};
    const Mrw::CPtr<CWordListDictionary> host(new CWordListDictionary({u"cat"}));
    CDictionaryResults r;
    using P = CDictionaryRequestProcessor;
    // Each call below spoils one argument and leaves the others valid: the request is null, then
    // without words, then the languages or the dictionary are missing, and last the percentage is
    // negative.
    EXPECT_THROW(P::CheckWithMorphology(r, nullptr, one, nullptr, 0, false, 100), Mrw::CInternalError);
    EXPECT_THROW(P::CheckWithMorphology(r, &empty, one, nullptr, 0, false, 100), Mrw::CInternalError);
    EXPECT_THROW(P::CheckWithMorphology(r, &request, {}, nullptr, 0, false, 100), Mrw::CInternalError);
    EXPECT_THROW(P::CheckWithMorphology(r, &request, one, nullptr, 0, false, -1), Mrw::CInternalError);
    EXPECT_THROW(P::CheckWithExternalDictionary(r, 100, nullptr, host.Get()), Mrw::CInternalError);
    EXPECT_THROW(P::CheckWithExternalDictionary(r, 100, &empty, host.Get()), Mrw::CInternalError);
    EXPECT_THROW(P::CheckWithExternalDictionary(r, 100, &request, nullptr), Mrw::CInternalError);
    EXPECT_THROW(P::CheckWithExternalDictionary(r, -1, &request, host.Get()), Mrw::CInternalError);
    // Both checks replace what the array held.
    r.emplace_back(cat, u"cat", 1, 100);
    P::CheckWithMorphology(r, &request, one, nullptr, 0, false, 100);
    EXPECT_EQ(r.size(), 1u);
    // The stale entry had weight 1, so another weight shows that the one remaining result is new.
    // CheckRequest differs here: it keeps what its output already held.
    EXPECT_NE(r[0].weight, 1);
    r.emplace_back(cat, u"cat", 1, 100);
    P::CheckWithExternalDictionary(r, 50, &request, host.Get());
    EXPECT_EQ(Found(r), (Found_t{{u"cat", 50}}));
}

// A host dictionary that answers what it is told, whatever it was asked.
class CScriptedDictionary : public IExternalDictionary {
public:
    // With no flag set the dictionary takes part in every kind of check.
    uint32_t GetFlags() const override { return 0; }
    void CheckWords(const IRecognizerCollection<IFuzzyString>& request, IExternalDictionaryCallback& callback) override {
        // Letters outside the word are asked too: they read as empty.
        const Mrw::CPtr<IFuzzyString> first = request.GetItem(0);
        asked = std::u16string(first->GetLetter(-1)) + u"|" + first->GetLetter(first->GetLength()) + u"|" +
                first->GetLetter(0);
        // The answers go out unfiltered, with indexes and lengths the request never had, so any
        // checking has to happen in the callback that receives them.
        for (const auto& [text, weight, index] : answers) callback.OnWordFound(Mrw::CUnicodeString(text.c_str()), weight, index);
    }
    bool CanContinue(const IFuzzyString&) override { return true; }
    // Text, weight and the index of the word in the request that the answer claims to belong to.
    std::vector<std::tuple<std::u16string, int, int>> answers;
    std::u16string asked;
};

TEST_F(DictionaryRequestProcessor, BadHostAnswersAreDropped) {
    const Mrw::CPtr<CScriptedDictionary> host(new CScriptedDictionary);
    // The request has two words, so indexes -1 and 2 are dropped for being out of range. The
    // others that go are cats, ca and caterpillar, whose lengths do not fit the three letters of
    // word 0. The answer cot stays because the middle letter of the reading allows o as well as a.
    host->answers = {{u"cat", 10, 0},  {u"dog", 11, 1},  {u"cat", 12, -1},     {u"cats", 13, 0},
                     {u"ca", 14, 0},   {u"dog", 15, 2},  {u"caterpillar", 16, 0}, {u"cot", 17, 0}};
    const CContextVariant cat = Reading({u"c", u"ao", u"t"});
    const CContextVariant dog = Plain(u"dog");
    CDictionaryRequest request;
    request.AddWord(cat);
    request.AddWord(dog);
    CDictionaryResults results;
    CDictionaryRequestProcessor::CheckWithExternalDictionary(results, 100, &request, host.Get());
    EXPECT_EQ(Found(results), (Found_t{{u"cat", 10}, {u"dog", 11}, {u"cot", 17}}));
    // Nothing before the first bar and nothing between the bars: the letters at -1 and at the
    // word's length both read as empty strings, and letter 0 is c.
    EXPECT_EQ(host->asked, u"||c");
}

// An engine whose one dictionary answers a fixed match and raises an error on demand, and
// whose checks and machines record the memory manager they run under.
struct SSeen {
    // The manager current on entry to the check, and below it the one current once the match
    // callback has returned, which shows whether the callback switched back.
    Mrw::IMemoryManager* check = nullptr;
    Mrw::IMemoryManager* afterMatch = nullptr;
    Mrw::IMemoryManager* machine = nullptr;
    // Written by CRecordingModel, not by the engine, because the result is built on our side of
    // the callback.
    Mrw::IMemoryManager* result = nullptr;
    // Makes the check raise its error after it has reported a match.
    bool fail = false;
};
// A global, since the fakes that write to it are created through the registered factory and the
// test never holds them.
SSeen g_seen;

class CFakeLanguage : public Morphology::ILanguage {
public:
    void GetFilePath(Mrw::CUnicodeString& path) const override { path = u""; }
    int16_t GetLanguageId() const override { return English(); }
    void GetAlphabet(Mrw::CUnicodeSet&) const override {}
};

class CFakeMorphology : public Morphology::IMorphology {
public:
    void CheckContextPattern(const Morphology::CQuery&, Morphology::ICheckContextPatternCallback& callback) override {
        // The order matters: record, report, record again, and only then fail. In that way the
        // failing pass has a finished result to throw away and both records are filled in on
        // either pass.
        g_seen.check = Mrw::GetCurrentMemoryManager();
        Morphology::CMatch m;
        m.word = u"cat";
        m.weight = 40;
        callback.OnMatch(m);
        g_seen.afterMatch = Mrw::GetCurrentMemoryManager();
        if (g_seen.fail) MRW_INTERNAL_ERROR();
    }
    void CheckContextPatternEx(const Morphology::CQuery& q, Morphology::ICheckContextPatternCallback& c) override {
        CheckContextPattern(q, c);
    }
    Mrw::CPtr<IMachine> CreateMachine(Morphology::IContextLanguage&, int, int) override {
        // Raises after recording, so no machine has to be built and the caller's way back from an
        // error is tested along with the manager.
        g_seen.machine = Mrw::GetCurrentMemoryManager();
        MRW_INTERNAL_ERROR();
    }
    Mrw::CPtr<Morphology::IContext> CreateContext() override { return nullptr; }
    void GenerateTrigramms(Morphology::ILanguage&, Morphology::ITrigrammGeneratorCallback&) override {}
};

class CFakeEngine : public Morphology::IEngine {
public:
    Mrw::CPtr<Morphology::ILanguage> GetLanguage(int16_t) override { return Mrw::CPtr<Morphology::ILanguage>(new CFakeLanguage); }
    Mrw::CPtr<Morphology::IUserDictionary> OpenUserDictionary(const Mrw::CUnicodeString&) override { return nullptr; }
    Mrw::CPtr<Morphology::IMorphology> CreateMorphology() override {
        return Mrw::CPtr<Morphology::IMorphology>(new CFakeMorphology);
    }
    int16_t GetDictionaryLanguage(int16_t language) override { return language; }
    int GetLanguageSupport(int16_t) override { return 2; }
};

// A model whose reading direction is asked while a result is built: it records the manager.
class CRecordingModel : public LineFrag::CModel {
public:
    CRecordingModel() : CModel(LineFrag::EModelKind::Word) {}
    int Mode() const override {
        // Each call overwrites the record, so the last one made before the test looks is the one
        // compared.
        g_seen.result = Mrw::GetCurrentMemoryManager();
        return 0;
    }
};

class CCountingManager : public Mrw::IMemoryManager {
public:
    // Both functions pass the work on to the default manager. The object differs from it by its
    // address alone, which is all the test compares, and a block may be freed through either of
    // the two.
    void* Allocate(std::size_t size) override { return Mrw::GetDefaultMemoryManager()->Allocate(size); }
    void Free(void* block) noexcept override { Mrw::GetDefaultMemoryManager()->Free(block); }
};

class DictionaryRequestMemory : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // This runs before the first fixture object is constructed, so the fake engine is already
        // registered when m_registration comes into being. Removal by the same type id waits until
        // the last fixture is gone.
        Mrw::RegisterCreateObjectFunction([]() { return Mrw::CPtr<Mrw::IObject>(new CFakeEngine); },
                                          typeid(CFakeEngine), u"Morphology.Engine");
    }
    static void TearDownTestSuite() { Mrw::UnregisterCreateObjectFunction(typeid(CFakeEngine)); }
    CMorphologyHolder m_registration;
};

TEST_F(DictionaryRequestMemory, TheEngineRunsUnderTheDefaultManagerAndTheResultsUnderOursOnEveryPath) {
    CCountingManager ours;
    // Declared after the manager and before everything else in the test, so the later objects are
    // destroyed while ours is still current, and the switch ends before the manager does.
    Mrw::CMemoryManagerSwitcher session(&ours);
    CMonolingualDictionaryRequestProcessor p;
    ASSERT_TRUE(p.Initialize(*Language(English(), {Standard(English())}), nullptr, false));
    const CRecordingModel model;
    const CContextVariant cat = Reading({u"c", u"a", u"t"}, 0, -1, &model);
    CDictionaryRequest request;
    request.AddWord(cat);
    // The same checks run for a normal return and for an error raised in the engine, since the
    // managers must be switched back on both ways out.
    for (bool fail : {false, true}) {
        g_seen = {};
        g_seen.fail = fail;
        CDictionaryResults results;
        if (fail) EXPECT_THROW(p.CheckRequest(&request, false, results), Mrw::CInternalError);
        else p.CheckRequest(&request, false, results);
        EXPECT_EQ(g_seen.check, Mrw::GetDefaultMemoryManager());
        // The engine runs under the default manager, but the callback builds the result under ours
        // and must restore the default before it returns to the engine.
        EXPECT_EQ(g_seen.result, &ours);
        EXPECT_EQ(g_seen.afterMatch, Mrw::GetDefaultMemoryManager());
        EXPECT_EQ(Mrw::GetCurrentMemoryManager(), &ours);
        // On failure the match that was already reported is not left in the output.
        EXPECT_EQ(results.size(), fail ? 0u : 1u);
    }
    g_seen = {};
    EXPECT_THROW(p.CreateMachine(), Mrw::CInternalError);
    EXPECT_EQ(g_seen.machine, Mrw::GetDefaultMemoryManager());
    EXPECT_EQ(Mrw::GetCurrentMemoryManager(), &ours);
}

}  // namespace
