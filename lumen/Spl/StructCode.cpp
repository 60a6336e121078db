// The standard patterns file, little-endian throughout (dword = 32 bits):
//
//   offset   size      field
//   0        4         magic "SVSP"
//   4        1 or 5    version 33, compact integer
//   …        4 + n     banner, a counted narrow string (read and discarded)
//   …        1         table set: 0 the first operation library, 1 the second
//   …        …         the program assembly (its own format)
//   …        4         flags; bit 0 clear: the file ends here
//   …        4         the table set's identifier (0xdca5581e or 0x801032c1)
//   …        4         pattern count P, then P records of 9 bytes:
//                        grapheme int16, variant int16, enabled byte 0/1, module int32
//   …        4         differential code count D, then D records of 12 bytes:
//                        grapheme, variant, grapheme, variant (int16), module int32
//   …        4         module count M, then M module indices (int32)
//
// Our rules on reading: patterns ascend by grapheme and differential codes strictly ascend
// by (grapheme, variant, grapheme, variant), since the index and the binary search rely on
// both; an invalid identifier, single or paired, is ERR_BAD_ARCHIVE; every count is bounded
// by the bytes left; a module index must name a module of the assembly. After the assembly
// is read every function must pass the verifier before compiled code is looked up.
#include "lumen/Spl/StructCode.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "lumen/Spl/Verifier.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

constexpr int kPatternRecord = 9;
constexpr int kDiffRecord = 12;
constexpr int kModuleRecord = 4;

Mrw::CPtr<IPatternSet> CreateStructCode(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString& path,
                                        const CContextGraphemeSet*, const CPatternThresholds*) {
    return Mrw::CPtr<IPatternSet>(new CStructCode(subtype, path));
}

struct CStructCodeKindRegistration {
    CPatternsKindRecord record;
    CStructCodeKindRegistration() { RegisterPatternsKind(u"StructCode", record, u"spt", CreateStructCode); }
    ~CStructCodeKindRegistration() { UnregisterPatternsKind(record); }
};
CStructCodeKindRegistration g_structCodeKind;

std::string Banner() {
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d.%d.%d", 8, 0, 0, 1126);
    char banner[160];
    std::snprintf(banner, sizeof banner,
                  "\r\n\r\nStandard patterns file. Do not edit!\r\n%s build version %s\r\n\r\n",
                  "Quillon Scrivora", version);
    return banner;
}

// A count that the bytes left can hold.
int32_t ReadCount(Mrw::CArchive& archive, int recordSize) {
    const int32_t count = archive.ReadInt<int32_t>();
    archive.Check(count >= 0);
    archive.CheckCount(uint64_t(count), size_t(recordSize));
    return count;
}

}  // namespace

std::tuple<int, int, int, int> PairOrderKey(const CStructPatternId& a, const CStructPatternId& b) noexcept {
    return std::make_tuple(int(a.grapheme), int(a.variant), int(b.grapheme), int(b.variant));
}

CStructPatternId ReadStructPatternId(Mrw::CArchive& archive) {
    CStructPatternId id;
    id.grapheme = archive.ReadInt<int16_t>();
    id.variant = archive.ReadInt<int16_t>();
    return id;
}

void WriteStructPatternId(Mrw::CArchive& archive, const CStructPatternId& id) {
    archive.WriteInt<int16_t>(id.grapheme);
    archive.WriteInt<int16_t>(id.variant);
}

bool CStructPatternId::IsValid() const noexcept {
    return IsEmpty() || (grapheme >= 0 && IsDefinedGrapheme(grapheme) && variant >= -1);
}

bool IsValidIdPair(const CStructPatternId& first, const CStructPatternId& second) noexcept {
    if (first.IsEmpty() && second.IsEmpty()) return true;
    return !first.IsEmpty() && !second.IsEmpty() && first.IsValid() && second.IsValid() &&
           first.grapheme < second.grapheme;
}

CStructCode::CStructCode(const Mrw::CUnicodeString& name)
    : m_name(name), m_library(&FirstTypographicLibrary) {
    m_assembly = Mrw::DoCreateObject<Spl::IAssembly>(u"Spl.Assembly");
    if (m_assembly.IsNull()) Mrw::GenerateInternalError("VidOvide/Errors", 114);
    m_assembly->SetName(m_name);
}

