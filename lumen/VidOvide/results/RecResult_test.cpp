// Tests of recognition variants and their lists: the text forms, the merge, and the insertion
// rules of both lists against a plain reference list.
#include "lumen/VidOvide/results/RecResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

int G(const char* name) { return GetGraphemeByName(name); }

CRecVariant Variant(const char* name, int weight, uint32_t flags = 0) {
    CRecVariant v;
    v.grapheme = G(name);
    v.weight = static_cast<int16_t>(weight);
    v.flags = flags;
    return v;
}

TEST(RecVariant, PrintsTheExampleOfAnOmnifontEstimate) {
    CRecVariant v = Variant("a", 87, RVF_OEstimate);
    v.o[0] = 12, v.o[1] = 3, v.o[2] = 40;
    EXPECT_EQ(v.ToText().ToUtf8(), "a/o40(87, o12:3)");
}

TEST(RecVariant, TextForms) {
    struct Case {
        uint32_t flags;
        uint8_t f;
        const char* shortText;
        const char* longText;
    } cases[] = {
        {0, 255, "", "(50)"},
        {RVF_FValue, 255, "", "(50, f?)"},
        {RVF_FValue, 0, "", "(50, f0)"},
        {RVF_Minus, 255, "/-", "(50)"},
        {RVF_Minus | RVF_OEstimate, 255, "-/o3", "(50, o1:2)"},
        {RVF_Plus | RVF_Minus | RVF_CEstimate | RVF_REstimate, 255, "-+/c#9,r6", "(50, c7:8, r4:5)"},
        {RVF_JEstimate | RVF_BigCEstimate | RVF_PEstimate, 255, "/j12,C15,p17",
         "(50, j10:11, C13:14, p16)"},
        {RVF_MarkT55 | RVF_MarkU55 | RVF_MarkI | RVF_MarkM | RVF_MarkA, 255, "",
         "(50, t55, u55, i, m, a)"},
    };
    for (const Case& c : cases) {
        CRecVariant v = Variant("a", 50, c.flags);
        v.f = c.f;
        v.o[0] = 1, v.o[1] = 2, v.o[2] = 3;
        v.r[0] = 4, v.r[1] = 5, v.r[2] = 6;
        v.c[0] = 7, v.c[1] = 8, v.cNumber = 9;
        v.j[0] = 10, v.j[1] = 11, v.j[2] = 12;
        v.C[0] = 13, v.C[1] = 14, v.C[2] = 15;
        v.p[0] = 16, v.p[1] = 17;
        ASSERT_TRUE(v.IsValid()) << c.longText;
        EXPECT_EQ(v.ShortText().ToUtf8(), c.shortText);
        EXPECT_EQ(v.LongText().ToUtf8(), c.longText);
    }
    CRecVariant comma = Variant(",", 10, RVF_FValue);
    comma.f = 255;
    EXPECT_EQ(comma.ToText().ToUtf8(), ",(10, f?)");
}

TEST(RecVariant, StructuralAnswers) {
    CRecVariant v = Variant("a", 5, RVF_Structural);
    v.packed = 2u << 3;  // approved
    EXPECT_EQ(v.LongText().ToUtf8(), "(5, s+)");
    v.packed = (1u << 3) | (8u << 5);  // don't know
    EXPECT_EQ(v.LongText().ToUtf8(), "(5, s?{...})");
    SetStructuralSetText([](uint32_t) { return Mrw::CUnicodeString(u"a b"); });
    v.packed = (0u << 3) | (9u << 5);
    EXPECT_EQ(v.LongText().ToUtf8(), "(5, s-{a b ...})");
    v.packed = 1u << 5;
    EXPECT_EQ(v.LongText().ToUtf8(), "(5, s-{a b})");
    SetStructuralSetText(nullptr);
    v.packed = 3u << 3;
    EXPECT_FALSE(v.IsValid());
    EXPECT_THROW(v.LongText(), Mrw::CInternalError);
}

