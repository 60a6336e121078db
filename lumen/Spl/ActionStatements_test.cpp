// Tests of the statements that change what a program's caller handed it: the texts and value
// of an analysis context, edits of recognizer images against per-pixel references and OpenCV's
// filled contours, the skew and its undoing, the fields of a stick search, and probable
// graphemes.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <string>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/StructPattern.h"
#include "lumen/VidOvide/contours/ConnectedContour.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/MultipleContourParts.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/contours/StickExtractor.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace {

using namespace ContourEntries;
using namespace RecognizerTest;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TContourRef = Mrw::CPtr<CConnectedContour>;
using TParamsRef = Mrw::CPtr<CStickExtractionParams>;
using TContext = CCalligraphAnalyzerContext*;
using TProbable = CStructPatternsProbableGraphemes*;

// The glyph tests render from this installed font, but no expected pixel count is written down:
// every expectation is computed from the rendered bitmap itself. What the tests do need is the
// topology, a hole in "o" and two separate parts in "i".
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Slots of the statements in the library's table. Enumerators without a number count on from the
// one above, so kEraseRect is 116, kSkewStick 126 and kStickRatio1 144. Their order is therefore
// part of the value: switches 3 and 4 come before 1 and 2, and ratio 2 before ratio 1. Inserting
// or sorting a name would silently run other statements.
enum EStatement {
    kMarkSelected = 108,
    kSetValue = 109,
    kDrawSegment = 115,
    kEraseRect,
    kEraseRectSecond,
    kCropToRect,
    kEraseInterior,
    kFillInterior,
    kKeepInside,
    kCutByLine,
    kSkew,
    kUnskew,
    kClearSkewSwitch,
    kSkewStick,
    kStickAngle = 136,
    kStickSwitch3,
    kStickSwitch4,
    kStickSwitch1,
    kStickSwitch2,
    kStickLength1,
    kStickLength2,
    kStickRatio2,
    kStickRatio1,
    kSetProbability = 148,
    kAddText,
};

// Runs statement slot through library over variables holding its operands; the whole code is
// read.
void Execute(const Spl::CRuntimeDescriptor& library, int slot, const TPush& push) {
    // The same slot yields the same bytecode for either library, so a difference in the outcome
    // comes from the library's handler and not from the program.
    const std::vector<uint8_t> code = EntryCode(0, slot);
    SplTest::CDirectState s(library, code);
    // The operands must be on the stack before the statement runs, since its code reads them from
    // there.
    push(s.state.GetStack());
    s.Statement();
    // A handler that reads one operand too few or too many stops at another offset, even when its
    // visible effect happens to be right. The slot in the message tells which statement it was.
    EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size())) << slot;
}

// The statement raises the internal error of file and line in both libraries.
::testing::AssertionResult StatementRaises(int slot, const TPush& push, const std::string& file, int line) {
    // One push serves both libraries, so objects it refers to are shared between the two runs. A
    // caller can look at them afterwards to see that neither run changed anything.
    const std::vector<uint8_t> code = EntryCode(0, slot);
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        SplTest::CDirectState s(*library, code);
        push(s.state.GetStack());
        auto r = SplTest::RaisesInternalError([&] { s.Statement(); }, file, line);
        // The first library that fails ends the loop, and its own explanation is passed on with
        // the slot added.
        if (!r) return r << " at " << slot;
    }
    return ::testing::AssertionSuccess();
}

// Each library edits its own image, made afresh by make; the two results must agree and the
// first is answered.
template <class F>
PixelSet Edited(const std::function<TImageRef()>& make, int slot, F push) {
    // The edits work in place. If both libraries shared one image, the second would start from
    // pixels the first had already changed, and a difference could hide, for example when the same
    // rectangle is erased twice.
    std::vector<PixelSet> results;
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        const TImageRef image = make();
        Execute(*library, slot, push(image));
        results.push_back(PixelsOf(*image));
    }
    // A mismatch is recorded without stopping, so the caller still gets the first library's pixels
    // and compares them with its own expectation.
    EXPECT_EQ(results[0], results[1]) << "libraries differ at " << slot;
    return results[0];
}

