#include "lumen/VidOvide/classifiers/ImageBase.h"

#include <cstring>

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

using namespace classifiers_test;

namespace {

class ImageBase : public testing::Test {
protected:
    ImageBase() { a = GetGraphemeByName("A"); }

    // Adds an image of g with the index wanted (-1: the next free one); its record.
    uint32_t Add(CImageBase& base, int32_t g, int32_t wanted, uint32_t cls, const CImageBaseFormatSupport* format = nullptr) {
        CImageRecordFields f;
        f.grapheme = g;
        f.index = base.GetFreeIndex(g, wanted);
        f.classOffset = cls;
        f.firstMetric = 1;
        const std::vector<uint8_t> data = (format ? *format : base.Format()).Encode(image, f);
        return base.AddImage(data.data(), data.size());
    }
    std::vector<uint32_t> Indices(const CImageBase& base, int32_t g) {
        std::vector<uint32_t> out;
        for (uint32_t r : base.Images(g)) {
            size_t n = 0;
            const uint8_t* d = base.ImageData(r, n);
            out.push_back(base.Format().Index(d, n));
        }
        return out;
    }
    std::string OpenError(const std::filesystem::path& p) {
        return ErrorOf([&] {
            CImageBase base(U(p), CMappedBase::OpenExisting, true, PackedHeaderImageBaseFormat());
            for (int32_t i = 0; i < base.EntryCount(); ++i) base.Images(base.GetEntry(i).grapheme);
        });
    }

