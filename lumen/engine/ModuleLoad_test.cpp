// Loading liblumen.so into a process: start-up, registration with the object library, the
// companion modules at initialisation, failure and unload. Companion modules stay loaded for
// the life of a process, so each case runs in a child process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = LUMEN_BIN_DIR;

bool IsLoaded(const fs::path& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

Mrw::CUnicodeString U(const fs::path& p) { return Mrw::CUnicodeString::FromUtf8(p.string()); }

// In the child: reports a failed check and ends the child with code 1.
void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    std::fflush(stderr);
    _exit(1);
}

// Whether creating name raises the object library's error id; its first parameter in param.
bool CreateFails(const char16_t* name, const char* id, std::string* param = nullptr) {
    try {
        Mrw::DoCreateObject(Mrw::CUnicodeString(name));
    } catch (const Mrw::CErrorException& e) {
        if (param) *param = e.Param(0).ToUtf8();
        return e.Id().ToUtf8() == id;
    }
    return false;
}

// A folder with a copy of the module and of the companions named; removed with the object.
// The cases make it in the test's own process, before the child forks (the death tests' fast
// style), and the child only uses it: a child ends with _exit and runs no destructor, so the
// parent removes the folder however the child ended.
class ModuleFolder {
public:
    explicit ModuleFolder(const std::vector<std::string>& companions) {
        std::string pattern = testing::TempDir() + "lumen-module-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        fs::copy_file(kBin / "liblumen.so", m_dir / "liblumen.so");
        for (const auto& c : companions) fs::copy_file(kBin / c, m_dir / c);
    }
    ~ModuleFolder() { fs::remove_all(m_dir); }
    fs::path operator/(const char* name) const { return m_dir / name; }

private:
    fs::path m_dir;
};

const std::vector<std::string> kAllCompanions = {"Morphology.so", "RegExp.so", "Spl.so",
                                                 "Splrt.so", "Recognizer.so"};

// Loads the module of folder through the object library and initialises it by creating one
// of its classes.
void LoadAndInitialize(const ModuleFolder& folder) {
    Mrw::ModuleHandle module = Mrw::LoadModule(U(folder / "liblumen.so"));
    Check(module != nullptr, "module handle");
    Check(!IsLoaded(folder / "Morphology.so"), "companions wait for the initialisation");
    Check(static_cast<bool>(Mrw::DoCreateObject(u"TypographicRecognizerInfo")), "created");
}

// A function of the loaded module by its symbol: the module's objects are looked at from the
// outside, through the module's own functions, as the host cannot include them.
template <class F>
F* ModuleFunction(void* module, const char* symbol) {
    auto* f = reinterpret_cast<F*>(dlsym(module, symbol));
    Check(f != nullptr, symbol);
    return f;
}

