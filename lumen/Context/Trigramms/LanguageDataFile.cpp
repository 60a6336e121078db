// The language data file: writer, up-to-date test, validating reader and language signature.
#include "lumen/Context/Trigramms/LanguageDataFile.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "lumen/VidOvide/classifiers/MappedBase.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Trigramms {
namespace {

constexpr const char* kProductName = "Quillon Scrivora";
constexpr const char* kBuildVersion = "8.0.0.1126";

void Mix(uint32_t& h, uint32_t x) { h = std::rotl(h, 5) ^ x; }

template <class F>
void ForEachIn(const Mrw::CUnicodeSet& set, F f) {
    for (int c = set.Next(0); c >= 0; c = set.Next(c + 1)) f(static_cast<char16_t>(c));
}

std::filesystem::path PathOf(const Mrw::CUnicodeString& name) { return std::filesystem::path(name.ToUtf8()); }

// A record of size bytes reserved, filled and copied; its offset.
uint32_t AddRecord(CMappedBase& base, const void* bytes, size_t size) {
    const uint32_t offset = base.ReserveSpace(static_cast<uint32_t>(size));
    if (size) std::memcpy(base.GetRecord(offset), bytes, size);
    return offset;
}

[[noreturn]] void Invalid(const Mrw::CUnicodeString& fileName) {
    Mrw::GenerateCheck(ERR_LU_TRIGRAMMS_INVALID_FILE, fileName);
}
[[noreturn]] void BadVersion(const Mrw::CUnicodeString& fileName) {
    Mrw::GenerateCheck(ERR_LU_TRIGRAMMS_INVALID_VERSION, fileName);
}

bool HeaderIsCurrent(const SLanguageDataHeader& h, int16_t language) {
    return h.magic == HeaderMagic && h.version == FormatVersion && h.reserved8 == 0 &&
           h.secondVersion == SecondFormatVersion && h.reserved16 == 0 && h.reserved20 == 0 &&
           h.build == BuildNumber && h.language == language &&
           h.signature == ComputeLanguageSignature(language);
}

}  // namespace

uint32_t ComputeLanguageSignature(int16_t language) {
    if (!LangInfo::IsValidLanguageId(language)) MRW_INTERNAL_ERROR();
    uint32_t h = 0;
    Mrw::CUnicodeSet s = UnicodeLangInfo::GetLanguageAlphabet(language);
    ForEachIn(s, [&](char16_t c) { Mix(h, c); });
    s |= UnicodeLangInfo::MakeSetFromNames("/ - -- +");
    s.Add(u'-');
    s.Add(UnicodeLangInfo::GetCharacter("CARRY"));
    s.Add(UnicodeLangInfo::GetCharacter("NewLine"));
    if (s.Has(0)) MRW_INTERNAL_ERROR();
    ForEachIn(s, [&](char16_t c) { Mix(h, c); });
    Mix(h, 11);
    h = std::rotl(h, 5);
    ForEachIn(s, [&](char16_t c) {
        Mix(h, static_cast<uint32_t>(UnicodeLangInfo::GetCharacterCase(c)));
        for (int m = 0; m < 4; ++m) {
            Mix(h, UnicodeLangInfo::MakeLower(c, language, m));
            Mix(h, UnicodeLangInfo::MakeUpper(c, language, m));
            Mix(h, UnicodeLangInfo::MakeTitle(c, language, m));
            for (int kind : {1, 2, 4, 8}) {
                const Mrw::CUnicodeString text = UnicodeLangInfo::ConvertCharacter(kind, c, language, m);
                for (char16_t x : text.View()) Mix(h, x);
            }
        }
    });
    const CTranslationTable& table = GetGlobalTranslationTable();
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) {
        if (g >= FirstUserGrapheme && g <= LastUserGrapheme) continue;
        const CTranslationTable::CEntry& entry = table.Get(g);
        for (int i = 0; i < entry.count; ++i) {
            const CTranslation& t = *entry.translations[i];
            if (t.Languages() && !t.Languages()->Has(language)) continue;
            bool touches = false;
            for (int k = 0; k < t.Length() && !touches; ++k) touches = s.Has(t.Text()[k]);
            if (!touches) continue;
            Mix(h, static_cast<uint32_t>(g));
            Mix(h, t.Flags());
            for (int k = 0; k < t.Length(); ++k) Mix(h, t.Text()[k]);
        }
    }
    return h;
}

