// The user patterns file: the stored patterns of one cache and its scale list.
//
// Little-endian, through the object library's archive (Archive.h gives the string and count
// encodings). Version 6, as written:
//
//   offset  size  field
//   0       4     magic "HCAC"                    else ERR_BAD_ARCHIVE
//   4       4     format code, 7                  else ERR_BAD_ARCHIVE_VERSION
//   8       4     reserved, 0
//   12      4     pattern count, >= 0             else ERR_BAD_ARCHIVE
//   16      4     version, 6 (0..6 are read)      else ERR_BAD_ARCHIVE_VERSION
//   20      12    reserved, three zero int32
//   32      var   banner: 8-bit string (from version 4), read and discarded
//           var   pattern records, head of the list first
//           var   scale list (from version 5): int32 count >= 0, then count int32 values,
//                 each >= 1 or -1
//
// A record, version 6:
//
//   size  field
//   4     grapheme; 0 for a user grapheme, whose identity is then its name
//   var   name: UTF-16 string
//   4     position 0..2        4  image class 0..1    4  style flags    4  letter case 0..3
//   4     source width         4  source height       4  source base line
//   4     map width W          4  map height H        4  map base line
//   4     x margin MX          4  y margin MY         4  sample weight  4  weight
//   4     gray sum             4  gray count
//   2·(W + 2·MX + 1)·(H + 2·MY)  the map: H + 2·MY rows of W + 2·MX + 1 int16 prefix sums
//
// Older records: versions 0..5 have an int16 grapheme; the name (UTF-16 string, the same
// encoding as version 6) is present when the grapheme is 0 or the version is 3 or more.
// Versions 0 and 1 pack letter case (bits 0..3) and position (bits 4..7) in one int32, image
// class and style 0; versions 2 and 3 add image class (bits 8..11) and italic (style 4) when
// bits 12..13 are set; versions 4 and 5 have the four int32 of version 6. Gray sum and count
// come with version 6.
//
// The reader treats the file as hostile: every count and map size is checked, in 64 bits,
// against the bytes left before anything is allocated; a damaged record is dropped with its
// message, and a file that ends early keeps the patterns read before, after the user agreed.
#include "lumen/LineFrag/Cache.h"

#include <algorithm>
#include <cmath>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Format.h"

