// Native assembly A: the programs of the assembly of hash 0x9b5b9fce compiled into functions
// of the module, its tables and its registration.
//
// Only the programs written out in this folder have entries; every other program of the
// assembly runs in the interpreter, which the assembly does for any id the table lacks.
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "lumen/engine/StartupTable.h"

namespace SplNative::AssemblyA {

namespace {

// Language types of the signatures.
constexpr int32_t kInt = 2, kBool = 3, kDecision = 16, kRejection = 17, kContext = 26, kImage = 27, kArc = 28, kStick = 29;

constexpr int32_t kCount = 28;
const int32_t kProgramIds[kCount] = {2,   10,  11,  12,  13,  14,  15,  16,  97,  121, 142, 154, 155, 167,
                                     170, 186, 188, 201, 203, 220, 221, 238, 254, 266, 267, 285, 286, 303};
const Spl::TNativeFunction kFunctions[kCount] = {Entry(&Program2), Entry(&Program10),  Entry(&Program11), Entry(&Program12),  Entry(&Program13),
                                                 Entry(&Program14), Entry(&Program15),  Entry(&Program16),
                                                 Entry(&Program97), Entry(&Program121),
                                                 Entry(&Program142), Entry(&Program154), Entry(&Program155), Entry(&Program167),
                                                 Entry(&Program170), Entry(&Program186), Entry(&Program188), Entry(&Program201),
                                                 Entry(&Program203), Entry(&Program220), Entry(&Program221), Entry(&Program238),
                                                 Entry(&Program254), Entry(&Program266), Entry(&Program267), Entry(&Program285),
                                                 Entry(&Program286), Entry(&Program303)};
const Spl::CNativeSignature kSignatures[kCount] = {
    {kBool, 3, {kContext, kDecision, kRejection}},
    {kBool, 2, {kImage, kContext}}, {kBool, 2, {kImage, kContext}}, {kStick, 2, {kImage, kContext}}, {kArc, 2, {kImage, kContext}},
    {kBool, 2, {kStick, kContext}}, {kBool, 2, {kArc, kContext}},    {kBool, 2, {kArc, kStick}},
    {kBool, 3, {kContext, kDecision, kRejection}},
    {kBool, 3, {kContext, kDecision, kRejection}},
    {kInt, 1, {kContext}},          {kBool, 2, {kImage, kContext}},
    {kBool, 2, {kImage, kContext}}, {kBool, 2, {kImage, kContext}},
    {kStick, 2, {kImage, kContext}}, {kStick, 2, {kImage, kContext}}, {kStick, 1, {kImage}}, {kStick, 1, {kImage}},
    {kStick, 1, {kImage}}, {kStick, 1, {kImage}}, {kBool, 2, {kStick, kContext}}, {kBool, 2, {kStick, kContext}},
    {kBool, 2, {kStick, kContext}}, {kBool, 2, {kStick, kContext}}, {kBool, 2, {kStick, kContext}}, {kBool, 2, {kStick, kContext}},
    {kBool, 2, {kStick, kStick}}, {kBool, 3, {kStick, kStick, kContext}}};

constinit Spl::CAssemblyNativeCode g_record{kHash, kFunctions, kCount, nullptr, nullptr, kProgramIds, kSignatures};

void Register() { RegisterAssemblyNativeCode(g_record); }
void Unregister() { UnregisterAssemblyNativeCode(g_record); }

}  // namespace

const Spl::CAssemblyNativeCode& Record() { return g_record; }

Spl::CAssemblyNativeCode RecordFor(uint32_t hash) { return RecordUnderHash(g_record, hash); }

LUMEN_STARTUP_STEP(kAssemblyAStep, EStartupRank::CompiledAssemblies, 0, "native assembly A", &Register, &Unregister);

}  // namespace SplNative::AssemblyA
