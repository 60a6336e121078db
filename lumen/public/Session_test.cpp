// Tests of the session, its guard and the parameters pool, driven as a host drives them.
#include "lumen/public/SessionGuard.h"

#include "lumen/public/MorphologyHolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "lumen/engine/SehException.h"
#include "lumen/public/MorphologyHolder.h"
#include "lumen/public/PatternsManager.h"
#include "lumen/public/RecognitionDriver.h"
#include "lumen/public/RecognizerInfo.h"
#include "lumen/public/Tips.h"
#include "lumen/public/VersionGuard.h"
#include "modules/PredefinedLanguages.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/Setup.h"

using Mrw::operator""_us;

// The sanitizer's own fault handlers would report the fault one test makes on purpose before
// the session guard sees it.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}

namespace {

int* volatile g_null = nullptr;
__attribute__((noipa, no_sanitize("address", "undefined"))) void WriteNull() { *g_null = 1; }

class FakeContextParams : public IRecognizerContextParams {
public:
    int languages = 0;
    int setting = 0;
    int GetLanguageCount() const override { return languages; }
    void Serialize(Mrw::CArchive& a) override {
        if (a.IsStoring()) a << languages << setting; else a >> languages >> setting;
    }
};

class FakeParams : public IRecognizerParams {
public:
    int textType = 0;
    uint32_t style = 0;
    int value = 0;
    Mrw::CUnicodeString userFile;
    int prepared = 0;
    Mrw::CPtr<FakeContextParams> context{new FakeContextParams};
    uint32_t GetFlags() const override { return 0; }
    uint32_t GetStyleFlags() const override { return style; }
    int GetTextTypeCode() const override { return textType; }
    Mrw::CUnicodeString GetName() const override { return u"fake"_us; }
    bool HasOption(uint32_t) const override { return false; }
    Mrw::CPtr<IRecognizerContextParams> GetContextParams() const override { return context; }
    Mrw::CUnicodeString GetUserPatternsFileName() const override { return userFile; }
    void Prepare() override { ++prepared; }
    void Serialize(Mrw::CArchive& a) override {
        if (a.IsStoring()) {
            a << textType << style << value << userFile;
            context->Serialize(a);
        } else {
            a >> textType >> style >> value >> userFile;
            context->Serialize(a);
        }
    }
};

Mrw::CPtr<FakeParams> Params(int textType = 0, int value = 0) {
    Mrw::CPtr<FakeParams> p(new FakeParams);
    p->textType = textType;
    p->value = value;
    return p;
}

struct Tips : IRecognizerProgressCallback {
    std::vector<int> codes;
    bool OnProgress(int) override { return true; }
    void OnTip(int code, int, const Mrw::CUnicodeString&) override { codes.push_back(code); }
};

struct Block : IRecognizerBlock {
    uint32_t handle;
    int dpi;
    Block(uint32_t h, int d) : handle(h), dpi(d) {}
    uint32_t GetParamsHandle() const override { return handle; }
    int GetXResolution() const override { return dpi; }
    int GetYResolution() const override { return dpi; }
};

struct Words : IStringEnumerator {
    std::vector<Mrw::CUnicodeString> words;
    size_t next = 0;
    void Reset() override { next = 0; }
    bool Next(Mrw::CUnicodeString& w) override {
        if (next >= words.size()) return false;
        w = words[next++];
        return true;
    }
};

struct Image : IRecognizerImageCallback {};
struct Variants : ICharacterRecognitionVariants {
    Mrw::CArray<CCharacterVariant> variants;
    Mrw::CArray<CCharacterVariant>& GetVariants() override { return variants; }
};

// A page driver that answers as told, or fails, and records the memory manager it ran on.
struct FakeDriver : IRecognitionDriverFactory {
    bool answer = true;
    bool fail = false;
    bool fault = false;
    Mrw::IMemoryManager* ranOn = nullptr;
    Mrw::CArray<CCharacterVariant> variants;
    struct Page : IPageRecognizer {
        FakeDriver& d;
        explicit Page(FakeDriver& f) : d(f) {}
        bool Run() override {
            d.ranOn = Mrw::GetCurrentMemoryManager();
            Mrw::Allocate(100);  // left for the call's heap to release
            if (d.fail) Mrw::GenerateCheck(Mrw::ERR_FILE_IO, u"page"_us, u"driver failed"_us);
            if (d.fault) WriteNull();
            return d.answer;
        }
    };
    struct Char : ICharRecognizer {
        FakeDriver& d;
        explicit Char(FakeDriver& f) : d(f) {}
        void Run() override { d.ranOn = Mrw::GetCurrentMemoryManager(); }
        const Mrw::CArray<CCharacterVariant>& GetVariants() const override { return d.variants; }
    };
    std::unique_ptr<IPageRecognizer> CreatePageRecognizer(CRecognizerSession&, const CPageRequest&) override {
        return std::make_unique<Page>(*this);
    }
    std::unique_ptr<ICharRecognizer> CreateCharRecognizer(CRecognizerSession&, const CCharRequest&) override {
        return std::make_unique<Char>(*this);
    }
};

template <class T>
Mrw::CPtr<Mrw::IObject> Make() {
    return Mrw::CPtr<Mrw::IObject>(new T);
}

// The creatable classes of the folder come from the start-up table, as in the module.
class SessionTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Mrw::RegisterCreateObjectFunction(&Make<FakeParams>, typeid(FakeParams), u"FakeParams"_us);
        Mrw::RegisterCreateObjectFunction(&Make<FakeContextParams>, typeid(FakeContextParams),
                                          u"FakeContextParams"_us);
    }
    static void TearDownTestSuite() {
        Mrw::UnregisterCreateObjectFunction(typeid(FakeParams));
        Mrw::UnregisterCreateObjectFunction(typeid(FakeContextParams));
    }
    void SetUp() override {
        session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
        guard = dynamic_cast<CRecognizerSessionGuard*>(session.Get());
        ASSERT_NE(guard, nullptr);
    }
    void TearDown() override {
        SetRecognitionDriverFactory(nullptr);
        SetSessionTrainingHooks(nullptr);
    }
    CRecognizerParamsPool& Pool() { return guard->GetSession()->Pool(); }

    Mrw::CPtr<IRecognizerSession> session;
    CRecognizerSessionGuard* guard = nullptr;
};

}  // namespace

