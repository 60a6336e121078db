/*
 * Exercises the training image through its setters, then reads back run words, bitmap pixels or
 * error identifiers. Most checks use a small drawn glyph, turned into run words and compared with
 * what the image stores or draws. The malformed-input tests walk tables of cases and expect the
 * bilevel or the gray error, with the picture held beforehand unchanged. The last test hands an
 * image to the pattern cache and compares the learned votes with the drawing, pixel by pixel.
 */
#include "lumen/LineFrag/TrainingImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CachePattern.h"
#include "lumen/VidOvide/images/DrawnRows_test.h"
#include "lumen/public/UserPattern.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr uint32_t END = RLE_LINE_END;

// Copies the run words up to the image's data length, end markers included, so that two images can
// be compared as plain vectors.
std::vector<uint32_t> Words(const CRLEImage& image) {
    return std::vector<uint32_t>(image.GetRunData(), image.GetRunData() + image.GetRunDataLength());
}

// The run words of rows drawn with '#' for ink, each moved right by dx.
std::vector<uint32_t> RowWords(const std::vector<std::string>& rows, int dx) { return DrawnRowWords(rows, dx); }

// The size goes in before any picture, because the picture setters refuse an image whose width or
// height is still 0.
CTrainingImage Sized(int width, int height) {
    CTrainingImage image;
    image.SetWidth(width);
    image.SetHeight(height);
    return image;
}

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 shifted right by 7 - 2 = 5.
// Row 0 is taken as the first in memory, so the bitmap must be top-down.
bool PixelOfOneBit(const CDibBitmap& b, int x, int y) {
    return (b.Bits()[size_t(y) * b.Stride() + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

// Six columns by five rows; the tests that use it size their images 6 by 5 to match.
const std::vector<std::string> kGlyph = {"..##..", ".#..#.", "######", "#....#", "#....#"};

}  // namespace

// The loop sets the same width or height again, which shows that the images are dropped even when
// the value does not change.
TEST(TrainingImage, SettingTheSizeDropsBothImages) {
    const std::vector<uint32_t> rows = RowWords(kGlyph, 0);
    // Thirty bytes are exactly five rows at a stride of 6.
    const std::vector<uint8_t> gray(30, 200);
    for (bool width : {true, false}) {
        CTrainingImage image = Sized(6, 5);
        image.SetRLEImage(rows.data(), rows.size(), 0);
        image.SetGrayImage(gray.data(), 6, 0);
        ASSERT_FALSE(image.GetRLEImage()->IsEmpty());
        ASSERT_FALSE(image.GetGrayImage()->IsNull());
        if (width)
            image.SetWidth(6);
        else
            image.SetHeight(5);
        EXPECT_TRUE(image.GetRLEImage()->IsEmpty());
        EXPECT_TRUE(image.GetGrayImage()->IsNull());
        EXPECT_THROW(image.CreateBitmap(), Mrw::CInternalError);
    }
    // An object that never had a size or a picture raises the same error as one whose pictures
    // were dropped.
    EXPECT_THROW(CTrainingImage().CreateBitmap(), Mrw::CInternalError);
}

// Gray wins when both are set; alone the runs give a one-bit picture with ink black.
TEST(TrainingImage, BitmapFromTheGrayImageElseFromTheRuns) {
    CTrainingImage image = Sized(6, 5);
    const std::vector<uint32_t> rows = RowWords(kGlyph, 0);
    image.SetRLEImage(rows.data(), rows.size(), 0);
    const Mrw::CPtr<CDibBitmap> bits = image.CreateBitmap();
    ASSERT_EQ(bits->BitsPerPixel(), 1);
    // The top-down order is asserted here because the pixel loop below relies on it.
    ASSERT_EQ(std::make_tuple(bits->Width(), bits->Height(), bits->IsBottomUp()), std::make_tuple(6, 5, false));
    // Palette entry 0 white, entry 1 black.
    const std::vector<uint8_t>& info = bits->InfoBlock();
    // The palette follows the 40-byte bitmap header at four bytes an entry, so bytes 40 to 47 hold
    // both entries.
    EXPECT_EQ(std::vector<uint8_t>(info.begin() + 40, info.begin() + 48), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 0}));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelOfOneBit(*bits, x, y), kGlyph[size_t(y)][size_t(x)] == '#') << x << "," << y;

    // Two bytes of left column, then five rows of nine: pixel (x, y) lies at 2 + y * 9 + x, so the
    // last one read is 2 + 36 + 5 = 43 of indices 0 to 46.
    std::vector<uint8_t> gray(2 + 5 * 9);
    // The largest value is 46 * 5 = 230, which fits a byte, so no two bytes are equal and a pixel
    // taken from the wrong place shows up.
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(i * 5);
    image.SetGrayImage(gray.data(), 9, 2);
    const Mrw::CPtr<CDibBitmap> levels = image.CreateBitmap();
    ASSERT_EQ(levels->BitsPerPixel(), 8);
    ASSERT_EQ(std::make_tuple(levels->Width(), levels->Height()), std::make_tuple(6, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(levels->Bits()[size_t(y) * levels->Stride() + size_t(x)], gray[size_t(2 + y * 9 + x)]) << x << "," << y;
    // Setting a gray picture and drawing from it leaves the runs in place; the two are stored
    // independently.
    EXPECT_FALSE(image.GetRLEImage()->IsEmpty());
}

TEST(TrainingImage, AttributesAndMeasures) {
    CTrainingImage image;
    EXPECT_EQ(image.GetAttributes(), 0u);
    // The values are not masked: bits 1 and 2 are set through a mask of bit 0.
    EXPECT_EQ(image.SetAttributes(1, 6), 6u);
    // Mask 6 clears bits 1 and 2 left by the call before, then value 1 sets bit 0 although the
    // mask lacks it, giving 1.
    EXPECT_EQ(image.SetAttributes(6, 1), 1u);
    image.SetReferenceSize(31);
    image.SetReferenceLength(24);
    image.SetWidth(3);
    // Setting the width touches neither reference measure, and a height that was never set reads
    // as 0.
    EXPECT_EQ(std::make_tuple(image.GetReferenceSize(), image.GetReferenceLength(), image.GetWidth(), image.GetHeight()),
              std::make_tuple(31, 24, 3, 0));
}

TEST(TrainingImage, RunWordsReservedPerLine) {
    // The expected words follow (width + 3) / 2: 1 gives 2, 4 gives 3 and 5 gives 4. A width of 4
    // holds at most two separate runs, plus the marker.
    for (const auto [width, perLine] : {std::pair{1, 2}, std::pair{4, 3}, std::pair{5, 4}}) {
        CTrainingImage image = Sized(width, 3);
        // Three lines, the middle one blank and so just its marker. The runs cover column 0 alone,
        // which fits even the width of 1.
        const std::vector<uint32_t> rows = {MakeRLERun(0, 1), END, END, MakeRLERun(0, 1), END};
        image.SetRLEImage(rows.data(), rows.size(), 0);
        EXPECT_EQ(image.GetRLEImage()->GetCapacity(), perLine * 3) << width;
    }
    // A line of the width's most runs fits exactly.
    CTrainingImage full = Sized(5, 1);
    // Single pixels at columns 0, 2 and 4 plus the marker fill all four words reserved for a width
    // of 5.
    const std::vector<uint32_t> most = {MakeRLERun(0, 1), MakeRLERun(2, 3), MakeRLERun(4, 5), END};
    full.SetRLEImage(most.data(), most.size(), 0);
    EXPECT_EQ(Words(*full.GetRLEImage()), most);
}

// The host's rows may start anywhere: the window at x0 is the picture, runs beyond it clipped.
TEST(TrainingImage, RowsAreTakenFromTheirLeftColumn) {
    CTrainingImage plain = Sized(6, 5), shifted = Sized(6, 5);
    const std::vector<uint32_t> at0 = RowWords(kGlyph, 0);
    plain.SetRLEImage(at0.data(), at0.size(), 0);
    std::vector<std::string> wide;
    // Five columns are put before the glyph and two after it, with ink in both parts. In the
    // glyph's full row the run becomes 5 to 13; the window 5 to 11 cuts it to 5 to 11, and the
    // shift by 5 stores 0 to 6.
    for (const std::string& row : kGlyph) wide.push_back("#.#.." + row + "##");
    const std::vector<uint32_t> at5 = RowWords(wide, 0);
    shifted.SetRLEImage(at5.data(), at5.size(), 5);
    EXPECT_TRUE(shifted.GetRLEImage()->IsValid());
    EXPECT_EQ(Words(*shifted.GetRLEImage()), Words(*plain.GetRLEImage()));
    EXPECT_EQ(Words(*plain.GetRLEImage()), at0);
    // Only the first height lines are read; words after them are ignored.
    std::vector<uint32_t> more = at0;
    // A sixth line, well formed but below the height of 5, must not reach the stored image.
    more.insert(more.end(), {MakeRLERun(0, 6), END});
    CTrainingImage extra = Sized(6, 5);
    extra.SetRLEImage(more.data(), more.size(), 0);
    EXPECT_EQ(Words(*extra.GetRLEImage()), at0);
}

TEST(TrainingImage, MalformedRowsAreTheImageError) {
    struct Case {
        const char* what;
        int width, height, x0;
        std::vector<uint32_t> rows;
    };
    // Run ends are exclusive, so 2 to 2 is empty and 0 to 2 touches 2 to 4. The cases share one
    // error identifier, so the case's name is printed to tell them apart.
    const std::vector<Case> cases = {
        {"runs descending", 8, 1, 0, {MakeRLERun(4, 6), MakeRLERun(0, 2), END}},
        {"runs touching", 8, 1, 0, {MakeRLERun(0, 2), MakeRLERun(2, 4), END}},
        {"runs overlapping", 8, 1, 0, {MakeRLERun(0, 3), MakeRLERun(2, 4), END}},
        {"run empty", 8, 1, 0, {MakeRLERun(2, 2), END}},
        {"run reversed", 8, 1, 0, {MakeRLERun(3, 1), END}},
        {"start negative", 8, 1, 0, {MakeRLERun(-1, 2), END}},
        {"end beyond 32766", 8, 1, 0, {MakeRLERun(32760, 32767), END}},
        {"row without its marker", 8, 1, 0, {MakeRLERun(0, 2)}},
        {"fewer rows than the height", 8, 3, 0, {END, END}},
        {"no words", 8, 1, 0, {}},
        {"width 0", 0, 1, 0, {END}},
        {"width negative", -3, 1, 0, {END}},
        {"width 32767", 32767, 1, 0, {END}},
        {"height 0", 8, 0, 0, {}},
        {"height 32767", 8, 32767, 0, {END}},
        {"x0 negative", 8, 1, -1, {END}},
        {"x0 beyond 32766", 8, 1, 32767, {END}},
    };
    // One line with one run, which suits the 8 by 1 cases alone. Loading it into an image of a
    // refused size would raise outside the try block and end the test.
    const std::vector<uint32_t> good = {MakeRLERun(1, 3), END};
    for (const Case& c : cases) {
        CTrainingImage image = Sized(c.width, c.height);
        // A refused call keeps the image it had.
        if (c.width == 8 && c.height == 1) image.SetRLEImage(good.data(), good.size(), 0);
        // Exactly the words given, so that a read past them is a fault the sanitizer sees.
        const std::unique_ptr<uint32_t[]> rows(new uint32_t[c.rows.size()]);
        std::copy(c.rows.begin(), c.rows.end(), rows.get());
        // An image without runs is compared as an empty vector, so the cases that start with no
        // picture must still have none afterwards.
        const std::vector<uint32_t> before = image.GetRLEImage()->IsEmpty() ? std::vector<uint32_t>{} : Words(*image.GetRLEImage());
        try {
            image.SetRLEImage(rows.get(), c.rows.size(), c.x0);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id().ToUtf8(), "ERR_LU_BAD_RLE_IMAGE") << c.what;
        }
        EXPECT_EQ(image.GetRLEImage()->IsEmpty() ? std::vector<uint32_t>{} : Words(*image.GetRLEImage()), before) << c.what;
    }
    CTrainingImage image = Sized(8, 1);
    // The size is valid here, so the call gets as far as the null check on the rows.
    EXPECT_THROW(image.SetRLEImage(nullptr, 0, 0), Mrw::CErrorException);
}

