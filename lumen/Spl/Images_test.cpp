// Tests of the entries that give recognizer images and read their frames: the context's image
// locked, copies unlocked, and common parts and differences as new images against a
// per-pixel reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/VidOvide/contours/ImageArc.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace ContourEntries;
using RecognizerTest::PixelSet;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TContext = CCalligraphAnalyzerContext*;

// These numbers count within result group 27, the one Images asks for. The same number in another
// group is a different entry: 26 gives a rectangle in group 14 and a segment in group 12.
enum EImageSlot { kIntersect = 0, kSubtract = 1, kContextImage = 3, kCopy = 4, kArcImage = 8, kStickImage = 9 };

// The images an entry gives in the two libraries; each a new object unless shared says so.
std::vector<TImageRef> Images(int slot, const TPush& push) {
    // One element per library, so a test that loops over the result checks both, and index 0 or 1
    // picks one of them.
    const std::vector<TImageRef> images = Values<27>(slot, push);
    EXPECT_EQ(images.size(), 2u);
    return images;
}

// The reference is worked out on plain pixel sets, so it shares no code with the image operations
// under test. Both inputs must be sorted in the same order for the merge; the output arrives in
// that order too, which makes the end a fitting insertion hint.
PixelSet Common(const PixelSet& a, const PixelSet& b) {
    PixelSet out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}
