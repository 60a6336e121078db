// Native assembly A: its record, its registration, the loader's choice between native code
// and interpretation, and the conventions its programs follow.
#include <gtest/gtest.h>

#include <cmath>

#include "lumen/Spl/Native/NativeTwins_test.h"
#include "lumen/Spl/Verifier.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/NativeCode.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

// A patterns file of the twins' assembly, with bit 0 of its flags as given; its one pattern
// runs program 2 (the first function of the second module).
std::vector<uint8_t> PatternsFile(bool withTables) {
    CStructCodeTables tables;
    tables.flags = withTables ? 1 : 0;
    if (withTables) tables.patterns = {{{int16_t(GetGraphemeByText(u"a")), -1}, true, 1}};
    Mrw::CMemoryFile file;
    {
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        CStructCode::Write(archive, Twins().Assembly(), tables);
        archive.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

std::unique_ptr<CStructCode> Load(const std::vector<uint8_t>& bytes) {
    Mrw::CMemoryFile file(bytes.data(), bytes.size());
    file.SetFileName(u"twins.spt");
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    auto code = std::make_unique<CStructCode>(u"Normal");
    code->LoadFrom(archive);
    return code;
}

// Runs program 2 of code on a rendered glyph under the interpretation log, recording: the
// verdict and the number of statements the log holds. With the tables, through the pattern.
std::pair<int32_t, int> RunRecorded(CStructCode& code) {
    static const TImageRef glyph = ImageOfBits(RenderGlyph("b", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12));
    CFreshContext fresh(glyph);
    CreateInterpretationLog();
    struct CRelease {
        ~CRelease() { ReleaseInterpretationLog(); }
    } release;
    CInterpretationLog& interpretation = CheckedInterpretationLog();
    interpretation.SetRecording(true);
    CProgramProcessingLog log;
    interpretation.SetProcessingLog(&log);
    CStructFirstLevelDecision decision;
    if (code.GetPatternCount() > 0) {
        RunStructPattern(code.GetPattern(0), fresh.context, decision, &log);
    } else {
        const CTwin t = Twin(code, 2);
        EXPECT_FALSE(Spl::CallFunction<bool>(GetInterpretationLog(), &code.GetLibrary(), t.module.Get(), t.function,
                                             &fresh.context, &decision, &decision));
    }
    int statements = 0;
    for (int i = 0; i < log.GetSize(); ++i) statements += log[i]->kind == PPLK_Statement;
    return {decision.state, statements};
}

TEST(NativeAssemblyA, TheRecordIsRegisteredAtStartUpWithIncreasingIdsAndTheTwinsSignatures) {
    const Spl::CAssemblyNativeCode& record = A::Record();
    EXPECT_EQ(record.hash, 0x9b5b9fceu);
    EXPECT_EQ(FindAssemblyNativeCode(0x9b5b9fceu), &record);
    EXPECT_TRUE(Spl::IsWellFormed(record));
    ASSERT_GT(record.functionCount, 0u);
    for (uint32_t i = 0; i < record.functionCount; ++i) {
        if (i > 0) {
            EXPECT_LT(record.programIds[i - 1], record.programIds[i]);
        }
        EXPECT_NE(record.functions[i], nullptr);
        // Each entry's signature is its twin's: the assembly binds it only then.
        const CTwin t = Twin(Twins(), record.programIds[i]);
        std::vector<int32_t> types;
        for (int32_t p = 0; p < t.module->GetParameterCount(t.function); ++p)
            types.push_back(t.module->GetParameterType(t.function, p));
        EXPECT_TRUE(Spl::SignatureMatches(record, int32_t(i), t.module->GetResultType(t.function), types.data(),
                                          int32_t(types.size())))
            << "program " << record.programIds[i];
    }
}

TEST(NativeAssemblyA, TheLoaderRunsNativeCodeOnlyForARegisteredHashAndAnIdOfTheTable) {
    const uint32_t hash = Twins().Assembly().GetHash();
    ASSERT_NE(hash, A::kHash);
    Spl::CAssemblyNativeCode twins = A::RecordFor(hash);
    struct SCase {
        const char* name;
        bool registered;
        bool withTables;
        bool native;
    } cases[] = {
        {"flag set, record of the hash", true, true, true},
        {"flag clear: no look-up", true, false, false},
        {"no record of the hash", false, true, false},
    };
    for (const SCase& c : cases) {
        if (c.registered) RegisterAssemblyNativeCode(twins);
        std::unique_ptr<CStructCode> code = Load(PatternsFile(c.withTables));
        if (c.registered) UnregisterAssemblyNativeCode(twins);
        auto& programs = dynamic_cast<Spl::CProgramAssembly&>(code->Assembly());
        // Without the tables the loader neither verifies nor looks up: verify here to run.
        if (!c.withTables) Spl::VerifyAssembly(programs, u"twins.spt");
        const auto [result, statements] = RunRecorded(*code);
        EXPECT_EQ(result, RunRecorded(Twins()).first) << c.name;
        if (c.native) {
            EXPECT_EQ(statements, 0) << c.name;
        } else {
            EXPECT_GT(statements, 0) << c.name;
        }
        // A stub's id is not in the table: interpreted, the record attached or not.
        const CTwin stub = Twin(*code, 3), p2 = Twin(*code, 2);
        EXPECT_EQ(stub.module->GetNativeFunction(stub.function), nullptr) << c.name;
        EXPECT_EQ(p2.module->GetNativeFunction(p2.function) != nullptr, c.native) << c.name;
    }
}

TEST(NativeAssemblyA, TheLaterOfTwoRecordsOfAHashIsFoundAndUnlinkingTwiceIsAnError) {
    Spl::CAssemblyNativeCode first = A::RecordFor(0x12345678u), second = A::RecordFor(0x12345678u);
    RegisterAssemblyNativeCode(first);
    RegisterAssemblyNativeCode(second);
    EXPECT_EQ(FindAssemblyNativeCode(0x12345678u), &second);
    UnregisterAssemblyNativeCode(second);
    EXPECT_EQ(FindAssemblyNativeCode(0x12345678u), &first);
    UnregisterAssemblyNativeCode(first);
    EXPECT_EQ(FindAssemblyNativeCode(0x12345678u), nullptr);
    try {
        UnregisterAssemblyNativeCode(first);
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.File(), "SplAssemblyNativeCode");
        EXPECT_EQ(e.Line(), 82);
    }
    EXPECT_EQ(FindAssemblyNativeCode(A::kHash), &A::Record());
}

TEST(NativeAssemblyA, LiteralsTruncateTowardZeroAndCornerRectanglesAreNotOrdered) {
    for (double r : {0.1, 0.3, 0.35, 0.7, 0.058, 0.18, -0.35, 3.5})
        EXPECT_EQ(SplNative::Real(r).value, int32_t(std::trunc(r * 1024.0))) << r;
    EXPECT_EQ(SplNative::Real(0.35).value, 358);
    // The corner rectangle takes the two points as they are, without ordering them.
    EXPECT_EQ(SplNative::RectFromCorners(CImagePoint(5, 7), CImagePoint(2, 3)), CImageRect(5, 7, 2, 3));
}

TEST(NativeAssemblyA, VerdictsAreStoredOnceAndEndTheStatementWithFalse) {
    CStructFirstLevelDecision d;
    EXPECT_FALSE(SplNative::KeepVerdictOne(&d));
    EXPECT_EQ(d.state, FLD_DontKnow);
    EXPECT_FALSE(SplNative::SetVerdictTwo(&d));
    EXPECT_EQ(d.state, FLD_Approved);
    // A second verdict on the decision is its internal error, and the first stays.
    for (auto verdict : {&SplNative::KeepVerdictOne, &SplNative::SetVerdictTwo}) {
        try {
            verdict(&d);
            ADD_FAILURE() << "no error";
        } catch (const Mrw::CInternalError& e) {
            EXPECT_EQ(e.File(), "VidOvide/StructFirstLevelDecision");
            EXPECT_EQ(e.Line(), verdict == &SplNative::KeepVerdictOne ? 47 : 63);
        }
        EXPECT_EQ(d.state, FLD_Approved);
    }
}

TEST(NativeAssemblyA, AFailingCheckReleasesEveryHeldReference) {
    // The stem's image has ink but the arc's has none: program 16 fails reading the arc's
    // leftmost pixel, with the stick's and the arc's images held.
    const TImageRef bar = ImageOfRows({"......", ".##...", ".##...", ".##...", ".##...", "......"});
    const CImageStick stem = StemFrom(bar, CImagePoint(2, 4));
    ASSERT_FALSE(stem.IsUndefined());
    CImageArc arc;
    arc.strokeImage = ImageOfRows({"...", "...", "..."});
    const int stemRefs = stem.GetObjectRef()->RefCount(), arcRefs = arc.strokeImage->RefCount();
    EXPECT_THROW(A::Program16(arc, stem), Mrw::CInternalError);
    EXPECT_EQ(stem.GetObjectRef()->RefCount(), stemRefs);
    EXPECT_EQ(arc.strokeImage->RefCount(), arcRefs);
    // An image argument is released on the way out of an error too.
    const TImageRef empty = ImageOfRows({"...", "...", "..."});
    CFreshContext fresh(empty);
    const TImageRef object = ImageOfRows({".#.", ".#.", "..."});
    const int objectRefs = object->RefCount();
    EXPECT_THROW(A::Program11(object, &fresh.context), Mrw::CInternalError);
    EXPECT_EQ(object->RefCount(), objectRefs);
}

}  // namespace
