// The packed-header record layout: its varints, its header and its Group 4 payload, which
// libtiff's CCITT Group 4 decoder and encoder read and write alike.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/classifiers/ImageBaseFormat.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/images/Group4.h"
#include "lumen/VidOvide/images/Group4Tiff_test.h"

using namespace classifiers_test;

namespace {

const std::vector<std::string> kGlyph = {
    "..####..", ".##..##.", "##....##", "########", "##....##", "##....##", "##....##",
};

// A one-strip TIFF of w x h with CCITT Group 4 coding, as libtiff reads and writes it.
TIFF* OpenTiff(const std::string& path, const char* mode, int w, int h) {
    TIFF* tif = TIFFOpen(path.c_str(), mode);
    // A failed open goes back as null for the caller to check. When reading, the fields come from
    // the file itself, so callers pass 0 for w and h; when writing, they must be set before any
    // strip data.
    if (tif == nullptr || mode[0] != 'w') return tif;
    SetGroup4Fields(tif, w, h);
    return tif;
}

// Unpacks one bit per pixel, most significant bit first, with rows padded to whole bytes: for w =
// 10 the stride is 2, and x = 9 is tested in the row's second byte with mask 0x40.
std::vector<std::string> Rows(const std::vector<uint8_t>& bits, int w, int h) {
    std::vector<std::string> rows;
    const int stride = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) row += (bits[size_t(y * stride + x / 8)] & (0x80 >> (x % 8))) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The inverse of Rows. The buffer starts zeroed, so only '#' pixels set bits: "..####.." becomes
// 0x3C. The width is taken from rows[0], so at least one row is needed.
std::vector<uint8_t> Bits(const std::vector<std::string>& rows) {
    const int w = int(rows[0].size()), stride = (w + 7) / 8;
    std::vector<uint8_t> bits(size_t(stride) * rows.size());
    for (size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y][size_t(x)] == '#') bits[y * size_t(stride) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

// Width and height are left out because Encode takes them from the image. The two metrics differ,
// so swapping them would show.
CImageRecordFields SmallFields() {
    CImageRecordFields f;
    f.grapheme = GetGraphemeByName("A");
    f.index = 3;
    f.classOffset = 100;
    f.secondMetric = 7;
    f.firstMetric = 9;
    f.attribute = 5;
    return f;
}

const CPackedHeaderImageBaseFormatSupport& Packed() { return PackedHeaderImageBaseFormat(); }

// Each byte but the last has its top bit set, and the most significant group comes first: 300 is 2
// * 128 + 44, hence 0x82, 0x2C. A full 32-bit value needs five groups, the first holding just its
// top four bits, hence 0x8F.
TEST(PackedHeaderRecord, VarintsAreBigEndianSevenBitGroups) {
    const struct {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {300, {0x82, 0x2C}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        EncodeVarint(c.value, out);
        EXPECT_EQ(out, c.bytes) << c.value;
        // Starts at 1, so the case of 0 passes only if DecodeVarint really stores its result.
        uint32_t back = 1;
        EXPECT_EQ(DecodeVarint(out.data(), out.size(), back), out.size());
        EXPECT_EQ(back, c.value);
    }
}

// DecodeVarint reports failure as a length of 0, which no good varint has. In the second case the
// top group is 0x10, and shifted by 28 it would land on bit 32.
TEST(PackedHeaderRecord, BadVarintsAreRefused) {
    const std::vector<uint8_t> cases[] = {
        {0x81, 0x80, 0x80, 0x80, 0x80, 0x00},  // six bytes
        {0x90, 0x80, 0x80, 0x80, 0x00},        // beyond 32 bits
        {0x81, 0x80},                          // runs past the end
        {},
    };
    for (const auto& bytes : cases) {
        uint32_t v = 0;
        EXPECT_EQ(DecodeVarint(bytes.data(), bytes.size(), v), 0u);
    }
}

TEST(PackedHeaderRecord, SmallValuesTakeOneByteEachAndTheImageFollows) {
    const CRLEImage image = MakeImage(kGlyph);
    CImageRecordFields f = SmallFields();
    // The id is set to 65 so that the first byte is known. Like the other seven values it is below
    // 128 and takes one byte, so the header is 8 bytes long, the offset at which the Group 4 data
    // is decoded below.
    f.grapheme = 65;
    ASSERT_TRUE(IsDefinedGrapheme(65));
    const std::vector<uint8_t> record = Packed().Encode(image, f);
    const std::vector<uint8_t> header = {65, 3, 100, 8, 7, 7, 9, 5};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), record.begin()));
    CGroup4Coder coder;
    CRLEImage decoded;
    DecompressGroup4(coder, decoded, record.data() + 8, record.size() - 8, 8, 7);
    EXPECT_TRUE(decoded.IsEqual(image));
    ASSERT_TRUE(Packed().Validate(record.data(), record.size()));
    const CImageRecordFields back = Packed().Fields(record.data(), record.size());
    EXPECT_EQ(back.width, 8);
    EXPECT_EQ(back.height, 7);
    EXPECT_EQ(back.index, 3u);
    EXPECT_EQ(back.firstMetric, 9);
    EXPECT_EQ(back.secondMetric, 7);
    EXPECT_EQ(back.attribute, 5u);
    EXPECT_TRUE(Packed().DecodeImage(record.data(), record.size()).IsEqual(image));
    EXPECT_EQ(Packed().ImageHash(record.data(), record.size()), image.GetHashCode());
    EXPECT_EQ(Packed().FormatId(), 3);
    EXPECT_EQ(Packed().Flag(), 0);
    EXPECT_FALSE(Packed().DisplayName().IsEmpty());
}