    CScratchFolder folder{"imagebase"};
    std::filesystem::path path = folder / "images.imb";
    CRLEImage image = MakeImage({".##.", "#..#", "####", "#..#"});
    int32_t a = 0;
};

TEST_F(ImageBase, IndicesFollowTheImagesOfAGrapheme) {
    CImageBase base(U(path), CMappedBase::CreateNew, false, PackedHeaderImageBaseFormat());
    const uint32_t cls = base.FindOrAddClass(u"source", false, false);
    EXPECT_EQ(base.GetFreeIndex(a, -1), 0u);
    Add(base, a, -1, cls);
    EXPECT_EQ(base.GetFreeIndex(a, -1), 1u);
    for (int i = 0; i < 3; ++i) Add(base, a, -1, cls);
    EXPECT_EQ(Indices(base, a), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(base.GetFreeIndex(a, 7), 7u);
    EXPECT_EQ(base.GetFreeIndex(a, 2), 4u);
    EXPECT_EQ(base.GetFreeIndex(a, 70000), 4u);  // 65535 and above want the next one
    EXPECT_EQ(base.GetClassImageCount(cls), 4);
}

TEST_F(ImageBase, AnImageIsLinkedAfterTheHighestLowerIndex) {
    CImageBase base(U(path), CMappedBase::CreateNew, false, PackedHeaderImageBaseFormat());
    const uint32_t cls = base.FindOrAddClass(u"source", false, false);
    for (int32_t i : {1, 3, 8}) Add(base, a, i, cls);
    Add(base, a, 5, cls);
    Add(base, a, 0, cls);
    EXPECT_EQ(Indices(base, a), (std::vector<uint32_t>{0, 1, 3, 5, 8}));
    int32_t position = -1;
    ASSERT_TRUE(base.FindEntry(a, position));
    EXPECT_EQ(base.GetEntry(position).count, 5);
}

TEST_F(ImageBase, ClassesAndTheirMarks) {
    CImageBase base(U(path), CMappedBase::CreateNew, false, ClassicImageBaseFormat());
    const uint32_t b = base.FindOrAddClass(u"bee", false, true);
    EXPECT_EQ(base.GetClassFlags(b), 2u);
    EXPECT_EQ(base.FindOrAddClass(u"bee", true, false), b);
    EXPECT_EQ(base.GetClassFlags(b), 0u);  // conflicting marks clear both
    EXPECT_EQ(base.FindOrAddClass(u"bee", false, true), b);
    EXPECT_EQ(base.GetClassFlags(b), 2u);
    EXPECT_EQ(base.FindOrAddClass(u"bee", false, false), b);
    EXPECT_EQ(base.GetClassFlags(b), 2u);
    const uint32_t c = base.FindOrAddClass(u"sea", false, false);
    EXPECT_NE(c, b);
    EXPECT_EQ(base.Classes(), (std::vector<uint32_t>{b, c}));
    EXPECT_EQ(base.GetClassName(c), Mrw::CUnicodeString(u"sea"));
    EXPECT_THROW(base.FindOrAddClass(u"sea", true, true), Mrw::CInternalError);
}

TEST_F(ImageBase, ReopenedBasesKeepTheirClassesAndImages) {
    const int32_t b = GetGraphemeByName("B");
    {
        CImageBase base(U(path), CMappedBase::CreateNew, false, PackedHeaderImageBaseFormat());
        const uint32_t cls = base.FindOrAddClass(u"one", true, false);
        // Enough graphemes to move the entry array more than once.
        for (int32_t g : {b, a, GetGraphemeByName("C"), GetGraphemeByName("D"), GetGraphemeByName("E")})
            Add(base, g, -1, cls);
        Add(base, a, -1, cls);
    }
    CImageBase base(U(path), CMappedBase::OpenExisting, false, PackedHeaderImageBaseFormat());
    EXPECT_EQ(base.EntryCount(), 5);
    EXPECT_EQ(Indices(base, a), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(base.FindOrAddClass(u"one", false, false), base.Classes().front());
    EXPECT_EQ(base.Classes().size(), 1u);
    int32_t position = -1;
    for (int32_t i = 1; i < base.EntryCount(); ++i)
        EXPECT_LT(base.GetEntry(i - 1).grapheme, base.GetEntry(i).grapheme);
    EXPECT_FALSE(base.FindEntry(GetGraphemeByName("F"), position));

    // The other format's base refuses the file.
    base.Close();
    EXPECT_EQ(ErrorOf([&] { CImageBase c(U(path), CMappedBase::OpenExisting, true, ClassicImageBaseFormat()); }),
              "ERR_BAD_ARCHIVE");
}

// Indices beyond 16 bits, which the packed layout stores, keep the list in index order; copied
// into the classic layout such a record takes the next free index.
TEST_F(ImageBase, IndicesBeyondSixteenBitsKeepTheirOrder) {
    CImageBase base(U(path), CMappedBase::CreateNew, false, PackedHeaderImageBaseFormat());
    const uint32_t cls = base.FindOrAddClass(u"source", false, false);
    auto add = [&](uint32_t index) {
        CImageRecordFields f;
        f.grapheme = a;
        f.index = index;
        f.classOffset = cls;
        f.firstMetric = 1;
        const std::vector<uint8_t> data = base.Format().Encode(image, f);
        return base.AddImage(data.data(), data.size());
    };
    add(3);
    const uint32_t big = add(90000);
    add(70000);
    add(65536);
    add(100000);
    add(5);
    EXPECT_EQ(Indices(base, a), (std::vector<uint32_t>{3, 5, 65536, 70000, 90000, 100000}));
    EXPECT_EQ(base.GetFreeIndex(a, 4), 4u);
    CImageBase classic(U(folder / "classic.imb"), CMappedBase::CreateNew, false, ClassicImageBaseFormat());
    Add(classic, a, 0, classic.FindOrAddClass(u"scan", false, false));
    ClassicImageBaseFormat().CopyRecord(classic, base, big);
    EXPECT_EQ(Indices(classic, a), (std::vector<uint32_t>{0, 1}));
}

TEST_F(ImageBase, RecordsAreCopiedBetweenFormats) {
    CImageBase classic(U(folder / "classic.imb"), CMappedBase::CreateNew, false, ClassicImageBaseFormat());
    const uint32_t cls = classic.FindOrAddClass(u"scan", false, true);
    const uint32_t r = Add(classic, a, 4, cls);
    CImageBase packed(U(path), CMappedBase::CreateNew, false, PackedHeaderImageBaseFormat());
    const uint32_t copy = PackedHeaderImageBaseFormat().CopyRecord(packed, classic, r);
    size_t n1 = 0, n2 = 0;
    const uint8_t* d1 = classic.ImageData(r, n1);
    const uint8_t* d2 = packed.ImageData(copy, n2);
    EXPECT_TRUE(PackedHeaderImageBaseFormat().SameImage(d2, n2, ClassicImageBaseFormat(), d1, n1, 0));
    EXPECT_EQ(Indices(packed, a), (std::vector<uint32_t>{4}));
    const uint32_t target = PackedHeaderImageBaseFormat().ClassOffset(d2, n2);
    EXPECT_EQ(packed.GetClassName(target), Mrw::CUnicodeString(u"scan"));
    EXPECT_EQ(packed.GetClassFlags(target), 2u);
    EXPECT_THROW(ClassicImageBaseFormat().CopyRecord(packed, classic, r), Mrw::CInternalError);
}

// Damaged files made from a valid one: each is the system's error, never a crash or a hang.
TEST_F(ImageBase, DamagedFilesAreBadArchives) {
    uint32_t first = 0, second = 0, cls = 0, root = 0;
    {
        CImageBase base(U(path), CMappedBase::CreateNew, false, PackedHeaderImageBaseFormat());
        cls = base.FindOrAddClass(u"one", false, false);
        first = Add(base, a, -1, cls);
        second = Add(base, a, -1, cls);
        root = base.GetRoot();
    }
    const std::vector<uint8_t> good = ReadBytes(path);
    auto word = [&](std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        const char* error;
    } cases[] = {
        {"image list cycle", second + 4, second, "ERR_BAD_ARCHIVE"},
        {"image link past the end", first + 4, 0x7FFFFFF0, "ERR_BAD_ARCHIVE"},
        {"class list cycle", cls + 4, cls, "ERR_BAD_ARCHIVE"},
        {"class magic", cls + 0x14, 0, "ERR_BAD_ARCHIVE"},
        {"class time 0", cls + 0x10, 0, "ERR_BAD_ARCHIVE"},
        {"root offset", 0x18, 12345, "ERR_BAD_ARCHIVE"},
        {"entry count above capacity", root + 0x1C, 1000, "ERR_BAD_ARCHIVE"},
        {"entry capacity past the end", root + 0x24, 0x10000000, "ERR_BAD_ARCHIVE"},
        {"format id", root + 4, 1, "ERR_BAD_ARCHIVE"},
        {"record of grapheme 0", first + 8, 0, "ERR_BAD_ARCHIVE"},
        {"data end past the file", 0x14, uint32_t(good.size()) + 1, "ERR_LU_MB_INVALID_VERSION"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (std::string(c.what) == "record of grapheme 0")
            bytes[c.at] = uint8_t(c.value);  // the first byte of the grapheme's varint
        else
            word(bytes, c.at, c.value);
        WriteBytes(path, bytes);
        EXPECT_EQ(OpenError(path), c.error) << c.what;
    }
    // Truncated anywhere past the header.
    for (size_t size : {size_t(91), size_t(100), good.size() - 1}) {
        WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + long(size)));
        EXPECT_NE(OpenError(path), "") << size;
        EXPECT_NE(OpenError(path), "internal") << size;
    }
    WriteBytes(path, good);
    EXPECT_EQ(OpenError(path), "");
}

}  // namespace
