// Tests of pattern subtypes, substitutions and the lazy loading of pattern sets.
#include "lumen/public/PatternsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Setup.h"

using Mrw::operator""_us;

TEST(PatternSubtypes, FirstContainedMaskWins) {
    struct Case {
        uint32_t flags;
        const char16_t* subtype;
    } cases[] = {
        {0x00000003, u"Italic"},  {0x00000000, u"Normal"},    {0x00000002, u"Bold"},
        {0x40000001, u"Part"},    {0x00000008, u"Underline"}, {0x02000002, u"Fax"},
        {0x00022000, u"Gothic"},  {0x00000060, u"Printer"},   {0x80000000, u"Normal"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string_view(GetPatternSubtypeName(FindPatternSubtypeRow(c.flags))),
                  std::u16string_view(c.subtype)) << std::hex << c.flags;
}

TEST(PatternSubtypes, SubstitutionsByKind) {
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"Raster"_us, u"Bold")), u"Normal");
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"Raster"_us, u"Italic")), u"Italic");
    EXPECT_EQ(SubstitutePatternSubtype(u"Contour"_us, u"Part"), nullptr);
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"DiffItalic"_us, u"CMC7")), u"Normal");
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"Omnifont"_us, u"Typewriter")), u"Typewriter");
}

TEST(PatternSubtypes, ByTextType) {
    auto normal = GetPatternSubtypes(0, 0x1800);
    ASSERT_EQ(normal.size(), 9u);
    EXPECT_EQ(normal[7], u"OCR_A"_us);
    EXPECT_EQ(normal[8], u"GOTHIC"_us);
    EXPECT_EQ(GetPatternSubtypes(0, 0).size(), 7u);
    EXPECT_EQ(GetPatternSubtypes(8, 0), (std::vector<Mrw::CUnicodeString>{u"Part"_us, u"CMC7"_us}));
    EXPECT_EQ(GetPatternSubtypes(42, 0), (std::vector<Mrw::CUnicodeString>{u"Part"_us}));
    EXPECT_THROW(GetPatternSubtypes(4, 0), Mrw::CInternalError);
    EXPECT_THROW(GetPatternSubtypes(9, 0), Mrw::CInternalError);
}

namespace {

// No pattern base of the module registers a kind yet, so the kinds here are fakes that count
// what the manager asks of them; the manager's own paths (files, sharing, heaps) are real.
struct FakeSet : IPatternSet {
    // A set's own memory, taken from whatever manager is current when it loads.
    void* body = Mrw::Allocate(256);
    ~FakeSet() override { Mrw::Free(body); }
    Mrw::CUnicodeString subtype;
    int reloads = 0;
    int updates = 0;
    Mrw::CPtr<Mrw::IObject> GetBody() override { return nullptr; }
    void Update(const CContextGraphemeSet&) override { ++updates; }
    void Reload() override { ++reloads; }
};

// What the loader was asked, request by request.
struct LoadRequest {
    Mrw::CUnicodeString subtype;
    bool hadGraphemes = false;
    bool hadThresholds = false;
    Mrw::IMemoryManager* manager = nullptr;
};
std::vector<LoadRequest> g_loads;

Mrw::CPtr<IPatternSet> CreateFake(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString&,
                                  const CContextGraphemeSet* graphemes, const CPatternThresholds* thresholds) {
    g_loads.push_back({subtype, graphemes != nullptr, thresholds != nullptr, Mrw::GetCurrentMemoryManager()});
    auto* set = new FakeSet;
    set->subtype = subtype;
    return Mrw::CPtr<IPatternSet>(set);
}

struct WarningCounter : Mrw::IDiagnosticSink {
    std::vector<Mrw::CUnicodeString> warnings;
    void OnWarning(const Mrw::CUnicodeString& text) override { warnings.push_back(text); }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int d) override { return d; }
};

