// Tests of the statements that change sets of contour parts and of the member count, against a
// reference of the contour pixels each set covers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"

namespace {

using namespace ContourEntries;
using TSingleRef = Mrw::CPtr<CSingleContourPart>;
using TContourRef = Mrw::CPtr<CConnectedContour>;
using TSetRef = Mrw::CPtr<CMultipleContourParts>;
using TPixels = std::set<std::pair<const CContour*, int>>;

enum EStatement { kAddPart = 82, kAddContour, kAddAll, kRemoveContour, kRemovePart, kRemoveAll, kKeepOuter, kKeepInner };

// The pixels of contours that set covers.
TPixels Covered(const CMultipleContourParts& set, const std::vector<CContour*>& contours) {
    TPixels out;
    for (CContour* c : contours)
        for (int i = 0; i < c->GetPixelCount(); ++i)
            if (set.Contains(CContourPixel(c, i))) out.insert({c, i});
    return out;
}

TPixels PixelsOf(const CSingleContourPart& part) {
    TPixels out;
    for (int k = 0; k < part.GetPixelCount(); ++k) out.insert({part.GetContour(), part.IndexAt(k)});
    return out;
}
TPixels PixelsOf(CContour* c) { return PixelsOf(CSingleContourPart(c)); }
// A cut takes out the pixels strictly between the part's ends: the stretches that remain keep
// the ends.
TPixels InteriorOf(const CSingleContourPart& part) {
    TPixels out;
    for (int k = 1; k + 1 < part.GetPixelCount(); ++k) out.insert({part.GetContour(), part.IndexAt(k)});
    return out;
}

// The outer and inner contours of a rendered glyph.
struct CGlyph {
    explicit CGlyph(const std::string& text)
        : image(ImageOfBits(RenderGlyph(text, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))) {
        const TSetRef all = image->GetAllContours();
        for (int i = 0; i < all->GetContourCount(); ++i) contours.push_back(all->GetWholeContour(i).GetContour());
    }
    Mrw::CPtr<CRecognizerImage> image;
    std::vector<CContour*> contours;
};

// Runs statement slot on set in the first library and on a copy of set in the second; both
// must read the whole code and end covering the same pixels.
template <class V = TSetRef>
void Execute(int slot, const TSetRef& set, const std::vector<CContour*>& contours, V operand = V()) {
    const TSetRef twin(new CMultipleContourParts(*set));
    const std::vector<uint8_t> code = EntryCode(0, slot);
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        SplTest::CDirectState s(*library, code);
        const bool first = library == SplTest::kLibraries[0];
        s.state.GetStack().PushDefined<TSetRef>(first ? set : twin);
        if constexpr (std::is_same_v<V, TSetRef>) {
            // A set handed to itself stays itself in the second library.
            if (!first && operand.Get() == set.Get()) operand = twin;
        }
        if (Spl::Ops::OperandCount(0, slot) > 1) s.state.GetStack().PushDefined<V>(operand);
        s.Statement();
        EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size())) << slot;
    }
    EXPECT_EQ(Covered(*set, contours), Covered(*twin, contours)) << "libraries differ at " << slot;
    EXPECT_EQ(set->GetCount(), twin->GetCount()) << slot;
}

int32_t Count(const TSetRef& set) { return Value<2>(31, Push<TSetRef>(set)); }