TEST(RecVariant, Validity) {
    EXPECT_TRUE(Variant("a", 1).IsValid());
    CRecVariant undefined;
    EXPECT_FALSE(undefined.IsValid());
    EXPECT_THROW(undefined.ToText(), Mrw::CInternalError);
    auto invalid = [](auto change) {
        CRecVariant v = Variant("a", 1);
        change(v);
        return !v.IsValid();
    };
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.f = 101; }));
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.flags = RVF_CEstimate, v.c[1] = -1; }));
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.flags = RVF_CEstimate, v.cState = 3; }));
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.flags = RVF_MarkU55, v.cState = 8; }));
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.flags = RVF_CEstimate, v.packed = 7; }));  // -1
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.flags = RVF_OEstimate, v.o[1] = -1; }));
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.flags = RVF_PEstimate, v.p[1] = -2; }));
    EXPECT_TRUE(invalid([](CRecVariant& v) { v.flags = RVF_JEstimate, v.j[2] = -1; }));
    EXPECT_FALSE(invalid([](CRecVariant& v) { v.cState = 3, v.packed = 7, v.o[0] = -1; }));
    EXPECT_FALSE(invalid([](CRecVariant& v) { v.flags = RVF_PEstimate, v.p[1] = -1; }));
}

TEST(RecVariant, Merge) {
    CRecVariant source = Variant("a", 40, RVF_OEstimate | RVF_REstimate | RVF_BigCEstimate |
                                              RVF_FValue | RVF_MarkA | RVF_Structural);
    source.o[2] = 1, source.r[2] = 2, source.C[2] = 3, source.f = 70;
    source.packed = (1u << 3) | (5u << 5) | 2;

    CRecVariant target = Variant("a", 44);
    target.packed = 1;
    target.MergeFrom(source);
    EXPECT_EQ(target.flags, source.flags);
    EXPECT_EQ(target.o[2], 1);
    EXPECT_EQ(target.r[2], 2);
    EXPECT_EQ(target.C[2], 3);
    EXPECT_EQ(target.f, 70);
    EXPECT_EQ(target.packed, (1u << 3) | (5u << 5) | 1);  // the value bits stay

    CRecVariant marked = Variant("a", 50, RVF_MarkM);
    marked.MergeFrom(source);
    EXPECT_EQ(marked.flags & (RVF_OEstimate | RVF_REstimate | RVF_BigCEstimate), 0u);
    EXPECT_EQ(marked.flags & RVF_MarkA, 0u);  // 50 - 5 exceeds 40

    CRecVariant plus = Variant("a", 50, RVF_Plus);
    plus.MergeFrom(source);
    EXPECT_EQ(plus.flags, RVF_Plus);

    CRecVariant weaker = Variant("a", 10);
    EXPECT_THROW(weaker.MergeFrom(source), Mrw::CInternalError);
    CRecVariant other = Variant("b", 90);
    EXPECT_THROW(other.MergeFrom(source), Mrw::CInternalError);
    CRecVariant withJ = Variant("a", 90, RVF_JEstimate);
    EXPECT_THROW(withJ.MergeFrom(source), Mrw::CInternalError);
}

// A plain reference of the eight-slot list: the same rules on a vector, written the obvious
// way.
struct CReferenceList {
    std::vector<CRecVariant> entries;
    size_t capacity;

    void Insert(const CRecVariant& v) {
        auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const CRecVariant& e) { return e.SameIdentity(v); });
        CRecVariant inserted = v;
        if (same != entries.end()) {
            if (same->weight >= v.weight) return;
            CRecVariant old = *same;
            entries.erase(same);
            if (!(inserted.flags & (RVF_OEstimate | RVF_PEstimate | RVF_MarkM)) &&
                (old.flags & RVF_OEstimate)) {
                std::copy_n(old.o, 3, inserted.o);
                inserted.flags |= RVF_OEstimate;
            }
        }
        auto place = std::find_if(entries.begin(), entries.end(),
                                  [&](const CRecVariant& e) { return e.weight < v.weight; });
        if (static_cast<size_t>(place - entries.begin()) >= capacity) return;
        entries.insert(place, inserted);
        if (entries.size() > capacity) entries.pop_back();
    }
};

