// The structural pattern-set file on any bytes, against a fixed code base of three
// differential codes: it loads, or raises ERR_BAD_ARCHIVE or ERR_BAD_ARCHIVE_VERSION naming
// the file. A loaded set finds every pattern at its own place, scores defined features of the
// right count without an internal error, and writes a file whose reading writes the same
// bytes again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/ArchiveRoundTrip.h"
#include "fuzz/CacheFuzzSetUp.h"
#include "lumen/Spl/CodeBuilder.h"
#include "lumen/Spl/StructPatternSet.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

Mrw::CPtr<IPatternSet> g_code;
uint32_t g_hash = 0;

// One module whose function takes a context and a features vector twice; differential codes
// (a, b), (a, c) and (b, c) run it.
Mrw::CPtr<IPatternSet> MakeCode() {
    Mrw::CPtr<Spl::CProgramAssembly> programs(new Spl::CProgramAssembly);
    const int32_t m = programs->AddModule(u"m0", true, {});
    Spl::CCodeBuilder b;
    b.Declare(3).Assign(3).Op(3, "Equal", "E2 E2").Int(0).Int(0).Operand(3);
    Spl::CProgramAssembly::CFunction f;
    f.name = u"measure";
    f.resultType = 3;
    f.parameterTypes = {26, 23, 23};
    f.code = b.Code();
    programs->AddFunction(m, std::move(f));
    g_hash = programs->GetHash();
    int16_t g[3] = {int16_t(GetGraphemeByText(u"a")), int16_t(GetGraphemeByText(u"b")),
                    int16_t(GetGraphemeByText(u"c"))};
    std::sort(g, g + 3);
    CStructCodeTables tables;
    tables.diffCodes = {{{g[0], -1}, {g[1], -1}, 0}, {{g[0], -1}, {g[2], -1}, 0}, {{g[1], -1}, {g[2], -1}, 0}};
    const std::vector<uint8_t> stored =
        fuzzing::StoredBy([&](Mrw::CArchive& archive) { CStructCode::Write(archive, *programs, tables); });
    Mrw::CMemoryFile in(stored.data(), stored.size());
    Mrw::CArchive archive(in, Mrw::CArchive::load);
    Mrw::CPtr<CStructCode> code(new CStructCode(u"Normal"));
    code->LoadFrom(archive);
    return Mrw::CPtr<IPatternSet>(code.Get());
}

std::unique_ptr<CStructPatternSet> Read(const uint8_t* data, size_t size) {
    Mrw::CMemoryFile file(data, size);
    file.SetFileName(u"input.str");
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    auto set = std::make_unique<CStructPatternSet>(u"Normal", g_code);
    set->Load(archive);
    return set;
}

std::vector<uint8_t> Write(const CStructPatternSet& set) {
    return fuzzing::StoredBy(
        [&](Mrw::CArchive& archive) { CStructPatternSet::Write(archive, g_hash, set.Describe()); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CacheFuzz::SetUp();
    Spl::RegisterProgramAssembly();
    g_code = MakeCode();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<CStructPatternSet> set;
    try {
        set = Read(data, size);
    } catch (const Mrw::CErrorException& e) {
        if (!fuzzing::Refused(e)) throw;
        if (e.GetMessageText().View().find(u"input.str") == std::u16string_view::npos) __builtin_trap();
        return 0;
    }
    for (int32_t i = 0; i < set->GetPatternCount(); ++i) {
        const CStructDiffPattern& p = set->GetPattern(i);
        const CStructDiffPatternCode& code = p.GetCode();
        if (set->FindDiffPattern(code.first.grapheme, code.first.variant, code.second.grapheme,
                                 code.second.variant) != i)
            __builtin_trap();
        CDiffFeaturesVector features;
        const size_t count = p.GetWeights().coefficients.size();
        for (size_t k = 0; k < count; ++k)
            features.features.Add(p.GetWeights().defaults && k % 2 ? CDiffFeaturesVector::kUndefinedFeature
                                                                    : int32_t(k * 977));
        if (p.Score(features) == 0x7FFFFFFF && count != 0) __builtin_trap();
    }
    const std::vector<uint8_t> written = Write(*set);
    if (Write(*Read(written.data(), written.size())) != written) __builtin_trap();
    return 0;
}