CStructCode::CStructCode(const Mrw::CUnicodeString& name, const Mrw::CUnicodeString& fileName)
    : CStructCode(name) {
    Load(fileName);
}

CStructCode::~CStructCode() = default;

void CStructCode::Load(const Mrw::CUnicodeString& fileName, const CGridSet*) {
    Mrw::CFile file(fileName, Mrw::CFile::openRead | Mrw::CFile::shareDenyWrite | Mrw::CFile::openNoInherit);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    LoadFrom(archive);
    archive.Close();
    m_fileName = fileName;
}

void CStructCode::Reload() {
    const Mrw::CUnicodeString fileName = m_fileName;
    m_assembly = Mrw::DoCreateObject<Spl::IAssembly>(u"Spl.Assembly");
    if (m_assembly.IsNull()) Mrw::GenerateInternalError("VidOvide/Errors", 114);
    m_assembly->SetName(m_name);
    Load(fileName);
}

CStructCode* CStructCode::CloneForGridSet(const CGridSet&) const {
    Mrw::GenerateInternalError("VidOvide/StructCode", 31);
}

CGridSet CStructCode::GetGridSet() const {
    CGridSet set;
    set.Clear();
    for (const auto& p : m_patterns) set.Add(p->id.grapheme);
    return set;
}

void CStructCode::SelectTableSet(bool second) noexcept {
    m_library = second ? &SecondTypographicLibrary : &FirstTypographicLibrary;
}

Spl::IAssembly& CStructCode::Assembly() const {
    if (m_assembly.IsNull()) Mrw::GenerateInternalError("VidOvide/StructCode", 72);
    return *m_assembly;
}

Mrw::CPtr<Spl::IModule> CStructCode::ReadModule(Mrw::CArchive& archive) {
    const int32_t index = archive.ReadInt<int32_t>();
    archive.Check(index >= 0);
    Mrw::CPtr<Spl::IModule> module = Assembly().GetModule(index);
    archive.Check(!module.IsNull());
    return module;
}

void CStructCode::LoadFrom(Mrw::CArchive& archive) {
    archive.Check(archive.ReadInt<uint32_t>() == kMagic);
    if (archive.ReadSmallValue() != kVersion) archive.ThrowBadVersion();
    (void)archive.ReadString();
    const uint8_t tableSet = archive.ReadInt<uint8_t>();
    archive.Check(tableSet <= 1);
    SelectTableSet(tableSet == 1);

    uint32_t flags = 0;
    Spl::IAssembly& assembly = Assembly();
    assembly.Serialize(archive, &flags);
    flags = archive.ReadInt<uint32_t>();
    m_flags = flags;
    m_patterns.clear();
    m_diffCodes.clear();
    m_modules.clear();
    m_index = CGraphemeRunIndex();
    if ((flags & 1) == 0) return;

    // Compiled code is bound only to programs that passed the verifier.
    auto* programs = dynamic_cast<Spl::CProgramAssembly*>(&assembly);
    if (!programs) Mrw::GenerateInternalError("VidOvide/Errors", 114);
    Spl::VerifyAssembly(*programs, archive.Name());
    assembly.SetNativeCode(FindAssemblyNativeCode(assembly.GetHash()));

    if (archive.ReadInt<uint32_t>() != m_library->signature) archive.ThrowBadVersion();

    const int32_t patterns = ReadCount(archive, kPatternRecord);
    for (int32_t i = 0; i < patterns; ++i) {
        auto p = std::make_unique<CStructPattern>(*this);
        p->id = ReadStructPatternId(archive);
        archive.Check(p->id.IsValid());
        archive.Check(m_patterns.empty() || m_patterns.back()->id.grapheme <= p->id.grapheme);
        const uint8_t enabled = archive.ReadInt<uint8_t>();
        archive.Check(enabled <= 1);
        p->enabled = enabled == 1;
        p->module = ReadModule(archive);
        m_patterns.push_back(std::move(p));
    }

    const int32_t diffCodes = ReadCount(archive, kDiffRecord);
    for (int32_t i = 0; i < diffCodes; ++i) {
        auto d = std::make_unique<CStructDiffPatternCode>(*this);
        d->first = ReadStructPatternId(archive);
        d->second = ReadStructPatternId(archive);
        archive.Check(IsValidIdPair(d->first, d->second));
        archive.Check(m_diffCodes.empty() ||
                      PairOrderKey(m_diffCodes.back()->first, m_diffCodes.back()->second) <
                          PairOrderKey(d->first, d->second));
        d->module = ReadModule(archive);
        m_diffCodes.push_back(std::move(d));
    }

    const int32_t modules = ReadCount(archive, kModuleRecord);
    for (int32_t i = 0; i < modules; ++i) {
        auto m = std::make_unique<CStructModule>(*this);
        m->module = ReadModule(archive);
        m_modules.push_back(std::move(m));
    }

    m_index = CGraphemeRunIndex::FromLowerBounds(m_patterns.size(), kIndexSize,
                                                 [&](size_t k) { return int64_t(m_patterns[k]->id.grapheme); });
}

