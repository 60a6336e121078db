// The structural code base: one standard patterns file ("StructCode", extension "spt"). It
// holds a program assembly of structural programs and three tables that bind recognition
// keys to modules of that assembly: the structural patterns (one per grapheme variant), the
// differential pattern codes (one per pair of graphemes) and a plain list of modules.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/graphemes/GraphemeRunIndex.h"
#include "lumen/public/PatternsManager.h"
#include "lumen/Spl/TypographicLibrary.h"
#include "platform/Marrow/Archive.h"
#include <tuple>

#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"
#include "platform/Spl/Assembly.h"

class CStructCode;

// (grapheme, variant); (0, -1) is the empty identifier.
struct CStructPatternId {
    int16_t grapheme = 0;
    int16_t variant = -1;

    bool IsEmpty() const noexcept { return grapheme == 0 && variant == -1; }
    // Empty, or a defined grapheme with variant -1 (all variants) or >= 0.
    bool IsValid() const noexcept;
    friend bool operator==(const CStructPatternId&, const CStructPatternId&) = default;
};
// Both empty, or both valid with the first grapheme below the second.
bool IsValidIdPair(const CStructPatternId& first, const CStructPatternId& second) noexcept;
// The order of pairs in the files' sorted tables: first, then second, grapheme before variant.
std::tuple<int, int, int, int> PairOrderKey(const CStructPatternId& first, const CStructPatternId& second) noexcept;
// An identifier in the files: grapheme and variant, two 16-bit integers.
CStructPatternId ReadStructPatternId(Mrw::CArchive& archive);
void WriteStructPatternId(Mrw::CArchive& archive, const CStructPatternId& id);

class CStructPattern {
public:
    explicit CStructPattern(CStructCode& owner) : m_owner(&owner) {}
    virtual ~CStructPattern() = default;

    CStructCode& GetOwner() const noexcept { return *m_owner; }
    CStructPatternId id;
    bool enabled = true;
    // Function 0 is the pattern's program.
    Mrw::CPtr<Spl::IModule> module;

private:
    CStructCode* m_owner;
};

class CStructDiffPatternCode {
public:
    explicit CStructDiffPatternCode(CStructCode& owner) : m_owner(&owner) {}
    virtual ~CStructDiffPatternCode() = default;

    CStructCode& GetOwner() const noexcept { return *m_owner; }
    CStructPatternId first;
    CStructPatternId second;
    Mrw::CPtr<Spl::IModule> module;

private:
    CStructCode* m_owner;
};

class CStructModule {
public:
    explicit CStructModule(CStructCode& owner) : m_owner(&owner) {}
    virtual ~CStructModule() = default;

    CStructCode& GetOwner() const noexcept { return *m_owner; }
    Mrw::CPtr<Spl::IModule> module;

private:
    CStructCode* m_owner;
};

// The tables of a file as module indices: what the writer takes and Describe gives.
struct CStructCodeTables {
    struct SPattern {
        CStructPatternId id;
        bool enabled = true;
        int32_t module = 0;
    };
    struct SDiffCode {
        CStructPatternId first;
        CStructPatternId second;
        int32_t module = 0;
    };
    bool secondTableSet = false;
    // Bit 0: the tables follow the assembly.
    uint32_t flags = 1;
    std::vector<SPattern> patterns;
    std::vector<SDiffCode> diffCodes;
    std::vector<int32_t> modules;
};

class CStructCode : public CPatterns, public IPatternSet {
public:
    static constexpr uint32_t kMagic = 0x50535653;  // "SVSP"
    static constexpr int32_t kVersion = 33;
    static constexpr int kIndexSize = 131073;

    // An empty base of the set name with its assembly ("Spl.Assembly"), the first table set
    // selected; nothing loaded.
    explicit CStructCode(const Mrw::CUnicodeString& name);
    // The same, then Load(fileName).
    CStructCode(const Mrw::CUnicodeString& name, const Mrw::CUnicodeString& fileName);
    ~CStructCode() override;
    CStructCode(const CStructCode&) = delete;
    CStructCode& operator=(const CStructCode&) = delete;

    // CPatterns. The grid set is not used by this kind.
    void Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid = nullptr) override;
    // No restricted copies of this kind: an internal error.
    CStructCode* CloneForGridSet(const CGridSet& grid) const override;
    // The grapheme of every pattern, the set built.
    CGridSet GetGridSet() const override;
    void GetGraphemes(CGridSet& graphemes) const { graphemes = GetGridSet(); }
    void SelectTableSet(bool second) noexcept;
    const Spl::CTypographicLibrary& GetLibrary() const noexcept { return *m_library; }

    // IPatternSet: the body is the base itself; Reload reads the file again.
    Mrw::CPtr<Mrw::IObject> GetBody() override { return Mrw::CPtr<Mrw::IObject>(this); }
    void Update(const CContextGraphemeSet&) override {}
    void Reload() override;

    // Reads the file from the archive. Every refusal is ERR_BAD_ARCHIVE or
    // ERR_BAD_ARCHIVE_VERSION naming the archive's file; the base is then partly filled and
    // to be discarded.
    void LoadFrom(Mrw::CArchive& archive);
    // Writes a file that LoadFrom reads: assembly and tables as given.
    static void Write(Mrw::CArchive& archive, Spl::IAssembly& assembly, const CStructCodeTables& tables);
    // The loaded tables as module indices, for writing them again.
    CStructCodeTables Describe() const;

    // The position of the pattern of (grapheme, variant), or -1. A grapheme outside 0..131071
    // or not defined is an internal error.
    int32_t FindPattern(int32_t grapheme, int32_t variant) const;
    // The position of the code of the identifier pair, or -1 (binary search). A pair that is
    // not valid is an internal error.
    int32_t FindDiffPatternCode(int32_t grapheme1, int32_t variant1, int32_t grapheme2, int32_t variant2) const;

    Spl::IAssembly& Assembly() const;
    int32_t GetPatternCount() const noexcept { return int32_t(m_patterns.size()); }
    CStructPattern& GetPattern(int32_t i) const { return *m_patterns.at(size_t(i)); }
    int32_t GetDiffCodeCount() const noexcept { return int32_t(m_diffCodes.size()); }
    CStructDiffPatternCode& GetDiffCode(int32_t i) const { return *m_diffCodes.at(size_t(i)); }
    int32_t GetModuleCount() const noexcept { return int32_t(m_modules.size()); }
    CStructModule& GetModule(int32_t i) const { return *m_modules.at(size_t(i)); }
    const Mrw::CUnicodeString& GetName() const noexcept { return m_name; }

private:
    Mrw::CPtr<Spl::IModule> ReadModule(Mrw::CArchive& archive);

    Mrw::CUnicodeString m_name;
    Mrw::CUnicodeString m_fileName;
    std::vector<std::unique_ptr<CStructPattern>> m_patterns;
    std::vector<std::unique_ptr<CStructDiffPatternCode>> m_diffCodes;
    std::vector<std::unique_ptr<CStructModule>> m_modules;
    CGraphemeRunIndex m_index;
    uint32_t m_flags = 0;
    const Spl::CTypographicLibrary* m_library;
    Mrw::CPtr<Spl::IAssembly> m_assembly;
};