void WriteLanguageDataFile(const SLanguageData& data, const Mrw::CUnicodeString& fileName) {
    const int n = data.representatives;
    if (n < 1 || n > MaxFileRepresentatives || data.grid.empty() || data.pool.size() > MaxPoolSize ||
        data.characters.size() != CharacterTableSize || data.general.size() != size_t(TrigramSetBytes(n)) ||
        data.initial.size() != data.general.size() || data.final.size() != data.general.size())
        MRW_INTERNAL_ERROR();

    const std::filesystem::path target = PathOf(fileName);
    const std::filesystem::path temporary =
        target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
    const Mrw::CUnicodeString temporaryName = Mrw::CUnicodeString::FromUtf8(temporary.string());
    try {
        CMappedBase base(temporaryName, CMappedBase::CreateAlways, false);
        std::string banner = "\r\n\r\nLanguage data file. Do not edit!\r\n";
        banner += std::string(kProductName) + " build version: " + kBuildVersion + "\r\n\r\n";
        AddRecord(base, banner.data(), banner.size());
        SLanguageDataHeader h{};
        const uint32_t headerOffset = base.ReserveSpace(HeaderSize);
        h.magic = HeaderMagic;
        h.version = FormatVersion;
        h.secondVersion = SecondFormatVersion;
        h.build = BuildNumber;
        h.language = data.language;
        h.signature = ComputeLanguageSignature(data.language);
        h.representatives = n;
        h.pool = AddRecord(base, data.pool.data(), data.pool.size());
        h.gridCounts[0] = static_cast<int32_t>(data.grid.size());
        std::vector<uint8_t> grid(data.grid.size() * 2);
        for (size_t g = 0; g < data.grid.size(); ++g) {
            grid[2 * g] = static_cast<uint8_t>(data.grid[g]);
            grid[2 * g + 1] = static_cast<uint8_t>(data.grid[g] >> 8);
        }
        h.gridOffsets[0] = AddRecord(base, grid.data(), grid.size());
        h.generalSet = AddRecord(base, data.general.data(), data.general.size());
        h.initialSet = AddRecord(base, data.initial.data(), data.initial.size());
        h.finalSet = AddRecord(base, data.final.data(), data.final.size());
        h.characterTable = AddRecord(base, data.characters.data(), data.characters.size());
        std::memcpy(base.GetRecord(headerOffset), &h, HeaderSize);
        base.SetRoot(headerOffset);
        base.Close();
        std::filesystem::rename(temporary, target);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

bool LanguageDataNeedsCompiling(const Mrw::CUnicodeString& fileName, int16_t language) {
    if (::access(fileName.ToUtf8().c_str(), R_OK) != 0) return true;
    try {
        CMappedBase base(fileName, CMappedBase::OpenExisting, true);
        const uint32_t root = base.GetRoot();
        if (!base.IsRecord(root, HeaderSize)) return true;
        SLanguageDataHeader h;
        std::memcpy(&h, base.GetRecord(root), HeaderSize);
        return !HeaderIsCurrent(h, language);
    } catch (const Mrw::CException&) {
        // A damaged container is compiled anew rather than left to fail every recognition.
        return true;
    }
}

CLanguageDataView::CLanguageDataView(const Mrw::CUnicodeString& fileName, int16_t language)
    : m_base(std::make_unique<CMappedBase>(fileName, CMappedBase::OpenExisting, true)) {
    const CMappedBase& base = *m_base;
    const uint32_t root = base.GetRoot();
    if (!base.IsRecord(root, HeaderSize)) Invalid(fileName);
    SLanguageDataHeader h;
    std::memcpy(&h, base.GetRecord(root), HeaderSize);
    if (h.magic != HeaderMagic) Invalid(fileName);
    if (h.version != FormatVersion || h.reserved8 > 0) BadVersion(fileName);
    if (h.secondVersion != SecondFormatVersion || h.reserved16 != 0) BadVersion(fileName);
    if (h.language != language) BadVersion(fileName);
    if (h.signature != ComputeLanguageSignature(language)) BadVersion(fileName);
    if (h.representatives <= 0 || h.characterTable == 0 || h.pool == 0 || h.generalSet == 0 ||
        h.initialSet == 0 || h.finalSet == 0)
        Invalid(fileName);
    // Bounds the header does not state but every later read relies on.
    if (h.representatives > MaxFileRepresentatives) Invalid(fileName);
    m_n = h.representatives;
    m_build = h.build;
    const uint32_t setBytes = static_cast<uint32_t>(TrigramSetBytes(m_n));
    auto record = [&](uint32_t offset, uint32_t size) -> const uint8_t* {
        if (!base.IsRecord(offset, size)) Invalid(fileName);
        return base.GetRecord(offset);
    };
    m_general = record(h.generalSet, setBytes);
    m_initial = record(h.initialSet, setBytes);
    m_final = record(h.finalSet, setBytes);
    m_characters = record(h.characterTable, CharacterTableSize);
    if (m_characters[0] != 0) Invalid(fileName);
    for (int c = 0; c < CharacterTableSize; ++c)
        if (m_characters[c] >= m_n) Invalid(fileName);
    m_pool = record(h.pool, 1);
    // The pool's length is not stored: it ends where the next record's marker begins.
    uint32_t poolEnd = base.DataEnd();
    for (uint32_t other : {root, h.characterTable, h.gridOffsets[0], h.generalSet, h.initialSet, h.finalSet})
        if (other > h.pool) poolEnd = std::min(poolEnd, other < h.pool + 2 ? h.pool : other - 2);
    const uint32_t poolSize = std::min<uint32_t>(poolEnd - h.pool, MaxPoolSize);

    if (h.gridCounts[0] < 0 || h.gridCounts[0] >= GraphemeIdsCount || h.gridOffsets[0] == 0)
        BadVersion(fileName);
    m_gridCount = h.gridCounts[0];
    m_grid = record(h.gridOffsets[0], static_cast<uint32_t>(m_gridCount) * 2);
    for (int g = 0; g < m_gridCount; ++g) {
        const uint16_t entry = static_cast<uint16_t>(m_grid[2 * g] | m_grid[2 * g + 1] << 8);
        if (entry == NoGridString) continue;
        if (!IsDefinedGrapheme(g) || (g >= FirstUserGrapheme && g <= LastUserGrapheme)) BadVersion(fileName);
        // The string lies in the pool, ends there, and names only representatives of the sets.
        uint32_t k = entry;
        for (; k < poolSize && m_pool[k] != 0; ++k)
            if (m_pool[k] >= m_n) Invalid(fileName);
        if (k >= poolSize) Invalid(fileName);
    }
}

CLanguageDataView::~CLanguageDataView() = default;

const uint8_t* CLanguageDataView::GridString(int g) const noexcept {
    if (g < 0 || g >= m_gridCount) return nullptr;
    const uint16_t entry = static_cast<uint16_t>(m_grid[2 * g] | m_grid[2 * g + 1] << 8);
    return entry == NoGridString ? nullptr : m_pool + entry;
}

}  // namespace Trigramms
