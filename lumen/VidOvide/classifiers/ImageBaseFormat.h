// Record layouts of image bases: the process-wide list of formats and the two bilevel raster
// layouts, classic (format id 1) and packed-header (format id 3), with the variable-length
// integers of the packed one.
//
// Classic record data (little-endian):
//   0   2   grapheme, int16, defined       10  2  image height, 1..32766
//   2   2   attribute, uint16              12  2  image width, 1..32766
//   4   4   class record offset, not 0     14  2  first metric, at least 1
//   8   2   index, 0..65534 (65535: none)  16  2  second metric
//   18  .   the image, Group 4 coded, up to the record's end
//
// Packed-header record data: eight varints, together at most 40 bytes, then the image Group 4
// coded up to the record's end:
//   1 grapheme (0..131071, defined)   5 image height (1..32766)
//   2 index (32 bits)                 6 second metric
//   3 class record offset (not 0)     7 first metric (at least 1)
//   4 image width (1..32766)          8 attribute
// A varint is an unsigned 32-bit value in big-endian 7-bit groups, bit 7 set on every byte but
// the last: 127 is 7F, 128 is 81 00, 300 is 82 2C, 16384 is 81 80 00; at most 5 bytes.
//
// Every operation on a record takes its data and the data's length, and reads nothing past
// it. Accessors expect a record that Validate accepted (an internal error otherwise); the
// image base validates every record it reads from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/UnicodeString.h"

class CImageBase;

// Appends the varint of value to out.
void EncodeVarint(uint32_t value, std::vector<uint8_t>& out);
// Decodes the varint at data (length bytes readable) into value; the bytes it took, or 0 when
// it runs past length, takes more than 5 bytes or exceeds 32 bits.
size_t DecodeVarint(const uint8_t* data, size_t length, uint32_t& value);

// The fields of a bilevel record, as the formats write and read them.
struct CImageRecordFields {
    int32_t grapheme = 0;
    uint32_t index = 0xFFFF;
    uint32_t classOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t firstMetric = 1;
    int32_t secondMetric = 0;
    uint32_t attribute = 0;
};

class CImageBaseFormatSupport {
public:
    // Links the format at the head of the list.
    CImageBaseFormatSupport();
    CImageBaseFormatSupport(const CImageBaseFormatSupport&) = delete;
    CImageBaseFormatSupport& operator=(const CImageBaseFormatSupport&) = delete;
    // Unlinks it; a format missing from the list is an internal error (reported, not thrown).
    virtual ~CImageBaseFormatSupport();

    // The registered formats, newest first.
    static CImageBaseFormatSupport* First() noexcept;
    CImageBaseFormatSupport* Next() const noexcept { return m_next; }
    // The registered format of an id, or null.
    static CImageBaseFormatSupport* Find(int formatId) noexcept;

    virtual int Family() const = 0;  // 0: bilevel raster
    virtual int FormatId() const = 0;
    virtual Mrw::CUnicodeString DisplayName() const = 0;
    virtual int Flag() const = 0;
    // Whether the record is whole and valid, its image included. Never throws on bad data.
    virtual bool Validate(const uint8_t* data, size_t length) const = 0;
    // The fields of a valid record.
    virtual CImageRecordFields Fields(const uint8_t* data, size_t length) const = 0;
    // The image of a valid record.
    virtual CRLEImage DecodeImage(const uint8_t* data, size_t length) const = 0;
    // A record of the image with the fields (width and height from the image). A grapheme
    // that is not defined or beyond the layout, class offset 0, a first metric below 1, an
    // index beyond the layout (above 65535 in the classic one) or an empty image is an
    // internal error.
    virtual std::vector<uint8_t> Encode(const CRLEImage& image, const CImageRecordFields& fields) const = 0;

    int32_t Grapheme(const uint8_t* d, size_t n) const { return Fields(d, n).grapheme; }
    uint32_t Index(const uint8_t* d, size_t n) const { return Fields(d, n).index; }
    uint32_t ClassOffset(const uint8_t* d, size_t n) const { return Fields(d, n).classOffset; }
    uint32_t ImageHash(const uint8_t* d, size_t n) const { return DecodeImage(d, n).GetHashCode(); }

private:
    CImageBaseFormatSupport* m_next = nullptr;
};

// What every bilevel layout shares: comparing and copying records.
class CBilevelImageBaseFormatSupport : public CImageBaseFormatSupport {
public:
    int Family() const override { return 0; }
    // False when other is not bilevel; unless bit 0 of flags is set the graphemes must agree;
    // metrics and attribute must agree; then the images are compared run by run.
    bool SameImage(const uint8_t* data, size_t length, const CImageBaseFormatSupport& otherFormat,
                   const uint8_t* other, size_t otherLength, int flags) const;
    // Copies a record of a bilevel base into target, which must use this format (internal error
    // otherwise): its class by name and marks, its image, an index as near its own as is free.
    // The new record's offset.
    uint32_t CopyRecord(CImageBase& target, const CImageBase& source, uint32_t record) const;
};

class CClassicImageBaseFormatSupport final : public CBilevelImageBaseFormatSupport {
public:
    static constexpr size_t kHeader = 18;
    int FormatId() const override { return 1; }
    Mrw::CUnicodeString DisplayName() const override;
    int Flag() const override { return 1; }
    bool Validate(const uint8_t* data, size_t length) const override;
    CImageRecordFields Fields(const uint8_t* data, size_t length) const override;
    CRLEImage DecodeImage(const uint8_t* data, size_t length) const override;
    std::vector<uint8_t> Encode(const CRLEImage& image, const CImageRecordFields& fields) const override;
    // The worst case of a record of width x height: 18 + (width + 1)·height·4 + 2.
    static uint64_t WorstCaseSize(int width, int height) {
        return 18 + (uint64_t(width) + 1) * uint64_t(height) * 4 + 2;
    }
};

class CPackedHeaderImageBaseFormatSupport final : public CBilevelImageBaseFormatSupport {
public:
    static constexpr size_t kMaxHeader = 40;
    int FormatId() const override { return 3; }
    Mrw::CUnicodeString DisplayName() const override;
    int Flag() const override { return 0; }
    bool Validate(const uint8_t* data, size_t length) const override;
    CImageRecordFields Fields(const uint8_t* data, size_t length) const override;
    CRLEImage DecodeImage(const uint8_t* data, size_t length) const override;
    std::vector<uint8_t> Encode(const CRLEImage& image, const CImageRecordFields& fields) const override;
    // The header's eight values and its length; false when it is not whole within length or
    // 40 bytes.
    static bool ReadHeader(const uint8_t* data, size_t length, uint32_t (&values)[8], size_t& headerLength);
};

// The module's two formats.
CClassicImageBaseFormatSupport& ClassicImageBaseFormat();
CPackedHeaderImageBaseFormatSupport& PackedHeaderImageBaseFormat();