template <class List>
void ExpectSame(const List& list, const CReferenceList& reference, int step) {
    ASSERT_EQ(static_cast<size_t>(list.Count()), reference.entries.size()) << "step " << step;
    for (int i = 0; i < list.Count(); ++i) {
        const CRecVariant& a = list[i];
        const CRecVariant& b = reference.entries[static_cast<size_t>(i)];
        ASSERT_EQ(a.grapheme, b.grapheme) << "step " << step << " entry " << i;
        ASSERT_EQ(a.weight, b.weight) << "step " << step << " entry " << i;
        ASSERT_EQ(a.flags, b.flags) << "step " << step << " entry " << i;
        ASSERT_EQ(a.o[2], b.o[2]) << "step " << step << " entry " << i;
    }
}

// Random variants over few graphemes, weights and marks, so that equal weights, repeated
// identities and a full list all occur often.
CRecVariant RandomVariant(std::mt19937& random) {
    static const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "k", "m", "n", "p"};
    std::uniform_int_distribution<int> name(0, 11), weight(0, 12), bits(0, 15);
    CRecVariant v = Variant(names[name(random)], weight(random) * 10);
    int b = bits(random);
    if (b & 1) v.flags |= RVF_Plus;
    if (b & 2) {
        v.flags |= RVF_OEstimate;
        v.o[2] = static_cast<int16_t>(weight(random));
    }
    if (b & 4) v.flags |= RVF_JEstimate;  // identity ignores it, so a merge meets both kinds
    return v;
}

TEST(ShortRecResult, InsertFollowsAPlainReferenceList) {
    std::mt19937 random(18);
    for (int run = 0; run < 200; ++run) {
        CShortRecResult list;
        CReferenceList reference{{}, 8};
        for (int step = 0; step < 40; ++step) {
            CRecVariant v = RandomVariant(random);
            ASSERT_NO_THROW(list.Insert(v));
            reference.Insert(v);
            ExpectSame(list, reference, step);
        }
    }
}

TEST(ShortRecResult, RanksAndTheFullList) {
    CShortRecResult list;
    const char* names[] = {"a", "b", "c", "d", "e", "g", "h", "k"};
    for (int i = 0; i < 8; ++i) list.Insert(Variant(names[i], 80 - 10 * i));
    ASSERT_EQ(list.Count(), 8);
    list.Insert(Variant("m", 5));  // weaker than all eight
    EXPECT_EQ(list.FindIndex(G("m")), -1);
    list.Insert(Variant("m", 10));  // equal to the last: goes after it, in place 8
    EXPECT_EQ(list.FindIndex(G("m")), -1);
    list.Insert(Variant("m", 11));  // stronger than the last: the last falls out
    EXPECT_EQ(list.FindIndex(G("m")), 7);
    EXPECT_EQ(list.FindIndex(G("k")), -1);
    list.Insert(Variant("n", 80));  // equal to the first: after it
    EXPECT_EQ(list.FindIndex(G("n")), 1);
    list.Insert(Variant("n", 80, RVF_Plus));  // another identity
    EXPECT_EQ(list[2].flags, RVF_Plus);
    EXPECT_EQ(list.Count(), 8);

    CRecVariant old = Variant("c", 60, RVF_OEstimate);
    old.o[2] = 33;
    CShortRecResult merged;
    merged.Insert(Variant("a", 90));
    merged.Insert(old);
    merged.Insert(Variant("b", 70));
    merged.Insert(Variant("c", 95, RVF_JEstimate));
    ASSERT_EQ(merged.Count(), 3);
    EXPECT_EQ(merged[0].grapheme, G("c"));
    EXPECT_EQ(merged[0].weight, 95);
    EXPECT_EQ(merged[0].flags, RVF_JEstimate | RVF_OEstimate);
    EXPECT_EQ(merged[0].o[2], 33);
}