// A rendered glyph as an OpenCV matrix, and the filled outer contour of OpenCV's tracing whose
// bounding box is box (inclusive).
cv::Mat MatOf(const LumenRender::SBitImage& bits) {
    // Ink is 255 and background 0, since OpenCV's tracing takes every nonzero pixel as foreground.
    // The matrix is addressed by row and then column, the reverse of At(x, y).
    cv::Mat m(bits.height, bits.width, CV_8U, cv::Scalar(0));
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) m.at<uint8_t>(y, x) = 255;
    return m;
}
cv::Mat FilledOuterContour(const cv::Mat& m, const CImageRect& box) {
    std::vector<std::vector<cv::Point>> contours;
    // External retrieval answers outer borders only, so a hole has no contour of its own and is
    // painted over when the outer one is filled. Without approximation every border point is kept,
    // and the filled shape follows the pixels exactly.
    cv::findContours(m.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::Mat filled(m.size(), CV_8U, cv::Scalar(0));
    for (size_t i = 0; i < contours.size(); ++i) {
        const cv::Rect r = cv::boundingRect(contours[i]);
        // An OpenCV rectangle has a width and height, while our box names its last column and row,
        // hence the - 1: x = 3 with width 5 covers 3 to 7, so right is 7.
        if (r.x == box.left && r.y == box.top && r.x + r.width - 1 == box.right && r.y + r.height - 1 == box.bottom)
            cv::drawContours(filled, contours, int(i), cv::Scalar(255), cv::FILLED);
    }
    // If no contour has the box, the matrix stays black. Reporting it here separates a
    // disagreement about the box from a wrong edit, which would otherwise look alike in the later
    // comparison.
    EXPECT_GT(cv::countNonZero(filled), 0) << "no OpenCV contour with our box";
    return filled;
}
// Pixels go in as (x, y), although the matrix is read by row first, so that the set can be
// compared directly with the one PixelsOf takes from an image.
PixelSet PixelsOfMat(const cv::Mat& m) {
    PixelSet set;
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            if (m.at<uint8_t>(y, x)) set.emplace(x, y);
    return set;
}

// The top-level contour of image with the tallest box (the stem of "i"), or the shortest.
CContour* TopLevelContour(CRecognizerImage& image, bool tallest) {
    // The first contour is taken whatever its height, and later ones replace it only when strictly
    // taller or shorter, so a tie keeps the earlier one. An image without contours gives null. The
    // callers keep the image alive for as long as they use the contour.
    CContour* chosen = nullptr;
    for (CContour* c : image.GetContourImage()) {
        // This is one less than the number of rows, because the box is inclusive. The comparison
        // is not affected, as the best height is measured the same way.
        const int h = c->GetPixelRect().bottom - c->GetPixelRect().top;
        const int best = chosen ? chosen->GetPixelRect().bottom - chosen->GetPixelRect().top : 0;
        if (!chosen || (tallest ? h > best : h < best)) chosen = c;
    }
    return chosen;
}

// The line at which a frozen image refuses an edit.
int FrozenLine() {
    // The line is learned from a real refusal instead of being written as a number, so the tests
    // survive changes that move it. The expectations below also require all the listed edits to
    // refuse at this one place.
    const TImageRef image = Make({"#"});
    image->SetFrozen(true);
    try {
        image->EraseRect(CImageRect(0, 0, 0, 0));
    } catch (const Mrw::CInternalError& e) {
        return e.Line();
    }
    // No refusal at all gives -1, which the caller must rule out before using the result as a
    // line.
    return -1;
}

TEST(SplActionStatements, ContextsTakeTheSelectedPairAndTheValue) {
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        CCalligraphAnalyzerContext context(TImageRef(), Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
        Execute(*library, kMarkSelected, Push<TContext>(&context));
        // The second run shows that the pair is appended and not replaced or skipped as a
        // duplicate: two runs leave four texts, Selected, True, Selected, True.
        Execute(*library, kMarkSelected, Push<TContext>(&context));
        const auto& texts = context.GetStrings();
        ASSERT_EQ(texts.GetSize(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texts[i], Mrw::CUnicodeString(i % 2 == 0 ? u"Selected" : u"True")) << i;
        // -1537 is one raw step beyond -1.5 (1536 / 1024), so rounding to a whole or half number,
        // or losing the sign, would change the value read back.
        Execute(*library, kSetValue, Push<TContext, CFixedNumber>(&context, CFixedNumber(-1537)));
        EXPECT_EQ(context.Number().value, -1537);
    }
    EXPECT_TRUE(StatementRaises(kMarkSelected, Push<TContext>(nullptr), "Object", 273));
    EXPECT_TRUE(StatementRaises(kSetValue, Push<TContext, CFixedNumber>(nullptr, CFixedNumber(0)), "Object", 273));
}

TEST(SplActionStatements, RectangleEditsAgainstThePixelsOfARenderedGlyph) {
    const LumenRender::SBitImage bits = RenderGlyph("B", kFont);
    const auto make = [&] { return ImageOfBits(bits); };
    const PixelSet all = PixelsOfMat(MatOf(bits));
    // Both sides must start from the same pixels. Otherwise every later comparison would measure
    // the difference between two conversions of the glyph instead of the edit.
    ASSERT_EQ(PixelsOf(*make()), all);
    // A single pixel, since both corners are inclusive; the upper left quarter; a rectangle
    // reaching past the top and right edges; and one that misses the glyph, for which erasing
    // changes nothing and cropping clears everything.
    const CImageRect rects[] = {
        {5, 5, 5, 5},
        {0, 0, int16_t(bits.width / 2), int16_t(bits.height / 2)},
        {int16_t(bits.width / 3), -20, int16_t(bits.width + 40), int16_t(bits.height / 3)},
        {-50, -50, -10, -10},  // beside the image
    };
    for (const CImageRect& r : rects) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                     std::to_string(r.bottom));
        PixelSet outside, inside;
        // Each ink pixel falls on exactly one side of the rectangle. Erasing must leave the
        // outside set and cropping the inside set, so one split gives the expectation for all
        // three statements.
        for (auto p : all) (r.Contains(p.first, p.second) ? inside : outside).insert(p);
        // Both erasing statements clear the rectangle and nothing else.
        for (int slot : {kEraseRect, kEraseRectSecond}) {
            const auto push = [&](const TImageRef& i) { return Push<TImageRef, CImageRect>(i, r); };
            EXPECT_EQ(Edited(make, slot, push), outside) << slot;
        }
        EXPECT_EQ(Edited(make, kCropToRect, [&](const TImageRef& i) { return Push<TImageRef, CImageRect>(i, r); }),
                  inside);
    }
    // An image with nothing left is empty.
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        const TImageRef image = make();
        Execute(*library, kCropToRect, Push<TImageRef, CImageRect>(image, CImageRect(-50, -50, -10, -10)));
        EXPECT_TRUE(image->IsEmpty());
    }
}