TEST_F(SessionTest, EveryCreatableClassByName) {
    for (const char16_t* name : {u"TypographicRecognizerInfo", u"RecognizerSetupClass", u"VersionGuard",
                                 u"VersionGuardControl"})
        EXPECT_TRUE(Mrw::DoCreateObject(Mrw::CUnicodeString(name))) << Mrw::CUnicodeString(name).ToUtf8();
    EXPECT_TRUE(Mrw::DoCreateObject<IVersionGuard>(u"VersionGuard"_us));
}

TEST_F(SessionTest, PoolSharesHandlesByValue) {
    auto a = Params();
    const uint32_t h = session->AttachParams(a);
    EXPECT_EQ(session->AttachParams(a), h);
    EXPECT_EQ(a->prepared, 2);
    auto twin = Params();  // a different object with the same bytes
    EXPECT_EQ(session->AttachParams(twin), h);
    auto other = Params(0, 7);
    const uint32_t h2 = session->AttachParams(other);
    EXPECT_NE(h2, h);
    // Equal context parameters share one context.
    EXPECT_EQ(&Pool().GetContext(h), &Pool().GetContext(h2));
    EXPECT_TRUE(session->ReleaseParams(h, false));
    EXPECT_TRUE(session->ReleaseParams(h, false));
    EXPECT_FALSE(session->ReleaseParams(h, false));
    EXPECT_THROW(session->ReleaseParams(h, false), Mrw::CInternalError);
    EXPECT_FALSE(session->ReleaseParams(h2, false));
    EXPECT_THROW(session->ReleaseParams(0, false), Mrw::CInternalError);
    EXPECT_THROW(session->ReleaseParams(99, false), Mrw::CInternalError);
}

TEST_F(SessionTest, CachesByTextTypeAndRefusals) {
    const uint32_t index = session->AttachParams(Params(TEXT_TYPE_INDEX));
    EXPECT_NO_THROW(Pool().GetContext(index));
    EXPECT_EQ(Pool().GetCache(index, false), nullptr);
    EXPECT_EQ(Pool().GetCache(index, true), nullptr);
    const uint32_t normal = session->AttachParams(Params(TEXT_TYPE_NORMAL));
    EXPECT_NE(Pool().GetCache(normal, false), nullptr);  // the cache of the empty name
    EXPECT_NE(Pool().GetCache(normal, true), nullptr);
    EXPECT_NE(Pool().GetCache(normal, false), Pool().GetCache(normal, true));

    try {
        session->AttachParams(Params(TEXT_TYPE_HANDPRINTED));
        ADD_FAILURE();
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), u"ERR_CANT_LOAD_DLL"_us);
        EXPECT_EQ(e.Param(0), u"LumenHP.dll"_us);
    }
    EXPECT_THROW(session->AttachParams(nullptr), Mrw::CInternalError);
    EXPECT_EQ(Pool().CollectParams().GetSize(), 2);
}