TEST(ShortRecResult, LookupsAndWeights) {
    CShortRecResult list;
    list.Insert(Variant("a", 50, RVF_Plus));
    list.Insert(Variant("b", 40));
    list.Insert(Variant("a", 30));
    EXPECT_EQ(list.FindIndex(G("a")), 0);
    EXPECT_EQ(list.Find(G("b"))->weight, 40);
    EXPECT_EQ(list.Find(G("c")), nullptr);
    list.AddToWeights(-5);
    EXPECT_EQ(list[2].weight, 25);
    list.RemoveAt(0);
    EXPECT_EQ(list.FindIndex(G("a")), 1);
    EXPECT_THROW(list.RemoveAt(2), Mrw::CInternalError);
    EXPECT_THROW(list[2], Mrw::CInternalError);
}

TEST(RecResult, InsertFollowsAPlainReferenceList) {
    std::mt19937 random(81);
    for (int run = 0; run < 100; ++run) {
        CRecResult list;
        CReferenceList reference{{}, 1000};
        for (int step = 0; step < 60; ++step) {
            CRecVariant v = RandomVariant(random);
            v.flags &= ~RVF_OEstimate;  // this list replaces without merging
            reference.Insert(v);
            // The answer is the place of v's identity, whether v went in or an entry stayed.
            auto at = std::find_if(reference.entries.begin(), reference.entries.end(),
                                   [&](const CRecVariant& e) { return e.SameIdentity(v); });
            int expected = static_cast<int>(at - reference.entries.begin());
            ASSERT_EQ(list.Insert(v), expected) << "step " << step;
            ExpectSame(list, reference, step);
        }
    }
}

TEST(RecResult, GrowsPastItsInlineRoomAndCopies) {
    CRecResult list;
    for (int i = 0; i < 100; ++i) list.Add(Variant("a", i));
    CRecResult copy = list;
    ASSERT_EQ(copy.Count(), 100);
    EXPECT_EQ(copy[99].weight, 99);
    copy.Sort();
    EXPECT_EQ(copy[0].weight, 99);
    EXPECT_EQ(copy[99].weight, 0);
    CShortRecResult eight;
    copy.CopyTo(eight);
    EXPECT_EQ(eight.Count(), 8);
    EXPECT_EQ(eight[7].weight, 92);
    list = eight;
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list[0].weight, 99);
}

TEST(RecResult, SortOnEqualWeights) {
    CRecResult list;
    auto add = [&](const char* name, uint32_t flags, int value) {
        CRecVariant v = Variant(name, 50, flags);
        v.c[1] = v.o[1] = v.j[2] = v.C[0] = v.r[1] = static_cast<int16_t>(value);
        v.o[2] = v.r[2] = static_cast<int16_t>(20 - value);  // pattern numbers decide nothing
        list.Add(v);
    };
    add("a", RVF_OEstimate, 9);
    add("b", RVF_OEstimate, 3);
    add("c", 0, 0);
    add("d", RVF_REstimate | RVF_OEstimate, 1);  // o decides before r
    add("e", RVF_REstimate, 0);
    list.Add(Variant("f", 60));
    list.Sort();
    std::vector<int> order;
    for (int i = 0; i < list.Count(); ++i) order.push_back(list[i].grapheme);
    // An entry moves up only past entries it shares an estimate with and beats: "d" stops
    // behind "c", with which it shares none, though its o distance is the smallest.
    std::vector<int> expected = {G("f"), G("b"), G("a"), G("c"), G("e"), G("d")};
    EXPECT_EQ(order, expected);
}

TEST(RecResult, Clean) {
    CRecResult list;
    CRecVariant strong = Variant("a", 70);
    CRecVariant weak = Variant("a", 60, RVF_OEstimate | RVF_JEstimate);
    weak.o[2] = 4;
    list.Add(Variant("b", 20));
    list.Add(weak);
    list.Add(Variant("a", 65, RVF_Minus));
    list.Add(strong);
    list.Clean(30);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].weight, 70);
    EXPECT_EQ(list[0].flags, RVF_OEstimate);
    EXPECT_EQ(list[0].o[2], 4);
    EXPECT_EQ(list[1].flags, RVF_Minus);

    list.Add(Variant("c", 100));
    list.Clean(101);
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
