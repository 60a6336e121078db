// Lumen's program assembly: modules by name and index, each with a runnable flag, its source
// text and its functions (name, result and parameter types, bytecode, and a map from program
// counter to the source of the instruction there). The assembly runs a function's body through
// the operation library of the program state; it reads no operation table itself.
//
// Serialized form (little-endian; "count" and "text" are the archive's count and UTF-16
// string primitives, a 1- or 5-byte count and for a text that many 16-bit units):
//
//   offset  size   contents
//   0       4      magic "LSPA"
//   4       4      format version, 1
//   8       count  module count M
//   then M modules, each:
//           text   name: not empty, unique within the assembly
//           1      runnable flag, 0 or 1
//           text   source text
//           count  function count F
//           then F functions, each:
//                  text   name: not empty, unique within the module
//                  1      result type, 1 to 31
//                  1      parameter count P, 0 to kMaxParameters
//                  P      parameter types, each 1 to 31
//                  count  code length L, then L bytes of bytecode
//                  count  source map entry count E, then E entries of 12 bytes:
//                         int32 program counter (strictly increasing, 0 <= pc < L),
//                         int32 start and int32 end (0 <= start <= end <= source length)
//
// Every count and length is checked against the bytes left before anything is allocated; a
// fault raises ERR_BAD_ARCHIVE naming the file, a version other than 1 ERR_BAD_ARCHIVE_VERSION,
// and the assembly keeps what it held before. The flags word of Serialize is left unchanged.
//
// The hash is the 32-bit FNV-1a of the serialized form. Modules are not runnable until whoever
// loaded the assembly has verified its code and called SetVerified on each of them; Run, and
// GetNativeFunction, of an unverified module are internal errors.
//
// Always held through a CPtr: each module handed out is a new view that holds a reference to
// the assembly. Not thread-safe while it is being filled or loaded; afterwards it may be run by any number
// of program states at once.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Spl/Assembly.h"

namespace Spl {

class __attribute__((visibility("default"))) CProgramAssembly final : public IAssembly {
public:
    static constexpr int32_t kMaxParameters = 16;

    struct CSourceSpan {
        int32_t programCounter;
        int32_t start;
        int32_t end;
    };
    struct CFunction {
        Mrw::CUnicodeString name;
        int32_t resultType = 0;
        std::vector<int32_t> parameterTypes;
        std::vector<uint8_t> code;
        std::vector<CSourceSpan> sourceMap;
    };

    CProgramAssembly();
    ~CProgramAssembly() override;

    // Building, for the loaders of our own files and for tests. Bad arguments (a duplicate or
    // empty name, a type outside 1..31, a source map out of order) are internal errors.
    int32_t AddModule(const Mrw::CUnicodeString& name, bool runnable,
                      const Mrw::CUnicodeString& sourceText);
    int32_t AddFunction(int32_t module, CFunction function);
    int32_t GetModuleCount() const noexcept;
    int32_t GetFunctionCount(int32_t module) const;
    const Mrw::CUnicodeString& GetModuleName(int32_t module) const;
    const CFunction& GetFunction(int32_t module, int32_t function) const;
    // Marks module's functions as verified; only then may they run.
    void SetVerified(int32_t module);

    void SetName(const Mrw::CUnicodeString& name) override;
    void SetNativeCode(const CAssemblyNativeCode* code) override;
    Mrw::CPtr<IModule> FindModule(const Mrw::CUnicodeString& name) override;
    Mrw::CPtr<IModule> GetModule(int32_t index) override;
    uint32_t GetHash() override;
    void Serialize(Mrw::CArchive& archive, uint32_t* flags) override;
    using IAssembly::Serialize;

    struct CModuleData;

private:
    friend class CProgramModule;
    std::vector<CModuleData> m_modules;
    Mrw::CUnicodeString m_name;
};

// Registers the assembly under the factory name "Spl.Assembly", or withdraws it; for the
// companions and for tests that link the assembly instead of loading a companion.
__attribute__((visibility("default"))) void RegisterProgramAssembly();
__attribute__((visibility("default"))) void UnregisterProgramAssembly();

}  // namespace Spl
