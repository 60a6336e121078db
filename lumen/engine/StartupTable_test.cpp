// The start-up table of this program, its failure undo, the compiled-assembly registry and
// the numbers and records built at start-up.
#include "lumen/engine/StartupTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/engine/AssemblyRegistry.h"
#include "lumen/engine/EngineConstants.h"
#include "platform/Marrow/Exception.h"

namespace {

TEST(StartupTable, StepsRunInTheirKindsOrder) {
    EXPECT_TRUE(IsStartupTableBuilt());
    std::vector<std::string> names;
    const std::vector<const CStartupStep*> steps = CollectStartupSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        names.push_back(steps[i]->name);
        if (i > 0) {
            EXPECT_LE(steps[i - 1]->rank, steps[i]->rank) << steps[i]->name;
        }
    }
    auto at = [&](const char* name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << name << " is not in the table";
        return -1;
    };
    // The static part: resource module, version check, inches per metre, before the rest.
    EXPECT_EQ(at("resource module") + 1, at("object library version"));
    EXPECT_EQ(at("object library version") + 1, at("inches per metre"));
    EXPECT_LT(at("inches per metre"), at("derived numbers"));
    EXPECT_LT(at("message identifiers"), at("configuration values"));
    EXPECT_LT(at("configuration values"), at("initializer list steps"));
    // The memory managers and pools close the engine's own steps.
    EXPECT_EQ(names.back(), "memory managers and pools");
}

std::vector<std::string> g_log;
void Build1() { g_log.push_back("+1"); }
void Exit1() { g_log.push_back("-1"); }
void Build2() { g_log.push_back("+2"); }
void Exit2() { g_log.push_back("-2"); }
void Fail() { Mrw::GenerateCheck(Mrw::ERR_BAD_ARCHIVE); }

TEST(StartupTable, FailingStepUndoesTheEarlierStepsLastFirst) {
    g_log.clear();
    const CStartupStep s1{EStartupRank::Constants, 1, "one", Build1, Exit1};
    const CStartupStep s2{EStartupRank::Constants, 2, "two", Build2, Exit2};
    const CStartupStep none{EStartupRank::Constants, 3, "no exit", Build1, nullptr};
    const CStartupStep fail{EStartupRank::Constants, 4, "fail", Fail, Exit1};
    CExitList exits;
    EXPECT_THROW(RunStartupTable({&s1, &s2, &none, &fail}, exits), Mrw::CErrorException);
    EXPECT_EQ(g_log, (std::vector<std::string>{"+1", "+2", "+1", "-2", "-1"}));
    EXPECT_EQ(exits.Size(), 0u);

    g_log.clear();
    RunStartupTable({&s1, &s2}, exits);
    exits.RunAll();
    EXPECT_EQ(g_log, (std::vector<std::string>{"+1", "+2", "-2", "-1"}));
}

Spl::CAssemblyNativeCode MakeRecord(uint32_t hash) {
    return {hash, nullptr, 0, nullptr, nullptr, nullptr, nullptr};
}

TEST(AssemblyRegistry, FindsTheNewestOfAHashAndUnlinks) {
    Spl::CAssemblyNativeCode a = MakeRecord(0x1234), b = MakeRecord(0x1234), c = MakeRecord(7);
    EXPECT_EQ(FindAssemblyNativeCode(0x1234), nullptr);
    RegisterAssemblyNativeCode(a);
    RegisterAssemblyNativeCode(b);
    RegisterAssemblyNativeCode(c);
    EXPECT_EQ(FindAssemblyNativeCode(0x1234), &b);
    EXPECT_EQ(FindAssemblyNativeCode(7), &c);
    EXPECT_EQ(FindAssemblyNativeCode(8), nullptr);
    // Unlinking the first record makes the next one first.
    UnregisterAssemblyNativeCode(c);
    EXPECT_EQ(FindAssemblyNativeCode(7), nullptr);
    UnregisterAssemblyNativeCode(b);
    EXPECT_EQ(FindAssemblyNativeCode(0x1234), &a);
    EXPECT_THROW(UnregisterAssemblyNativeCode(b), Mrw::CInternalError);
    UnregisterAssemblyNativeCode(a);
    EXPECT_EQ(FindAssemblyNativeCode(0x1234), nullptr);
}

void NoProgram() {}