TEST(SplContourSets, StatementsCoverTheReferencePixels) {
    CGlyph b("B");
    ASSERT_EQ(b.contours.size(), 3u);  // the outline and its two holes
    CContour* outer = b.contours[0];
    CContour* hole = b.contours[1];
    const int n = outer->GetPixelCount();
    const TSetRef set(new CMultipleContourParts());
    TPixels expected;
    const auto single = [](CContour* c, int from, int to) { return TSingleRef(new CSingleContourPart(c, from, to)); };
    const auto add = [&](const TSingleRef& p) {
        Execute(kAddPart, set, b.contours, p);
        for (const auto& q : PixelsOf(*p)) expected.insert(q);
    };
    const auto remove = [&](const TSingleRef& p) {
        Execute(kRemovePart, set, b.contours, p);
        for (const auto& q : InteriorOf(*p)) expected.erase(q);
    };
    add(single(outer, 10, 40));
    add(single(outer, 30, 70));  // overlaps: one stretch
    EXPECT_EQ(Count(set), 1);
    add(single(outer, n - 5, 3));  // across the start
    remove(single(outer, 20, 25));  // splits the stretch
    EXPECT_EQ(Count(set), 3);
    add(single(hole, 0, 4));
    EXPECT_EQ(Covered(*set, b.contours), expected);

    // A whole contour replaces the stretches on it; a cut out of it leaves the rest.
    Execute(kAddContour, set, b.contours, TContourRef(new CConnectedContour(outer)));
    for (const auto& q : PixelsOf(outer)) expected.insert(q);
    EXPECT_EQ(Count(set), 2);
    EXPECT_EQ(Covered(*set, b.contours), expected);
    remove(single(outer, 5, 9));
    remove(single(outer, n - 3, 2));
    EXPECT_EQ(Covered(*set, b.contours), expected);
    add(single(outer, 0, n - 1));
    EXPECT_EQ(Covered(*set, b.contours), expected);

    // Removing a contour takes every stretch on it and nothing else.
    Execute(kRemoveContour, set, b.contours, TContourRef(new CConnectedContour(outer)));
    for (const auto& q : PixelsOf(outer)) expected.erase(q);
    EXPECT_EQ(Covered(*set, b.contours), expected);
    EXPECT_EQ(Count(set), 1);
}

TEST(SplContourSets, AContourHeldOnceAndRemovedAlone) {
    CGlyph b("B");
    ASSERT_EQ(b.contours.size(), 3u);
    const TSetRef set(new CMultipleContourParts());
    EXPECT_EQ(Count(set), 0);
    const TContourRef outer(new CConnectedContour(b.contours[0]));
    Execute(kAddContour, set, b.contours, outer);
    Execute(kAddContour, set, b.contours, outer);
    EXPECT_EQ(Count(set), 1);
    Execute(kAddContour, set, b.contours, TContourRef(new CConnectedContour(b.contours[2])));
    Execute(kAddPart, set, b.contours, TSingleRef(new CSingleContourPart(b.contours[1], 0, 6)));
    EXPECT_EQ(Count(set), 3);
    Execute(kRemoveContour, set, b.contours, TContourRef(new CConnectedContour(b.contours[2])));
    EXPECT_EQ(Count(set), 2);
    TPixels expected = PixelsOf(b.contours[0]);
    for (const auto& q : PixelsOf(CSingleContourPart(b.contours[1], 0, 6))) expected.insert(q);
    EXPECT_EQ(Covered(*set, b.contours), expected);
    // The result is a new member, not the added object.
    EXPECT_NE(&set->GetWholeContour(0), outer.Get());
}

TEST(SplContourSets, SetsOfSetsTakeContoursThenParts) {
    CGlyph b("B");
    ASSERT_EQ(b.contours.size(), 3u);
    CContour* outer = b.contours[0];
    const int n = outer->GetPixelCount();
    // The other set's whole contour joins the contours, its stretch the stretches.
    const TSetRef other(new CMultipleContourParts());
    other->AddPart(CSingleContourPart(b.contours[1], 2, 9));
    other->AddContour(CConnectedContour(b.contours[2]));
    const TSetRef set(new CMultipleContourParts());
    set->AddPart(CSingleContourPart(outer, 0, n / 2));
    Execute(kAddAll, set, b.contours, other);
    EXPECT_EQ(set->GetContourCount(), 1);
    EXPECT_EQ(set->GetPartCount(), 2);
    TPixels expected = PixelsOf(CSingleContourPart(outer, 0, n / 2));
    for (const auto& q : PixelsOf(b.contours[2])) expected.insert(q);
    for (const auto& q : PixelsOf(CSingleContourPart(b.contours[1], 2, 9))) expected.insert(q);
    EXPECT_EQ(Covered(*set, b.contours), expected);

    // Removing: the other set's whole contour goes, its stretches cut the set's whole
    // contour and stretch.
    const TSetRef cut(new CMultipleContourParts());
    cut->AddContour(CConnectedContour(b.contours[2]));
    cut->AddPart(CSingleContourPart(b.contours[1], 4, 5));
    cut->AddPart(CSingleContourPart(outer, 3, 9));
    set->AddContour(CConnectedContour(b.contours[1]));
    Execute(kRemoveAll, set, b.contours, cut);
    expected = PixelsOf(CSingleContourPart(outer, 0, n / 2));
    for (const auto& q : InteriorOf(CSingleContourPart(outer, 3, 9))) expected.erase(q);
    for (const auto& q : PixelsOf(b.contours[1])) expected.insert(q);  // a cut of two ends only
    EXPECT_EQ(Covered(*set, b.contours), expected);
    // A set added to or taken from itself.
    Execute(kAddAll, set, b.contours, set);
    EXPECT_EQ(Covered(*set, b.contours), expected);
    Execute(kRemoveAll, set, b.contours, set);
    EXPECT_EQ(Count(set), 0);
}

