// Native assembly B: the routines of the assembly of hash 0xec316712 that have a native form,
// its tables and its registration.
//
// The id table lists the routines written out in this folder; every routine the table lacks
// runs in the interpreter. Several ids may share one body.
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "lumen/engine/StartupTable.h"

namespace SplNative::AssemblyB {

namespace {

// Language types of the signatures.
constexpr int32_t kBool = 3, kDecision = 16, kRejection = 17, kFeatures = 23, kOutFeatures = 24, kContext = 26;

// A first-level decision routine: context, decision, decision; a differential routine:
// context, the compared pair with its verdict, the feature list.
constexpr Spl::CNativeSignature kDecisionRoutine{kBool, 3, {kContext, kDecision, kRejection}};
constexpr Spl::CNativeSignature kDiffRoutine{kBool, 3, {kContext, kFeatures, kOutFeatures}};

constexpr int32_t kCount = 52;
// Strictly increasing.
constexpr int32_t kProgramIds[kCount] = {5,   7,   29,  34,  57,  59,  65,  110, 114, 121, 122, 152, 174,
                                         179, 197, 216, 282, 287, 297, 328, 331, 346, 376, 393, 402, 438,
                                         453, 475, 480, 486, 488, 491, 502, 521, 556, 572, 576, 597, 599,
                                         612, 618, 646, 652, 670, 710, 717, 741, 768, 807, 836, 838, 861};

constexpr bool Increasing() {
    for (int32_t i = 1; i < kCount; ++i)
        if (kProgramIds[i] <= kProgramIds[i - 1]) return false;
    return kProgramIds[kCount - 1] < 1729;
}
static_assert(Increasing());

constexpr bool IsDecisionRoutine(int32_t id) { return id == 5 || id == 7; }

struct SSignatures {
    Spl::CNativeSignature of[kCount] = {};
};

constexpr SSignatures MakeSignatures() {
    SSignatures t;
    for (int32_t i = 0; i < kCount; ++i) t.of[i] = IsDecisionRoutine(kProgramIds[i]) ? kDecisionRoutine : kDiffRoutine;
    return t;
}

// Constant data: the record is registered before the module's dynamic initialisation.
constinit const SSignatures kSignatures = MakeSignatures();

// The bodies, by id.
struct SBody {
    int32_t id;
    Spl::TNativeFunction function;
};

struct SFunctions {
    Spl::TNativeFunction of[kCount] = {};
    SFunctions() {
        const SBody bodies[] = {{5, Entry(&Routine5)},     {7, Entry(&Routine7)},     {331, Entry(&Routine331)},
                                {29, Entry(&Routine29)},   {59, Entry(&Routine59)},   {65, Entry(&Routine65)},
                                {114, Entry(&Routine114)}, {121, Entry(&Routine121)}, {122, Entry(&Routine122)},
                                {174, Entry(&Routine174)}, {179, Entry(&Routine179)}, {197, Entry(&Routine197)},
                                {393, Entry(&Routine331)}, {453, Entry(&Routine331)}, {475, Entry(&Routine331)},
                                {491, Entry(&Routine331)},
                                {216, Entry(&Routine216)}, {282, Entry(&Routine282)}, {287, Entry(&Routine287)},
                                {297, Entry(&Routine297)}, {328, Entry(&Routine328)},
                                {646, Entry(&Routine646)}, {652, Entry(&Routine652)}, {670, Entry(&Routine670)},
                                // shape verdicts
                                {34, Entry(&Routine34)}, {57, Entry(&Routine57)}, {110, Entry(&Routine110)},
                                {152, Entry(&Routine152)}, {346, Entry(&Routine346)}, {376, Entry(&Routine376)},
                                {502, Entry(&Routine502)},

                                // arcs and holes
                                {402, Entry(&Routine402)}, {438, Entry(&Routine438)}, {480, Entry(&Routine480)},
                                {486, Entry(&Routine486)}, {488, Entry(&Routine488)}, {521, Entry(&Routine521)},
                                {556, Entry(&Routine556)}, {572, Entry(&Routine572)}, {576, Entry(&Routine576)},
                                {597, Entry(&Routine597)}, {599, Entry(&Routine599)}, {612, Entry(&Routine612)},

                                // concavities
                                {618, Entry(&Routine618)}, {710, Entry(&Routine710)}, {717, Entry(&Routine717)},
                                {741, Entry(&Routine741)}, {768, Entry(&Routine768)}, {807, Entry(&Routine807)},
                                {836, Entry(&Routine836)}, {838, Entry(&Routine838)}, {861, Entry(&Routine861)},
        };
        for (const SBody& b : bodies)
            for (int32_t i = 0; i < kCount; ++i)
                if (kProgramIds[i] == b.id) of[i] = b.function;
    }
};

// Filled by the module's initialisation, before any patterns file binds an entry.
const SFunctions kFunctions;

constinit Spl::CAssemblyNativeCode g_record{kHash, kFunctions.of, kCount, nullptr, nullptr, kProgramIds, kSignatures.of};

void Register() { RegisterAssemblyNativeCode(g_record); }
void Unregister() { UnregisterAssemblyNativeCode(g_record); }

}  // namespace

const Spl::CAssemblyNativeCode& Record() { return g_record; }

Spl::CAssemblyNativeCode RecordFor(uint32_t hash) { return RecordUnderHash(g_record, hash); }

LUMEN_STARTUP_STEP(kAssemblyBStep, EStartupRank::CompiledAssemblies, 1, "native assembly B", &Register, &Unregister);

}  // namespace SplNative::AssemblyB