TEST(SplActionStatements, ContourEditsAgainstOpenCVFilledContours) {
    // The ring of "o" filled: its hole is ink again, as OpenCV fills the outer contour.
    {
        const LumenRender::SBitImage bits = RenderGlyph("o", kFont);
        const auto make = [&] { return ImageOfBits(bits); };
        // The contour is taken from this separate image, while the statements edit fresh copies
        // made from the same bits. Its coordinates fit them, and it is not disturbed by the edits.
        const TImageRef probe = make();
        CContour* outer = TopLevelContour(*probe, true);
        // Without a hole, filling would change nothing and the comparison of sizes below could not
        // hold.
        ASSERT_NE(outer->GetFirstChild(), nullptr);
        const TContourRef ring(new CConnectedContour(outer));
        const cv::Mat filled = FilledOuterContour(MatOf(bits), outer->GetPixelRect());
        const auto push = [&](const TImageRef& i) { return Push<TImageRef, TContourRef>(i, ring); };
        const PixelSet got = Edited(make, kFillInterior, push);
        EXPECT_EQ(int(got.size()), cv::countNonZero(filled));
        EXPECT_EQ(got, PixelsOfMat(filled));
        // More ink than before proves that the hole was really filled and that the statement did
        // not just leave the ring as it was.
        EXPECT_GT(got.size(), PixelsOf(*probe).size());
        // Erasing inside the ring leaves nothing.
        EXPECT_TRUE(Edited(make, kEraseInterior, push).empty());
    }
    // "i": the stem and the dot, each against OpenCV's filled contour of the same box.
    const LumenRender::SBitImage bits = RenderGlyph("i", kFont);
    const auto make = [&] { return ImageOfBits(bits); };
    const TImageRef probe = make();
    const cv::Mat m = MatOf(bits);
    CContour* stem = TopLevelContour(*probe, true);
    CContour* dot = TopLevelContour(*probe, false);
    // With a single top-level contour, tallest and shortest would be the same one and the two
    // parts could not be told apart.
    ASSERT_NE(stem, dot);
    // The filled contour is masked with the glyph, so only pixels that were ink to begin with are
    // expected to remain.
    const PixelSet stemPixels = PixelsOfMat(m & FilledOuterContour(m, stem->GetPixelRect()));
    const PixelSet dotPixels = PixelsOfMat(m & FilledOuterContour(m, dot->GetPixelRect()));
    // Stem and dot together must account for all the ink. Only then does erasing the dot leave
    // exactly the stem, as expected below.
    ASSERT_EQ(stemPixels.size() + dotPixels.size(), PixelsOfMat(m).size());
    const TContourRef stemRef(new CConnectedContour(stem)), dotRef(new CConnectedContour(dot));
    const auto with = [](const TContourRef& c) {
        return [c](const TImageRef& i) { return Push<TImageRef, TContourRef>(i, c); };
    };
    EXPECT_EQ(Edited(make, kKeepInside, with(stemRef)), stemPixels);
    EXPECT_EQ(Edited(make, kKeepInside, with(dotRef)), dotPixels);
    EXPECT_EQ(Edited(make, kEraseInterior, with(dotRef)), stemPixels);
    // Kept inside the stem, the image's box is the stem's.
    {
        const TImageRef image = make();
        Execute(*SplTest::kLibraries[0], kKeepInside, Push<TImageRef, TContourRef>(image, stemRef));
        // The box has to shrink along with the pixels; one still covering the removed dot would
        // fail here even though the pixel sets agree.
        EXPECT_EQ(image->GetBoundingRect(), stem->GetPixelRect());
    }
    // A connected contour without contour changes nothing.
    const TContourRef none(new CConnectedContour());
    // Keeping what lies inside no contour could be read as clearing the image, so the keeping
    // statement is checked here together with the other two.
    for (int slot : {kEraseInterior, kFillInterior, kKeepInside})
        EXPECT_EQ(Edited(make, slot, with(none)), PixelsOfMat(m)) << slot;
}

