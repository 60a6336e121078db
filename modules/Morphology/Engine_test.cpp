// The engine over small dictionaries of our own: the walk over letters with alternatives, its
// kinds, weights, compounds, user dictionaries and context words; languages and their support;
// trigrams.
#include "modules/Morphology/Engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "modules/RegExp/RegExpEngine.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace Morphology;

class CTestLanguage : public IContextLanguage {
public:
    explicit CTestLanguage(Mrw::CPtr<IDictionary> d) : m_d(std::move(d)) {}
    IDictionary* GetDictionary() const override { return m_d.Get(); }
    const Mrw::CUnicodeSet* GetPassoverCharacters() const override { return &m_passover; }
    Mrw::CUnicodeString GetName() const override { return u"test"; }
    void* GetReserved() const override { return nullptr; }

private:
    Mrw::CPtr<IDictionary> m_d;
    Mrw::CUnicodeSet m_passover;
};

struct CFound {
    int kind;
    std::u16string word;
    int weight;
    int flagA;
    std::vector<std::tuple<int, int, int>> parts;
    bool operator==(const CFound&) const = default;
};

class CCollect : public ICheckContextPatternCallback {
public:
    void OnMatch(const CMatch& m) override {
        CFound f{m.kind, m.word, m.weight, m.flagA, {}};
        for (int i = 0; i < m.partCount; ++i) f.parts.emplace_back(m.parts[i].type, m.parts[i].start, m.parts[i].length);
        found.push_back(f);
    }
    std::vector<CFound> found;
};

class MorphologyEngine : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::filesystem::temp_directory_path() / ("morphology_engine_" + std::to_string(getpid()));
        std::filesystem::create_directories(s_dir);
        Write("en", "EnglishUnitedStates", kSourceAffix,
              {{u"etc.", 0, kTierStem}, {u"hello", 0, kTierStem}, {u"help", 0, kTierAffixed}, {u"world", 0, kTierWordList}});
        Write("en_GB", "EnglishUnitedKingdom", kSourceWordList, {{u"colour", 0, kTierWordList}});
        Write("de", "German", kSourceAffix,
              {{u"Haus", kMarkBegin | kMarkMiddle | kMarkEnd, kTierStem}, {u"tür", kMarkEnd, kTierStem},
               {u"zu", kMarkOnlyCompound | kMarkMiddle, kTierStem}});
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }
    static void Write(const char* file, const char* language, uint8_t source,
                      std::vector<std::tuple<std::u16string, uint8_t, uint8_t>> forms) {
        std::sort(forms.begin(), forms.end());
        CAutomatonBuilder b;
        for (const auto& [w, m, t] : forms) b.Add(w, m, t);
        CDictionaryHeader h;
        h.languageId = LangInfo::GetLanguageId(language);
        h.source = source;
        const Mrw::CUnicodeSet alphabet = UnicodeLangInfo::GetLanguageAlphabet(h.languageId);
        for (uint32_t c = 1; c <= 0xFFFF; ++c)
            if (alphabet.Has(char16_t(c))) h.alphabet += char16_t(c);
        h.iconv = {{u'ſ', u's'}};
        h.ignore = u"\u00AD";
        for (int id = 0; id < LangInfo::languagesCount; ++id)
            if (LangInfo::IsValidLanguageId(id) && id != h.languageId &&
                LangInfo::GetPrimaryLanguage(int16_t(id)) == LangInfo::GetPrimaryLanguage(h.languageId))
                h.served.push_back(int16_t(id));
        WriteFileAtomically((s_dir / (std::string(file) + ".ldic")).string(), b.Finish(h));
    }
    static int16_t Id(const char* name) { return LangInfo::GetLanguageId(name); }

    // Checks words, each given as letters of alternatives.
    std::vector<CFound> Check(const char* language, const std::vector<std::vector<std::u16string>>& letters,
                              bool ex = false, IContext* context = nullptr, IDictionary* user = nullptr) {
        CEngine engine(s_dir.string());
        Mrw::CPtr<IDictionary> dictionary = user ? Mrw::CPtr<IDictionary>(user)
                                                 : Mrw::CPtr<IDictionary>(engine.GetLanguage(Id(language)).Get());
        Mrw::CPtr<CTestLanguage> l(new CTestLanguage(dictionary));
        std::vector<std::vector<const char16_t*>> pointers;
        std::vector<CComplexLetterWord> words;
        for (const auto& w : letters) {
            pointers.emplace_back();
            for (const auto& a : w) pointers.back().push_back(a.c_str());
        }
        for (auto& p : pointers) words.push_back({int32_t(p.size()), p.data()});
        CQuery q;
        q.languages.Add(l.Get());
        q.wordCount = int32_t(words.size());
        q.words = words.data();
        q.context = context;
        CCollect c;
        auto m = engine.CreateMorphology();
        if (ex) m->CheckContextPatternEx(q, c);
        else m->CheckContextPattern(q, c);
        return c.found;
    }
    static std::vector<std::u16string> Letters(std::u16string_view w) {
        std::vector<std::u16string> out;
        for (char16_t c : w) out.emplace_back(1, c);
        return out;
    }
    static inline std::filesystem::path s_dir;
};