TEST_F(SessionTest, KeepFlagKeepsTheContextUntilTheNextRequest) {
    const uint32_t h = session->AttachParams(Params());
    EXPECT_FALSE(session->ReleaseParams(h, true));
    EXPECT_NE(Pool().Contexts().Peek(0), nullptr);
    EXPECT_NE(Pool().Peek(0), nullptr);
    // Attaching the same bytes again revives the kept entry.
    EXPECT_EQ(session->AttachParams(Params()), h);
    EXPECT_FALSE(session->ReleaseParams(h, true));
    session->ClearContextWords(h);
    EXPECT_NE(Pool().Peek(0), nullptr);
    session->ReloadPatterns();  // a request: sweeps
    EXPECT_EQ(Pool().Peek(0), nullptr);
    EXPECT_EQ(Pool().Contexts().Peek(0), nullptr);
}

TEST_F(SessionTest, PageFlagsAndMemoryManagers) {
    FakeDriver driver;
    SetRecognitionDriverFactory(&driver);
    Mrw::IMemoryManager* before = Mrw::GetCurrentMemoryManager();
    const uint32_t h = session->AttachParams(Params());
    CRecognizerBlocks blocks;
    blocks.Add(Mrw::CPtr<IRecognizerBlock>(new Block(h, 300)));
    struct Case {
        bool answer;
        int training;
        uint8_t flags;
    } cases[] = {{false, 0, 1}, {false, 1, 3}, {true, 1, 2}, {true, 0, 0}, {true, 3, 0}};
    for (const Case& c : cases) {
        driver.answer = c.answer;
        guard->GetSession()->SetTrainingState(c.training);
        EXPECT_EQ(session->RecognizePage(blocks, nullptr, 5), c.flags);
        EXPECT_EQ(Mrw::GetCurrentMemoryManager(), before);
        EXPECT_NE(driver.ranOn, before);
        EXPECT_NE(driver.ranOn, &guard->GetHeap());  // the call's own heap
    }
    guard->GetSession()->SetTrainingState(0);
    EXPECT_EQ(guard->GetSession()->GetTrainingValue(), 5u);

    driver.fail = true;
    EXPECT_THROW(session->RecognizePage(blocks, nullptr, 0), Mrw::CErrorException);
    EXPECT_EQ(Mrw::GetCurrentMemoryManager(), before);
    driver.fail = false;
    EXPECT_EQ(session->RecognizePage(blocks, nullptr, 0), 0);  // still usable
}

TEST_F(SessionTest, WithoutPageDriverThePageIsNotCompletedAndResolutionTipsGo) {
    const uint32_t h = session->AttachParams(Params());
    struct Case {
        int dpi;
        std::vector<int> codes;
    } cases[] = {{200, {1}}, {700, {2}}, {300, {}}, {600, {}}};
    for (const Case& c : cases) {
        Mrw::CPtr<Tips> tips(new Tips);
        CRecognizerBlocks blocks;
        blocks.Add(Mrw::CPtr<IRecognizerBlock>(new Block(h, c.dpi)));
        EXPECT_EQ(session->RecognizePage(blocks, tips.Get(), 0), 1);
        EXPECT_EQ(tips->codes, c.codes) << c.dpi;
    }
    // The switch, read from the configuration store.
    auto ini = std::filesystem::temp_directory_path() / ("lumen_tips_" + std::to_string(getpid()) + ".ini");
    std::ofstream(ini) << "[Lumen\\Control]\nDisableRecognizerTips = true\n";
    Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8(ini.string()));
    Mrw::CPtr<Tips> tips(new Tips);
    CRecognizerBlocks blocks;
    blocks.Add(Mrw::CPtr<IRecognizerBlock>(new Block(h, 200)));
    session->RecognizePage(blocks, tips.Get(), 0);
    Mrw::SetConfigurationFile({});
    std::filesystem::remove(ini);
    EXPECT_TRUE(tips->codes.empty());
}

TEST(Tips, StyleFlagFourSwapsCodes) {
    Mrw::CArray<CTipBlock> blocks;
    blocks.Add(CTipBlock{});
    CTipBlock swapped;
    swapped.styleFlags = 4;
    blocks.Add(swapped);
    Tips tips;
    CTipSender sender(&tips, nullptr, blocks);
    for (int code : {4, 5, 6, 7, 9}) sender.Send(code, 1);
    sender.Send(4, 0);
    EXPECT_EQ(tips.codes, (std::vector<int>{5, 4, 7, 6, 9, 4}));
    EXPECT_THROW(sender.Send(1, 2), Mrw::CInternalError);
}

TEST_F(SessionTest, CharacterVariantsGoToTheHostsManager) {
    FakeDriver driver;
    driver.variants.Add(CCharacterVariant{65, 200, 1});
    driver.variants.Add(CCharacterVariant{66, 150, 0});
    SetRecognitionDriverFactory(&driver);
    const uint32_t h = session->AttachParams(Params());
    Mrw::CPtr<Variants> result(new Variants);
    result->variants.SetSize(5);
    Image image;
    session->RecognizeCharacter(&image, result.Get(), 0, 0, h, 0, 0);
    ASSERT_EQ(result->variants.GetSize(), 2);
    EXPECT_EQ(result->variants[1], (CCharacterVariant{66, 150, 0}));
    EXPECT_NE(driver.ranOn, &guard->GetHeap());
    EXPECT_EQ(Mrw::GetCurrentMemoryManager(), Mrw::GetDefaultMemoryManager());
    EXPECT_THROW(session->RecognizeCharacter(nullptr, result.Get(), 0, 0, h, 0, 0), Mrw::CInternalError);
}

