// Tests of Lumen's program assembly: its serialized form read back byte for byte, damaged
// files refused, programs run alike in both libraries from a reread assembly, the module
// operations of the interpretation log, and the binding of native code.
#include "platform/Spl/ProgramAssembly.h"

#include <gtest/gtest.h>

#include "lumen/Spl/Programs_test.h"
#include "lumen/Spl/SplTest_test.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Spl/NativeCode.h"

namespace {

using namespace Spl;
using Bytes = std::vector<uint8_t>;

Bytes Write(CProgramAssembly& a) {
    Mrw::CMemoryFile file;
    uint32_t flags = 7;
    {
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        a.Serialize(archive, &flags);
        archive.Close();
    }
    EXPECT_EQ(flags, 7u);
    return Bytes(file.GetData(), file.GetData() + file.GetSize());
}

Mrw::CPtr<CProgramAssembly> Read(const Bytes& bytes) {
    Mrw::CMemoryFile file(bytes.data(), bytes.size());
    file.SetFileName(u"programs.lsp");
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    Mrw::CPtr<CProgramAssembly> a(new CProgramAssembly);
    uint32_t flags = 0;
    a->Serialize(archive, &flags);
    return a;
}

// Two modules with source texts and maps: "main" computes from "lib".
Mrw::CPtr<CProgramAssembly> Programs() {
    Mrw::CPtr<CProgramAssembly> a(new CProgramAssembly);
    const int32_t lib = a->AddModule(u"lib", false, u"int twice(int x) = x;");
    const int32_t main = a->AddModule(u"main", true, u"int run()\n{\n  trace 1;\n  return twice(300);\n}\n");
    CProgramAssembly::CFunction twice;
    twice.name = u"twice";
    twice.resultType = 2;
    twice.parameterTypes = {2};
    twice.code = CCodeBuilder().Declare(2).Assign(2).Load(2, 0).Operand(1).Code();
    twice.sourceMap = {{0, 0, 21}};
    a->AddFunction(lib, twice);
    CProgramAssembly::CFunction run;
    run.name = u"run";
    run.resultType = 2;
    CCodeBuilder b;
    b.Declare(2).Statement("Trace", "E2").Int(1);
    const int ret = b.Size();
    b.Assign(2).Call(2, 0, 0).Int(300).Operand(0);
    run.code = b.Code();
    run.sourceMap = {{0, 0, 9}, {1, 14, 22}, {ret, 25, 42}};
    a->AddFunction(main, run);
    return a;
}

::testing::AssertionResult RefusedAs(const Bytes& bytes, const char16_t* id) {
    try {
        Read(bytes);
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() == id && e.Param(0) == u"programs.lsp") return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "refused as " << SplTest::Narrow(e.Id());
    }
    return ::testing::AssertionFailure() << "read";
}

TEST(SplAssembly, WrittenReadAndWrittenAgainKeepsItsBytesAndHash) {
    auto a = Programs();
    const Bytes first = Write(*a);
    auto b = Read(first);
    EXPECT_EQ(Write(*b), first);
    EXPECT_EQ(b->GetHash(), a->GetHash());
    // The header, as its reader documents it.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 9), (Bytes{'L', 'S', 'P', 'A', 1, 0, 0, 0, 2}));
    // Other programs (the first module runnable), another hash.
    Bytes changed = first;
    changed[16] ^= 1;
    EXPECT_NE(Read(changed)->GetHash(), a->GetHash());
}

TEST(SplAssembly, RereadProgramsRunAlikeInBothLibraries) {
    auto a = Read(Write(*Programs()));
    EXPECT_FALSE(a->GetModule(1)->IsRunnable());
    VerifyAssembly(*a, u"programs.lsp");
    EXPECT_FALSE(a->GetModule(0)->IsRunnable());  // verified, but not flagged runnable
    EXPECT_TRUE(a->GetModule(1)->IsRunnable());
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        const SplTest::CRun run = SplTest::RunFunction(*library, *a, 1, 0, kTraceTexts | 1);
        EXPECT_EQ(run.result, "300");
        EXPECT_EQ(run.events, (std::vector<std::string>{"enter", "step 0", "step 1", "out 1", "step 4",
                                                        "enter", "step 0", "step 1", "leave", "leave"}));
        EXPECT_EQ(SplTest::RunFunction(*library, *a, 1, 0, 0).events, std::vector<std::string>{});
    }
}

TEST(SplAssembly, ModulesAnswerByNameIndexAndSourcePosition) {
    auto a = Programs();
    Mrw::CPtr<IModule> main = a->FindModule(u"main");
    ASSERT_FALSE(main.IsNull());
    EXPECT_EQ(main->GetIndex(), 1);
    EXPECT_EQ(main->GetAssembly(), a.Get());
    EXPECT_TRUE(a->FindModule(u"none").IsNull());
    EXPECT_TRUE(a->GetModule(2).IsNull());
    EXPECT_TRUE(a->GetModule(-1).IsNull());
    EXPECT_EQ(main->FindFunction(u"run"), 0);
    EXPECT_EQ(main->FindFunction(u"twice"), -1);
    Mrw::CPtr<IModule> lib = a->GetModule(0);
    EXPECT_EQ(lib->GetResultType(0), 2);
    EXPECT_EQ(lib->GetParameterCount(0), 1);
    EXPECT_EQ(lib->GetParameterType(0, 0), 2);
    EXPECT_EQ(lib->GetParameterType(0, 1), 0);
    EXPECT_EQ(lib->GetResultType(5), 0);
    EXPECT_EQ(SplTest::Narrow(main->GetSourceText()), "int run()\n{\n  trace 1;\n  return twice(300);\n}\n");
    // The last map entry at or before the counter.
    const std::pair<int32_t, std::pair<int32_t, int32_t>> spans[] = {
        {0, {0, 9}}, {1, {14, 22}}, {3, {14, 22}}, {4, {25, 42}}, {100, {25, 42}}};
    for (auto [pc, span] : spans) {
        EXPECT_EQ(main->GetInstructionStart(0, pc), span.first) << pc;
        EXPECT_EQ(main->GetInstructionEnd(0, pc), span.second) << pc;
        EXPECT_EQ(main->GetSourcePosition(0, pc), span.first) << pc;
    }
    CProgramState state(&FirstTypographicLibrary, main, 0, nullptr);
    EXPECT_EQ(SplTest::Narrow(main->GetLocationText(state)), "main.run");
}