TEST(SplActionStatements, DrawnSegmentsAndCutsAgainstTheImageEdits) {
    const LumenRender::SBitImage bits = RenderGlyph("o", kFont);
    const auto make = [&] { return ImageOfBits(bits); };
    const int16_t midY = int16_t(bits.height / 2), right = int16_t(bits.width - 1);
    const CImageSegment across(CImagePoint(0, midY), CImagePoint(right, int16_t(midY + 3)));
    // The statement draws what the image's own line drawing draws.
    for (int32_t raw : {1, 1024, 3000}) {
        // The raw thicknesses are 1/1024, 1 and about 2.93 pixels, which round up to bands of 1, 1
        // and 3. The reference is drawn with the same raw value, so a statement that rescaled it
        // would differ.
        const TImageRef reference = make();
        reference->DrawLine(across.first, across.second, CFixedNumber(raw));
        const auto push = [&](const TImageRef& i) { return Push<TImageRef, CImageSegment, CFixedNumber>(i, across, CFixedNumber(raw)); };
        EXPECT_EQ(Edited(make, kDrawSegment, push), PixelsOf(*reference)) << raw;
    }
    // A width of 0 or a segment whose ends coincide draws nothing.
    for (const auto& [segment, raw] : {std::pair{across, 0}, std::pair{CImageSegment(across.first, across.first), 4096}}) {
        // The first pair has a real segment and no thickness, the second has a thickness of 4
        // pixels (4096 / 1024) and no length. Either one alone is enough to draw nothing.
        const auto push = [&](const TImageRef& i) { return Push<TImageRef, CImageSegment, CFixedNumber>(i, segment, CFixedNumber(raw)); };
        EXPECT_EQ(Edited(make, kDrawSegment, push), PixelsOf(*make()));
    }
    // A band of 2^20 pixels along a long segment ends at once: the canvas's band is filled.
    {
        const TImageRef image = Make({"#"});
        const CImageSegment tall(CImagePoint(0, 0), CImagePoint(0, 1999));
        // 1 << 30 is 2^20 pixels in fixed point. The segment spans rows 0 to 1999, so the 2000
        // pixels expected below match a canvas one column wide, however wide the band asked for.
        Execute(*SplTest::kLibraries[0], kDrawSegment,
                Push<TImageRef, CImageSegment, CFixedNumber>(image, tall, CFixedNumber(1 << 30)));
        EXPECT_EQ(PixelsOf(*image).size(), 2000u);
    }
    // The cut: a vertical line through x = 10 clears the left (reference 0) or the right
    // (reference 180) side, sparing a band of the width beside the line.
    std::vector<std::string> rows(6, std::string(21, '#'));
    const PixelSet full = PixelsOf(*Make(rows));
    // The columns run from 0 to 20 and the one on the line, 10, is kept in every case. A width of
    // 2048 is 2 pixels and keeps from 8; 1536 is 1.5 and keeps only from 9, as column 8 is 2 away;
    // 3072 on the other side keeps up to 13. The negative width acts like 0.
    const struct {
        int32_t reference;
        int32_t width;  // fixed point
        int keepFrom, keepTo;
    } kCuts[] = {{0, 0, 10, 20}, {0, 2048, 8, 20}, {0, 1536, 9, 20}, {180, 0, 0, 10}, {180, 3072, 0, 13}, {0, -4096, 10, 20}};
    for (const auto& c : kCuts) {
        const CImageLine line(CImagePoint(10, 3), 90);
        const auto push = [&](const TImageRef& i) {
            return Push<TImageRef, CImageLine, int32_t, CFixedNumber>(i, line, c.reference, CFixedNumber(c.width));
        };
        PixelSet want;
        for (auto p : full)
            if (p.first >= c.keepFrom && p.first <= c.keepTo) want.insert(p);
        EXPECT_EQ(Edited([&] { return Make(rows); }, kCutByLine, push), want) << c.reference << " " << c.width;
    }
    // Width 0 is the image's own cut, on any line.
    for (int angle : {0, 30, 135, -60}) {
        const TImageRef reference = make();
        const CImageLine line(CImagePoint(int16_t(bits.width / 2), midY), angle);
        // The side operand is 45 for every angle, so the line and the side vary independently of
        // each other and slanted cuts are covered as well as the vertical one above.
        reference->CutByLine(line.point, line.angle, 45);
        const auto push = [&](const TImageRef& i) {
            return Push<TImageRef, CImageLine, int32_t, CFixedNumber>(i, line, 45, CFixedNumber(0));
        };
        EXPECT_EQ(Edited(make, kCutByLine, push), PixelsOf(*reference)) << angle;
    }
}