TEST_F(SessionTest, ContextWords) {
    const uint32_t h = session->AttachParams(Params());
    auto& context = static_cast<CRecognizerContextStandIn&>(Pool().GetContext(h));
    Mrw::CPtr<Words> none(new Words);
    session->AddContextWords(h, none.Get());
    EXPECT_TRUE(context.Words().empty());
    Mrw::CPtr<Words> words(new Words);
    words->words = {u"alpha"_us, u"beta"_us};
    words->next = 2;  // the session resets it first
    session->AddContextWords(h, words.Get());
    ASSERT_EQ(context.Words().size(), 2u);
    EXPECT_EQ(context.Words()[1].text, u"beta"_us);
    EXPECT_EQ(context.Words()[1].language, context.GetLanguage());
    session->ClearContextWords(h);
    EXPECT_TRUE(context.Words().empty());
    EXPECT_THROW(session->AddContextWords(h, nullptr), Mrw::CInternalError);
}

// The session's set-up registers with the morphology holder (step 2), its end unregisters.
TEST_F(SessionTest, HoldsTheMorphologyEngineForItsLifetime) {
    EXPECT_EQ(CMorphologyHolder::RegistrationCount(), 1);
    session = nullptr;
    EXPECT_EQ(CMorphologyHolder::RegistrationCount(), 0);
}

namespace {
// Logs what the session tells its contexts, and the entry index each was built with.
std::string g_contextLog;
struct LoggingContext : CRecognizerContextStandIn {
    void SetRecognitionMode(const IRecognizerParams& params, int kind) override {
        g_contextLog += "mode " + params.GetName().ToUtf8() + " " + std::to_string(kind) + ";";
    }
    void SetRequestCount(int count) override { g_contextLog += "count " + std::to_string(count) + ";"; }
};
}  // namespace

TEST_F(SessionTest, ContextsLearnTheModeBeforeTheCount) {
    const CreateRecognizerContextFunction previous = SetCreateRecognizerContextFunction(
        [](const CBlob&, int, int index) -> std::unique_ptr<IRecognizerContext> {
            g_contextLog += "index " + std::to_string(index) + ";";
            return std::make_unique<LoggingContext>();
        });
    g_contextLog.clear();
    const uint32_t h = session->AttachParams(Params());
    auto other = Params();
    other->context->setting = 5;  // a second context
    const uint32_t h2 = session->AttachParams(other);
    guard->GetSession()->SelectParams(h2, 3);
    SetCreateRecognizerContextFunction(previous);
    EXPECT_NE(h, h2);
    EXPECT_EQ(g_contextLog, "index 0;index 1;mode fake 3;count 3;");
}

TEST_F(SessionTest, SecondSessionFailsAndTheFirstStaysUsable) {
    EXPECT_THROW(Mrw::DoCreateObject(u"TypographicRecognizerSession"_us), Mrw::CErrorException);
    EXPECT_EQ(CRecognizerSession::Current(), guard->GetSession());
    EXPECT_EQ(Mrw::GetCurrentMemoryManager(), Mrw::GetDefaultMemoryManager());
    const uint32_t h = session->AttachParams(Params());
    EXPECT_FALSE(session->ReleaseParams(h, false));
    session = nullptr;
    EXPECT_EQ(CRecognizerSession::Current(), nullptr);
    EXPECT_TRUE(Mrw::DoCreateObject(u"TypographicRecognizerSession"_us));
}