TEST(SplAssembly, DamagedFilesAreRefused) {
    const Bytes good = Write(*Programs());
    // Every truncation.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_TRUE(RefusedAs(Bytes(good.begin(), good.begin() + long(n)), u"ERR_BAD_ARCHIVE")) << n;
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        const char16_t* id;
    };
    // Offsets in the file of Programs(): 9 the first module's name count, 9+1+6 its flag,
    // 17 its source count, 17+1+42 its function count, 61 the function's name count, 72 its
    // result type, 73 its parameter count, 74 its parameter type, 75 its code length.
    const Case cases[] = {
        {"bad magic", 0, 'X', u"ERR_BAD_ARCHIVE"},
        {"another version", 4, 2, u"ERR_BAD_ARCHIVE_VERSION"},
        {"module count past the end", 8, 200, u"ERR_BAD_ARCHIVE"},
        {"an empty module name", 9, 0, u"ERR_BAD_ARCHIVE"},
        {"a name past the end", 9, 250, u"ERR_BAD_ARCHIVE"},
        {"a runnable flag of 2", 16, 2, u"ERR_BAD_ARCHIVE"},
        {"a source past the end", 17, 254, u"ERR_BAD_ARCHIVE"},
        {"functions past the end", 60, 100, u"ERR_BAD_ARCHIVE"},
        {"result type 0", 72, 0, u"ERR_BAD_ARCHIVE"},
        {"result type 32", 72, 32, u"ERR_BAD_ARCHIVE"},
        {"too many parameters", 73, 17, u"ERR_BAD_ARCHIVE"},
        {"parameter type 40", 74, 40, u"ERR_BAD_ARCHIVE"},
        {"code past the end", 75, 250, u"ERR_BAD_ARCHIVE"},
        {"a map entry's pc past the code", 82, 9, u"ERR_BAD_ARCHIVE"},
        {"a map entry's end past the source", 90, 99, u"ERR_BAD_ARCHIVE"},
    };
    for (const Case& c : cases) {
        ASSERT_LT(c.at, good.size());
        Bytes bad = good;
        bad[c.at] = c.value;
        EXPECT_TRUE(RefusedAs(bad, c.id)) << c.what;
    }
    // A duplicate module name; an assembly that fails to load keeps what it had.
    Mrw::CPtr<CProgramAssembly> twins(new CProgramAssembly);
    twins->AddModule(u"a", true, {});
    Bytes twin = Write(*twins);
    twin[8] = 2;
    twin.insert(twin.end(), twin.begin() + 9, twin.end());
    EXPECT_TRUE(RefusedAs(twin, u"ERR_BAD_ARCHIVE"));
    auto kept = Programs();
    Mrw::CMemoryFile file(twin.data(), twin.size());
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    EXPECT_THROW(kept->Serialize(archive, nullptr), Mrw::CErrorException);
    EXPECT_EQ(kept->GetModuleCount(), 2);
}

int32_t NativeTwice(int32_t x) { return 2 * x; }

TEST(SplAssembly, NativeCodeIsBoundOnlyToItsOwnSignature) {
    auto a = Programs();
    VerifyAssembly(*a, u"programs.lsp");
    const TNativeFunction entries[] = {reinterpret_cast<TNativeFunction>(&NativeTwice),
                                       reinterpret_cast<TNativeFunction>(&NativeTwice)};
    const int32_t ids[] = {0, 1};  // lib.twice, main.run
    CNativeSignature signatures[] = {{2, 1, {2}}, {2, 1, {2}}};
    CAssemblyNativeCode record{a->GetHash(), entries, 2, nullptr, nullptr, ids, signatures};
    a->SetNativeCode(&record);
    EXPECT_EQ(a->GetModule(0)->GetNativeFunction(0), entries[0]);
    EXPECT_EQ(a->GetModule(1)->GetNativeFunction(0), nullptr);  // run takes no parameter
    record.hash ^= 1;
    a->SetNativeCode(&record);
    EXPECT_EQ(a->GetModule(0)->GetNativeFunction(0), nullptr);
    CAssemblyNativeCode other{0, nullptr, 0, nullptr, &record, nullptr, nullptr};
    record.hash ^= 1;
    a->SetNativeCode(&other);  // found further down the chain
    EXPECT_EQ(a->GetModule(0)->GetNativeFunction(0), entries[0]);
    a->SetNativeCode(nullptr);
    EXPECT_EQ(a->GetModule(0)->GetNativeFunction(0), nullptr);
}

TEST(SplAssembly, TheFactoryMakesItOnceRegistered) {
    RegisterProgramAssembly();
    Mrw::CPtr<IAssembly> a = Mrw::DoCreateObject<IAssembly>(u"Spl.Assembly");
    EXPECT_FALSE(a.IsNull());
    EXPECT_TRUE(a->GetModule(0).IsNull());
    UnregisterProgramAssembly();
    EXPECT_THROW(Mrw::DoCreateObject(u"Spl.Assembly"), Mrw::CErrorException);
}

}  // namespace
