// Module registration and initialisation, the static part, and loading shared libraries.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/testmodule/TestModule.h"

using namespace Mrw;
namespace fs = std::filesystem;

namespace {

// Captures diagnostics for the length of a scope: the constructor installs the object as the sink
// and keeps the one it replaced, and the destructor puts that one back. Instances must therefore
// end in the reverse order of their creation.
class CSink : public IDiagnosticSink {
public:
    CSink() { m_old = SetDiagnosticSink(this); }
    ~CSink() override { SetDiagnosticSink(m_old); }
    void OnWarning(const CUnicodeString& text) override {
        std::lock_guard<std::mutex> g(m_lock);
        warnings.push_back(text.ToUtf8());
    }
    void OnTrace(const CUnicodeString& text) override {
        std::lock_guard<std::mutex> g(m_lock);
        traces.push_back(text.ToUtf8());
    }
    int OnQuestion(const CUnicodeString&, const CUnicodeString&, int, int answer) override {
        return answer;
    }
    // Compares whole texts, so the trailing newline of a trace has to be part of the argument.
    int Count(const std::string& trace) {
        std::lock_guard<std::mutex> g(m_lock);
        return static_cast<int>(std::count(traces.begin(), traces.end(), trace));
    }
    std::vector<std::string> warnings, traces;

private:
    // Guards both lists, since a diagnostic may be reported from whichever thread runs the code
    // concerned.
    std::mutex m_lock;
    IDiagnosticSink* m_old;
};

// Closes a library until the loader has unloaded it, as a host does that unloads a module.
// LoadModule keeps its libraries loaded; the test takes that reference away on purpose.
bool UnloadCompletely(const char* path) {
    // RTLD_NOLOAD finds the library only while it is still loaded, and adds a reference of its
    // own. The two closes drop that one and one older one, so each round lowers the count by one.
    // The limit ends the loop if something else keeps the library loaded.
    for (int i = 0; i < 100; ++i) {
        void* lib = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (!lib) return true;
        ::dlclose(lib);
        ::dlclose(lib);
    }
    return false;
}

CUnicodeString U(const char* path) { return CUnicodeString::FromUtf8(path); }

// This test program as a module with counting functions.
std::atomic<int> g_inits{0}, g_terms{0};
std::atomic<bool> g_failInit{false};
const CError ERR_TEST_INIT(u"ERR_TEST_INIT", 0);

// Counts before it can fail, so a failed attempt shows in g_inits too; the test has to reset the
// counter after one.
void CountingInit() {
    ++g_inits;
    if (g_failInit) GenerateCheck(ERR_TEST_INIT);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets other threads queue up
}
void CountingTerm() { ++g_terms; }

class CLocal : public IObject {};
CPtr<IObject> CreateLocal() { return new CLocal; }

}  // namespace

TEST(Module, VersionAndWhereModulesLive) {
    EXPECT_EQ(GetMarrowObjectsVersion(), 902);
    EXPECT_EQ(GetModuleFileExtension(), CUnicodeString(u".so"));

    // Checked against the loader's own records of the library.
    // Found by an address inside it: the name it was loaded under carries its version.
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&GetMarrowObjectsVersion), &info), 0);
    // Asks for a handle to the copy already in memory; the close below gives back only the
    // reference taken here.
    void* lib = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    struct link_map* map = nullptr;
    ASSERT_EQ(::dlinfo(lib, RTLD_DI_LINKMAP, &map), 0);
    const fs::path file = fs::canonical(map->l_name);
    // dlsym needs the mangled C++ name. Searching through the library's own handle gives an
    // address to check GetModuleHandle with.
    ModuleHandle marrow = GetModuleHandle(::dlsym(lib, "_ZN3Mrw23GetMarrowObjectsVersionEv"));
    ::dlclose(lib);
    ASSERT_NE(marrow, nullptr);
    // The load address plus 1 still lies inside the library, so it must lead back to the same
    // handle.
    EXPECT_EQ(GetModuleHandle(reinterpret_cast<const char*>(marrow) + 1), marrow);
    EXPECT_EQ(GetModuleFileName(marrow).ToUtf8(), file.string());
    EXPECT_EQ(GetModuleFolder(marrow).ToUtf8(), file.parent_path().string() + "/");

    ModuleHandle self = MrwThisModuleHandle();
    // The anchor is compiled into the test program, so the inline function answers for the program
    // and not for the library.
    EXPECT_NE(self, marrow);
    EXPECT_EQ(GetModuleFileName(self).ToUtf8(), fs::canonical("/proc/self/exe").string());

    EXPECT_EQ(GetModuleHandle(nullptr), nullptr);
    EXPECT_THROW(GetModuleFileName(nullptr), CInternalError);
    // An address 16 bytes into the library belongs to the module but is not its handle.
    // GetModuleHandle would accept it; GetModuleFileName must not.
    EXPECT_THROW(GetModuleFileName(reinterpret_cast<const char*>(marrow) + 16), CInternalError);
}