TEST(SplActionStatements, SkewAndItsUndoing) {
    const LumenRender::SBitImage bits = RenderGlyph("l", kFont);
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        const TImageRef image = ImageOfBits(bits);
        const PixelSet straight = PixelsOf(*image);
        // Nothing to undo: unchanged.
        Execute(*library, kUnskew, Push<TImageRef>(image));
        EXPECT_EQ(PixelsOf(*image), straight);
        EXPECT_EQ(image->GetBoundingRect(), ImageOfBits(bits)->GetBoundingRect());
        // The statement skews as the image's shear does, and the skews add up.
        const TImageRef reference = ImageOfBits(bits);
        // The reference takes the same two steps, 10 and then -3, and not a single skew of 7, so
        // the pixels are compared after an identical sequence of shears.
        reference->Shear(10);
        reference->Shear(-3);
        Execute(*library, kSkew, Push<TImageRef, int32_t>(image, 10));
        Execute(*library, kSkew, Push<TImageRef, int32_t>(image, -3));
        EXPECT_EQ(image->GetSlant(), 7);
        EXPECT_EQ(PixelsOf(*image), PixelsOf(*reference));
        EXPECT_NE(PixelsOf(*image), straight);
        // A stick's image follows the image's skew; the stick variable keeps its own values.
        const CImagePoint seed(int16_t(bits.width / 2), int16_t(bits.height / 2));
        // The stick is found on an image of its own, not on the one being skewed, so a change in
        // its slant can only come from the statement below.
        const CImageStick stick = Values<29>(3, Push<TImageRef, CImagePoint>(ImageOfBits(bits), seed))[0];
        ASSERT_FALSE(stick.IsUndefined());
        const int angle = stick.GetA(), before = stick.GetObject().GetSlant();
        Execute(*library, kSkewStick, Push<TImageRef, CImageStick>(image, stick));
        // The stick's image takes over the whole accumulated skew, 10 - 3 = 7, and not just the
        // last step of -3.
        EXPECT_EQ(stick.GetObject().GetSlant(), before + 7);
        EXPECT_EQ(stick.GetA(), angle);
        // Undone: the accumulated skew is 0.
        Execute(*library, kUnskew, Push<TImageRef>(image));
        EXPECT_EQ(image->GetSlant(), 0);
        // The switch selects columns from now on.
        EXPECT_TRUE(image->IsHorizontal());
        // The switch was seen to be on just before, so finding it off afterwards is the work of
        // this statement.
        Execute(*library, kClearSkewSwitch, Push<TImageRef>(image));
        EXPECT_FALSE(image->IsHorizontal());
    }
    // The image is present here, so its check passes and the error raised is the stick's own, for
    // having no image.
    EXPECT_TRUE(StatementRaises(kSkewStick, Push<TImageRef, CImageStick>(Make({"#"}), CImageStick()),
                                "VidOvide/ImageStick", 0));
}