namespace {
std::filesystem::path WriteFile(const char* name, const std::string& bytes) {
    auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST_F(SessionTest, UserPatternsAreReadAndWrittenBackThroughANewFile) {
    auto path = WriteFile("user.pat", "old patterns");
    auto p = Params();
    p->userFile = Mrw::CUnicodeString::FromUtf8(path.string());
    const uint32_t h = session->AttachParams(p);
    auto* cache = dynamic_cast<CUserPatternCacheStandIn*>(Pool().GetCache(h, false));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(cache->Bytes().begin(), cache->Bytes().end()), "old patterns");
    // Training opens the file for writing; a change is written back when the entry goes.
    guard->GetSession()->SetTrainingState(2);
    Pool().GetCache(h, false);
    guard->GetSession()->SetTrainingState(0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    cache->SetBytes({'n', 'e', 'w'});
    EXPECT_FALSE(session->ReleaseParams(h, false));
    EXPECT_EQ(ReadFile(path), "new");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the old one's name
    // Unchanged or never opened for writing: the file stays as it is.
    const uint32_t h2 = session->AttachParams(p);
    dynamic_cast<CUserPatternCacheStandIn*>(Pool().GetCache(h2, false))->SetBytes({'x'});
    EXPECT_FALSE(session->ReleaseParams(h2, false));
    EXPECT_EQ(ReadFile(path), "new");
    // A missing user patterns file is the file's error and leaves no entry.
    p->userFile = Mrw::CUnicodeString::FromUtf8(path.string() + ".missing");
    EXPECT_THROW(session->AttachParams(p), Mrw::CErrorException);
    EXPECT_EQ(Pool().CollectParams().GetSize(), 0);
    std::filesystem::remove(path);
}

TEST(ObjectBlob, EqualSettingsGiveEqualBytesAndReadBack) {
    Mrw::RegisterCreateObjectFunction(&Make<FakeParams>, typeid(FakeParams), u"FakeParams"_us);
    Mrw::RegisterCreateObjectFunction(&Make<FakeContextParams>, typeid(FakeContextParams), u"FakeContextParams"_us);
    auto a = Params(1, 5), b = Params(1, 5), c = Params(1, 6);
    EXPECT_TRUE(BlobsEqual(ObjectToBlob(*a), ObjectToBlob(*b)));
    EXPECT_FALSE(BlobsEqual(ObjectToBlob(*a), ObjectToBlob(*c)));
    CBlob blob = ObjectToBlob(*a);
    auto back = BlobToObject<IRecognizerParams>(blob);
    EXPECT_EQ(back->GetTextTypeCode(), 1);
    EXPECT_TRUE(BlobsEqual(ObjectToBlob(*back), blob));
    // A long blob grows past the inline room; a cut one is a bad archive.
    c->userFile = Mrw::CUnicodeString(u'x', 3000);
    CBlob big = ObjectToBlob(*c);
    EXPECT_GT(big.GetSize(), 2048);
    EXPECT_TRUE(BlobsEqual(ObjectToBlob(*BlobToObject(big)), big));
    big.SetSize(big.GetSize() - 1);
    EXPECT_THROW(BlobToObject(big), Mrw::CErrorException);
    Mrw::UnregisterCreateObjectFunction(typeid(FakeParams));
    Mrw::UnregisterCreateObjectFunction(typeid(FakeContextParams));
}

// The texts themselves come from the module's global translation table: LoadedModule tests
// ask the built module for them.
TEST(RecognizerInfo, BadArgumentsAreInternalErrors) {
    CRecognizerInfoImpl info;
    Mrw::CArray<Mrw::CUnicodeString> texts;
    for (int bad : {-1, 131072, 0}) EXPECT_THROW(info.GetGraphemeTexts(bad, texts), Mrw::CInternalError);
    Mrw::CUnicodeSet sets[3];
    EXPECT_THROW(info.GetRecognizableCharacters(nullptr, sets), Mrw::CInternalError);
}

namespace {

// A cache that reads and writes the file's text, and can act as a file of an older version
// (converted on load) or fail while it is written: the recognizers' own pattern cache does not
// exist yet, and a write that fails needs a cache that can be told to.
struct ScriptedCache : IUserPatternCache {
    static inline bool convertOnLoad = false;
    static inline bool failOnStore = false;
    static inline int loads = 0;
    std::string text;
    uint32_t state = 0;
    uint32_t GetState() const override { return state; }
    void ClearModified() override { state &= ~1u; }
    bool HasPatterns() const override { return !text.empty(); }
    bool HasUsedPatternOfTextType(int) const override { return false; }
    void Serialize(Mrw::CArchive& a) override {
        if (a.IsStoring()) {
            if (failOnStore) Mrw::GenerateCheck(Mrw::ERR_FILE_IO, u"cache"_us, u"disk full"_us);
            a.Write(text.data(), text.size());
            a.Write("!", 1);  // half a file, had the failure come later
            return;
        }
        ++loads;
        text.resize(static_cast<size_t>(a.GetBytesLeft()));
        a.Read(text.data(), text.size());
        if (convertOnLoad) state |= 1;
    }
};

struct Answer : Mrw::IDiagnosticSink {
    int answer;
    std::vector<Mrw::CUnicodeString> questions;
    explicit Answer(int a) : answer(a) {}
    void OnWarning(const Mrw::CUnicodeString&) override {}
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString&, int, int) override {
        questions.push_back(text);
        return answer;
    }
};

size_t FilesIn(const std::filesystem::path& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

}  // namespace

TEST_F(SessionTest, UserPatternFilesConvertedEmptyAndFailingWrites) {
    SetCreateUserPatternCacheFunction([] { return Mrw::CPtr<IUserPatternCache>(new ScriptedCache); });
    auto dir = std::filesystem::temp_directory_path() / ("lumen_cache_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "user.pat";
    auto p = Params();
    p->userFile = Mrw::CUnicodeString::FromUtf8(path.string());

    // A file of length 0 gives an empty cache without reading.
    std::ofstream(path, std::ios::binary).flush();
    ScriptedCache::loads = 0;
    uint32_t h = session->AttachParams(p);
    EXPECT_EQ(ScriptedCache::loads, 0);
    EXPECT_FALSE(Pool().GetCache(h, false)->HasPatterns());
    session->ReleaseParams(h, false);

    // A converted file: the user is asked, with the file's name; yes writes it back at once.
    struct Case {
        int answer;
        std::string after;
    } cases[] = {{Mrw::IDNO, "old"}, {Mrw::IDYES, "old!"}};
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << "old";
        ScriptedCache::convertOnLoad = true;
        Answer sink(c.answer);
        Mrw::SetDiagnosticSink(&sink);
        h = session->AttachParams(p);
        Mrw::SetDiagnosticSink(nullptr);
        ScriptedCache::convertOnLoad = false;
        ASSERT_EQ(sink.questions.size(), 1u);
        EXPECT_NE(sink.questions[0].Find(p->userFile.View()), -1) << sink.questions[0].ToUtf8();
        EXPECT_EQ(ReadFile(path), c.after);
        EXPECT_EQ(Pool().GetCache(h, false)->GetState() & 1, c.answer == Mrw::IDYES ? 0u : 1u);
        session->ReleaseParams(h, false);  // never opened for writing: nothing more is written
        EXPECT_EQ(ReadFile(path), c.after);
    }

    // A write that fails leaves the trained patterns whole and no stray file beside them; the
    // error reaches the caller and the entry is gone all the same.
    std::ofstream(path, std::ios::binary) << "trained";
    h = session->AttachParams(p);
    guard->GetSession()->SetTrainingState(2);
    auto* cache = static_cast<ScriptedCache*>(Pool().GetCache(h, false));
    guard->GetSession()->SetTrainingState(0);
    cache->text = "retrained";
    cache->state |= 1;
    ScriptedCache::failOnStore = true;
    EXPECT_THROW(session->ReleaseParams(h, false), Mrw::CErrorException);
    ScriptedCache::failOnStore = false;
    EXPECT_EQ(ReadFile(path), "trained");
    EXPECT_EQ(FilesIn(dir), 1u);
    EXPECT_EQ(Pool().CollectParams().GetSize(), 0);
    EXPECT_EQ(Pool().Caches().Peek(0), nullptr);

    SetCreateUserPatternCacheFunction(nullptr);
    std::filesystem::remove_all(dir);
}

namespace {
std::vector<CPatternThresholds> g_omnifontLoads;
std::vector<Mrw::CUnicodeString> g_omnifontSubtypes;
struct NoSet : IPatternSet {
    Mrw::CPtr<Mrw::IObject> GetBody() override { return nullptr; }
    void Update(const CContextGraphemeSet&) override {}
    void Reload() override {}
};
Mrw::CPtr<IPatternSet> CreateOmnifont(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString&,
                                      const CContextGraphemeSet*, const CPatternThresholds* thresholds) {
    g_omnifontLoads.push_back(thresholds ? *thresholds : CPatternThresholds{});
    g_omnifontSubtypes.push_back(subtype);
    return Mrw::CPtr<IPatternSet>(new NoSet);
}
}  // namespace

TEST_F(SessionTest, ThreeLanguagesLoadTheOmnifontSetsWithTheirThresholds) {
    auto dir = std::filesystem::temp_directory_path() / ("lumen_omnifont_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Omnifont.pat") << "x";
    CPatternsKindRecord omnifont;
    RegisterPatternsKind(u"Omnifont"_us, omnifont, u"pat"_us, &CreateOmnifont);
    CRecognizerPatternsManager::Instance().SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(dir.string()));
    g_omnifontLoads.clear();
    g_omnifontSubtypes.clear();

    Image image;
    Mrw::CPtr<Variants> result(new Variants);
    auto two = Params(0, 1);
    two->context->languages = 2;
    session->RecognizeCharacter(&image, result.Get(), 0, 0, session->AttachParams(two), 0, 0);
    EXPECT_TRUE(g_omnifontLoads.empty());
    auto three = Params(0, 2);
    three->context->languages = 3;
    const uint32_t h = session->AttachParams(three);
    session->RecognizeCharacter(&image, result.Get(), 0, 0, h, 0, 0);
    session->RecognizeCharacter(&image, result.Get(), 0, 0, h, 0, 0);  // loaded once
    ASSERT_EQ(g_omnifontLoads.size(), 2u);
    EXPECT_EQ(g_omnifontSubtypes, (std::vector<Mrw::CUnicodeString>{u"Normal"_us, u"Bold"_us}));
    for (const CPatternThresholds& t : g_omnifontLoads) {
        EXPECT_EQ(std::vector<int32_t>(t.values, t.values + 3), (std::vector<int32_t>{77, 26, 62}));
        EXPECT_EQ(t.extra, 0);
    }
    EXPECT_EQ(static_cast<CRecognizerContextStandIn&>(Pool().GetContext(h)).RequestCount(), 3);

    CRecognizerPatternsManager::Instance().Empty();
    UnregisterPatternsKind(omnifont);
    std::filesystem::remove_all(dir);
}

namespace {
struct TrainingLog : ISessionTrainingHooks {
    struct Attached {
        IRecognizerParams* params;
        bool hasCache;
        uint32_t value;
    };
    std::vector<Attached> attached;
    int closed = 0;
    int released = 0;
    void OnParametersAttached(CRecognizerSession&, IRecognizerParams& p, bool hasCache, uint32_t value) override {
        attached.push_back({&p, hasCache, value});
    }
    void CloseTrainingObjects(CRecognizerSession&) noexcept override { ++closed; }
    void ReleaseTrainingObjects(CRecognizerSession&) noexcept override { ++released; }
};
}  // namespace

TEST_F(SessionTest, TrainingManagerGetsTheSelectedParametersAndClosesAtShutdown) {
    TrainingLog log;
    SetSessionTrainingHooks(&log);
    CRecognizerSession& s = *guard->GetSession();
    EXPECT_EQ(s.GetCurrentParams(), nullptr);
    auto normal = Params(TEXT_TYPE_NORMAL);
    auto index = Params(TEXT_TYPE_INDEX);
    const uint32_t hn = session->AttachParams(normal);
    const uint32_t hi = session->AttachParams(index);
    CRecognizerBlocks none;
    session->RecognizePage(none, nullptr, 42);  // the value the training manager is handed
    Image image;
    Mrw::CPtr<Variants> result(new Variants);
    session->RecognizeCharacter(&image, result.Get(), 0, 0, hn, 0, 0);
    session->RecognizeCharacter(&image, result.Get(), 0, 0, hi, 0, 0);
    ASSERT_EQ(log.attached.size(), 2u);
    EXPECT_EQ(log.attached[0].params, normal.Get());
    EXPECT_TRUE(log.attached[0].hasCache);
    EXPECT_EQ(log.attached[0].value, 42u);
    EXPECT_EQ(log.attached[1].params, index.Get());
    EXPECT_FALSE(log.attached[1].hasCache);  // text type 3 has no user pattern caches
    EXPECT_EQ(s.GetCurrentParams(), index.Get());
    EXPECT_FALSE(session->ReleaseParams(hi, false));
    EXPECT_EQ(s.GetCurrentParams(), nullptr);

    // State 3 keeps its training objects; another open state has them closed.
    for (int state : {3, 5}) {
        guard->GetSession()->SetTrainingState(state);
        guard->GetSession()->Shutdown();
        EXPECT_EQ(guard->GetSession()->GetTrainingState(), state == 3 ? 3 : 0);
    }
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(log.released, 0);
    session = nullptr;  // the last reference: the session goes
    EXPECT_EQ(log.released, 1);
    SetSessionTrainingHooks(nullptr);
}

namespace {
// Runs body in a child process and answers what it returned; empty when the child died.
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string out = body();
        (void)!write(fds[1], out.data(), out.size());
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? out : std::string();
}
}  // namespace

