// Loading liblumen.so into this process: start-up, companion modules, failure and unload.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBin = LUMEN_BIN_DIR;

bool IsLoaded(const fs::path& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// Loads a module; answers its entry's result (1 loaded, 0 refused), or -1 when dlopen failed.
int LoadModule(const fs::path& path, void*& handle) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << dlerror();
        return -1;
    }
    auto result = reinterpret_cast<int (*)()>(dlsym(handle, "LumenModuleEntryResult"));
    if (!result) {
        ADD_FAILURE() << "no entry result";
        return -1;
    }
    return result();
}

const char* const kCompanions[] = {"Morphology.so", "RegExp.so", "Spl.so", "Splrt.so",
                                   "Recognizer.so"};

// A folder with a copy of the module and the companions named.
class ModuleFolder {
public:
    explicit ModuleFolder(const std::vector<std::string>& companions) {
        char tmpl[] = "/tmp/lumen-module-XXXXXX";
        m_dir = mkdtemp(tmpl);
        fs::copy_file(kBin / "liblumen.so", m_dir / "liblumen.so");
        for (const auto& c : companions) fs::copy_file(kBin / c, m_dir / c);
    }
    ~ModuleFolder() { fs::remove_all(m_dir); }
    const fs::path& Dir() const { return m_dir; }

private:
    fs::path m_dir;
};

TEST(ModuleLoad, StartsUpLoadsCompanionsAndUnloadsThem) {
    void* h = nullptr;
    ASSERT_EQ(LoadModule(kBin / "liblumen.so", h), 1);
    EXPECT_TRUE(IsLoaded(kBin / "Morphology.so"));
    EXPECT_TRUE(IsLoaded(kBin / "RegExp.so"));
    EXPECT_TRUE(IsLoaded(kBin / "Spl.so"));
    EXPECT_FALSE(IsLoaded(kBin / "Splrt.so"));  // Spl is there, so its run-time stand-in is not
    EXPECT_TRUE(IsLoaded(kBin / "Recognizer.so"));
    dlclose(h);
    EXPECT_FALSE(IsLoaded(kBin / "liblumen.so"));
    for (const char* c : kCompanions) EXPECT_FALSE(IsLoaded(kBin / c)) << c;
}

TEST(ModuleLoad, WithoutSplTheRunTimeModuleIsLoaded) {
    ModuleFolder folder({"Morphology.so", "RegExp.so", "Splrt.so", "Recognizer.so"});
    void* h = nullptr;
    ASSERT_EQ(LoadModule(folder.Dir() / "liblumen.so", h), 1);
    EXPECT_TRUE(IsLoaded(folder.Dir() / "Splrt.so"));
    EXPECT_TRUE(IsLoaded(folder.Dir() / "Recognizer.so"));
    EXPECT_FALSE(IsLoaded(kBin / "Spl.so"));  // companions come from the module's own folder
    dlclose(h);
    EXPECT_FALSE(IsLoaded(folder.Dir() / "Splrt.so"));
}

TEST(ModuleLoad, MissingRequiredCompanionRefusesTheLoad) {
    ModuleFolder folder({"Morphology.so", "RegExp.so", "Spl.so"});
    void* h = nullptr;
    EXPECT_EQ(LoadModule(folder.Dir() / "liblumen.so", h), 0);
    // What the start-up loaded is undone.
    EXPECT_FALSE(IsLoaded(folder.Dir() / "Morphology.so"));
    EXPECT_FALSE(IsLoaded(folder.Dir() / "Spl.so"));
    if (h) dlclose(h);
}

TEST(ModuleLoad, FailingStaticStepRefusesTheLoad) {
    void* h = nullptr;
    EXPECT_EQ(LoadModule(kBin / "liblumen_failing_static.so", h), 0);
    for (const char* c : kCompanions) EXPECT_FALSE(IsLoaded(kBin / c)) << c;
    if (h) dlclose(h);
}

}  // namespace
