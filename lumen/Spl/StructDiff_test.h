// What the tests of differential patterns share: a "StructCode" base whose differential codes
// all run one compiled program, which does for each pair of graphemes what the test asks
// (append features, force a winner, fail), and pattern-set files written for it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "lumen/Spl/Programs_test.h"
#include "lumen/Spl/StructPatternSet.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "lumen/engine/InterpreterError.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/NativeCode.h"
#include "platform/Spl/ProgramAssembly.h"

namespace StructDiffTest {

using Bytes = std::vector<uint8_t>;

// What the program does for the pair (first grapheme, second grapheme) of its vector.
struct CBehaviour {
    std::vector<int32_t> features;
    int32_t forced = 0;
    bool fail = false;
};
inline std::map<std::pair<int, int>, CBehaviour> g_behaviours;
inline int g_runs = 0;

inline bool Measure(CCalligraphAnalyzerContext*, CDiffFeaturesVector* v, CDiffFeaturesVector*) {
    ++g_runs;
    const CBehaviour& b = g_behaviours[{v->firstVariant->grapheme, v->secondVariant->grapheme}];
    for (int32_t f : b.features) v->features.Add(f);
    v->forcedDecision = b.forced;
    if (b.fail) throw CInterpreterError(Mrw::CUnicodeString(u"Division by zero."));
    return false;
}

// Adds to module m a function of the parameter types whose body only sets its result: true
// (as 0 = 0) for a bool result (3), 0.0 for a number (4). Compiled stand-ins answer for it.
inline void AddStubFunction(Spl::CProgramAssembly& programs, int32_t m, const Mrw::CUnicodeString& name, int32_t result,
                            std::vector<int32_t> parameters) {
    const uint32_t slot = uint32_t(parameters.size());
    Spl::CCodeBuilder b;
    if (result == 3)
        b.Declare(3).Assign(3).Op(3, "Equal", "E2 E2").Int(0).Int(0).Operand(slot);
    else
        b.Declare(4).Assign(4).Number(0.0).Operand(slot);
    Spl::CProgramAssembly::CFunction f;
    f.name = name;
    f.resultType = result;
    f.parameterTypes = std::move(parameters);
    f.code = b.Code();
    programs.AddFunction(m, std::move(f));
}

// The "StructCode" file of programs and tables.
inline Bytes CodeFileOf(Spl::IAssembly& programs, const CStructCodeTables& tables) {
    Mrw::CMemoryFile file;
    Mrw::CArchive archive(file, Mrw::CArchive::store);
    CStructCode::Write(archive, programs, tables);
    archive.Close();
    return Bytes(file.GetData(), file.GetData() + file.GetSize());
}

// Writes bytes as the file at path.
inline void PutFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline int16_t G(const char16_t* text) { return int16_t(GetGraphemeByText(text)); }

// One feature of this value gives the score s under Weights(): bias 0, coefficient 1,
// divisor 256.
inline int32_t FeatureFor(int32_t s) { return s * 256; }

inline CStructDiffRecord Record(int16_t first, int16_t second, std::vector<int32_t> coefficients = {1}) {
    CStructDiffRecord r;
    r.first = {first, -1};
    r.second = {second, -1};
    r.coefficients = std::move(coefficients);
    r.bias = 0;
    r.divisor = 256;
    return r;
}

// Registers the program assembly factory and the compiled program for the test's lifetime,
// and builds a code base with a differential code for each pair (first grapheme below the
// second, in ascending order).
class CDiffPrograms {
public:
    explicit CDiffPrograms(const std::vector<std::pair<int16_t, int16_t>>& pairs) {
        Spl::RegisterProgramAssembly();
        programs = Mrw::CPtr<Spl::CProgramAssembly>(new Spl::CProgramAssembly);
        AddStubFunction(*programs, programs->AddModule(u"m0", true, {}), u"measure", 3, {26, 23, 23});
        native = {programs->GetHash(), entries, 1, nullptr, nullptr, ids, signatures};
        RegisterAssemblyNativeCode(native);
        for (const auto& [first, second] : pairs) tables.diffCodes.push_back({{first, -1}, {second, -1}, 0});
        g_behaviours.clear();
        g_runs = 0;
    }
    ~CDiffPrograms() {
        UnregisterAssemblyNativeCode(native);
        Spl::UnregisterProgramAssembly();
        g_behaviours.clear();
    }
    CDiffPrograms(const CDiffPrograms&) = delete;
    CDiffPrograms& operator=(const CDiffPrograms&) = delete;

    Bytes CodeFile() const { return CodeFileOf(*programs, tables); }
    // A loaded code base of the given name, as the patterns manager would hold it.
    Mrw::CPtr<IPatternSet> Code(const Mrw::CUnicodeString& name = u"Normal") const {
        const Bytes bytes = CodeFile();
        Mrw::CMemoryFile in(bytes.data(), bytes.size());
        Mrw::CArchive archive(in, Mrw::CArchive::load);
        Mrw::CPtr<CStructCode> code(new CStructCode(name));
        code->LoadFrom(archive);
        return Mrw::CPtr<IPatternSet>(code.Get());
    }
    uint32_t Hash() const { return programs->GetHash(); }

    Mrw::CPtr<Spl::CProgramAssembly> programs;
    CStructCodeTables tables;

private:
    const Spl::TNativeFunction entries[1] = {reinterpret_cast<Spl::TNativeFunction>(&Measure)};
    const int32_t ids[1] = {0};
    Spl::CNativeSignature signatures[1] = {{3, 3, {26, 23, 23}}};
    Spl::CAssemblyNativeCode native{};
};

inline Bytes WriteSet(uint32_t hash, const std::vector<CStructDiffRecord>& records) {
    Mrw::CMemoryFile file;
    Mrw::CArchive archive(file, Mrw::CArchive::store);
    CStructPatternSet::Write(archive, hash, records);
    archive.Close();
    return Bytes(file.GetData(), file.GetData() + file.GetSize());
}

inline void LoadSet(CStructPatternSet& set, const Bytes& bytes, const char16_t* fileName = u"test.str") {
    Mrw::CMemoryFile in(bytes.data(), bytes.size());
    in.SetFileName(fileName);
    Mrw::CArchive archive(in, Mrw::CArchive::load);
    set.Load(archive);
}

}  // namespace StructDiffTest
