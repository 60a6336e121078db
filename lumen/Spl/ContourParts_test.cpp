// Tests of the part values: conversions between the kinds of part, choices from sets with
// their ties, parts between pixels, the largest inner contour inside a rectangle, and the sets
// of inner, other and all contours.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/GuardedOperations.h"

namespace {

using namespace ContourEntries;
using TPartRef = Mrw::CPtr<CImageContourPart>;
using TSingleRef = Mrw::CPtr<CSingleContourPart>;
using TContourRef = Mrw::CPtr<CConnectedContour>;
using TSetRef = Mrw::CPtr<CMultipleContourParts>;
using TImageRef = Mrw::CPtr<CRecognizerImage>;
using TContext = CCalligraphAnalyzerContext*;

Mrw::CPtr<CContourImage> ContoursOf(const std::vector<std::string>& rows) {
    return Mrw::CPtr<CContourImage>(new CContourImage(ContourTest::FromRows(rows), true));
}

TEST(SplContourParts, ConversionsShareTheObject) {
    Mrw::CPtr<CContourImage> image = ContoursOf({"###"});
    const TSingleRef single(new CSingleContourPart(image->GetFirstChild()));
    const TContourRef contour(new CConnectedContour(image->GetFirstChild()));
    const TSetRef set(new CMultipleContourParts());
    EXPECT_EQ(Value<19>(1, Push<TSingleRef>(single)).Get(), single.Get());
    EXPECT_EQ(Value<19>(2, Push<TContourRef>(contour)).Get(), contour.Get());
    EXPECT_EQ(Value<19>(3, Push<TSetRef>(set)).Get(), set.Get());
    EXPECT_TRUE(Value<19>(1, Push<TSingleRef>(TSingleRef())).IsNull());
    // An empty connected contour is a defined reference to a part without contour.
    const TContourRef empty = Values<21>(0, Push<>())[0];
    ASSERT_FALSE(empty.IsNull());
    EXPECT_FALSE(Value<19>(2, Push<TContourRef>(empty))->IsDefined());
    EXPECT_FALSE(Values<21>(1, Push<>())[0]->IsDefined());
}

TEST(SplContourParts, ChoicesFromASetKeepTheFirstOfEquals) {
    // Two blocks with one top, the second longer and lower.
    Mrw::CPtr<CContourImage> image = ContoursOf({
        "##..####",
        "##..####",
        "....####",
    });
    CContour* a = image->GetFirstChild();
    CContour* b = a->GetNextSibling();
    if (a->GetCrackRect().left != 0) std::swap(a, b);
    const TSetRef set(new CMultipleContourParts());
    set->AddContour(CConnectedContour(a));
    set->AddContour(CConnectedContour(b));
    const auto chosen = [&](int slot) {
        return Values<21>(slot, Push<TSetRef>(set))[0]->GetContour();
    };
    EXPECT_EQ(chosen(8), a);  // equal tops: the first added
    EXPECT_EQ(chosen(6), b);
    EXPECT_EQ(chosen(7), b);
    EXPECT_EQ(chosen(9), b);
    EXPECT_EQ(chosen(10), a);
    EXPECT_EQ(chosen(11), b);
    const TSetRef parts(new CMultipleContourParts());
    parts->AddPart(CSingleContourPart(a));
    parts->AddPart(CSingleContourPart(b, 0, 5));
    EXPECT_EQ(Values<20>(4, Push<TSetRef>(parts))[0]->GetContour(), b);
    EXPECT_EQ(Values<20>(5, Push<TSetRef>(parts))[0]->GetContour(), a);
    EXPECT_EQ(Values<20>(6, Push<TSetRef>(parts))[0]->GetContour(), b);
    // Nothing to choose from: a new empty part.
    const TSetRef none(new CMultipleContourParts());
    EXPECT_FALSE(Values<21>(6, Push<TSetRef>(none))[0]->IsDefined());
    EXPECT_FALSE(Values<20>(4, Push<TSetRef>(none))[0]->IsDefined());
    EXPECT_TRUE(Raises<21>(6, Push<TSetRef>(TSetRef()), "Object", 273));
}

TEST(SplContourParts, APartBetweenTwoPixels) {
    Mrw::CPtr<CContourImage> image = ContoursOf({"####", "####", "####", "....", "##.."});
    CContour* c = image->GetFirstChild();
    CContour* other = c->GetNextSibling();
    ASSERT_NE(other, nullptr);
    const auto between = [&](CContourPixel a, CContourPixel b) {
        return Values<20>(7, Push<CContourPixel, CContourPixel>(a, b))[0];
    };
    const TSingleRef part = between(CContourPixel(c, 8), CContourPixel(c, 1));
    EXPECT_EQ(part->GetStart(), 8);
    EXPECT_EQ(part->GetEnd(), 1);
    EXPECT_EQ(part->GetPixelCount(), 4);
    for (const TSingleRef& p : {between(CContourPixel(c, 3), CContourPixel(c, 3)),
                                between(CContourPixel(c, 3), CContourPixel(other, 0)),
                                between(CContourPixel(), CContourPixel())}) {
        EXPECT_EQ(p->GetContour(), nullptr);
        EXPECT_FALSE(Value<3>(74, Push<TPartRef>(TPartRef(p))));
    }
}

// A frame with a 3 x 3 hole (holding a one-pixel island at its centre) and a 2 x 2 hole.
const std::vector<std::string> kNested = {
    "##########", "#...######", "#.#.###..#", "#...###..#", "##########",
};

TEST(SplContourParts, TheLargestInnerContourInsideARectangle) {
    Mrw::CPtr<CRecognizerImage> image = ImageOfRows(kNested);
    CContourImage& contours = image->GetContourImage();
    CContour* outer = contours.GetFirstChild();
    ASSERT_EQ(outer->GetChildCount(), 2);
    const TContourRef frame(new CConnectedContour(outer));
    CCalligraphAnalyzerContext context(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr,
                                       nullptr);
    const auto largest = [&](const TContourRef& c, CImageRect r) {
        return Values<21>(13, Push<TContext, TContourRef, CImageRect>(&context, c, r))[0]
            ->GetContour();
    };
    CContour* square = nullptr;
    CContour* corner = nullptr;
    for (CContour* hole : *outer) (hole->GetCrackRect().left == 1 ? square : corner) = hole;
    ASSERT_TRUE(square && corner);
    // A hole's pixels are the ink round it: (0, 0, 4, 4) for the square one.
    EXPECT_EQ(largest(frame, CImageRect(0, 0, 4, 4)), square);
    EXPECT_EQ(largest(frame, CImageRect(1, 0, 4, 4)), nullptr);
    EXPECT_EQ(largest(frame, CImageRect(0, 0, 4, 3)), nullptr);
    EXPECT_EQ(largest(frame, CImageRect(0, 0, 9, 4)), square);  // the larger of the two
    EXPECT_EQ(largest(frame, CImageRect(5, 0, 9, 4)), corner);
    // The island is the one child of the square hole; its pixel is (2, 2).
    const TContourRef hole(new CConnectedContour(square));
    CContour* island = square->GetFirstChild();
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(largest(hole, CImageRect(2, 2, 2, 2)), island);
    EXPECT_EQ(largest(hole, CImageRect(3, 2, 5, 2)), nullptr);
    EXPECT_EQ(largest(hole, CImageRect(2, 2, 2, 1)), nullptr);
    EXPECT_TRUE(
        Raises<21>(13,
                   Push<TContext, TContourRef, CImageRect>(
                       &context, TContourRef(new CConnectedContour()), CImageRect(0, 0, 9, 9)),
                   kCheck, 36));

    // Two holes of one size and none larger: no answer.
    Mrw::CPtr<CRecognizerImage> twins = ImageOfRows({"#######", "#..#..#", "#..#..#", "#######"});
    const TContourRef twinFrame(new CConnectedContour(twins->GetContourImage().GetFirstChild()));
    EXPECT_EQ(largest(twinFrame, CImageRect(0, 0, 6, 3)), nullptr);
    EXPECT_NE(largest(twinFrame, CImageRect(0, 0, 3, 3)), nullptr);
}

TEST(SplContourParts, SetsOfContours) {
    Mrw::CPtr<CRecognizerImage> image = ImageOfRows(kNested);
    CContour* outer = image->GetContourImage().GetFirstChild();
    const TContourRef frame(new CConnectedContour(outer));
    const auto count = [](const TSetRef& s) { return s->GetContourCount() + s->GetPartCount(); };
    EXPECT_EQ(count(Values<22>(1, Push<TContourRef>(frame))[0]), 2);
    EXPECT_EQ(count(Values<22>(9, Push<TImageRef>(image))[0]), 1);
    EXPECT_EQ(count(Values<22>(10, Push<TImageRef>(image))[0]), 4);
    const TSetRef others = Values<22>(7, Push<TContourRef>(frame))[0];
    EXPECT_EQ(others->GetContourCount(), 3);
    EXPECT_FALSE(others->Contains(CContourPixel(outer, 0)));
    const TSingleRef piece(new CSingleContourPart(outer, 2, 5));
    const TSetRef without = Values<22>(8, Push<TSingleRef>(piece))[0];
    EXPECT_EQ(without->GetContourCount(), 3);
    EXPECT_FALSE(without->Contains(CContourPixel(outer, 3)));
    EXPECT_TRUE(without->Contains(CContourPixel(outer, 7)));
    EXPECT_EQ(count(Values<22>(5, Push<TContourRef>(frame))[0]), 1);
    EXPECT_EQ(Values<22>(6, Push<TSingleRef>(piece))[0]->GetPartCount(), 1);
    EXPECT_TRUE(Raises<22>(5, Push<TContourRef>(TContourRef(new CConnectedContour())), kCheck, 36));
    EXPECT_TRUE(Raises<22>(7, Push<TContourRef>(TContourRef(new CConnectedContour())), kCheck, 36));

    // One contour and no hole: no inner and no other contours.
    Mrw::CPtr<CRecognizerImage> dot = ImageOfRows({"##", "##"});
    const TContourRef alone(new CConnectedContour(dot->GetContourImage().GetFirstChild()));
    EXPECT_EQ(count(Values<22>(1, Push<TContourRef>(alone))[0]), 0);
    EXPECT_EQ(count(Values<22>(7, Push<TContourRef>(alone))[0]), 0);

    // The continuation of a part: the part and as much again beyond its end.
    const TSetRef next = Values<22>(11, Push<TImageRef, TSingleRef>(image, piece))[0];
    ASSERT_EQ(next->GetPartCount(), 1);
    EXPECT_EQ(next->GetPart(0).GetStart(), 2);
    EXPECT_EQ(next->GetPart(0).GetEnd(), 8);
}

// Run in the sanitizer build: a part and a set keep the contour image after the image object
// and the set that gave them are gone.
TEST(SplContourParts, PartsKeepTheirContourImageAlive) {
    TContourRef contour;
    {
        Mrw::CPtr<CRecognizerImage> image = ImageOfRows(kNested);
        const TSetRef all = Values<22>(10, Push<TImageRef>(image))[0];
        contour = Values<21>(6, Push<TSetRef>(all))[0];
    }
    ASSERT_TRUE(contour->IsDefined());
    EXPECT_EQ(Value<2>(28, Push<TContourRef>(contour)), 2);
    const CContourPixel p = Values<15>(13, Push<TPartRef, int32_t>(TPartRef(contour), 0))[0];
    EXPECT_EQ(GetCheckedObjectItem(p).x, 9);
}

}  // namespace
