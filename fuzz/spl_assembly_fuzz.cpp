// The program assembly's reader on any bytes, then the verifier on what it read. Input that
// reads is written back, and the written form reads again and writes the same bytes with the
// same hash. Every refusal is ERR_BAD_ARCHIVE (ERR_BAD_ARCHIVE_VERSION for the version).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lumen/Spl/Verifier.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

std::vector<uint8_t> Write(Spl::CProgramAssembly& a) {
    Mrw::CMemoryFile file;
    {
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        a.Serialize(archive, nullptr);
        archive.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

Mrw::CPtr<Spl::CProgramAssembly> Read(const uint8_t* data, size_t size) {
    Mrw::CMemoryFile file(data, size);
    file.SetFileName(u"input.lsp");
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    Mrw::CPtr<Spl::CProgramAssembly> a(new Spl::CProgramAssembly);
    a->Serialize(archive, nullptr);
    return a;
}

bool Expected(const Mrw::CErrorException& e) {
    return e.Id() == u"ERR_BAD_ARCHIVE" || e.Id() == u"ERR_BAD_ARCHIVE_VERSION";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mrw::CPtr<Spl::CProgramAssembly> a;
    try {
        a = Read(data, size);
    } catch (const Mrw::CErrorException& e) {
        if (!Expected(e)) throw;
        return 0;
    }
    const std::vector<uint8_t> written = Write(*a);
    Mrw::CPtr<Spl::CProgramAssembly> again = Read(written.data(), written.size());
    if (Write(*again) != written || again->GetHash() != a->GetHash()) std::abort();
    try {
        Spl::VerifyAssembly(*a, u"input.lsp");
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_BAD_ARCHIVE") throw;
        for (int32_t m = 0; m < a->GetModuleCount(); ++m)
            if (a->GetModule(m)->IsVerified(0)) std::abort();
    }
    return 0;
}