TEST(AssemblyRegistry, RecordsCarryCheckedProgramIdsAndSignatures) {
    static const Spl::TNativeFunction kFunctions[] = {&NoProgram, &NoProgram, &NoProgram};
    static const int32_t kIds[] = {0, 2, 97};
    static const Spl::CNativeSignature kSignatures[] = {
        {3, 3, {26, 16, 17}}, {4, 1, {26, 0, 0}}, {4, 3, {27, 27, 26}}};
    Spl::CAssemblyNativeCode record{0x9b5b9fce, kFunctions, 3, nullptr, nullptr, kIds, kSignatures};
    RegisterAssemblyNativeCode(record);
    const Spl::CAssemblyNativeCode* found = FindAssemblyNativeCode(0x9b5b9fce);
    ASSERT_EQ(found, &record);
    // An id without an entry is interpreted; the others bind only to their own signature.
    EXPECT_EQ(Spl::FindNativeProgram(*found, 97), 2);
    EXPECT_EQ(Spl::FindNativeProgram(*found, 0), 0);
    EXPECT_EQ(Spl::FindNativeProgram(*found, 5), -1);
    EXPECT_EQ(Spl::FindNativeProgram(*found, 98), -1);
    const int32_t merge[] = {27, 27, 26};
    EXPECT_TRUE(Spl::SignatureMatches(*found, 2, 4, merge, 3));
    EXPECT_FALSE(Spl::SignatureMatches(*found, 2, 3, merge, 3));
    EXPECT_FALSE(Spl::SignatureMatches(*found, 1, 4, merge, 3));
    EXPECT_FALSE(Spl::SignatureMatches(*found, 3, 4, merge, 3));
    UnregisterAssemblyNativeCode(record);

    // Records whose tables are not sound are refused and stay unlinked.
    static const int32_t kUnordered[] = {0, 2, 2};
    static const Spl::CNativeSignature kBadType[] = {{3, 3, {26, 16, 17}}, {4, 1, {32, 0, 0}}, {4, 0, {}}};
    Spl::CAssemblyNativeCode unordered{1, kFunctions, 3, nullptr, nullptr, kUnordered, kSignatures};
    Spl::CAssemblyNativeCode badType{2, kFunctions, 3, nullptr, nullptr, kIds, kBadType};
    Spl::CAssemblyNativeCode noIds{3, kFunctions, 3, nullptr, nullptr, nullptr, kSignatures};
    for (Spl::CAssemblyNativeCode* r : {&unordered, &badType, &noIds}) {
        EXPECT_THROW(RegisterAssemblyNativeCode(*r), Mrw::CInternalError);
        EXPECT_EQ(FindAssemblyNativeCode(r->hash), nullptr);
    }
}

TEST(EngineConstants, DerivedNumbers) {
    EXPECT_EQ(InchesPerMetre(), Mrw::rational(int64_t{3937}, int64_t{100}));
    const CEngineNumbers& n = EngineNumbers();
    EXPECT_EQ(n.binarizerP25, Mrw::rational(int64_t{1200}, int64_t{77}));
    EXPECT_EQ(n.binarizerQ25, Mrw::rational(int64_t{1000}, int64_t{77}));
    EXPECT_EQ(n.binarizerP60, Mrw::rational(int64_t{50}, int64_t{77}));
    EXPECT_NEAR(n.weightA, 20.873255f, 1e-5);
    EXPECT_NEAR(n.weightB, 20.782513f, 1e-5);
    EXPECT_NEAR(n.weightC, 51.046864f, 1e-5);
    EXPECT_NEAR(n.weightA1, 81.17377f, 1e-4);
    EXPECT_NEAR(n.weightB1, 31.17377f, 1e-4);
    EXPECT_NEAR(n.weightC1, 141.79684f, 1e-4);
    EXPECT_DOUBLE_EQ(n.sqrt2 * n.sqrt2, 2.0);
    EXPECT_EQ(n.squares[0], 0);
    EXPECT_EQ(n.squares[255], 65025);
    // The raster records extend the omnifont ones with open bounds.
    for (size_t r = 0; r < 2; ++r) {
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(kRasterBoundsRecords[r][i], kOmnifontBoundsRecords[r][i]);
        EXPECT_EQ(kRasterBoundsRecords[r][8], INT32_MIN);
        EXPECT_EQ(kRasterBoundsRecords[r][11], INT32_MAX);
    }
}

}  // namespace