struct ReloadParams : IRecognizerParams {
    int textType = 0;
    uint32_t style = 0;
    uint32_t GetFlags() const override { return 0; }
    uint32_t GetStyleFlags() const override { return style; }
    int GetTextTypeCode() const override { return textType; }
    Mrw::CUnicodeString GetName() const override { return {}; }
    bool HasOption(uint32_t) const override { return false; }
    Mrw::CPtr<IRecognizerContextParams> GetContextParams() const override { return nullptr; }
    Mrw::CUnicodeString GetUserPatternsFileName() const override { return {}; }
    void Prepare() override {}
};

// Registers two kinds over a folder that holds the files of the kinds named.
class PatternsManagerTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("lumen_patterns_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        RegisterPatternsKind(u"Raster"_us, raster, u"pts"_us, &CreateFake);
        RegisterPatternsKind(u"Structural"_us, structural, u"str"_us, &CreateFake);
        manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(dir.string()));
        std::ofstream(dir / "Raster.pts") << "x";
        g_loads.clear();
    }
    void TearDown() override {
        manager.Empty();
        UnregisterPatternsKind(raster);
        UnregisterPatternsKind(structural);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    CPatternsKindRecord raster, structural;
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
};

}  // namespace

TEST_F(PatternsManagerTest, LoadsOnceSharesSubstitutesAndReportsMissingFiles) {
    EXPECT_THROW(RegisterPatternsKind(u"Raster"_us, raster, u"pts"_us, &CreateFake), Mrw::CInternalError);
    EXPECT_EQ(manager.GetPatternFilePath(u"Raster"_us).ToUtf8(), (dir / "Raster.pts").string());
    {
        auto bold = manager.GetPatterns(0x2, u"Raster"_us);  // "Bold" loads "Normal"
        ASSERT_TRUE(bold);
        EXPECT_EQ(manager.GetPatterns(0x0, u"Raster"_us), bold);
        ASSERT_EQ(g_loads.size(), 1u);
        EXPECT_EQ(g_loads[0].subtype, u"Normal"_us);
        EXPECT_TRUE(g_loads[0].hadGraphemes);
        EXPECT_FALSE(g_loads[0].hadThresholds);
        // "Part" sets are made without the manager's graphemes.
        ASSERT_TRUE(manager.GetPatterns(kPatternFlagPart, u"Raster"_us));
        EXPECT_FALSE(g_loads.back().hadGraphemes);
    }

    WarningCounter sink;
    Mrw::SetDiagnosticSink(&sink);
    EXPECT_FALSE(manager.GetPatterns(0x0, u"Structural"_us));  // no Structur.str
    EXPECT_FALSE(manager.GetPatterns(0x0, u"Structural"_us));
    EXPECT_FALSE(manager.GetPatterns(kPatternFlagPart, u"Structural"_us));  // no "Part" set at all
    Mrw::SetDiagnosticSink(nullptr);
    ASSERT_EQ(sink.warnings.size(), 1u);
    EXPECT_NE(sink.warnings[0].Find(u"Structur.str"), -1) << sink.warnings[0].ToUtf8();
    EXPECT_THROW(manager.GetPatterns(0, u"Contour"_us), Mrw::CInternalError);

    manager.Empty();
    EXPECT_FALSE(manager.IsLoaded(0, u"Raster"_us));
    EXPECT_EQ(manager.HeapBytes(), 0u);
}

TEST_F(PatternsManagerTest, AFileIsLookedForOnceARequest) {
    EXPECT_TRUE(manager.PatternFileExists(raster));
    EXPECT_FALSE(manager.PatternFileExists(structural));
    // A file put in place during a request counts from the next one.
    std::ofstream(dir / "Structur.str") << "x";
    EXPECT_FALSE(manager.PatternFileExists(structural));
    manager.Update(CContextGraphemeSet());
    EXPECT_TRUE(manager.PatternFileExists(structural));
    // Gone again: the request still has its answer; emptying the manager asks again.
    std::filesystem::remove(dir / "Structur.str");
    EXPECT_TRUE(manager.PatternFileExists(structural));
    manager.Empty();
    EXPECT_FALSE(manager.PatternFileExists(structural));
    // Another folder is looked in at once.
    const std::filesystem::path other = dir / "other";
    std::filesystem::create_directories(other);
    std::ofstream(other / "Structur.str") << "x";
    manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(other.string()));
    EXPECT_TRUE(manager.PatternFileExists(structural));
    EXPECT_FALSE(manager.PatternFileExists(raster));
    // A reload asks again too.
    std::filesystem::remove(other / "Structur.str");
    ReloadParams params;
    manager.Reload(params);
    EXPECT_FALSE(manager.PatternFileExists(structural));
}