// Not symmetric: pixels that only b has are dropped, so swapping the operands gives another set.
PixelSet Without(const PixelSet& a, const PixelSet& b) {
    PixelSet out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// A null image is accepted here; the error comes only when an entry asks the context for it.
// Callers keep the result in a named local because its address is pushed as the operand.
CCalligraphAnalyzerContext ContextOf(const TImageRef& image) {
    return CCalligraphAnalyzerContext(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
}

TEST(SplImages, FramesBoundsAndSides) {
    // Five columns by eight rows placed at (10, 20): the frame is (10, 20, 15, 28), right and
    // bottom exclusive.
    const TImageRef image = RecognizerTest::Make(std::vector<std::string>(8, "#####"), 10, 20);
    CCalligraphAnalyzerContext context = ContextOf(image);
    // The entry gives inclusive corners: 10 + 5 - 1 = 14 and 20 + 8 - 1 = 27.
    EXPECT_EQ(Value<14>(26, Push<TImageRef>(image)), CImageRect(10, 20, 14, 27));
    // The context's rectangle is one pixel larger on every side: 10 - 1, 20 - 1, 14 + 1 and 27 +
    // 1.
    EXPECT_EQ(Value<14>(25, Push<TContext>(&context)), CImageRect(9, 19, 15, 28));
    // Compares the segments of the two libraries as text, so a mismatch prints coordinates, and
    // returns the first for the check against the expected side.
    const auto side = [](int slot, const TPush& push) -> std::string {
        const auto texts = Values<12>(slot, push);
        const auto text = [](const CImageSegment& s) {
            return "(" + std::to_string(s.first.x) + ", " + std::to_string(s.first.y) + ")-(" +
                   std::to_string(s.second.x) + ", " + std::to_string(s.second.y) + ")";
        };
        EXPECT_EQ(text(texts[0]), text(texts[1]));
        return text(texts[0]);
    };
    // Top, left, right and bottom in turn. Horizontal sides run left to right and vertical ones
    // top to bottom, with the inclusive corners as end points.
    EXPECT_EQ(side(28, Push<TImageRef>(image)), "(10, 20)-(14, 20)");
    EXPECT_EQ(side(26, Push<TImageRef>(image)), "(10, 20)-(10, 27)");
    EXPECT_EQ(side(27, Push<TImageRef>(image)), "(14, 20)-(14, 27)");
    EXPECT_EQ(side(29, Push<TImageRef>(image)), "(10, 27)-(14, 27)");
    // The context's left and bottom sides lie on the grown rectangle, hence 9 and 28 rather than
    // 10 and 27.
    EXPECT_EQ(side(22, Push<TContext>(&context)), "(9, 19)-(9, 28)");
    EXPECT_EQ(side(25, Push<TContext>(&context)), "(9, 28)-(15, 28)");

    const TImageRef empty = RecognizerTest::FromSet({});
    // Without pixels the rectangle is inverted, left above right and top above bottom, at the
    // limits of 16-bit coordinates.
    EXPECT_EQ(Value<14>(26, Push<TImageRef>(empty)), CImageRect(32767, 32767, -32768, -32768));
    EXPECT_EQ(side(26, Push<TImageRef>(empty)), "(32767, 32767)-(32767, -32768)");
    CCalligraphAnalyzerContext emptyContext = ContextOf(empty);
    // The empty rectangle is not grown: one pixel more on each side would have given 32766 and
    // -32767.
    EXPECT_EQ(Value<14>(25, Push<TContext>(&emptyContext)), CImageRect(32767, 32767, -32768, -32768));
    EXPECT_TRUE(Raises<14>(26, Push<TImageRef>(TImageRef()), "Object", 273));
}

TEST(SplImages, TheContextImageIsLockedAndItsCopiesAreNot) {
    const TImageRef image = RecognizerTest::Make({"##..", ".##.", "..##"}, 3, 4);
    CCalligraphAnalyzerContext context = ContextOf(image);
    // Needed for the check after the loop: it shows that the lock comes from the entry and was not
    // there before.
    ASSERT_FALSE(image->IsFrozen());
    for (const TImageRef& got : Images(kContextImage, Push<TContext>(&context))) EXPECT_EQ(got.Get(), image.Get());
    EXPECT_TRUE(image->IsFrozen());
    // The source is locked by now, so this also shows that a copy does not inherit the lock.
    for (const TImageRef& copy : Images(kCopy, Push<TImageRef>(image))) {
        ASSERT_FALSE(copy.IsNull());
        EXPECT_NE(copy.Get(), image.Get());
        EXPECT_FALSE(copy->IsFrozen());
        EXPECT_EQ(RecognizerTest::PixelsOf(*copy), RecognizerTest::PixelsOf(*image));
        EXPECT_EQ(copy->GetBoundingRect(), image->GetBoundingRect());
    }
    EXPECT_TRUE(Raises<27>(kCopy, Push<TImageRef>(TImageRef()), "Object", 273));
    EXPECT_TRUE(Raises<27>(kContextImage, Push<TContext>(nullptr), "Object", 273));
    // A context that exists but holds no image fails with 266, which tells it apart from the null
    // context above.
    CCalligraphAnalyzerContext none = ContextOf(TImageRef());
    EXPECT_TRUE(Raises<27>(kContextImage, Push<TContext>(&none), "Object", 266));
}

TEST(SplImages, CommonPartsAndDifferencesAreNewImagesOfTheCurrentPixels) {
    // The fixed seed repeats the same sequence on every run; the three sets draw from one
    // generator, so reordering them changes their pixels.
    std::mt19937 rng(0x1A6E);
    const PixelSet sa = RecognizerTest::RandomSet(rng, 0, 0, 24, 18);
    const PixelSet sb = RecognizerTest::RandomSet(rng, 6, 3, 24, 18);
    const PixelSet sc = RecognizerTest::RandomSet(rng, 0, 0, 30, 21);
    const TImageRef a = RecognizerTest::FromSet(sa);
    const TImageRef b = RecognizerTest::FromSet(sb);
    a->SetFrozen(true);  // the operands are read, never edited

    // Two calls in two libraries give four results. They must agree in pixels yet be separate
    // objects, which the edits below rely on.
    const std::vector<TImageRef> first = Images(kIntersect, Push<TImageRef, TImageRef>(a, b));
    const std::vector<TImageRef> again = Images(kIntersect, Push<TImageRef, TImageRef>(a, b));
    for (const TImageRef& r : {first[0], first[1], again[0], again[1]}) {
        EXPECT_EQ(RecognizerTest::PixelsOf(*r), Common(sa, sb));
        EXPECT_FALSE(r->IsFrozen());
    }
    EXPECT_NE(first[0].Get(), first[1].Get());
    EXPECT_NE(first[0].Get(), again[0].Get());
    EXPECT_NE(first[0].Get(), a.Get());

    // Edit one operand, and one result: the next common part has the operand's new pixels and
    // the results given before keep theirs.
    b->Subtract(*RecognizerTest::FromSet(sc));
    // A common part lies wholly within sa, so this empties the result. Had it shared pixels with
    // another result, that one would lose them too.
    first[1]->Subtract(*RecognizerTest::FromSet(sa));
    const PixelSet edited = Without(sb, sc);
    // Stops here if the edit of b went wrong, so that later mismatches point to the entries.
    ASSERT_EQ(RecognizerTest::PixelsOf(*b), edited);
    for (const TImageRef& r : Images(kIntersect, Push<TImageRef, TImageRef>(a, b)))
        EXPECT_EQ(RecognizerTest::PixelsOf(*r), Common(sa, edited));
    // The common part does not depend on operand order, and here the edited image comes first.
    for (const TImageRef& r : Images(kIntersect, Push<TImageRef, TImageRef>(b, a)))
        EXPECT_EQ(RecognizerTest::PixelsOf(*r), Common(sa, edited));
    // One result from each call, neither touched directly: the edits of b and of first[1] must not
    // have reached them.
    EXPECT_EQ(RecognizerTest::PixelsOf(*first[0]), Common(sa, sb));
    EXPECT_EQ(RecognizerTest::PixelsOf(*again[1]), Common(sa, sb));

    // The difference must be a new object, since a is locked and is used again below.
    for (const TImageRef& r : Images(kSubtract, Push<TImageRef, TImageRef>(a, b))) {
        EXPECT_NE(r.Get(), a.Get());
        EXPECT_EQ(RecognizerTest::PixelsOf(*r), Without(sa, edited));
    }
    // An operand without pixels leaves the copy of the first unchanged.
    const TImageRef empty = RecognizerTest::FromSet({});
    // Getting all of sa back also shows that the differences taken above removed nothing from a
    // itself.
    for (const TImageRef& r : Images(kSubtract, Push<TImageRef, TImageRef>(a, empty)))
        EXPECT_EQ(RecognizerTest::PixelsOf(*r), sa);
    // Either operand may be the missing one, and both positions give the same error.
    for (int slot : {kIntersect, kSubtract}) {
        EXPECT_TRUE(Raises<27>(slot, Push<TImageRef, TImageRef>(TImageRef(), a), "Object", 273));
        EXPECT_TRUE(Raises<27>(slot, Push<TImageRef, TImageRef>(a, TImageRef()), "Object", 273));
    }
}

TEST(SplImages, ImagesOfArcsAndSticks) {
    // An arc made by default gives a null image without raising, unlike the default stick at the
    // end of this test.
    EXPECT_TRUE(Images(kArcImage, Push<CImageArc>(CImageArc()))[0].IsNull());
    const TImageRef image = RecognizerTest::Make({"#", "#", "#"});
    const CImageStick stick(0.0, 1.0, 90, 1.0, 1.0, 1.0, 3.0, image, 0);
    // The stick hands out the very image it was built with, not a copy.
    for (const TImageRef& got : Images(kStickImage, Push<CImageStick>(stick))) EXPECT_EQ(got.Get(), image.Get());
    EXPECT_TRUE(Raises<27>(kStickImage, Push<CImageStick>(CImageStick()), "VidOvide/ImageStick", 0));
}

}  // namespace