namespace {

constexpr uint32_t kMagic = 0x43414348u;  // "HCAC"
constexpr int32_t kFormatCode = 7;
constexpr int32_t kVersion = 6;
constexpr int kUserFirst = 0x4000;
constexpr int kUserLast = 0x43FF;
constexpr int kGraphemeLimit = 256 * 16 * 32;  // the codes a grapheme set holds
// Larger maps cannot be addressed by the 16-bit run words of a candidate.
constexpr int64_t kMaxMapSide = 32766;
constexpr const char* kProductName = "Quillon Scrivora";
constexpr const char* kBuildVersion = "0.1.0.0";

enum : uint32_t { kUpgraded = 1, kGraphemesLimit = 2, kInvalidCharacters = 4, kCorrupted = 8 };

constexpr int kMbOkCancel = 1;
constexpr int kMbYesNo = 4;
constexpr int kMbIconWarning = 0x30;

bool IsUserGrapheme(int g) { return g >= kUserFirst && g <= kUserLast; }

// Control characters cannot stand in a pattern's name.
bool HasForbiddenCharacter(const std::u16string& name) {
    return std::any_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

std::string Banner() {
    return "\r\n\r\nUser patterns file. Do not edit!\r\n" + std::string(kProductName) +
           " build version: " + kBuildVersion + " \r\n\r\n";
}

int NewLineGrapheme() {
    static const int newLine = [] {
        int id = 0;
        return FindGraphemeByName("NewLine", id) ? id : -1;
    }();
    return newLine;
}

// Whether text is the grapheme's own: its text or one of its translations.
bool IsTextOf(int grapheme, const std::u16string& text) {
    if (std::u16string_view(GetGraphemeText(grapheme).View()) == text) return true;
    const CTranslationTable& table = GetGlobalTranslationTable();
    if (!table.Has(grapheme)) return false;
    const CTranslationTable::CEntry& e = table.Get(grapheme);
    for (int i = 0; i < e.count; ++i) {
        const CTranslation* t = e.translations[i];
        if (std::u16string_view(t->Text(), size_t(t->Length())) == text) return true;
    }
    return false;
}

// The first user grapheme whose text is name, else a new one; 0 when none is free.
int UserGraphemeFor(const std::u16string& name) {
    const Mrw::CUnicodeString text(name.c_str(), int(name.size()));
    const int found = FindUserGrapheme(text);
    return found != 0 ? found : AddUserGrapheme(text);
}

class CPatternsReader {
public:
    CPatternsReader(Mrw::CArchive& archive, int32_t version) : m_ar(archive), m_version(version) {}

    uint32_t Flags() const { return m_flags; }

    // A pattern of the record, or null when the record was dropped.
    std::unique_ptr<CCachePattern> ReadRecord() {
        std::unique_ptr<CCachePattern> p(CCachePattern::CreateEmptyPattern(CCache::NextPatternId()));
        p->stored = true;
        CCachePatternKey& key = p->key;
        int32_t grapheme = m_version >= 6 ? m_ar.ReadInt<int32_t>() : m_ar.ReadInt<int16_t>();
        if (m_version >= 6 || grapheme == 0 || m_version >= 3) {
            const Mrw::CUnicodeString name = m_ar.ReadUnicodeString();
            key.name.assign(name.View());
        }
        int32_t letterCase = 0;
        if (m_version >= 4) {
            key.position = m_ar.ReadInt<int32_t>();
            key.imageClass = m_ar.ReadInt<int32_t>();
            key.styleFlags = m_ar.ReadInt<int32_t>();
            letterCase = m_ar.ReadInt<int32_t>();
        } else {
            const uint32_t word = m_ar.ReadInt<uint32_t>();
            letterCase = int32_t(word & 15u);
            key.position = int32_t((word >> 4) & 15u);
            if (m_version >= 2) {
                key.imageClass = int32_t((word >> 8) & 15u);
                key.styleFlags = (word >> 12) & 3u ? 4 : 0;
            }
        }
        p->letterCase = letterCase;
        bool accept = true;
        if (letterCase < 0 || letterCase > 3 || key.position < 0 || key.position > 2 ||
            key.imageClass < 0 || key.imageClass > 1 || HasForbiddenCharacter(key.name)) {
            Report(kCorrupted, MSG_LU_USER_PATTERN_CONTAINS_CORRUPTED_ITEMS);
            accept = false;
        }
        if (accept) accept = ResolveGrapheme(grapheme, letterCase, key);

        p->sourceWidth = m_ar.ReadInt<int32_t>();
        p->sourceHeight = m_ar.ReadInt<int32_t>();
        p->sourceBaseLine = m_ar.ReadInt<int32_t>();
        p->mapWidth = m_ar.ReadInt<int32_t>();
        p->mapHeight = m_ar.ReadInt<int32_t>();
        p->mapBaseLine = m_ar.ReadInt<int32_t>();
        p->xMargin = m_ar.ReadInt<int32_t>();
        p->yMargin = m_ar.ReadInt<int32_t>();
        p->sampleWeight = m_ar.ReadInt<int32_t>();
        p->weight = m_ar.ReadInt<int32_t>();
        if (m_version >= 6) {
            p->graySum = m_ar.ReadInt<int32_t>();
            p->grayCount = m_ar.ReadInt<int32_t>();
        }
        const int64_t columns = int64_t(p->mapWidth) + 2 * int64_t(p->xMargin) + 1;
        const int64_t rows = int64_t(p->mapHeight) + 2 * int64_t(p->yMargin);
        m_ar.Check(p->mapWidth > 0 && p->mapHeight > 0 && p->xMargin >= 0 && p->yMargin >= 0 &&
                   columns <= kMaxMapSide && rows <= kMaxMapSide);
        if (p->sourceWidth < p->mapWidth || p->sourceHeight < p->mapHeight || p->xMargin < 1 ||
            p->yMargin < 1 || p->sampleWeight < 1 || p->sampleWeight > 32766 || p->weight < 0 || p->weight > 32767 ||
            p->grayCount < 0) {
            if (accept) Report(kCorrupted, MSG_LU_USER_PATTERN_CONTAINS_CORRUPTED_ITEMS);
            accept = false;
        }
        p->xScale = CacheXScale(p->sourceWidth, p->sourceHeight);
        p->yScale = CacheYScale(p->sourceHeight);
        m_ar.CheckCount(uint64_t(columns) * uint64_t(rows), 2);
        p->map.resize(size_t(columns) * size_t(rows));
        for (int16_t& v : p->map) v = m_ar.ReadInt<int16_t>();
        if (!accept) return nullptr;
        if (!MapIsSound(*p)) {
            Report(kCorrupted, MSG_LU_USER_PATTERN_CONTAINS_CORRUPTED_ITEMS);
            return nullptr;
        }
        p->ComputeNorms();
        p->ComputeRightProfile();
        return Normalize(std::move(p));
    }

private:
    void Report(uint32_t flag, CStaticObject<Mrw::CMessage>& message) {
        if (m_flags & flag) return;
        m_flags |= flag;
        Mrw::Warning(message->UnicodeStr());
    }

    bool ResolveGrapheme(int32_t grapheme, int letterCase, CCachePatternKey& key) {
        if (m_version == 0 && (grapheme == 'l' || grapheme == 'I')) {
            grapheme = letterCase == 1 ? 'l' : letterCase == 2 ? 'I' : '|';
        }
        // A defined grapheme keeps its code when the record names it by one of its own texts,
        // or not at all; anything else (a code outside the grapheme sets, a user grapheme, the
        // unknown and line-end graphemes, a name of other letters) is found by its name.
        if (grapheme > 0 && grapheme < kGraphemeLimit && !IsUserGrapheme(grapheme) && IsDefinedGrapheme(grapheme) &&
            grapheme != UnknownGrapheme && grapheme != NewLineGrapheme() &&
            (key.name.empty() || IsTextOf(grapheme, key.name))) {
            key.grapheme = grapheme;
            return true;
        }
        if (key.name.empty()) {
            Report(kInvalidCharacters, MSG_LU_USER_PATTERN_CONTAINS_INVALID_CHARACTERS);
            key.name = u"???";
        }
        key.grapheme = UserGraphemeFor(key.name);
        if (key.grapheme == 0) {
            Report(kGraphemesLimit, MSG_LU_USER_PATTERN_GRAPHEMES_LIMIT_EXCEEDED_WHEN_LOADING);
            return false;
        }
        return true;
    }

    // Every vote within the sample weight and every sum within 16 bits less one.
    static bool MapIsSound(const CCachePattern& p) {
        for (int r = 0; r < p.MapRows(); ++r) {
            const int16_t* row = p.MapRow(r);
            if (row[0] < -32766) return false;
            for (int c = 0; c < p.MapColumns(); ++c) {
                const int vote = row[c + 1] - row[c];
                if (vote < -p.sampleWeight || vote > p.sampleWeight || row[c + 1] < -32766) return false;
            }
        }
        return true;
    }

    // A pattern made under an older normalization is converted to today's sizes, once asked.
    std::unique_ptr<CCachePattern> Normalize(std::unique_ptr<CCachePattern> p) {
        int height = p->sourceHeight, width = p->sourceWidth, baseLine = p->sourceBaseLine;
        if (height > kCacheMaxRows) {
            baseLine = int(int64_t(baseLine) * kCacheMaxRows / height);
            height = kCacheMaxRows;
        }
        if (width >= kCacheMaxColumns) width = kCacheMaxColumns;
        if (width == p->mapWidth && height == p->mapHeight && baseLine == p->mapBaseLine) return p;
        if (!(m_flags & kUpgraded) &&
            Mrw::MessageBoxW(MSG_LU_USER_PATTERN_CONFIRM_UPGRADE->UnicodeStr(), u"Lumen", kMbOkCancel,
                             Mrw::IDOK) != Mrw::IDOK) {
            throw CUserCancelException();
        }
        m_flags |= kUpgraded;
        const auto round = [](int64_t num, int64_t den) {
            return int((2 * num + (num >= 0 ? den : -den)) / (2 * den));
        };
        const int mx = std::max(1, round(int64_t(p->xMargin) * width, p->mapWidth));
        const int my = std::max(1, round(int64_t(p->yMargin) * height, p->mapHeight));
        const CGreyBitmap stretched = CGreyBitmap::Scale(p->RenderGray(), width + 2 * mx, height + 2 * my);
        p->mapWidth = width;
        p->mapHeight = height;
        p->xMargin = mx;
        p->yMargin = my;
        p->mapBaseLine = baseLine;
        p->map.assign(size_t(p->Stride()) * size_t(p->MapRows()), 0);
        if (!p->RebuildFromGray(stretched)) return nullptr;
        return p;
    }

    Mrw::CArchive& m_ar;
    int32_t m_version;
    uint32_t m_flags = 0;
};

bool AskToRecover(const Mrw::CArchive& archive, int64_t read, int64_t count) {
    const Mrw::CUnicodeString text = MSG_LU_USER_PATTERN_CONFIRM_RECOVER->SubstParam(
        archive.Name(), Mrw::NumberToText(read), Mrw::NumberToText(count));
    return Mrw::MessageBoxW(text, u"Lumen", kMbYesNo | kMbIconWarning, Mrw::IDYES) == Mrw::IDYES;
}

}  // namespace

CUserCancelException::~CUserCancelException() = default;

Mrw::CUnicodeString CUserCancelException::GetMessageText() const {
    return Mrw::CUnicodeString(u"The operation was cancelled.");
}

void CCache::Serialize(Mrw::CArchive& archive) {
    if (archive.IsStoring()) {
        int32_t count = 0;
        for (const CCachePattern* p : m_patterns) count += p->stored ? 1 : 0;
        archive.WriteInt<uint32_t>(kMagic);
        archive.WriteInt<int32_t>(kFormatCode);
        archive.WriteInt<int32_t>(0);
        archive.WriteInt<int32_t>(count);
        archive.WriteInt<int32_t>(kVersion);
        for (int i = 0; i < 3; ++i) archive.WriteInt<int32_t>(0);
        archive.WriteString(Banner());
        for (const CCachePattern* p : m_patterns) {
            if (!p->stored) continue;
            const bool user = IsUserGrapheme(p->key.grapheme);
            if (user && p->key.name.empty()) MRW_INTERNAL_ERROR();
            archive.WriteInt<int32_t>(user ? 0 : p->key.grapheme);
            archive.WriteUnicodeString(Mrw::CUnicodeString(p->key.name.c_str(), int(p->key.name.size())));
            for (int32_t v : {p->key.position, p->key.imageClass, p->key.styleFlags, p->letterCase,
                              p->sourceWidth, p->sourceHeight, p->sourceBaseLine, p->mapWidth,
                              p->mapHeight, p->mapBaseLine, p->xMargin, p->yMargin,
                              p->sampleWeight, p->weight, p->graySum, p->grayCount}) {
                archive.WriteInt<int32_t>(v);
            }
            for (int16_t v : p->map) archive.WriteInt<int16_t>(v);
        }
        archive.WriteInt<int32_t>(int32_t(m_scales.size()));
        for (int32_t v : m_scales) archive.WriteInt<int32_t>(v);
        return;
    }

    // Loading replaces everything; a failure before the records leaves the cache empty.
    ReplaceContent({}, {});
    archive.Check(archive.ReadInt<uint32_t>() == kMagic);
    archive.CheckVersion(archive.ReadInt<int32_t>(), kFormatCode, kFormatCode);
    archive.ReadInt<int32_t>();
    const int32_t count = archive.ReadInt<int32_t>();
    archive.Check(count >= 0);
    const int32_t version = archive.ReadInt<int32_t>();
    archive.CheckVersion(version, 0, kVersion);
    for (int i = 0; i < 3; ++i) archive.ReadInt<int32_t>();
    if (version >= 4) archive.ReadString();

    CPatternsReader reader(archive, version);
    std::vector<std::unique_ptr<CCachePattern>> patterns;
    bool recovered = false;
    int64_t read = 0;
    LockUserGraphemeNotifications();
    try {
        for (; read < count; ++read) {
            if (auto p = reader.ReadRecord()) patterns.push_back(std::move(p));
        }
    } catch (const CUserCancelException&) {
        UnlockUserGraphemeNotifications();
        ReplaceContent(std::move(patterns), {-1});
        SetAttributes(1, 1);
        throw;
    } catch (const Mrw::CException& e) {
        UnlockUserGraphemeNotifications();
        Mrw::Warning(e);
        // Nothing read: the file's own error stands.
        if (read == 0) throw;
        if (!AskToRecover(archive, read, count)) {
            ReplaceContent(std::move(patterns), {-1});
            SetAttributes(1, 1);
            throw CUserCancelException();
        }
        recovered = true;
    }
    if (!recovered) UnlockUserGraphemeNotifications();

    const bool recordsClean = !recovered && (reader.Flags() & (kUpgraded | kInvalidCharacters | kCorrupted)) == 0;
    std::vector<int32_t> scales{-1};
    bool scalesClean = true;
    if (version >= 5 && recordsClean) {
        try {
            const int32_t n = archive.ReadInt<int32_t>();
            archive.Check(n >= 0);
            archive.CheckCount(uint64_t(n), 4);
            std::vector<int32_t> values;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t v = archive.ReadInt<int32_t>();
                archive.Check(v >= 1 || v == -1);
                if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
            }
            scales = std::move(values);
        } catch (const Mrw::CException& e) {
            Mrw::Warning(e);
            scalesClean = false;
            if (!AskToRecover(archive, count, count)) {
                ReplaceContent(std::move(patterns), {-1});
                SetAttributes(1, 1);
                throw CUserCancelException();
            }
            scales = {-1};
        }
    }
    ReplaceContent(std::move(patterns), std::move(scales));
    if (!recordsClean || !scalesClean) SetAttributes(1, 1);
}