TEST_F(PatternsManagerTest, SetsLiveOnTheManagersHeapNotTheRequests) {
    Mrw::CHeapManager request;
    {
        Mrw::CMemoryManagerSwitcher switcher(&request);
        manager.GetPatterns(0x0, u"Raster"_us);
    }
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_NE(g_loads[0].manager, &request);
    EXPECT_NE(g_loads[0].manager, Mrw::GetDefaultMemoryManager());
    request.Destroy();  // the request's heap goes; the set stays usable
    EXPECT_TRUE(manager.IsLoaded(0, u"Raster"_us));
    EXPECT_GT(manager.HeapBytes(), 0u);
    CPatternThresholds thresholds = kOmnifontSessionThresholds;
    manager.GetPatterns(0x2, u"Structural"_us, &thresholds);  // missing file: no load at all
    std::ofstream(dir / "Structur.str") << "x";  // eight characters of the kind name
    manager.Reload(ReloadParams());
    EXPECT_TRUE(manager.GetPatterns(0x2, u"Structural"_us, &thresholds));
    EXPECT_TRUE(g_loads.back().hadThresholds);
    EXPECT_EQ(g_loads.back().subtype, u"Bold"_us);
}

TEST_F(PatternsManagerTest, ReloadTouchesEachLoadedSetOfTheTextTypeOnce) {
    std::ofstream(dir / "Structur.str") << "x";
    auto normal = manager.GetPatterns(0x0, u"Raster"_us);
    auto gothic = manager.GetPatterns(0x00020000, u"Structural"_us);
    auto index = manager.GetPatterns(0x400, u"Structural"_us);
    ReloadParams params;
    params.style = 0x1000;  // adds "GOTHIC", which names the row "Gothic"
    manager.Reload(params);
    // "Bold", "Normal" and "Underline" all read the one "Normal" raster set.
    EXPECT_EQ(static_cast<FakeSet&>(*normal).reloads, 1);
    EXPECT_EQ(static_cast<FakeSet&>(*gothic).reloads, 1);
    EXPECT_EQ(static_cast<FakeSet&>(*index).reloads, 0);
    params.textType = 3;
    manager.Reload(params);
    EXPECT_EQ(static_cast<FakeSet&>(*index).reloads, 1);
    EXPECT_EQ(static_cast<FakeSet&>(*normal).reloads, 1);

    CContextGraphemeSet graphemes;
    graphemes.Add(65);
    manager.Update(graphemes);
    EXPECT_EQ(static_cast<FakeSet&>(*gothic).updates, 1);
}

// Every subtype row of every kind, directly and through a proxy, reads the set of the subtype
// the substitutions name, with "MapTypewriterToNormal" read at each request.
TEST_F(PatternsManagerTest, RequestsReadTheSetOfTheSubstitutedSubtype) {
    std::ofstream(dir / "Structur.str") << "x";
    const std::filesystem::path store = dir / "lumen.ini";
    constexpr uint32_t kRowFlags[] = {0x40000000, 0x20000, 0x400, 0x2000, 0x4000, 0x8000, 0x10000, 0x20,
                                      0x40,       0x1,     0x4,   0x8,    0x2000000, 0x2, 0x0};
    for (const bool mapTypewriter : {false, true, false}) {
        std::ofstream(store) << "[Lumen\\Control]\nMapTypewriterToNormal=" << (mapTypewriter ? "true" : "false")
                             << "\n";
        Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8(store.string()));
        for (const Mrw::CUnicodeString& kind : {u"Raster"_us, u"Structural"_us})
            for (const uint32_t flags : kRowFlags) {
                const char16_t* requested = GetPatternSubtypeName(FindPatternSubtypeRow(flags));
                const char16_t* used = SubstitutePatternSubtype(kind, requested);
                const Mrw::CPtr<IPatternSet> set = manager.GetPatterns(flags, kind);
                const Mrw::CPtr<CRecognizerPatternsProxy> proxy = manager.GetProxy(kind, requested);
                if (used == nullptr) {
                    EXPECT_FALSE(set) << kind.ToUtf8() << " " << std::hex << flags;
                    continue;
                }
                ASSERT_TRUE(set) << kind.ToUtf8() << " " << std::hex << flags;
                EXPECT_EQ(static_cast<FakeSet&>(*set).subtype, Mrw::CUnicodeString(used))
                    << kind.ToUtf8() << " " << std::hex << flags << " " << mapTypewriter;
                EXPECT_EQ(proxy->GetPatterns(), set) << kind.ToUtf8() << " " << std::hex << flags;
            }
    }
    Mrw::SetConfigurationFile(Mrw::CUnicodeString());
}