TEST(SplActionStatements, EditsOfAFrozenImageAndMissingObjects) {
    const int line = FrozenLine();
    // A value of -1 would mean that the frozen image accepted an edit, and the comparisons below
    // would then look for a line that does not exist.
    ASSERT_GT(line, 0);
    const auto frozen = [] {
        TImageRef image = Make({"###", "#.#", "###"});
        image->SetFrozen(true);
        return image;
    };
    const TImageRef probe = Make({"###", "#.#", "###"});
    const TContourRef ring(new CConnectedContour(probe->GetContourImage().GetFirstChild()));
    const CImageRect rect(0, 0, 1, 1);
    const CImageSegment segment(CImagePoint(0, 0), CImagePoint(2, 2));
    const CImageLine cut(CImagePoint(1, 1), 90);
    // Each entry builds its operands around a given image, so the same edit can be run on a frozen
    // image and on a null one while its other operands stay valid.
    const struct {
        int slot;
        std::function<TPush(const TImageRef&)> push;
    } kEdits[] = {
        {kDrawSegment, [&](const TImageRef& i) { return Push<TImageRef, CImageSegment, CFixedNumber>(i, segment, CFixedNumber(1024)); }},
        {kEraseRect, [&](const TImageRef& i) { return Push<TImageRef, CImageRect>(i, rect); }},
        {kEraseRectSecond, [&](const TImageRef& i) { return Push<TImageRef, CImageRect>(i, rect); }},
        {kCropToRect, [&](const TImageRef& i) { return Push<TImageRef, CImageRect>(i, rect); }},
        {kEraseInterior, [&](const TImageRef& i) { return Push<TImageRef, TContourRef>(i, ring); }},
        {kFillInterior, [&](const TImageRef& i) { return Push<TImageRef, TContourRef>(i, ring); }},
        {kKeepInside, [&](const TImageRef& i) { return Push<TImageRef, TContourRef>(i, ring); }},
        {kCutByLine, [&](const TImageRef& i) { return Push<TImageRef, CImageLine, int32_t, CFixedNumber>(i, cut, 0, CFixedNumber(512)); }},
        {kSkew, [&](const TImageRef& i) { return Push<TImageRef, int32_t>(i, 5); }},
    };
    for (const auto& e : kEdits) {
        const TImageRef image = frozen();
        EXPECT_TRUE(StatementRaises(e.slot, e.push(image), "RecognizerImage", line));
        // The ring has 8 ink pixels, and both libraries have tried the edit on this same image.
        // Erasing the rectangle 0,0 to 1,1, for example, would leave 5, so a refusal that came
        // after a partial change would show.
        EXPECT_EQ(PixelsOf(*image).size(), 8u) << e.slot;
        EXPECT_TRUE(StatementRaises(e.slot, e.push(TImageRef()), "Object", 273));
    }
    for (int slot : {kUnskew, kClearSkewSwitch})
        EXPECT_TRUE(StatementRaises(slot, Push<TImageRef>(TImageRef()), "Object", 273));
    // The image is valid and not frozen, so the error can only come from the null contour
    // reference, which differs from a connected contour that merely holds no contour.
    EXPECT_TRUE(StatementRaises(kKeepInside, Push<TImageRef, TContourRef>(probe, TContourRef()), "Object", 273));
    // The context's image is frozen once a program holds it, so it refuses edits.
    CCalligraphAnalyzerContext context(Make({"#"}), Mrw::CUnicodeString(u"Normal"), nullptr, nullptr, nullptr);
    // The image is fetched through a program entry, because being handed out that way is what
    // freezes it; the next check confirms this before the edit is tried.
    const TImageRef held = Values<27>(3, Push<TContext>(&context))[0];
    EXPECT_TRUE(held->IsFrozen());
    EXPECT_TRUE(StatementRaises(kSkew, Push<TImageRef, int32_t>(held, 5), "RecognizerImage", line));
}