// The fault is made in a child process: the call it abandons leaves its memory behind.
TEST_F(SessionTest, HardwareFaultInThePageDriverReachesTheHostAndStopsTheSession) {
    FakeDriver driver;
    SetRecognitionDriverFactory(&driver);
    auto path = WriteFile("faulted.pat", "old patterns");
    const std::string out = InChild([&] {
        std::string log;
        auto p = Params();
        p->userFile = Mrw::CUnicodeString::FromUtf8(path.string());
        const uint32_t h = session->AttachParams(p);
        guard->GetSession()->SetTrainingState(2);  // the file is open for writing
        static_cast<CUserPatternCacheStandIn*>(Pool().GetCache(h, false))->SetBytes({'b', 'a', 'd'});
        guard->GetSession()->SetTrainingState(0);

        Mrw::IMemoryManager* before = Mrw::GetCurrentMemoryManager();
        Mrw::CUnicodeString first;
        driver.fault = true;
        try {
            session->RecognizePage(CRecognizerBlocks(), nullptr, 0);
            log += "no fault;";
        } catch (const CSehException& e) {
            first = e.GetMessageText();
            log += first.ToUtf8().rfind("Access violation.", 0) == 0 ? "access violation;" : first.ToUtf8() + ";";
        }
        log += Mrw::GetCurrentMemoryManager() == before ? "restored;" : "not restored;";
        driver.fault = false;
        try {
            session->ReleaseParams(h, false);
            log += "ran;";
        } catch (const CSehException& e) {
            log += e.GetMessageText() == first ? "same fault;" : "other fault;";
        }
        session = nullptr;
        log += CRecognizerSession::Current() ? "still current;" : "gone;";
        log += ReadFile(path) == "old patterns" ? "file kept;" : "file rewritten;";
        try {
            Mrw::DoCreateObject(u"TypographicRecognizerSession"_us);
            log += "new session";
        } catch (const CSehException& e) {
            log += e.GetMessageText() == first ? "no new session" : "other fault";
        }
        return log;
    });
    std::filesystem::remove(path);
    EXPECT_EQ(out, "access violation;restored;same fault;gone;file kept;no new session");
}