// "ForcePatternsReload" from the configuration store: every request reloads the loaded sets.
TEST_F(PatternsManagerTest, ForcePatternsReloadReloadsAtEveryUpdate) {
    const std::filesystem::path store = dir / "lumen.ini";
    std::ofstream(store) << "[Lumen\\Control]\nForcePatternsReload=true\n";
    Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8(store.string()));
    std::ofstream(dir / "Structur.str") << "x";
    auto normal = manager.GetPatterns(0x0, u"Raster"_us);
    auto bold = manager.GetPatterns(0x2, u"Raster"_us);  // the same set in a second slot
    auto index = manager.GetPatterns(0x400, u"Structural"_us);
    ASSERT_EQ(normal, bold);
    CContextGraphemeSet graphemes;
    manager.Update(graphemes);
    manager.Update(graphemes);
    EXPECT_EQ(static_cast<FakeSet&>(*normal).reloads, 2);
    EXPECT_EQ(static_cast<FakeSet&>(*index).reloads, 2);
    EXPECT_EQ(static_cast<FakeSet&>(*index).updates, 2);

    // Without the value, an update only brings the sets up to date.
    Mrw::SetConfigurationFile(Mrw::CUnicodeString());
    manager.Update(graphemes);
    EXPECT_EQ(static_cast<FakeSet&>(*index).reloads, 2);
    EXPECT_EQ(static_cast<FakeSet&>(*index).updates, 3);
}

TEST_F(PatternsManagerTest, ProxiesAreSharedByKindSubtypeAndList) {
    CContextGraphemeSet list;
    list.Add(70);
    {
        auto a = manager.GetProxy(u"Raster"_us, u"Normal"_us);
        auto b = manager.GetProxy(u"Raster"_us, u"Normal"_us);
        auto restricted = manager.GetProxy(u"Raster"_us, u"Normal"_us, &list);
        CContextGraphemeSet same;
        same.Add(70);
        EXPECT_EQ(a, b);
        EXPECT_NE(a, restricted);
        EXPECT_EQ(manager.GetProxy(u"Raster"_us, u"Normal"_us, &same), restricted);
        EXPECT_EQ(manager.ProxyCount(), 2);
        EXPECT_TRUE(g_loads.empty());  // nothing loads until asked
        auto set = a->GetPatterns();
        EXPECT_EQ(restricted->GetPatterns(), set);
        EXPECT_EQ(static_cast<FakeSet&>(*set).subtype, u"Normal"_us);
        // "Bold" raster patterns are the "Normal" ones.
        EXPECT_EQ(manager.GetProxy(u"Raster"_us, u"Bold"_us)->GetPatterns(), set);
        EXPECT_THROW(a->CreateRestrictedCopy(&list), Mrw::CInternalError);
        // A missing file gives no set (it is warned of); a kind without the subtype is an
        // internal error.
        EXPECT_TRUE(manager.GetProxy(u"Structural"_us, u"Normal"_us)->GetPatterns().IsNull());
        EXPECT_THROW(manager.GetProxy(u"Structural"_us, u"Part"_us)->GetPatterns(), Mrw::CInternalError);
        EXPECT_THROW(manager.GetProxy(u"Omnifont"_us, u"Normal"_us), Mrw::CInternalError);
        set = nullptr;
        // A proxy still held is an internal error of the emptying; the heap stays for it.
        EXPECT_THROW(manager.Empty(), Mrw::CInternalError);
        EXPECT_FALSE(manager.IsLoaded(0, u"Raster"_us));
        EXPECT_GT(manager.HeapBytes(), 0u);
        EXPECT_EQ(a->GetKind(), u"Raster"_us);
    }
    EXPECT_EQ(manager.ProxyCount(), 0);
}