using Parts = std::vector<std::tuple<int, int, int>>;

TEST_F(MorphologyEngine, WalksOnlyTheAlternativesOffered) {
    const auto found = Check("EnglishUnitedStates", {{u"h", u"ec", u"l1", u"lI", u"o0"}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (CFound{MK_Word, u"hello", MatchWeightOfTier(kTierStem), 0, Parts{{kPartWord, 0, 5}}}));
    // A title-case alternative matches the lower-case form and is spelled as offered.
    auto title = Check("EnglishUnitedStates", {{u"H", u"e", u"l", u"l", u"o"}});
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].word, u"Hello");
    // ICONV and IGNORE: a long s reads as s, spelled as offered; a soft hyphen is passed over.
    EXPECT_EQ(Check("German", {Letters(u"Hauſ")}).at(0).word, u"Hauſ");
    EXPECT_EQ(Check("EnglishUnitedStates", {{u"h", u"e", u"\u00AD", u"l", u"p"}}).size(), 1u);
    EXPECT_TRUE(Check("EnglishUnitedStates", {{u"h", u"e", u"l", u"l"}}).empty());
    EXPECT_TRUE(Check("EnglishUnitedStates", {{u"h", u"x", u"l", u"p"}}).empty());
}

// Forms match without case, but a spelling must keep the form's capitals and take one of the
// shapes of print: the form's own, capitalized, or all capitals.
TEST_F(MorphologyEngine, SpellingsKeepTheCaseShapesOfTheForm) {
    auto spellings = [&](const char* language, const std::vector<std::u16string>& letters) {
        std::set<std::u16string> out;
        for (const CFound& f : Check(language, {letters})) out.insert(f.word);
        return out;
    };
    using Set = std::set<std::u16string>;
    EXPECT_EQ(spellings("EnglishUnitedStates", {u"hH", u"eE", u"l", u"p"}), (Set{u"help", u"Help"}));
    EXPECT_EQ(spellings("EnglishUnitedStates", {u"H", u"eE", u"L", u"P"}), (Set{u"HELP"}));
    EXPECT_EQ(spellings("EnglishUnitedStates", {u"h", u"E", u"l", u"p"}), Set{});
    EXPECT_EQ(spellings("EnglishUnitedStates", {u"w", u"oO", u"r", u"l", u"d"}), (Set{u"world"}));
    // A capital of the form stays one: "haus" is no spelling of "Haus"; "HAUS" is.
    EXPECT_EQ(spellings("German", {u"hH", u"a", u"u", u"s"}), (Set{u"Haus"}));
    EXPECT_EQ(spellings("German", {u"H", u"A", u"U", u"S"}), (Set{u"HAUS"}));
}

