#include "lumen/VidOvide/classifiers/ImageBaseFormat.h"

#include <climits>
#include <cstring>

#include "lumen/VidOvide/classifiers/ImageBase.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/images/Group4.h"
#include "lumen/engine/MessageIds.h"
#include "platform/Marrow/Diagnostics.h"

namespace {

CImageBaseFormatSupport* g_formats = nullptr;

constexpr int kMaxSide = 32766;

bool IsRecordGrapheme(uint32_t g) { return g < uint32_t(GraphemeIdsCount) && IsDefinedGrapheme(int(g)); }
bool IsSide(uint32_t v) { return v >= 1 && v <= uint32_t(kMaxSide); }

int16_t Load16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint16_t LoadU16(const uint8_t* p) { return uint16_t(Load16(p)); }
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Decodes the Group 4 image of a record; false on any fault of the coded data or the image.
bool TryDecode(const uint8_t* data, size_t length, int width, int height, CRLEImage& image) {
    try {
        CGroup4Coder coder;
        DecompressGroup4(coder, image, data, length, width, height);
    } catch (const Mrw::CErrorException&) {
        return false;
    }
    return !image.IsEmpty() && image.IsValid();
}

// Appends the Group 4 coding of image to out.
void AppendImage(const CRLEImage& image, std::vector<uint8_t>& out) {
    const size_t header = out.size();
    const size_t estimate = EstimateGroup4Size(image);
    out.resize(header + estimate);
    CGroup4Coder coder;
    const size_t coded = CompressGroup4(image, coder, out.data() + header, estimate, true);
    MRW_ASSERT(coded <= estimate);
    out.resize(header + coded);
}

// maxIndex: the largest index the layout stores.
void CheckEncodable(const CRLEImage& image, const CImageRecordFields& f, uint32_t maxIndex) {
    MRW_ASSERT(!image.IsEmpty());
    MRW_ASSERT(f.grapheme >= 0 && f.grapheme < GraphemeIdsCount && IsDefinedGrapheme(f.grapheme));
    MRW_ASSERT(f.classOffset != 0 && f.firstMetric >= 1 && f.index <= maxIndex);
    MRW_ASSERT(IsSide(uint32_t(image.GetWidth())) && IsSide(uint32_t(image.GetHeight())));
}

}  // namespace

void EncodeVarint(uint32_t value, std::vector<uint8_t>& out) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

size_t DecodeVarint(const uint8_t* data, size_t length, uint32_t& value) {
    uint64_t v = 0;
    for (size_t i = 0; i < length && i < 5; ++i) {
        const uint8_t b = data[i];
        if (!(b & 0x80)) {
            v |= b;
            if (v > UINT32_MAX) return 0;
            value = uint32_t(v);
            return i + 1;
        }
        v = (v + (b & 0x7F)) << 7;
    }
    return 0;
}

CImageBaseFormatSupport::CImageBaseFormatSupport() : m_next(g_formats) { g_formats = this; }

CImageBaseFormatSupport::~CImageBaseFormatSupport() {
    for (CImageBaseFormatSupport** p = &g_formats; *p; p = &(*p)->m_next)
        if (*p == this) {
            *p = m_next;
            return;
        }
    Mrw::Warning(Mrw::CUnicodeString(u"An image base format was not in the list of formats."));
}

CImageBaseFormatSupport* CImageBaseFormatSupport::First() noexcept { return g_formats; }

CImageBaseFormatSupport* CImageBaseFormatSupport::Find(int formatId) noexcept {
    for (CImageBaseFormatSupport* f = g_formats; f; f = f->m_next)
        if (f->FormatId() == formatId) return f;
    return nullptr;
}