TEST(TrainingImage, BadGrayRowsAreTheGrayImageError) {
    // Enough bytes for two rows at the longest stride used, 8, so the refusals concern the
    // arguments and not the buffer's length.
    const std::vector<uint8_t> bytes(64, 9);
    struct Case {
        const char* what;
        int width, height, stride, x0;
        const uint8_t* bytes;
    };
    // A stride of 7 exceeds the width of 6, yet after x0 = 2 just 5 bytes remain, one too few. The
    // negative x0 comes with a stride of 8, so its sign alone is at fault.
    for (const Case& c : {Case{"stride below the width", 6, 2, 5, 0, bytes.data()},
                          Case{"stride below x0 plus width", 6, 2, 7, 2, bytes.data()},
                          Case{"x0 negative", 6, 2, 8, -1, bytes.data()}, Case{"no bytes", 6, 2, 6, 0, nullptr},
                          Case{"width 0", 0, 2, 6, 0, bytes.data()}, Case{"height 0", 6, 0, 6, 0, bytes.data()}}) {
        CTrainingImage image = Sized(c.width, c.height);
        try {
            image.SetGrayImage(c.bytes, c.stride, c.x0);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id().ToUtf8(), "ERR_LU_BAD_GRAY_IMAGE") << c.what;
        }
        EXPECT_TRUE(image.GetGrayImage()->IsNull()) << c.what;
    }
}