TEST(SplContourSets, OuterAndInnerMembers) {
    CGlyph b("B");
    ASSERT_EQ(b.contours.size(), 3u);
    const auto filled = [&] {
        const TSetRef set(new CMultipleContourParts());
        set->AddPart(CSingleContourPart(b.contours[0], 0, 9));
        set->AddContour(CConnectedContour(b.contours[1]));
        set->AddPart(CSingleContourPart(b.contours[2], 0, 3));
        return set;
    };
    const TSetRef outer = filled();
    Execute(kKeepOuter, outer, b.contours);
    EXPECT_EQ(Covered(*outer, b.contours), PixelsOf(CSingleContourPart(b.contours[0], 0, 9)));
    const TSetRef inner = filled();
    Execute(kKeepInner, inner, b.contours);
    TPixels expected = PixelsOf(b.contours[1]);
    for (const auto& q : PixelsOf(CSingleContourPart(b.contours[2], 0, 3))) expected.insert(q);
    EXPECT_EQ(Covered(*inner, b.contours), expected);
}

TEST(SplContourSets, EmptySetsAndNullOperands) {
    CGlyph o("o");
    const TSetRef empty(new CMultipleContourParts());
    EXPECT_EQ(Count(empty), 0);
    const TContourRef top = Values<21>(8, Push<TSetRef>(empty))[0];
    EXPECT_FALSE(Value<3>(74, Push<Mrw::CPtr<CImageContourPart>>(Mrw::CPtr<CImageContourPart>(top))));
    EXPECT_TRUE(Raises<2>(31, Push<TSetRef>(TSetRef()), "Object", 273));

    const TSingleRef part(new CSingleContourPart(o.contours[0], 0, 3));
    const TContourRef contour(new CConnectedContour(o.contours[0]));
    const auto raises = [](int slot, const TPush& push) {
        const std::vector<uint8_t> code = EntryCode(0, slot);
        for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
            SplTest::CDirectState s(*library, code);
            push(s.state.GetStack());
            auto r = SplTest::RaisesInternalError([&] { s.Statement(); }, "Object", 273);
            if (!r) return r << " at " << slot;
        }
        return ::testing::AssertionSuccess();
    };
    for (int slot : {kAddPart, kRemovePart}) {
        EXPECT_TRUE(raises(slot, Push<TSetRef, TSingleRef>(TSetRef(), part)));
        EXPECT_TRUE(raises(slot, Push<TSetRef, TSingleRef>(empty, TSingleRef())));
    }
    for (int slot : {kAddContour, kRemoveContour}) {
        EXPECT_TRUE(raises(slot, Push<TSetRef, TContourRef>(TSetRef(), contour)));
        EXPECT_TRUE(raises(slot, Push<TSetRef, TContourRef>(empty, TContourRef())));
    }
    for (int slot : {kAddAll, kRemoveAll}) {
        EXPECT_TRUE(raises(slot, Push<TSetRef, TSetRef>(TSetRef(), empty)));
        EXPECT_TRUE(raises(slot, Push<TSetRef, TSetRef>(empty, TSetRef())));
    }
    for (int slot : {kKeepOuter, kKeepInner}) EXPECT_TRUE(raises(slot, Push<TSetRef>(TSetRef())));
    EXPECT_EQ(Count(empty), 0);
}

}  // namespace