TEST(PackedHeaderRecord, PayloadDecodesWithLibtiffAndBack) {
    const CRLEImage image = MakeImage(kGlyph);
    const std::vector<uint8_t> record = Packed().Encode(image, SmallFields());
    uint32_t values[8];
    size_t header = 0;
    ASSERT_TRUE(CPackedHeaderImageBaseFormatSupport::ReadHeader(record.data(), record.size(), values, header));
    CScratchFolder folder("packed");
    const std::string path = (folder / "payload.tif").string();
    TIFF* tif = OpenTiff(path, "w", 8, 7);
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> payload(record.begin() + long(header), record.end());
    // The raw call stores the bytes as they are, without encoding them, so the read below puts our
    // payload through libtiff's decoder.
    TIFFWriteRawStrip(tif, 0, payload.data(), tmsize_t(payload.size()));
    TIFFClose(tif);
    tif = OpenTiff(path, "r", 0, 0);
    std::vector<uint8_t> bits(7);
    EXPECT_EQ(TIFFReadEncodedStrip(tif, 0, bits.data(), tmsize_t(bits.size())), 7);
    TIFFClose(tif);
    EXPECT_EQ(Rows(bits, 8, 7), kGlyph);

    // libtiff's own coding of the glyph, behind our header, makes a valid record.
    tif = OpenTiff(path, "w", 8, 7);
    std::vector<uint8_t> glyph = Bits(kGlyph);
    // This call runs libtiff's encoder, and the raw read after reopening returns the coded bytes
    // without decoding them.
    TIFFWriteEncodedStrip(tif, 0, glyph.data(), tmsize_t(glyph.size()));
    TIFFClose(tif);
    tif = OpenTiff(path, "r", 0, 0);
    std::vector<uint8_t> raw(size_t(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, raw.data(), tmsize_t(raw.size()));
    TIFFClose(tif);
    // Group 4 data does not carry the image's width and height, so the record needs a header that
    // does; the first one still fits.
    std::vector<uint8_t> theirs(record.begin(), record.begin() + long(header));
    theirs.insert(theirs.end(), raw.begin(), raw.end());
    ASSERT_TRUE(Packed().Validate(theirs.data(), theirs.size()));
    EXPECT_TRUE(Packed().DecodeImage(theirs.data(), theirs.size()).IsEqual(image));
}

TEST(PackedHeaderRecord, ValidationReadsOnlyTheRecord) {
    const CRLEImage image = MakeImage(kGlyph);
    const std::vector<uint8_t> good = Packed().Encode(image, SmallFields());
    // Puts new header values in front of the good record's image data. ReadHeader finds where that
    // data starts, so a case changes nothing but the header.
    auto withHeader = [&](std::vector<uint32_t> values) {
        std::vector<uint8_t> r;
        for (uint32_t v : values) EncodeVarint(v, r);
        uint32_t old[8];
        size_t header = 0;
        CPackedHeaderImageBaseFormatSupport::ReadHeader(good.data(), good.size(), old, header);
        r.insert(r.end(), good.begin() + long(header), good.end());
        return r;
    };
    const uint32_t a = uint32_t(SmallFields().grapheme);
    // Each of the first six records differs from the good one in a single header value: 131072 is
    // one past the last id, and the image data cannot fill 2000 rows. The last two are prefixes: 5
    // bytes end inside the header, 10 bytes leave two of image data.
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"width 32767", withHeader({a, 3, 100, 32767, 7, 7, 9, 5})},
        {"first metric 0", withHeader({a, 3, 100, 8, 7, 7, 0, 5})},
        {"class offset 0", withHeader({a, 3, 0, 8, 7, 7, 9, 5})},
        {"undefined grapheme", withHeader({0, 3, 100, 8, 7, 7, 9, 5})},
        {"grapheme beyond the ids", withHeader({131072, 3, 100, 8, 7, 7, 9, 5})},
        {"taller than the data", withHeader({a, 3, 100, 8, 2000, 7, 9, 5})},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 5)},
        {"image cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
    };
    for (const Case& c : cases) EXPECT_FALSE(Packed().Validate(c.record.data(), c.record.size())) << c.what;
    // The control case: the unchanged values encode to the same length, so good.size() fits, and
    // withHeader by itself does not spoil a record.
    EXPECT_TRUE(Packed().Validate(withHeader({a, 3, 100, 8, 7, 7, 9, 5}).data(), good.size()));

    // Eight varints of five bytes each fill the 40 bytes; a ninth byte of header is too many.
    std::vector<uint8_t> wide;
    for (uint32_t v : {a, 3u, 100u, 8u, 7u, 7u, 9u, 5u}) {
        // Leading zero groups pad each value to five bytes: 100 becomes 0x80, 0x80, 0x80, 0x80,
        // 0x64. Only the low 21 bits are carried, which is enough for these eight values. Validate
        // must accept such longer forms.
        const uint8_t padded[5] = {0x80, 0x80, uint8_t(0x80 | ((v >> 14) & 0x7F)), uint8_t(0x80 | ((v >> 7) & 0x7F)),
                                   uint8_t(v & 0x7F)};
        wide.insert(wide.end(), padded, padded + 5);
    }
    std::vector<uint8_t> full = wide;
    full.insert(full.end(), good.begin() + 8, good.end());
    EXPECT_TRUE(Packed().Validate(full.data(), full.size()));
    // One more leading zero group makes the first varint six bytes long and the header 41.
    std::vector<uint8_t> over = {0x80};
    over.insert(over.end(), full.begin(), full.end());
    EXPECT_FALSE(Packed().Validate(over.data(), over.size()));
}