void CStructCode::Write(Mrw::CArchive& archive, Spl::IAssembly& assembly, const CStructCodeTables& tables) {
    archive.WriteInt<uint32_t>(kMagic);
    archive.WriteSmallValue(kVersion);
    archive.WriteString(Banner());
    archive.WriteInt<uint8_t>(tables.secondTableSet ? 1 : 0);
    uint32_t flags = 0;
    assembly.Serialize(archive, &flags);
    archive.WriteInt<uint32_t>(tables.flags);
    if ((tables.flags & 1) == 0) return;
    archive.WriteInt<uint32_t>(tables.secondTableSet ? Spl::kSecondLibrarySignature : Spl::kFirstLibrarySignature);
    archive.WriteInt<int32_t>(int32_t(tables.patterns.size()));
    for (const auto& p : tables.patterns) {
        WriteStructPatternId(archive, p.id);
        archive.WriteInt<uint8_t>(p.enabled ? 1 : 0);
        archive.WriteInt<int32_t>(p.module);
    }
    archive.WriteInt<int32_t>(int32_t(tables.diffCodes.size()));
    for (const auto& d : tables.diffCodes) {
        WriteStructPatternId(archive, d.first);
        WriteStructPatternId(archive, d.second);
        archive.WriteInt<int32_t>(d.module);
    }
    archive.WriteInt<int32_t>(int32_t(tables.modules.size()));
    for (int32_t m : tables.modules) archive.WriteInt<int32_t>(m);
}

CStructCodeTables CStructCode::Describe() const {
    CStructCodeTables tables;
    tables.secondTableSet = m_library == &SecondTypographicLibrary;
    tables.flags = m_flags;
    for (const auto& p : m_patterns) tables.patterns.push_back({p->id, p->enabled, p->module->GetIndex()});
    for (const auto& d : m_diffCodes) tables.diffCodes.push_back({d->first, d->second, d->module->GetIndex()});
    for (const auto& m : m_modules) tables.modules.push_back(m->module->GetIndex());
    return tables;
}

int32_t CStructCode::FindPattern(int32_t grapheme, int32_t variant) const {
    if (grapheme < 0 || grapheme >= kIndexSize - 1) Mrw::GenerateInternalError("VidOvide/StructCode", 124);
    if (!IsDefinedGrapheme(grapheme)) Mrw::GenerateInternalError("VidOvide/StructCode", 125);
    for (int32_t i = m_index.First(grapheme), end = m_index.End(grapheme); i < end; ++i) {
        const CStructPatternId& id = m_patterns[size_t(i)]->id;
        if (id.variant == variant && id.grapheme == grapheme) return i;
    }
    return -1;
}

int32_t CStructCode::FindDiffPatternCode(int32_t grapheme1, int32_t variant1, int32_t grapheme2,
                                         int32_t variant2) const {
    const auto fits = [](int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (!fits(grapheme1) || !fits(variant1) || !fits(grapheme2) || !fits(variant2) ||
        !IsValidIdPair({int16_t(grapheme1), int16_t(variant1)}, {int16_t(grapheme2), int16_t(variant2)}))
        Mrw::GenerateInternalError("VidOvide/StructCode", 222);
    const auto key = std::make_tuple(int(grapheme1), int(variant1), int(grapheme2), int(variant2));
    size_t low = 0, high = m_diffCodes.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const auto here = PairOrderKey(m_diffCodes[middle]->first, m_diffCodes[middle]->second);
        if (here < key) low = middle + 1;
        else if (key < here) high = middle;
        else return int32_t(middle);
    }
    return -1;
}