TEST(SplActionStatements, StickSearchFields) {
    // Each statement over a fresh parameter object: the field it sets; three switches store
    // the opposite of their operand.
    const struct {
        // The fixed-point operands are multiples of 1/4, such as 1536 for 1.5 and -512 for -0.5,
        // which a double holds exactly, so the fields can be compared with ==. Ratio 1 also sets
        // AlongFraction on a fresh object, while ratio 2 leaves AcrossFraction at its initial
        // 0.66.
        int slot;
        TPush (*push)(const TParamsRef&);
        bool (*holds)(const CStickExtractionParams&);
        const char* what;
    } kCases[] = {
        {kStickAngle, [](const TParamsRef& p) { return Push<TParamsRef, int32_t>(p, -25); },
         [](const CStickExtractionParams& p) { return p.AngleRange == -25; }, "angle"},
        {kStickSwitch1, [](const TParamsRef& p) { return Push<TParamsRef, bool>(p, true); },
         [](const CStickExtractionParams& p) { return p.CarriedFlag; }, "switch 1 true"},
        {kStickSwitch2, [](const TParamsRef& p) { return Push<TParamsRef, bool>(p, true); },
         [](const CStickExtractionParams& p) { return !p.UseDenseTest; }, "switch 2 true"},
        {kStickSwitch2, [](const TParamsRef& p) { return Push<TParamsRef, bool>(p, false); },
         [](const CStickExtractionParams& p) { return p.UseDenseTest; }, "switch 2 false"},
        {kStickSwitch3, [](const TParamsRef& p) { return Push<TParamsRef, bool>(p, true); },
         [](const CStickExtractionParams& p) { return !p.StartAtEnd; }, "switch 3 true"},
        {kStickSwitch3, [](const TParamsRef& p) { return Push<TParamsRef, bool>(p, false); },
         [](const CStickExtractionParams& p) { return p.StartAtEnd; }, "switch 3 false"},
        {kStickSwitch4, [](const TParamsRef& p) { return Push<TParamsRef, bool>(p, true); },
         [](const CStickExtractionParams& p) { return !p.StartInside; }, "switch 4 true"},
        {kStickLength1, [](const TParamsRef& p) { return Push<TParamsRef, CFixedNumber>(p, CFixedNumber(1536)); },
         [](const CStickExtractionParams& p) { return p.Width == 1.5 && p.IsWidthFixed && !p.IsLengthFixed; }, "length 1"},
        {kStickLength2, [](const TParamsRef& p) { return Push<TParamsRef, CFixedNumber>(p, CFixedNumber(-512)); },
         [](const CStickExtractionParams& p) { return p.Length == -0.5 && p.IsLengthFixed && !p.IsWidthFixed; }, "length 2"},
        {kStickRatio1, [](const TParamsRef& p) { return Push<TParamsRef, CFixedNumber>(p, CFixedNumber(256)); },
         [](const CStickExtractionParams& p) { return p.AcrossFraction == 0.25 && p.AlongFraction == 0.25; }, "ratio 1"},
        {kStickRatio2, [](const TParamsRef& p) { return Push<TParamsRef, CFixedNumber>(p, CFixedNumber(768)); },
         [](const CStickExtractionParams& p) { return p.AlongFraction == 0.75 && p.AcrossFraction == 0.66; }, "ratio 2"},
    };
    for (const auto& c : kCases)
        for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
            // A new object for each run keeps the untouched fields at their initial values, which
            // several cases check too: fixing the width, for instance, must not mark the length as
            // fixed.
            const TParamsRef params(new CStickExtractionParams());
            // Another reference to the same object sees the change.
            const TParamsRef other = params;
            Execute(*library, c.slot, c.push(params));
            EXPECT_TRUE(c.holds(*other)) << c.what;
        }
    // This relies on the stick slots being consecutive and grouped by operand type: 136 takes an
    // integer, 137 to 140 a bool and 141 to 144 a fixed-point number. A slot added in between
    // needs its own branch here.
    for (int slot = kStickAngle; slot <= kStickRatio1; ++slot) {
        const TPush push = slot == kStickAngle ? Push<TParamsRef, int32_t>(TParamsRef(), 0)
                           : slot <= kStickSwitch2 ? Push<TParamsRef, bool>(TParamsRef(), true)
                                                   : Push<TParamsRef, CFixedNumber>(TParamsRef(), CFixedNumber(0));
        EXPECT_TRUE(StatementRaises(slot, push, "Object", 273)) << slot;
    }
}

