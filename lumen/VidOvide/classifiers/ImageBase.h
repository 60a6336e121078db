// An image base: a memory-mapped base file of character images for training and comparison.
// Every image record holds one image in the base's record format with its grapheme, its index
// among the images of that grapheme, and its class (a named group of images).
//
// Records (little-endian, offsets within each record):
//   root, 40 bytes; its offset is the root dword of the file's user area
//     0x00 4  magic 0x54524249 ('IBRT')        0x14 4  first class record
//     0x04 4  format id of the records         0x18 4  last class record
//     0x08 12 reserved, 0                      0x1C 4  grapheme entry count
//                                              0x20 4  entry array record (0: none)
//                                              0x24 4  entry capacity
//   class, 36 bytes and the name
//     0x00 4 previous  0x04 4 next  0x08 4 flags (bit 0 mark A, bit 1 mark B)
//     0x0C 4 image count  0x10 4 time (seconds since 1970, never 0)  0x14 4 magic 0x49535254
//     0x18 12 reserved, 0  0x24 the name, UTF-16 units and a terminating 0
//   grapheme entry, 36 bytes, in an array sorted by grapheme
//     0x00 4 first image  0x04 4 last image  0x08 4 grapheme  0x0C 4 image count
//     0x10 4 time  0x14 4 magic 0x49424945  0x18 12 reserved, 0
//   image: 0x00 4 previous, 0x04 4 next image of the grapheme (ordered by index), 0x08 the
//     record format's data, reaching at most to the data end of the file
//
// Opening checks the root (its record, magic and format id), every class record of the class
// list (record, magic, time, a name that ends within the file; a list longer than the file can
// hold is a cycle) and the entry array (record, count within capacity, magics, grapheme order).
// Image records are checked by the format as they are read. Any fault is ERR_BAD_ARCHIVE with
// the file name. Broken invariants of the caller's requests are internal errors.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lumen/VidOvide/classifiers/ImageBaseFormat.h"
#include "lumen/VidOvide/classifiers/MappedBase.h"

class CImageBase : public CMappedBase {
public:
    static constexpr uint32_t kRootMagic = 0x54524249;
    static constexpr uint32_t kClassMagic = 0x49535254;
    static constexpr uint32_t kEntryMagic = 0x49424945;
    static constexpr uint32_t kRootSize = 40;
    static constexpr uint32_t kClassSize = 36;
    static constexpr uint32_t kEntrySize = 36;
    static constexpr uint32_t kNoIndex = 65535;

    struct __attribute__((packed)) CEntry {
        uint32_t first, last;
        int32_t grapheme, count;
        uint32_t time, magic;
        uint32_t reserved[3];
    };
    static_assert(sizeof(CEntry) == kEntrySize);

    // Opens or creates the file (modes of CMappedBase) with records of format. A new base
    // gets its root with format's id; an existing one must carry that id.
    CImageBase(const Mrw::CUnicodeString& fileName, int mode, bool readOnly, const CImageBaseFormatSupport& format);
    ~CImageBase() override;

    const CImageBaseFormatSupport& Format() const noexcept { return m_format; }

    // The class of a name: found, or added at the tail of the class list. A requested mark is
    // taken by a class without marks; a conflicting one clears both. Both marks at once is an
    // internal error.
    uint32_t FindOrAddClass(const Mrw::CUnicodeString& name, bool markA, bool markB);
    Mrw::CUnicodeString GetClassName(uint32_t classOffset) const;
    uint32_t GetClassFlags(uint32_t classOffset) const;
    int32_t GetClassImageCount(uint32_t classOffset) const;
    void SetClassFlags(uint32_t classOffset, bool markA, bool markB);
    // The class records in list order.
    std::vector<uint32_t> Classes() const;

    // Stores a record of the base's format; its offset. The data must pass the format's check
    // and name a class of this base (internal errors otherwise).
    uint32_t AddImage(const uint8_t* data, size_t size);
    // The index for a new image of g: wanted when it is free or beyond the last, else the
    // lowest free one (65535 when none); -1 (or 65535 and above) wants the next after the last.
    uint32_t GetFreeIndex(int32_t g, int32_t wanted);

    // The position of g among the entries (found) or where it would go.
    bool FindEntry(int32_t g, int32_t& position) const;
    CEntry GetEntry(int32_t position) const;
    int32_t EntryCount() const;
    // The image records of g in index order (checked as they are read).
    std::vector<uint32_t> Images(int32_t g) const;
    // The format data of an image record and the bytes it may take.
    const uint8_t* ImageData(uint32_t record, size_t& length) const;

protected:
    void OnOpen() override;
    void OnCreate() override;

private:
    [[noreturn]] void Bad() const;
    uint8_t* Root() const;
    uint8_t* Class(uint32_t offset) const;
    CEntry* Entries() const;
    uint32_t AddClass(const Mrw::CUnicodeString& name, bool markA, bool markB);
    int32_t AddEntry(int32_t g);
    void FillIndexCache(int32_t g);
    uint32_t FindPredecessor(int32_t g, uint32_t index);
    uint32_t IndexOf(uint32_t record) const;

    const CImageBaseFormatSupport& m_format;
    int32_t m_cacheGrapheme = -1;
    std::vector<uint32_t> m_cache;  // 65535 record offsets by index, 0: free
    std::map<std::u16string, uint32_t> m_names;
};