TEST_F(MorphologyEngine, KindsOfAMatch) {
    const struct {
        std::u16string word;
        int kind;
        std::u16string spelled;
    } cases[] = {
        {u"-hello", MK_HyphenBefore, u"-hello"},
        {u"hello-", MK_HyphenAfter, u"hello-"},
        {u"etc.", MK_FullStopAfter, u"etc."},
        {u"world", MK_Word, u"world"},
    };
    for (const auto& c : cases) {
        const auto found = Check("EnglishUnitedStates", {Letters(c.word)});
        ASSERT_EQ(found.size(), 1u) << Mrw::CUnicodeString(c.word).ToUtf8();
        EXPECT_EQ(found[0].kind, c.kind);
        EXPECT_EQ(found[0].word, c.spelled);
    }
    const auto help = Check("EnglishUnitedStates", {Letters(u"help"), Letters(u"world")});
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].weight, MatchWeightOfTier(kTierAffixed));
    EXPECT_EQ(help[1].weight, MatchWeightOfTier(kTierWordList));
}

TEST_F(MorphologyEngine, ContextWordsWeighTenMore) {
    CEngine engine(s_dir.string());
    auto context = engine.CreateMorphology()->CreateContext();
    context->AddWord(u"hello", 15, Id("EnglishUnitedStates"));
    const auto found = Check("EnglishUnitedStates", {Letters(u"hello")}, false, context.Get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].weight, MatchWeightOfTier(kTierStem) + 10);
    EXPECT_EQ(found[0].flagA, kMatchFromContext);
    context->Clear(15);
    EXPECT_EQ(Check("EnglishUnitedStates", {Letters(u"hello")}, false, context.Get())[0].weight, MatchWeightOfTier(kTierStem));
}

TEST_F(MorphologyEngine, CompoundsOnlyThroughTheExtendedCheck) {
    EXPECT_TRUE(Check("German", {Letters(u"Haustür")}).empty());
    auto two = Check("German", {Letters(u"Haustür")}, true);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].parts, (Parts{{kPartCompound, 0, 4}, {kPartCompound, 4, 3}}));
    EXPECT_EQ(two[0].flagA, kMatchCompound);
    auto three = Check("German", {Letters(u"Hauszutür")}, true);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].parts, (Parts{{kPartCompound, 0, 4}, {kPartCompound, 4, 2}, {kPartCompound, 6, 3}}));
    // A form that only stands in compounds is no word alone; one that cannot end one ends none.
    EXPECT_TRUE(Check("German", {Letters(u"zu")}, true).empty());
    EXPECT_TRUE(Check("German", {Letters(u"türHaus")}, true).empty());
    EXPECT_TRUE(Check("German", {Letters(u"HausHausHausHaus")}, true).empty());  // three parts at most
}

TEST_F(MorphologyEngine, LanguagesAndTheirSupport) {
    CEngine engine(s_dir.string());
    EXPECT_EQ(engine.GetDictionaryLanguage(Id("EnglishUnitedStates")), Id("EnglishUnitedStates"));
    EXPECT_EQ(engine.GetDictionaryLanguage(Id("EnglishCanadian")), Id("EnglishUnitedStates"));
    EXPECT_EQ(engine.GetDictionaryLanguage(Id("EnglishUnitedKingdom")), Id("EnglishUnitedKingdom"));
    EXPECT_EQ(engine.GetDictionaryLanguage(Id("Russian")), 0);
    EXPECT_EQ(engine.GetLanguageSupport(Id("German")), 2);
    EXPECT_EQ(engine.GetLanguageSupport(Id("EnglishUnitedKingdom")), 1);
    EXPECT_EQ(engine.GetLanguageSupport(Id("Russian")), 0);
    Mrw::CUnicodeString path;
    engine.GetLanguage(Id("German"))->GetFilePath(path);
    EXPECT_EQ(path, Mrw::CUnicodeString::FromUtf8((s_dir / "de.ldic").string()));
    Mrw::CUnicodeSet alphabet;
    engine.GetLanguage(Id("German"))->GetAlphabet(alphabet);
    EXPECT_TRUE(alphabet.Has(u'ß'));
    EXPECT_EQ(CEngine("/nonexistent").GetLanguageSupport(Id("German")), 0);
}

