// Tests of the verifier: a set of valid programs passes, and each mutation of one is refused
// as a damaged file, never run.
#include "lumen/Spl/Verifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lumen/Spl/Programs_test.h"
#include "lumen/Spl/SplTest_test.h"

namespace {

using namespace Spl;
using SplTest::CFunctionSpec;
using TModules = std::vector<std::vector<CFunctionSpec>>;

// Whether verification refuses with ERR_BAD_ARCHIVE naming the file, marking nothing.
::testing::AssertionResult Refused(const TModules& modules) {
    auto a = SplTest::MakeAssembly(modules, false);
    try {
        VerifyAssembly(*a, u"patterns.lsp");
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_BAD_ARCHIVE" || e.Param(0) != u"patterns.lsp")
            return ::testing::AssertionFailure() << "refused as " << SplTest::Narrow(e.Id());
        for (int32_t m = 0; m < a->GetModuleCount(); ++m)
            if (a->GetModule(m)->IsRunnable()) return ::testing::AssertionFailure() << "a module was marked";
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "passed";
}

// result := body, for a function of no parameters whose result is of type.
std::vector<uint8_t> Returning(int type, const std::function<void(CCodeBuilder&)>& body) {
    CCodeBuilder b;
    b.Declare(type).Assign(type);
    body(b);
    b.Operand(0);
    return b.Code();
}

// A conditional of type 2 over condition slot c: then and else as written.
void Conditional(CCodeBuilder& b, uint32_t c, const std::function<void(CCodeBuilder&)>& then,
                 const std::function<void(CCodeBuilder&)>& otherwise) {
    b.Op(2, "Conditional");
    const int h = b.Header(4);
    b.Mark(h, 1).Load(3, c);
    b.Mark(h, 2);
    then(b);
    b.Mark(h, 3);
    otherwise(b);
    b.Mark(h, 0);
}

// f(b: bool, s: string) int = b ? g(s) : 300; g(s: string) int = { trace s } 2; h() bool.
TModules Valid() {
    CCodeBuilder f;
    f.Declare(2).Assign(2);
    Conditional(f, 0, [](CCodeBuilder& b) { b.Call(2, 0, 1).Load(1, 1); }, [](CCodeBuilder& b) { b.Int(300); });
    f.Operand(2).Statement("Trace", "E4").Number(0.5).Statement("TraceZero", "");
    CCodeBuilder g;
    g.Declare(2).Assign(2).Op(2, "Block");
    const int h = g.Header(3);
    g.Mark(h, 1).Statement("Trace", "E1").Load(1, 0);
    g.Mark(h, 2).Int(2);
    g.Mark(h, 0).Operand(1);
    return {{{u"f", 2, {3, 1}, f.Code()}, {u"g", 2, {1}, g.Code()}, {u"h", 3, {}, {}}},
            {{u"text", 1, {}, Returning(1, [](CCodeBuilder& b) { b.Text(u"abc"); })}}};
}

// The valid set with function 0 of module 0 replaced.
TModules WithMain(std::vector<uint8_t> code, std::vector<int32_t> parameters = {3, 1}) {
    TModules m = Valid();
    m[0][0].code = std::move(code);
    m[0][0].parameters = std::move(parameters);
    return m;
}

std::vector<uint8_t> Nested(int depth) {
    CCodeBuilder b;
    b.Declare(2).Assign(2);
    std::vector<int> headers;
    for (int i = 0; i < depth; ++i) {
        b.Op(2, "Block");
        headers.push_back(b.Header(3));
        b.Mark(headers.back(), 1).Statement("TraceZero", "");
        b.Mark(headers.back(), 2);
    }
    b.Int(1);
    for (int i = depth; i-- > 0;) b.Mark(headers[size_t(i)], 0);
    b.Operand(0);
    return b.Code();
}

// Functions 0 .. n-1, each calling the next `calls` times; the last returns 1.
TModules Chain(int n, int calls) {
    std::vector<CFunctionSpec> fs;
    for (int i = 0; i < n; ++i) {
        CCodeBuilder b;
        b.Declare(2);
        for (int c = 0; c < calls && i + 1 < n; ++c) b.Assign(2).Call(2, 0, uint32_t(i + 1)).Operand(0);
        if (i + 1 == n) b.Assign(2).Int(1).Operand(0);
        fs.push_back({u"f" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26)),
                      2, {}, b.Code()});
    }
    return {fs};
}

TEST(SplVerifier, ValidProgramsPassAndRun) {
    auto a = SplTest::MakeAssembly(Valid(), false);
    EXPECT_FALSE(a->GetModule(0)->IsRunnable());
    VerifyAssembly(*a, u"patterns.lsp");
    EXPECT_TRUE(a->GetModule(0)->IsRunnable());
    EXPECT_TRUE(a->GetModule(1)->IsRunnable());
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        auto push = [](CInterpreterStack& s) {
            s.PushDefined(true);
            s.PushDefined(Mrw::CUnicodeString(u"arg"));
        };
        const SplTest::CRun run = SplTest::RunFunction(*library, *a, 0, 0, kTraceTexts, push);
        EXPECT_EQ(run.result, "2");
        EXPECT_EQ(run.events, (std::vector<std::string>{"out arg", "out 0.500", "out 0"}));
        EXPECT_EQ(SplTest::RunFunction(*library, *a, 1, 0).result, "abc");
    }
    EXPECT_FALSE(Refused(WithMain(Nested(CVerifierBounds::kMaxNesting - 2), {})));
    EXPECT_FALSE(Refused(Chain(CVerifierBounds::kMaxCallDepth, 1)));
    EXPECT_FALSE(Refused(Chain(16, 2)));
}