TEST(Module, InitialisationRunsOnceAtFirstCreationAndTerminationAtUnregister) {
    // The counters are globals, so they are cleared to make the exact counts below hold when the
    // test is repeated in one process.
    g_inits = g_terms = 0;
    const ModuleHandle self = MrwThisModuleHandle();
    // CreateLocal lies in this program, so the factory files the class under the same handle that
    // is registered next. That match is what makes DoCreateObject run CountingInit.
    RegisterCreateObjectFunction(CreateLocal, typeid(CLocal), u"Local");
    RegisterModule(self, CountingInit, CountingTerm);
    EXPECT_THROW(RegisterModule(self, CountingInit, CountingTerm), CInternalError);
    EXPECT_EQ(g_inits, 0);

    // A failing initialisation reaches the caller and is tried again next time.
    g_failInit = true;
    try {
        DoCreateObject(u"Local");
        ADD_FAILURE() << "created despite the failed initialisation";
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Id(), ERR_TEST_INIT.Id());
    }
    g_failInit = false;
    g_inits = 0;

    // Threads that create at once all wait for the one initialisation.
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // The first thread to get in stays in CountingInit for 20 ms while the others arrive.
            // Had they not waited or had they started it again, g_inits would end above 1 or
            // objects would be created too early.
            if (DoCreateObject(u"Local")) ++created;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(created, 4);
    EXPECT_EQ(g_inits, 1);
    EXPECT_TRUE(InitializeModule(self));
    EXPECT_EQ(g_inits, 1);
    EXPECT_EQ(g_terms, 0);

    UnregisterModule(self);
    EXPECT_EQ(g_terms, 1);
    // With the module forgotten, the answer is false and CountingInit is not called.
    EXPECT_FALSE(InitializeModule(self));
    EXPECT_THROW(UnregisterModule(self), CInternalError);
    EXPECT_TRUE(DoCreateObject(u"Local"));  // no module: created without initialisation
    EXPECT_EQ(g_inits, 1);
    UnregisterCreateObjectFunction(typeid(CLocal));

    // Termination runs only after an initialisation.
    RegisterModule(self, CountingInit, CountingTerm);
    UnregisterModule(self);
    // Still 1 from the first registration: registering again starts with an initialisation that
    // has not run, so there is nothing to terminate.
    EXPECT_EQ(g_terms, 1);
    EXPECT_THROW(RegisterModule(nullptr, CountingInit, CountingTerm), CInternalError);
}

TEST(Module, StaticPartAndResourceModules) {
    CSink sink;
    static const char anchor = 0;
    // Any distinct address serves here, as the resource list takes this one without its being a
    // load address.
    const ModuleHandle fake = &anchor;
    AddResourceModule(fake);
    AddResourceModule(fake);
    RemoveResourceModule(fake);
    RemoveResourceModule(fake);
    // Two additions allow two removals; the third finds nothing left.
    EXPECT_THROW(RemoveResourceModule(fake), CInternalError);
    EXPECT_THROW(AddResourceModule(nullptr), CInternalError);

    BeginStaticPart();
    BeginStaticPart();
    // The depth is 2 here, 1 after the first EndStaticPart and 0 after the second. Both failing
    // calls fall inside, so each gives a warning instead of an exception, which makes the 2
    // warnings counted below.
    EXPECT_NO_THROW(RemoveResourceModule(fake));
    EndStaticPart();
    EXPECT_NO_THROW(UnregisterModule(fake));  // still inside the outer part
    EndStaticPart();
    // The flag outlives the end of the static part, so a caller can look at it afterwards.
    EXPECT_TRUE(GetErrorFlag());
    EXPECT_EQ(sink.warnings.size(), 2u);
    EXPECT_THROW(UnregisterModule(fake), CInternalError);
    EndStaticPart();  // unbalanced: ignored
    // Errors still throw after the surplus EndStaticPart, so the thread does not count as being
    // inside a static part.
    EXPECT_THROW(UnregisterModule(fake), CInternalError);
}