TEST(SplActionStatements, ProbableGraphemesAndTheirTexts) {
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        CStructPatternsProbableGraphemes list;
        const auto set = [&](const char16_t* name, int32_t raw) {
            Execute(*library, kSetProbability,
                    Push<TProbable, Mrw::CUnicodeString, CFixedNumber>(&list, Mrw::CUnicodeString(name), CFixedNumber(raw)));
        };
        // 0 for a grapheme without an entry only adds it to the set.
        set(u"a", 0);
        EXPECT_EQ(list.weighted.GetSize(), 0);
        EXPECT_TRUE(list.graphemes.Has(GetGraphemeByText(u"a")));
        set(u"S", 75 * 1024);
        set(u"b", 512);
        // The raw values 75 * 1024 and 512 are stored as 75.0 and 0.5. The earlier 0 for "a" still
        // has no entry, so only two are counted.
        ASSERT_EQ(list.weighted.GetSize(), 2);
        EXPECT_EQ(GetProbability(list, u"S"), 75.0);
        EXPECT_EQ(GetProbability(list, u"b"), 0.5);
        set(u"S", 0);  // removes the entry, the set keeps the grapheme
        // With "S" gone, the entry of "b" is the only one left and moves to index 0.
        ASSERT_EQ(list.weighted.GetSize(), 1);
        EXPECT_EQ(list.weighted[0].grapheme, GetGraphemeByText(u"b"));
        EXPECT_TRUE(list.graphemes.Has(GetGraphemeByText(u"S")));
        Execute(*library, kAddText, Push<TProbable, Mrw::CUnicodeString>(&list, Mrw::CUnicodeString(u"round")));
        Execute(*library, kAddText, Push<TProbable, Mrw::CUnicodeString>(&list, Mrw::CUnicodeString(u"round")));
        // Texts are a plain list: adding "round" twice keeps both, unlike a probability, which is
        // held once for each grapheme.
        ASSERT_EQ(list.names.GetSize(), 2);
        EXPECT_EQ(list.names[1], Mrw::CUnicodeString(u"round"));
    }
    CStructPatternsProbableGraphemes list;
    EXPECT_TRUE(StatementRaises(kSetProbability,
                                Push<TProbable, Mrw::CUnicodeString, CFixedNumber>(
                                    &list, Mrw::CUnicodeString(u"no such grapheme"), CFixedNumber(1024)),
                                "VidOvide/Graphemes", 131));
    // Both libraries were given this same list, and neither recorded an entry before the unknown
    // name was refused.
    EXPECT_EQ(list.weighted.GetSize(), 0);
    // The name is a known grapheme this time, so the null list is the only thing left to raise an
    // error.
    EXPECT_TRUE(StatementRaises(kSetProbability,
                                Push<TProbable, Mrw::CUnicodeString, CFixedNumber>(nullptr, Mrw::CUnicodeString(u"S"),
                                                                                   CFixedNumber(1024)),
                                "Object", 273));
    EXPECT_TRUE(StatementRaises(kAddText, Push<TProbable, Mrw::CUnicodeString>(nullptr, Mrw::CUnicodeString(u"x")),
                                "Object", 273));
}

}  // namespace