TEST(SplVerifier, MutatedProgramsAreRefused) {
    struct Case {
        const char* what;
        TModules modules;
    };
    CCodeBuilder unterminated;
    unterminated.Declare(1).Assign(1).Op(1, "TextLiteral").Bytes({'a', 0, 'b'});
    CCodeBuilder truncated;
    truncated.Declare(4).Assign(4).Op(4, "NumberLiteral").Bytes({0, 0, 0, 0, 0, 0, 0xF8});
    auto mutatedHeader = [](int k, int32_t offset) {
        CCodeBuilder b;
        b.Declare(2).Assign(2);
        Conditional(b, 0, [](CCodeBuilder& c) { c.Int(1); }, [](CCodeBuilder& c) { c.Int(2); });
        const int h = 3;  // after the declaration, the assignment and the opcode
        b.SetOffset(h, k, offset);
        b.Operand(2);
        return b.Code();
    };
    auto callWith = [](std::function<void(CCodeBuilder&)> call) {
        CCodeBuilder b;
        b.Declare(2).Assign(2);
        call(b);
        b.Operand(2);
        return b.Code();
    };
    CCodeBuilder branchDeclares;
    branchDeclares.Declare(2).Assign(2);
    Conditional(branchDeclares, 0,
                [](CCodeBuilder& c) {
                    c.Op(2, "Block");
                    const int h = c.Header(3);
                    c.Mark(h, 1).Declare(2);
                    c.Mark(h, 2).Int(1);
                    c.Mark(h, 0);
                },
                [](CCodeBuilder& c) { c.Int(2); });
    branchDeclares.Operand(2);

    TModules selfCall = Valid();
    selfCall[0][1].code = callWith([](CCodeBuilder& b) { b.Call(2, 0, 1).Load(1, 0); });
    TModules mutualCall = Valid();
    mutualCall[1][0].code = Returning(1, [](CCodeBuilder& b) { b.Call(1, 1, 1); });
    mutualCall[1].push_back({u"back", 1, {}, Returning(1, [](CCodeBuilder& b) { b.Call(1, 1, 0); })});

    const Case cases[] = {
        {"opcode past its group", WithMain(CCodeBuilder().Statement("Condition", "E3").Operand(101).Code())},
        {"a gap entry", WithMain(CCodeBuilder().Statement("Discard", "E1").Operand(6).Code())},
        {"statement 153", WithMain(CCodeBuilder().Operand(153).Code())},
        {"an entry not built", WithMain(CCodeBuilder().Statement("Discard", "E2").Operand(0).Code())},
        {"an escaped opcode past the table", WithMain(CCodeBuilder().Operand(0xFFFFFFFF).Code())},
        {"an opcode cut by the end", WithMain({0xFF, 1, 0})},
        {"end offset outside the node", WithMain(mutatedHeader(0, 1000))},
        {"end offset inside the header", WithMain(mutatedHeader(0, 8))},
        {"child offset past the node's end", WithMain(mutatedHeader(2, 40))},
        {"child offset into the header", WithMain(mutatedHeader(1, 4))},
        {"child offset back to the opcode", WithMain(mutatedHeader(3, -1))},
        {"an unterminated string", WithMain(unterminated.Code())},
        {"a truncated double", WithMain(truncated.Code())},
        {"a slot past the stack", WithMain(callWith([](CCodeBuilder& b) { b.Load(2, 9); }))},
        {"a slot of another class", WithMain(callWith([](CCodeBuilder& b) { b.Load(2, 1); }))},
        {"an assignment to another class", WithMain(CCodeBuilder().Assign(2).Int(1).Operand(1).Code())},
        {"an extra call argument", WithMain(callWith([](CCodeBuilder& b) { b.Call(2, 0, 1).Load(1, 1).Load(1, 1); }))},
        {"a missing call argument", WithMain(callWith([](CCodeBuilder& b) { b.Call(2, 0, 1); }))},
        {"a call of another result class", WithMain(callWith([](CCodeBuilder& b) { b.Call(2, 0, 2); }))},
        {"a call of a missing module", WithMain(callWith([](CCodeBuilder& b) { b.Call(2, 7, 0); }))},
        {"a call of a missing function", WithMain(callWith([](CCodeBuilder& b) { b.Call(2, 0, 9); }))},
        {"a self-call", selfCall},
        {"a call cycle across modules", mutualCall},
        {"a branch that declares alone", WithMain(branchDeclares.Code())},
        {"nesting past the bound", WithMain(Nested(CVerifierBounds::kMaxNesting + 1), {})},
        {"calls nested past the bound", Chain(CVerifierBounds::kMaxCallDepth + 2, 1)},
        {"a run past the node bound", Chain(24, 2)},
    };
    for (const Case& c : cases) EXPECT_TRUE(Refused(c.modules)) << c.what;
    EXPECT_FALSE(Refused(Valid()));
}

TEST(SplVerifier, AnUnverifiedModuleDoesNotRun) {
    auto a = SplTest::MakeAssembly(Valid(), false);
    Mrw::CPtr<IModule> m = a->GetModule(1);
    EXPECT_FALSE(m->IsRunnable());
    EXPECT_FALSE(m->IsVerified(0));
    CProgramState state(&FirstTypographicLibrary, m, 0, nullptr);
    EXPECT_THROW(m->Run(state), Mrw::CInternalError);
    EXPECT_THROW(m->GetNativeFunction(0), Mrw::CInternalError);
    EXPECT_EQ(state.GetStack().GetCount(), 0);
}

}  // namespace
