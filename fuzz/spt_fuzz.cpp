// The standard patterns file on any bytes: it loads, or raises ERR_BAD_ARCHIVE or
// ERR_BAD_ARCHIVE_VERSION. A loaded base answers its lookups for every pattern and code it
// holds, and writes a file whose reading writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/ArchiveRoundTrip.h"
#include "fuzz/CacheFuzzSetUp.h"
#include "lumen/Spl/StructCode.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

std::unique_ptr<CStructCode> Read(const uint8_t* data, size_t size) {
    Mrw::CMemoryFile file(data, size);
    file.SetFileName(u"input.spt");
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    auto code = std::make_unique<CStructCode>(u"Normal");
    code->LoadFrom(archive);
    return code;
}

std::vector<uint8_t> Write(const CStructCode& code) {
    return fuzzing::StoredBy(
        [&](Mrw::CArchive& archive) { CStructCode::Write(archive, code.Assembly(), code.Describe()); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CacheFuzz::SetUp();
    Spl::RegisterProgramAssembly();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<CStructCode> code;
    try {
        code = Read(data, size);
    } catch (const Mrw::CErrorException& e) {
        if (!fuzzing::Refused(e)) throw;
        return 0;
    }
    for (int32_t i = 0; i < code->GetPatternCount(); ++i) {
        const CStructPatternId id = code->GetPattern(i).id;
        if (id.IsEmpty()) continue;  // grapheme 0 may name nothing to look up
        const int32_t found = code->FindPattern(id.grapheme, id.variant);
        if (found < 0 || code->GetPattern(found).id != id) __builtin_trap();
    }
    for (int32_t i = 0; i < code->GetDiffCodeCount(); ++i) {
        const CStructDiffPatternCode& d = code->GetDiffCode(i);
        if (code->FindDiffPatternCode(d.first.grapheme, d.first.variant, d.second.grapheme, d.second.variant) != i)
            __builtin_trap();
    }
    const std::vector<uint8_t> written = Write(*code);
    if (Write(*Read(written.data(), written.size())) != written) __builtin_trap();
    return 0;
}