namespace {
// A base that holds its companions as the omnifont base does: a "Part" set of its own kind
// and a raster set through proxies, and a set it asked for directly while loading.
struct CompanionSet : FakeSet {
    Mrw::CPtr<CRecognizerPatternsProxy> part, raster;
    Mrw::CPtr<IPatternSet> direct;
};
Mrw::CPtr<IPatternSet> CreateWithCompanions(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString&,
                                            const CContextGraphemeSet*, const CPatternThresholds*) {
    auto& manager = CRecognizerPatternsManager::Instance();
    Mrw::CPtr<CompanionSet> set(new CompanionSet);
    set->subtype = subtype;
    if (subtype != u"Part"_us) {
        set->part = manager.GetProxy(u"Omnifont"_us, u"Part"_us);
        set->raster = manager.GetProxy(u"Raster"_us, subtype);
        set->direct = manager.GetPatterns(0x0, u"Raster"_us);  // a kind the manager has not seen yet
    }
    return set;
}
}  // namespace

TEST_F(PatternsManagerTest, LoadersMayAskForTheirCompanionsAndEmptyingReleasesThem) {
    CPatternsKindRecord omnifont;
    RegisterPatternsKind(u"Omnifont"_us, omnifont, u"pat"_us, &CreateWithCompanions);
    std::ofstream(dir / "Omnifont.pat") << "x";
    {
        auto set = manager.GetPatterns(0x2, u"Omnifont"_us);
        auto& bold = static_cast<CompanionSet&>(*set);
        EXPECT_EQ(bold.subtype, u"Bold"_us);
        EXPECT_EQ(bold.part->GetPatterns(), manager.GetPatterns(kPatternFlagPart, u"Omnifont"_us));
        EXPECT_EQ(bold.raster->GetPatterns(), bold.direct);  // "Bold" raster patterns are "Normal"
        EXPECT_TRUE(manager.IsLoaded(0x2, u"Omnifont"_us));
        EXPECT_EQ(manager.ProxyCount(), 2);
    }
    manager.Empty();
    EXPECT_EQ(manager.ProxyCount(), 0);
    EXPECT_EQ(manager.HeapBytes(), 0u);
    UnregisterPatternsKind(omnifont);
}

TEST_F(PatternsManagerTest, ModuleStepEightEmptiesTheManager) {
    const std::vector<const CStartupStep*> steps = CollectStartupSteps();
    int ours = -1, lists = -1;
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        if (std::string_view(steps[i]->name) == "patterns manager step") ours = i;
        if (std::string_view(steps[i]->name) == "initializer list steps") lists = i;
    }
    ASSERT_GE(ours, 0);
    EXPECT_LT(ours, lists);  // the step is filled in before the lists take it
    steps[ours]->initialize();
    ASSERT_NE(moduleSteps[7].deinitialize, nullptr);
    EXPECT_EQ(moduleSteps[7].initialize, nullptr);
    ASSERT_TRUE(manager.GetPatterns(0, u"Raster"_us));
    EXPECT_GT(manager.HeapBytes(), 0u);
    moduleSteps[7].deinitialize();
    EXPECT_FALSE(manager.IsLoaded(0, u"Raster"_us));
    EXPECT_EQ(manager.HeapBytes(), 0u);
    steps[ours]->exit();
    EXPECT_EQ(moduleSteps[7].deinitialize, nullptr);
}