namespace {
// This folder's tests have no context analysis, so a context of this test's own gives the
// character sets; the set the info object removes is the module's own.
struct CharacterContext : CRecognizerContextStandIn {
    void AddCharacterSets(Mrw::CUnicodeSet (&sets)[3]) const override {
        sets[0].Add(u"abc \uE002"_us);  // a space and the new-line character
        sets[1].Add(u"0123"_us);
        sets[2].Add(u"-\uE000"_us);  // the unknown character
    }
};
// The companion module is not loaded here; its object, and an object of another interface.
struct PredefinedLanguages : IPredefinedLanguages {
    static inline int made = 0;
    static inline int alive = 0;
    PredefinedLanguages() { ++made, ++alive; }
    ~PredefinedLanguages() override { --alive; }
};
struct OtherLanguages : Mrw::IObject {};
int g_trigramSetups = 0;
}  // namespace

TEST(RecognizerInfo, RecognizableCharactersAndSetUp) {
    Mrw::RegisterCreateObjectFunction(&Make<FakeParams>, typeid(FakeParams), u"FakeParams"_us);
    Mrw::RegisterCreateObjectFunction(&Make<FakeContextParams>, typeid(FakeContextParams), u"FakeContextParams"_us);
    // The context build may ask for dictionaries: the morphology engine is held around it only.
    static int registrations = -1;
    SetCreateRecognizerContextFunction([](const CBlob&, int, int) -> std::unique_ptr<IRecognizerContext> {
        registrations = CMorphologyHolder::RegistrationCount();
        return std::make_unique<CharacterContext>();
    });
    CRecognizerInfoImpl info;
    Mrw::CUnicodeSet sets[3];
    sets[2].Add(u'z');  // cleared first
    ASSERT_EQ(CMorphologyHolder::RegistrationCount(), 0);
    info.GetRecognizableCharacters(Params(), sets);
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(CMorphologyHolder::RegistrationCount(), 0);
    // The service characters (unknown, carry, space, new line) are never recognizable.
    EXPECT_TRUE(sets[0].Has(u'a') && sets[0].Has(u'c') && !sets[0].Has(u' ') && !sets[0].Has(u'\uE002'));
    EXPECT_TRUE(sets[1].Has(u'2') && sets[1].Has(u'3'));
    EXPECT_TRUE(sets[2].Has(u'-') && !sets[2].Has(u'z') && !sets[2].Has(u'\uE000'));
    SetCreateRecognizerContextFunction(nullptr);
    Mrw::UnregisterCreateObjectFunction(typeid(FakeParams));
    Mrw::UnregisterCreateObjectFunction(typeid(FakeContextParams));

    // Set-up makes the predefined languages of the companion module, lets them go, and sets
    // up the trigram tables; without the companion the factory's error reaches the host.
    CRecognizerSetupImpl setup;
    EXPECT_THROW(setup.Setup(), Mrw::CErrorException);
    Mrw::RegisterCreateObjectFunction(&Make<PredefinedLanguages>, typeid(PredefinedLanguages),
                                      u"PredefinedLanguages"_us);
    // The language models, which install the trigram manager's set-up, do not exist yet.
    SetTrigramSetupFunction([] { ++g_trigramSetups; });
    setup.Setup();
    EXPECT_EQ(PredefinedLanguages::made, 1);
    EXPECT_EQ(PredefinedLanguages::alive, 0);
    EXPECT_EQ(g_trigramSetups, 1);
    Mrw::UnregisterCreateObjectFunction(typeid(PredefinedLanguages));
    // An object of that name without the interface is an internal error, before the trigrams.
    Mrw::RegisterCreateObjectFunction(&Make<OtherLanguages>, typeid(OtherLanguages), u"PredefinedLanguages"_us);
    EXPECT_THROW(setup.Setup(), Mrw::CInternalError);
    EXPECT_EQ(g_trigramSetups, 1);
    SetTrigramSetupFunction(nullptr);
    Mrw::UnregisterCreateObjectFunction(typeid(OtherLanguages));
}