TEST(Module, LoadedModuleRegistersInitialisesAndTerminates) {
    CSink sink;
    ASSERT_TRUE(fs::exists(LUMEN_TEST_MODULE)) << LUMEN_TEST_MODULE;
    const ModuleHandle handle = LoadModule(U(LUMEN_TEST_MODULE));
    ASSERT_NE(handle, nullptr);
    // Opening the library again gives the same handle, because the handle is its load address.
    EXPECT_EQ(LoadDLL(U(LUMEN_TEST_MODULE)), handle);
    EXPECT_EQ(GetModuleFileName(handle).ToUtf8(), fs::canonical(LUMEN_TEST_MODULE).string());
    EXPECT_EQ(sink.Count("test module: init\n"), 0);  // not before it is used

    ::setenv("LUMEN_TEST_MODULE_FAIL_INIT", "1", 1);
    EXPECT_THROW(DoCreateObject(u"TestModuleObject"), CErrorException);
    ::unsetenv("LUMEN_TEST_MODULE_FAIL_INIT");
    // The trace is written even by the attempt that fails, so the count is already 1.
    EXPECT_EQ(sink.Count("test module: init\n"), 1);
    {
        // The block ends the object's life before the library is unloaded; its destructor is code
        // of that library and could not run afterwards.
        CPtr<ITestModuleObject> object = DoCreateObject<ITestModuleObject>(u"TestModuleObject");
        EXPECT_EQ(object->Answer(), 42);
        EXPECT_EQ(GetObjectClassName(*object), CUnicodeString(u"TestModuleObject"));
        EXPECT_TRUE(DoCreateObject(u"TestModuleObject"));
        EXPECT_EQ(sink.Count("test module: init\n"), 2);  // the failed one and one more
        EXPECT_TRUE(InitializeModule(handle));
        EXPECT_EQ(sink.Count("test module: init\n"), 2);
        EXPECT_EQ(sink.Count("test module: term\n"), 0);
    }

    ASSERT_TRUE(UnloadCompletely(LUMEN_TEST_MODULE));
    // Unloading runs the module's exit-time destructors, which unregister it and so call its
    // termination function.
    EXPECT_EQ(sink.Count("test module: term\n"), 1);
    EXPECT_THROW(DoCreateObject(u"TestModuleObject"), CErrorException);
    // The old handle now serves only as a value to look up; nothing is read through it.
    EXPECT_FALSE(InitializeModule(handle));
    EXPECT_TRUE(sink.warnings.empty());

    // Loaded again, it starts afresh.
    ASSERT_NE(LoadModule(U(LUMEN_TEST_MODULE)), nullptr);
    EXPECT_TRUE(DoCreateObject(u"TestModuleObject"));
    // The sink has counted since the start of the test: one failed run, one good run and this one
    // make 3.
    EXPECT_EQ(sink.Count("test module: init\n"), 3);
    ASSERT_TRUE(UnloadCompletely(LUMEN_TEST_MODULE));
    EXPECT_EQ(sink.Count("test module: term\n"), 2);
}

TEST(Module, ModulesThatCannotBeLoaded) {
    CSink sink;
    const CUnicodeString missing = u"/nonexistent/libMissing.so";
    try {
        LoadModule(missing);
        ADD_FAILURE() << "loaded a missing module";
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Id(), ERR_CANT_LOAD_DLL.Id());
        // Parameter 0 is the path as given, parameter 1 the loader's reason.
        EXPECT_EQ(e.Param(0), missing);
        EXPECT_NE(e.Param(1).Find(u"No such file"), -1) << e.Param(1).ToUtf8();
        EXPECT_NE(e.GetMessageText().Find(missing.View()), -1);
    }
    EXPECT_EQ(LoadDLL(missing), nullptr);
    // The file exists and can be read, so this failure comes from its contents and not from the
    // path.
    EXPECT_EQ(LoadDLL(u"/proc/self/status"), nullptr);  // not a shared library

    // A module whose static initialisation flags an error does not stay loaded.
    ASSERT_TRUE(fs::exists(LUMEN_TEST_MODULE_BAD)) << LUMEN_TEST_MODULE_BAD;
    try {
        LoadModule(U(LUMEN_TEST_MODULE_BAD));
        ADD_FAILURE() << "loaded the bad module";
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Id(), ERR_CANT_LOAD_DLL.Id());
        // The reason carries the text of the flagged error, which names the class concerned.
        EXPECT_NE(e.Param(1).Find(u"BadModuleObject"), -1) << e.Param(1).ToUtf8();
    }
    // Null from RTLD_NOLOAD shows that the library is no longer in memory.
    EXPECT_EQ(::dlopen(LUMEN_TEST_MODULE_BAD, RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_THROW(DoCreateObject(u"BadModuleObject"), CErrorException);
    // A second attempt fails as well: the first one leaves nothing behind that would let the
    // library pass.
    EXPECT_EQ(LoadDLL(U(LUMEN_TEST_MODULE_BAD)), nullptr);
    EXPECT_FALSE(sink.warnings.empty());
}