// Images the host fills, with rows starting at its own column, are learned as their pictures:
// a pattern taught once at full size votes for ink exactly where the picture has it.
TEST(TrainingImage, LearnedByTheCacheAsTheirPictures) {
    std::vector<std::string> glyph;
    // Bars two pixels thick along the top and left, with diagonal strokes between, make a picture
    // that is not its own mirror image, so a flipped or shifted map would disagree with it.
    for (int y = 0; y < 20; ++y) {
        std::string row(12, '.');
        for (int x = 0; x < 12; ++x)
            if (y < 2 || x < 2 || (x + y) % 7 == 0) row[size_t(x)] = '#';
        glyph.push_back(row);
    }
    // The rows start at column 3 and are handed over with x0 = 3, so the stored picture should
    // begin at column 0 again.
    const std::vector<uint32_t> rows = RowWords(glyph, 3);
    Mrw::CPtr<CTrainingImage> image(new CTrainingImage);
    image->SetWidth(12);
    image->SetHeight(20);
    image->SetRLEImage(rows.data(), rows.size(), 3);
    image->SetReferenceLength(17);
    auto cache = CCache::CreateCache();
    // A host list of one image: the index is ignored, and replacing the member changes what the
    // next AddPatterns call sees.
    struct CHostImages : ITrainingImages {
        int GetCount() const override { return 1; }
        Mrw::CPtr<ITrainingImage> GetAt(int) const override { return Mrw::CPtr<ITrainingImage>(one.Get()); }
        Mrw::CPtr<CTrainingImage> one;
    } host;
    host.one = image;
    cache->AddPatterns(&host, Mrw::CUnicodeString(u"k"), 0);
    ASSERT_EQ(cache->PatternCount(), 1);
    const CCachePattern* p = cache->Patterns().GetHead();
    ASSERT_TRUE(p->IsFullSize());
    // The reference length given above, 17, arrives as the pattern's base line.
    EXPECT_EQ(std::make_tuple(p->sourceWidth, p->sourceHeight, p->sourceBaseLine), std::make_tuple(12, 20, 17));
    for (int r = 0; r < p->MapRows(); ++r)
        for (int c = 0; c < p->MapColumns(); ++c) {
            // The vote map is larger than the picture by its margins, so the offsets turn a map
            // cell into a picture pixel. Cells outside the picture count as blank and must not
            // vote for ink.
            const int y = r - p->yMargin, x = c - p->xMargin;
            const bool ink = y >= 0 && y < 20 && x >= 0 && x < 12 && glyph[size_t(y)][size_t(x)] == '#';
            ASSERT_EQ(p->Vote(r, c) > 0, ink) << r << " " << c;
        }
    // A training image without a bilevel picture is refused by the cache.
    host.one = Mrw::CPtr<CTrainingImage>(new CTrainingImage);
    // Only the size is set, so the run image stays empty when the cache asks for it.
    host.one->SetWidth(12);
    host.one->SetHeight(20);
    try {
        cache->AddPatterns(&host, Mrw::CUnicodeString(u"k"), 0);
        ADD_FAILURE() << "accepted";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id().ToUtf8(), "ERR_LU_BAD_RLE_IMAGE");
    }
}