// Opens the module of folder directly, as a host without the object library's loader does.
void* OpenModule(const ModuleFolder& folder) {
    void* h = dlopen((folder / "liblumen.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    Check(h != nullptr, "dlopen");
    Check(ModuleFunction<int()>(h, "LumenModuleEntryResult")() == 1, "entry result 1");
    return h;
}

void CloseModule(void* h, const ModuleFolder& folder) {
    dlclose(h);
    Check(!IsLoaded(folder / "liblumen.so"), "unloaded");
}

// Records what the module reports instead of raising: errors of termination functions (as
// warnings) and of exit functions (as traces).
class CReportedFailures : public Mrw::IDiagnosticSink {
public:
    CReportedFailures() { Mrw::SetDiagnosticSink(this); }
    ~CReportedFailures() override { Mrw::SetDiagnosticSink(nullptr); }
    void OnWarning(const Mrw::CUnicodeString& text) override { m_text += text.ToUtf8() + "\n"; }
    void OnTrace(const Mrw::CUnicodeString& text) override {
        if (text.ToUtf8().find("failed") != std::string::npos) m_text += text.ToUtf8();
    }
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int,
                   int answer) override {
        return answer;
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// The units of the constants' name lists under data/constants, as the files give them: the
// first field of every line after a unit's label line.
std::vector<std::vector<std::string>> ConstantUnitsInData() {
    const char* source = std::getenv("LUMEN_SOURCE_DIR");
    Check(source != nullptr, "LUMEN_SOURCE_DIR");
    std::vector<std::vector<std::string>> units;
    for (const char* name : {"characters.txt", "units.txt", "tables.txt", "charclasses.txt"}) {
        std::ifstream in(fs::path(source) / "data/constants" / name);
        Check(in.good(), name);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("unit\t", 0) == 0)
                units.emplace_back();
            else if (!units.empty())
                units.back().push_back(line.substr(0, line.find('\t')));
        }
    }
    return units;
}

// The units that hold grapheme sets: those with a record of a grapheme kind.
int GraphemeConstantUnitsInData() {
    const std::vector<std::string> kinds = {"grapheme",     "graphemes",        "graphemeunion",
                                            "classes",      "readings",         "graphemepairs",    "cjkgraphemes",
                                            "cjkgroup",     "definedgraphemes", "nameprefixes",
                                            "accentextension", "heightextension", "substitutions"};
    int units = 0;
    for (const std::vector<std::string>& records : ConstantUnitsInData())
        units += std::any_of(records.begin(), records.end(), [&](const std::string& kind) {
            return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
    return units;
}

// Loading builds no constant unit; the first reader of the constants builds every one.
// Initialising creates the translation pool, the global translation table and the
// graphics-types cache; unloading terminates the module and runs the exit list with no failure
// reported.
TEST(ModuleLoad, FirstUseBuildsTheConstantsAndInitialisationTheTranslationTables) {
    ModuleFolder folder(kAllCompanions);
    EXPECT_EXIT(
        {
            CReportedFailures reported;
            void* h = OpenModule(folder);
            auto builtUnits = ModuleFunction<int()>(h, "_ZN5Lumen18BuiltConstantUnitsEv");
            auto poolExists = ModuleFunction<bool()>(h, "_Z21TranslationPoolExistsv");
            // Answers a reference, that is its address.
            auto globalTable = ModuleFunction<const void*()>(h, "_Z25GetGlobalTranslationTablev");
            auto graphicsType = ModuleFunction<int(int16_t)>(h, "_ZN5Lumen15GetGraphicsTypeEs");
            auto constants = ModuleFunction<void*()>(h, "_ZN5Lumen15ModuleConstantsEv");
            const int units = int(ConstantUnitsInData().size());
            Check(builtUnits() == 0, "no unit built at load: " + std::to_string(builtUnits()));
            constants();
            Check(units > 0 && builtUnits() == units,
                  "every unit built: " + std::to_string(builtUnits()));

            Check(!poolExists(), "no translation pool before the initialisation");
            bool refused = false;
            try {
                graphicsType(-1);
            } catch (const Mrw::CInternalError&) {
                refused = true;
            }
            Check(refused, "no graphics-types cache before the initialisation");

            Check(Mrw::InitializeModule(
                      Mrw::GetModuleHandle(reinterpret_cast<const void*>(builtUnits))),
                  "initialised");
            Check(poolExists(), "translation pool");
            Check(globalTable() != nullptr, "global translation table");
            Check(graphicsType(-1) == 5, "graphics-types cache sized");

            CloseModule(h, folder);
            Check(reported.Text().empty(), "reported: " + reported.Text());
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The exit list that unloading runs destroys the constants, and they build again.
TEST(ModuleLoad, ExitListDestroysTheConstants) {
    ModuleFolder folder(kAllCompanions);
    EXPECT_EXIT(
        {
            CReportedFailures reported;
            void* h = OpenModule(folder);
            auto builtUnits = ModuleFunction<int()>(h, "_ZN5Lumen18BuiltConstantUnitsEv");
            auto constants = ModuleFunction<void*()>(h, "_ZN5Lumen15ModuleConstantsEv");
            constants();
            const int units = builtUnits();
            Check(units == int(ConstantUnitsInData().size()), "built");
            ModuleFunction<void()>(h, "_Z19DestroyStartupTablev")();
            Check(builtUnits() == 0, "destroyed: " + std::to_string(builtUnits()));
            constants();
            Check(builtUnits() == 0, "not built again once the table is destroyed");
            ModuleFunction<void()>(h, "_Z17BuildStartupTablev")();
            constants();
            Check(builtUnits() == units, "built again");
            CloseModule(h, folder);
            Check(reported.Text().empty(), "reported: " + reported.Text());
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Every unit that holds grid sets is a user of their page pool: the constant units of the
// grapheme kinds and the other units of the module's sets. The pool outlives any one of them
// (the constants go, the others' sets still work) and goes with the last.
TEST(ModuleLoad, TheLastGridSetUserDeletesThePagePool) {
    ModuleFolder folder(kAllCompanions);
    EXPECT_EXIT(
        {
            CReportedFailures reported;
            void* h = OpenModule(folder);
            auto users = ModuleFunction<int()>(h, "_ZN12CGraphemeSet14AllocatorUsersEv");
            auto pages = ModuleFunction<int()>(h, "_ZN12CGraphemeSet10PagesInUseEv");
            auto constants = ModuleFunction<void*()>(h, "_ZN5Lumen15ModuleConstantsEv");
            constants();
            const int loaded = users();
            const int constantUnits = GraphemeConstantUnitsInData();
            Check(constantUnits > 0 && loaded > constantUnits,
                  "users: " + std::to_string(loaded) + " for " + std::to_string(constantUnits) +
                      " constant units");
            Check(pages() > 0, "the constants hold pages");
            ModuleFunction<void()>(h, "_ZN5Lumen23DestroyStartupConstantsEv")();
            Check(users() == loaded - constantUnits, "the constants' registrations went");
            Check(pages() == 0, "their pages went back to the pool");
            ModuleFunction<void()>(h, "_Z19DestroyStartupTablev")();
            Check(users() == 0, "no user is left");
            ModuleFunction<void()>(h, "_Z17BuildStartupTablev")();
            constants();
            Check(users() == loaded, "built again");
            CloseModule(h, folder);
            Check(reported.Text().empty(), "reported: " + reported.Text());
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ModuleLoad, InitialisationLoadsTheCompanionsButNotTheRunTimeFallback) {
    ModuleFolder folder(kAllCompanions);
    EXPECT_EXIT(
        {
            LoadAndInitialize(folder);
            for (const char* c : {"Morphology.so", "RegExp.so", "Spl.so", "Recognizer.so"})
                Check(IsLoaded(folder / c), c);
            Check(!IsLoaded(folder / "Splrt.so"), "Splrt.so stays unloaded while Spl.so loads");
            // A session is set up (its initializer list runs) and torn down again.
            Check(static_cast<bool>(Mrw::DoCreateObject(u"TypographicRecognizerSession")),
                  "session");
            // The companions registered their names with the factory.
            for (const char16_t* name :
                 {u"Morphology.Engine", u"RegExpCompiler", u"NondeterministicMachineState",
                  u"Spl.Assembly", u"PredefinedLanguages"})
                Check(static_cast<bool>(Mrw::DoCreateObject(Mrw::CUnicodeString(name))),
                      Mrw::CUnicodeString(name).ToUtf8());
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ModuleLoad, WithoutSplTheRunTimeModuleIsLoaded) {
    ModuleFolder folder({"Morphology.so", "RegExp.so", "Splrt.so", "Recognizer.so"});
    EXPECT_EXIT(
        {
            LoadAndInitialize(folder);
            Check(IsLoaded(folder / "Splrt.so"), "Splrt.so");
            Check(IsLoaded(folder / "Recognizer.so"), "Recognizer.so");
            Check(!IsLoaded(kBin / "Spl.so"), "companions come from the module's own folder");
            Check(static_cast<bool>(Mrw::DoCreateObject(u"Spl.Assembly")), "Spl.Assembly");
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ModuleLoad, MissingRequiredCompanionFailsTheInitialisation) {
    ModuleFolder folder({"Morphology.so", "RegExp.so", "Spl.so"});
    EXPECT_EXIT(
        {
            Mrw::LoadModule(U(folder / "liblumen.so"));
            std::string path;
            Check(CreateFails(u"TypographicRecognizerInfo", "ERR_CANT_LOAD_DLL", &path),
                  "ERR_CANT_LOAD_DLL");
            Check(path == (folder / "Recognizer.so").string(), "the missing path: " + path);
            // The initialisation runs again at the next creation, and fails again.
            Check(CreateFails(u"TypographicRecognizerInfo", "ERR_CANT_LOAD_DLL"), "again");
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ModuleLoad, FailingStaticStepFailsTheLoad) {
    EXPECT_EXIT(
        {
            const fs::path failing = kBin / "liblumen_failing_static.so";
            Check(Mrw::LoadDLL(U(failing)) == nullptr, "LoadDLL answers null");
            Check(!IsLoaded(failing), "the module is unloaded again");
            try {
                Mrw::LoadModule(U(failing));
                Check(false, "LoadModule raises");
            } catch (const Mrw::CErrorException& e) {
                Check(e.Id().ToUtf8() == "ERR_CANT_LOAD_DLL", e.Id().ToUtf8());
            }
            // Loaded directly, the module's entry reports the failure too.
            void* h = dlopen(failing.c_str(), RTLD_NOW | RTLD_LOCAL);
            Check(h != nullptr, "dlopen");
            auto result = reinterpret_cast<int (*)()>(dlsym(h, "LumenModuleEntryResult"));
            Check(result && result() == 0, "entry result 0");
            dlclose(h);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ModuleLoad, UnloadWithdrawsTheCreatableClasses) {
    ModuleFolder folder(kAllCompanions);
    EXPECT_EXIT(
        {
            void* h = dlopen((folder / "liblumen.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            Check(h != nullptr, "dlopen");
            auto result = reinterpret_cast<int (*)()>(dlsym(h, "LumenModuleEntryResult"));
            Check(result && result() == 1, "entry result 1");
            Check(static_cast<bool>(Mrw::DoCreateObject(u"VersionGuard")), "VersionGuard");
            Check(static_cast<bool>(Mrw::DoCreateObject(u"SimilarImagesFinder")), "SimilarImagesFinder");
            Check(static_cast<bool>(Mrw::DoCreateObject(u"UserPattern")), "UserPattern");
            Check(static_cast<bool>(Mrw::DoCreateObject(u"TrainingImage")), "TrainingImage");
            dlclose(h);
            Check(!IsLoaded(folder / "liblumen.so"), "unloaded");
            for (const char16_t* name :
                 {u"TypographicRecognizerSession", u"TypographicRecognizerInfo",
                  u"RecognizerSetupClass", u"VersionGuard", u"VersionGuardControl", u"SimilarImagesFinder",
                  u"TrainingImage"})
                Check(CreateFails(name, "ERR_UNKNOWN_CLASS"), Mrw::CUnicodeString(name).ToUtf8());
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