// The packed layout stores the index in 32 bits; the classic one in 16.
TEST(PackedHeaderRecord, IndexTakesThirtyTwoBits) {
    const CRLEImage image = MakeImage(kGlyph);
    // 65535 is the largest 16-bit index; from 65536 on the classic encoder must throw.
    for (uint32_t index : {65535u, 65536u, 70000u, 0xFFFFFFFFu}) {
        CImageRecordFields f = SmallFields();
        f.index = index;
        const std::vector<uint8_t> record = Packed().Encode(image, f);
        std::vector<uint8_t> varint;
        EncodeVarint(index, varint);
        EXPECT_TRUE(std::equal(varint.begin(), varint.end(), record.begin() + 1)) << index;
        ASSERT_TRUE(Packed().Validate(record.data(), record.size())) << index;
        EXPECT_EQ(Packed().Fields(record.data(), record.size()).index, index);
        EXPECT_EQ(Packed().Index(record.data(), record.size()), index);
        EXPECT_TRUE(Packed().DecodeImage(record.data(), record.size()).IsEqual(image));
        if (index > 0xFFFF) { EXPECT_THROW(ClassicImageBaseFormat().Encode(image, f), Mrw::CInternalError) << index; }
    }
    std::vector<uint8_t> bytes;
    // 70000 is 4 * 16384 + 34 * 128 + 112, hence 0x84, 0xA2, 0x70.
    EncodeVarint(70000, bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x84, 0xA2, 0x70}));
}