TEST_F(MorphologyEngine, UserDictionaryAddsWordsAndRefusesBadFiles) {
    const auto file = s_dir / "user.txt";
    std::ofstream(file) << "Lumen\nzzyzx\n";
    CEngine engine(s_dir.string());
    auto user = engine.OpenUserDictionary(Mrw::CUnicodeString::FromUtf8(file.string()));
    auto found = Check("", {Letters(u"zzyzx")}, false, nullptr, user.Get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].flagA, kMatchFromUser);
    const struct {
        const char* what;
        std::string text;
        const char16_t* id;
    } cases[] = {
        {"invalid UTF-8", "ab\xC3\n", u"ERR_BAD_ARCHIVE"},
        {"an overlong form", "\xC0\xAF\n", u"ERR_BAD_ARCHIVE"},
        {"a NUL", std::string("a\0b\n", 4), u"ERR_BAD_ARCHIVE"},
        {"an endless line", std::string(100000, 'a'), u"ERR_BAD_ARCHIVE"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << c.text;
        try {
            engine.OpenUserDictionary(Mrw::CUnicodeString::FromUtf8(file.string()));
            ADD_FAILURE() << c.what;
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id(), Mrw::CUnicodeString(c.id)) << c.what;
            EXPECT_EQ(e.Param(0), Mrw::CUnicodeString::FromUtf8(file.string()));
        }
    }
    const auto fifo = s_dir / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(engine.OpenUserDictionary(Mrw::CUnicodeString::FromUtf8(fifo.string())), Mrw::CErrorException);
}

class CTrigrams : public ITrigrammGeneratorCallback {
public:
    void OnTrigramm(const char16_t t[3], int kind) override { got.emplace_back(std::u16string(t, 3), kind); }
    std::vector<std::pair<std::u16string, int>> got;
};

TEST_F(MorphologyEngine, TrigramsOfEveryFormSplitAtHyphens) {
    Write("fr", "French", kSourceAffix, {{u"abcd", 0, 1}, {u"eau-de", 0, 1}, {u"qu", 0, 1}});
    CEngine engine(s_dir.string());
    CTrigrams t;
    engine.CreateMorphology()->GenerateTrigramms(*engine.GetLanguage(Id("French")), t);
    const std::vector<std::pair<std::u16string, int>> expected = {{u"abc", 1}, {u"bcd", 2}, {u"eau", 1}};
    EXPECT_EQ(t.got, expected);
    std::filesystem::remove(s_dir / "fr.ldic");
}

}  // namespace

namespace {

TEST_F(MorphologyEngine, PrefixMachineStepsAlongTheForms) {
    CEngine engine(s_dir.string());
    auto morphology = engine.CreateMorphology();
    Mrw::CPtr<CTestLanguage> en(new CTestLanguage(Mrw::CPtr<IDictionary>(engine.GetLanguage(Id("EnglishUnitedStates")).Get())));
    auto machine = morphology->CreateMachine(*en, 0, 2);
    auto other = morphology->CreateMachine(*en, 0, 2);
    EXPECT_NE(machine->CreationNumber(), other->CreationNumber());
    Mrw::CPtr<INondeterministicMachineState> set(new RegExp::CNondeterministicMachineState);
    set->Init(machine->CreateState(nullptr).Get());
    for (const char16_t* letter : {u"H", u"eo", u"l"}) {
        set = set->Step(letter, MS_Normal);
        ASSERT_TRUE(set);
    }
    EXPECT_EQ(set->GetStateCount(), 1);  // "Ho" leads nowhere; "Hel" once
    EXPECT_TRUE(set->Step(u"l", MS_Normal));
    EXPECT_TRUE(set->Step(u"p", MS_Normal));
    EXPECT_FALSE(set->Step(u"x", MS_Normal));
    auto both = set->Step(u"lp", MS_Normal);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetStateCount(), 2);
    EXPECT_TRUE(both->IsAccepting());
    // Merge and compare: equal states merge and compare 0; others order by their place.
    auto a = machine->CreateState(nullptr), b = machine->CreateState(nullptr);
    EXPECT_EQ(a->Compare(*b), 0);
    EXPECT_TRUE(a->Merge(*b));
    Mrw::CPtr<INondeterministicMachineState> one(new RegExp::CNondeterministicMachineState), two(new RegExp::CNondeterministicMachineState);
    one->Init(a.Get());
    two->Init(other->CreateState(nullptr).Get());
    one->Merge(*two);
    EXPECT_EQ(one->GetStateCount(), 2);  // two machines' states stay distinct
}

}  // namespace
