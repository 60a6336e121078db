// What the bytecode fuzz targets share: the constants the operations read, built once, a
// function added to a module of an assembly under construction, and the verifier's verdict.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Spl/Verifier.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"
#include "platform/Spl/ProgramAssembly.h"

namespace SplFuzz {

// The constants the operations read (the connectives' trace labels among them), built once as
// the module's start-up builds them; they live until the process ends.
inline void BuildConstantsOnce() {
    static const bool built = [] {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        CreateGlobalTranslationTable();
        Lumen::BuildStartupConstants();
        return true;
    }();
    (void)built;
}

inline void AddFunction(Spl::CProgramAssembly& assembly, int32_t module, const char16_t* name, int32_t resultType,
                        std::vector<int32_t> parameterTypes, std::vector<uint8_t> code) {
    Spl::CProgramAssembly::CFunction f;
    f.name = name;
    f.resultType = resultType;
    f.parameterTypes = std::move(parameterTypes);
    f.code = std::move(code);
    assembly.AddFunction(module, std::move(f));
}

// Whether the verifier passes the assembly: false where it refuses it with ERR_BAD_ARCHIVE;
// any other error goes on to the caller.
inline bool Verified(Spl::CProgramAssembly& assembly) {
    try {
        Spl::VerifyAssembly(assembly, u"input");
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_BAD_ARCHIVE") throw;
        return false;
    }
    return true;
}

}  // namespace SplFuzz