// Encode throws on the same zero metric and zero class offset that Validate refuses. The fields
// are reset between cases so that each has one bad value; the last has good fields and an empty
// image.
TEST(PackedHeaderRecord, EncodingRefusesWhatItCannotStore) {
    const CRLEImage image = MakeImage(kGlyph);
    CImageRecordFields f = SmallFields();
    f.firstMetric = 0;
    EXPECT_THROW(Packed().Encode(image, f), Mrw::CInternalError);
    f = SmallFields();
    f.classOffset = 0;
    EXPECT_THROW(Packed().Encode(image, f), Mrw::CInternalError);
    EXPECT_THROW(Packed().Encode(CRLEImage(), SmallFields()), Mrw::CInternalError);
}

TEST(PackedHeaderRecord, ClassicLayoutKeepsItsFixedPlaces) {
    const CClassicImageBaseFormatSupport& classic = ClassicImageBaseFormat();
    // Both sizes fit 18 + (first + 1) * second * 4 + 2: for 5 and 3 that is 18 + 72 + 2 = 92. The
    // larger product exceeds a signed 32-bit int, so it is computed as unsigned long long.
    EXPECT_EQ(CClassicImageBaseFormatSupport::WorstCaseSize(5, 3), 92u);
    EXPECT_EQ(CClassicImageBaseFormatSupport::WorstCaseSize(32766, 32766), 18u + 32767ull * 32766 * 4 + 2);
    const CRLEImage image = MakeImage(kGlyph);
    std::vector<uint8_t> record = classic.Encode(image, SmallFields());
    ASSERT_TRUE(classic.Validate(record.data(), record.size()));
    const CImageRecordFields f = classic.Fields(record.data(), record.size());
    EXPECT_EQ(f.height, 7);
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(record[10], 7);
    EXPECT_EQ(record[12], 8);
    EXPECT_TRUE(classic.DecodeImage(record.data(), record.size()).IsEqual(image));
    std::vector<uint8_t> zeroHeight = record;
    zeroHeight[10] = 0;
    EXPECT_FALSE(classic.Validate(zeroHeight.data(), zeroHeight.size()));
    EXPECT_FALSE(classic.Validate(record.data(), 19));
    // Equal images with another attribute are not the same image.
    CImageRecordFields other = SmallFields();
    other.attribute = 6;
    const std::vector<uint8_t> second = classic.Encode(image, other);
    EXPECT_FALSE(classic.SameImage(record.data(), record.size(), classic, second.data(), second.size(), 0));
    const std::vector<uint8_t> packed = Packed().Encode(image, SmallFields());
    // The comparison works across layouts, so it cannot go by the records' bytes: the two place
    // their fields differently.
    EXPECT_TRUE(classic.SameImage(record.data(), record.size(), Packed(), packed.data(), packed.size(), 0));
    EXPECT_EQ(CImageBaseFormatSupport::Find(1), &classic);
    EXPECT_EQ(CImageBaseFormatSupport::Find(3), &Packed());
}

}  // namespace