bool CBilevelImageBaseFormatSupport::SameImage(const uint8_t* data, size_t length,
                                               const CImageBaseFormatSupport& otherFormat, const uint8_t* other,
                                               size_t otherLength, int flags) const {
    if (otherFormat.Family() != 0) return false;
    const CImageRecordFields a = Fields(data, length), b = otherFormat.Fields(other, otherLength);
    if (!(flags & 1) && a.grapheme != b.grapheme) return false;
    if (a.secondMetric != b.secondMetric || a.firstMetric != b.firstMetric || a.attribute != b.attribute)
        return false;
    return DecodeImage(data, length).IsEqual(otherFormat.DecodeImage(other, otherLength));
}

uint32_t CBilevelImageBaseFormatSupport::CopyRecord(CImageBase& target, const CImageBase& source,
                                                    uint32_t record) const {
    MRW_ASSERT(&target.Format() == this);
    const CImageBaseFormatSupport& from = source.Format();
    MRW_ASSERT(from.Family() == 0);
    size_t length = 0;
    const uint8_t* data = source.ImageData(record, length);
    CImageRecordFields f = from.Fields(data, length);
    const uint32_t flags = source.GetClassFlags(f.classOffset);
    const Mrw::CUnicodeString name = source.GetClassName(f.classOffset);
    const CRLEImage image = from.DecodeImage(data, length);
    f.classOffset = target.FindOrAddClass(name, flags & 1, (flags & 2) != 0);
    f.index = target.GetFreeIndex(f.grapheme, f.index >= CImageBase::kNoIndex ? -1 : int32_t(f.index));
    const std::vector<uint8_t> encoded = Encode(image, f);
    return target.AddImage(encoded.data(), encoded.size());
}

// Classic layout.

Mrw::CUnicodeString CClassicImageBaseFormatSupport::DisplayName() const {
    return MSG_LU_IMB_FORMAT_BILEVEL_RASTER_CLASSIC->UnicodeStr();
}

bool CClassicImageBaseFormatSupport::Validate(const uint8_t* d, size_t n) const {
    if (d == nullptr || n < kHeader + 2) return false;
    const int16_t g = Load16(d);
    if (g < 0 || !IsRecordGrapheme(uint32_t(g)) || Load32(d + 4) == 0) return false;
    const int16_t height = Load16(d + 10), width = Load16(d + 12);
    if (!IsSide(uint32_t(int32_t(height))) || !IsSide(uint32_t(int32_t(width))) || Load16(d + 14) < 1) return false;
    CRLEImage image;
    return TryDecode(d + kHeader, n - kHeader, width, height, image);
}

CImageRecordFields CClassicImageBaseFormatSupport::Fields(const uint8_t* d, size_t n) const {
    MRW_ASSERT(d != nullptr && n >= kHeader);
    CImageRecordFields f;
    f.grapheme = Load16(d);
    f.attribute = LoadU16(d + 2);
    f.classOffset = Load32(d + 4);
    f.index = LoadU16(d + 8);
    f.height = Load16(d + 10);
    f.width = Load16(d + 12);
    f.firstMetric = Load16(d + 14);
    f.secondMetric = Load16(d + 16);
    return f;
}

CRLEImage CClassicImageBaseFormatSupport::DecodeImage(const uint8_t* d, size_t n) const {
    const CImageRecordFields f = Fields(d, n);
    CRLEImage image;
    MRW_ASSERT(TryDecode(d + kHeader, n - kHeader, f.width, f.height, image));
    return image;
}

std::vector<uint8_t> CClassicImageBaseFormatSupport::Encode(const CRLEImage& image,
                                                            const CImageRecordFields& f) const {
    CheckEncodable(image, f, 0xFFFF);
    MRW_ASSERT(f.grapheme <= 0x7FFF);
    std::vector<uint8_t> out(kHeader);
    uint8_t* d = out.data();
    Store16(d, uint16_t(f.grapheme));
    Store16(d + 2, uint16_t(f.attribute));
    Store32(d + 4, f.classOffset);
    Store16(d + 8, uint16_t(f.index));
    Store16(d + 10, uint16_t(image.GetHeight()));
    Store16(d + 12, uint16_t(image.GetWidth()));
    Store16(d + 14, uint16_t(f.firstMetric));
    Store16(d + 16, uint16_t(f.secondMetric));
    AppendImage(image, out);
    MRW_ASSERT(out.size() <= WorstCaseSize(image.GetWidth(), image.GetHeight()));
    return out;
}

