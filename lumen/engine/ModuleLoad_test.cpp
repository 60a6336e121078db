// Loading liblumen.so into a process: start-up, registration with the object library, the
// companion modules at initialisation, failure and unload. Companion modules stay loaded for
// the life of a process, so each case runs in a child process of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
class ModuleFolder {
public:
    explicit ModuleFolder(const std::vector<std::string>& companions) {
        char pattern[] = "/tmp/lumen-module-XXXXXX";
        m_dir = mkdtemp(pattern);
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

TEST(ModuleLoad, InitialisationLoadsTheCompanionsButNotTheRunTimeFallback) {
    EXPECT_EXIT(
        {
            ModuleFolder folder(kAllCompanions);
            LoadAndInitialize(folder);
            for (const char* c : {"Morphology.so", "RegExp.so", "Spl.so", "Recognizer.so"})
                Check(IsLoaded(folder / c), c);
            Check(!IsLoaded(folder / "Splrt.so"), "Splrt.so stays unloaded while Spl.so loads");
            // A session is set up (its initializer list runs) and torn down again.
            Check(static_cast<bool>(Mrw::DoCreateObject(u"TypographicRecognizerSession")),
                  "session");
            // The companions registered their names with the factory.
            for (const char16_t* name : {u"Morphology.Engine", u"RegExpCompiler",
                                         u"NondeterministicMachineState", u"Spl.Assembly",
                                         u"PredefinedLanguages"})
                Check(static_cast<bool>(Mrw::DoCreateObject(Mrw::CUnicodeString(name))),
                      Mrw::CUnicodeString(name).ToUtf8());
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ModuleLoad, WithoutSplTheRunTimeModuleIsLoaded) {
    EXPECT_EXIT(
        {
            ModuleFolder folder({"Morphology.so", "RegExp.so", "Splrt.so", "Recognizer.so"});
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
    EXPECT_EXIT(
        {
            ModuleFolder folder({"Morphology.so", "RegExp.so", "Spl.so"});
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
    EXPECT_EXIT(
        {
            ModuleFolder folder(kAllCompanions);
            void* h = dlopen((folder / "liblumen.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            Check(h != nullptr, "dlopen");
            auto result = reinterpret_cast<int (*)()>(dlsym(h, "LumenModuleEntryResult"));
            Check(result && result() == 1, "entry result 1");
            Check(static_cast<bool>(Mrw::DoCreateObject(u"VersionGuard")), "VersionGuard");
            Check(CreateFails(u"TrainingImage", "ERR_UNKNOWN_CLASS"), "not built yet");
            dlclose(h);
            Check(!IsLoaded(folder / "liblumen.so"), "unloaded");
            for (const char16_t* name : {u"TypographicRecognizerSession", u"TypographicRecognizerInfo",
                                         u"RecognizerSetupClass", u"VersionGuard",
                                         u"VersionGuardControl"})
                Check(CreateFails(name, "ERR_UNKNOWN_CLASS"), Mrw::CUnicodeString(name).ToUtf8());
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