// Packed-header layout.

Mrw::CUnicodeString CPackedHeaderImageBaseFormatSupport::DisplayName() const {
    return MSG_LU_IMB_FORMAT_BILEVEL_RASTER_REVERUDI->UnicodeStr();
}

bool CPackedHeaderImageBaseFormatSupport::ReadHeader(const uint8_t* data, size_t length, uint32_t (&v)[8],
                                                     size_t& headerLength) {
    if (data == nullptr) return false;
    const size_t limit = length < kMaxHeader ? length : kMaxHeader;
    size_t at = 0;
    for (uint32_t& value : v) {
        const size_t used = DecodeVarint(data + at, limit - at, value);
        if (used == 0) return false;
        at += used;
    }
    headerLength = at;
    return true;
}

bool CPackedHeaderImageBaseFormatSupport::Validate(const uint8_t* d, size_t n) const {
    uint32_t v[8];
    size_t header = 0;
    if (!ReadHeader(d, n, v, header)) return false;
    if (!IsRecordGrapheme(v[0]) || v[2] == 0 || !IsSide(v[3]) || !IsSide(v[4]) || v[6] < 1 ||
        v[6] > uint32_t(INT32_MAX))
        return false;
    CRLEImage image;
    return TryDecode(d + header, n - header, int(v[3]), int(v[4]), image);
}

CImageRecordFields CPackedHeaderImageBaseFormatSupport::Fields(const uint8_t* d, size_t n) const {
    uint32_t v[8];
    size_t header = 0;
    MRW_ASSERT(ReadHeader(d, n, v, header));
    CImageRecordFields f;
    f.grapheme = int32_t(v[0]);
    f.index = v[1];
    f.classOffset = v[2];
    f.width = int32_t(v[3]);
    f.height = int32_t(v[4]);
    f.secondMetric = int32_t(v[5]);
    f.firstMetric = int32_t(v[6]);
    f.attribute = v[7];
    return f;
}

CRLEImage CPackedHeaderImageBaseFormatSupport::DecodeImage(const uint8_t* d, size_t n) const {
    uint32_t v[8];
    size_t header = 0;
    MRW_ASSERT(ReadHeader(d, n, v, header));
    CRLEImage image;
    MRW_ASSERT(TryDecode(d + header, n - header, int(v[3]), int(v[4]), image));
    return image;
}

std::vector<uint8_t> CPackedHeaderImageBaseFormatSupport::Encode(const CRLEImage& image,
                                                                 const CImageRecordFields& f) const {
    CheckEncodable(image, f, UINT32_MAX);
    std::vector<uint8_t> out;
    out.reserve(kMaxHeader + EstimateGroup4Size(image));
    for (uint32_t value : {uint32_t(f.grapheme), f.index, f.classOffset, uint32_t(image.GetWidth()),
                           uint32_t(image.GetHeight()), uint32_t(f.secondMetric), uint32_t(f.firstMetric),
                           f.attribute})
        EncodeVarint(value, out);
    MRW_ASSERT(out.size() <= kMaxHeader);
    AppendImage(image, out);
    return out;
}

CClassicImageBaseFormatSupport& ClassicImageBaseFormat() {
    static CClassicImageBaseFormatSupport format;
    return format;
}

CPackedHeaderImageBaseFormatSupport& PackedHeaderImageBaseFormat() {
    static CPackedHeaderImageBaseFormatSupport format;
    return format;
}

namespace {
// Both formats are in the list from start-up on.
[[maybe_unused]] const bool g_registered = (ClassicImageBaseFormat(), PackedHeaderImageBaseFormat(), true);
}  // namespace
