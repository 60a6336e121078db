// Counted strings and objects, errors and code-unit sets.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

using namespace Mrw;

// Checks the counted strings, the counted pointer, the error reports and the code-unit sets
// through their public operations. The set tests hold results against a plain model, either a
// range test or a std::set, while the others compare with fixed values. The Errors tests go
// through the shared message table, so a text registered there stays for the rest of the process
// and test identifiers must not clash with real ones.
TEST(UnicodeString, CopiesShareUntilChanged) {
    CUnicodeString a(u"text");
    CUnicodeString b = a;
    EXPECT_EQ(a.Ptr(), b.Ptr());
    // The buffer is shared at this point, so the append must give b its own; otherwise a would
    // read "text!" as well.
    b += u'!';
    EXPECT_EQ(a, CUnicodeString(u"text"));
    EXPECT_EQ(b, CUnicodeString(u"text!"));
    // Source and target are the same string: the append has to take the four old units even if it
    // moves the buffer to make room for eight.
    a += a;
    EXPECT_EQ(a, CUnicodeString(u"texttext"));
}

TEST(UnicodeString, Utf8RoundTrip) {
    // Sequences of one, one, two, three and four bytes: 11 bytes become 1+1+1+1+2 = 6 units.
    std::string s = "Ab\xD0\xB6\xE2\x96\xB2\xF0\x9F\x98\x80";
    CUnicodeString u = CUnicodeString::FromUtf8(s);
    EXPECT_EQ(u.Length(), 6);  // A b zhe triangle and a surrogate pair
    EXPECT_EQ(u[3], 0x25B2);
    EXPECT_EQ(u.ToUtf8(), s);
}

// Malformed bytes become one U+FFFD for each maximal subpart of an ill-formed sequence, the
// practice the Unicode Standard recommends (chapter 3, "U+FFFD Substitution of Maximal
// Subparts") and ICU follows; the first case is the standard's own example.
TEST(UnicodeString, MalformedUtf8GivesOneReplacementPerMaximalSubpart) {
    // In the first case F1 80 80, E1 80 and C2 are each cut short by the next byte, giving three
    // replacements before the b. Literals are split before letters such as b because a hex escape
    // swallows every hex digit that follows it.
    const struct {
        std::string_view bytes;
        std::u16string_view text;
    } cases[] = {
        {"a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         u"a\xFFFD\xFFFD\xFFFD" "b\xFFFD" "c\xFFFD\xFFFD" "d"},
        {"\xE2\x96 \x80 \xC0\xAF", u"\xFFFD \xFFFD \xFFFD\xFFFD"},  // truncated, stray, C0
        {"\xE0\x80\x80", u"\xFFFD\xFFFD\xFFFD"},      // overlong three-byte form
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
        {"\xF5\xFF", u"\xFFFD\xFFFD"},               // bytes that never occur
        {"x\xF0\x9F\x98", u"x\xFFFD"},                // truncated at the end
        {std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        // The views compare by length, so the last case must keep its embedded zero and all three
        // units.
        EXPECT_EQ(CUnicodeString::FromUtf8(c.bytes).View(), c.text);
    }
}

TEST(UnicodeString, SubstringsClampAndIndexIsChecked) {
    CUnicodeString s(u"abcdef");
    EXPECT_EQ(s.Mid(2, 2), CUnicodeString(u"cd"));
    // Only two units remain from index 4, so the count of 100 is cut to 2.
    EXPECT_EQ(s.Mid(4, 100), CUnicodeString(u"ef"));
    EXPECT_EQ(s.Left(-1), CUnicodeString());
    EXPECT_EQ(s.Right(9), s);
    EXPECT_EQ(s.Find(u"cd"), 2);
    EXPECT_EQ(s.Find(u'z'), -1);
    EXPECT_THROW(s[6], CInternalError);
}

// Counts live instances in an int owned by the test, so a deletion can be seen without touching
// the deleted object. That int must outlive every instance.
struct Counted : CFastObject {
    explicit Counted(int* alive) : alive(alive) { ++*alive; }
    ~Counted() override { --*alive; }
    int* alive;
};

TEST(Ptr, LastReferenceDeletesAndNullIsInternalError) {
    int alive = 0;
    {
        CPtr<Counted> a(new Counted(&alive));
        CPtr<Counted> b = a;
        EXPECT_EQ(a->RefCount(), 2);
        // Dropping one of two references must leave the object alive; it goes when b leaves the
        // block.
        a = nullptr;
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
    CPtr<Counted> empty;
    EXPECT_THROW(empty->RefCount(), CInternalError);
}

TEST(Errors, CheckCarriesIdentifierAndParameters) {
    static const CError kErr(u"ERR_TEST_TWO", 2);
    // The text must be registered before the raise, because GenerateCheck fills in the parameters
    // at that moment.
    RegisterMessageText(u"ERR_TEST_TWO", u"first %1, second %2.");
    try {
        GenerateCheck(kErr, u"a", u"b");
        FAIL();
    } catch (const CException& e) {
        // A cast to a reference throws std::bad_cast on a mismatch, so another exception type
        // fails the test.
        auto& err = dynamic_cast<const CErrorException&>(e);
        EXPECT_EQ(err.Id(), CUnicodeString(u"ERR_TEST_TWO"));
        // Param counts from 0, so Param(1) is what %2 shows.
        EXPECT_EQ(err.Param(1), CUnicodeString(u"b"));
        EXPECT_STREQ(e.what(), "first a, second b.");
    }
    static const CError kBare(u"ERR_TEST_BARE", 1);
    EXPECT_EQ(kBare.SubstParam(u"x"), CUnicodeString(u"ERR_TEST_BARE: x"));
}

TEST(Errors, InternalErrorNamesFileAndLine) {
    try {
        MRW_INTERNAL_ERROR();
    } catch (const CInternalError& e) {
        EXPECT_NE(e.File().find("Core_test.cpp"), std::string::npos);
        EXPECT_GT(e.Line(), 0);
        EXPECT_NE(std::string(e.what()).find("Core_test.cpp"), std::string::npos);
    }
}

// Ranges are added a word at a time: ends inside one word, on word and page edges, the whole
// plane, and an empty range.
TEST(UnicodeSet, AddRangeHoldsExactlyTheRange) {
    struct Case {
        int first, last;
    };
    for (Case c : {Case{5, 5}, Case{3, 60}, Case{0, 63}, Case{63, 64}, Case{60, 200},
                   Case{255, 256}, Case{100, 1000}, Case{0xFFC0, 0xFFFF}, Case{0, 0xFFFF},
                   Case{9, 8}}) {
        CUnicodeSet set;
        // A member set beforehand shows that AddRange keeps what is there. For 0..0xFFFF it lies
        // inside the range and must be counted once: 1 + 65535 = 65536.
        set.Add(u'\u4E00');
        set.AddRange(static_cast<char16_t>(c.first), static_cast<char16_t>(c.last));
        int expected = 1;
        // The counter is an int because a char16_t would wrap at 0xFFFF and the loop would never
        // end.
        for (int u = 0; u <= 0xFFFF; ++u) {
            const bool in = (u >= c.first && u <= c.last) || u == 0x4E00;
            ASSERT_EQ(set.Has(static_cast<char16_t>(u)), in) << c.first << ".." << c.last;
            if (u >= c.first && u <= c.last && u != 0x4E00) ++expected;
        }
        EXPECT_EQ(set.Count(), expected);
    }
}

TEST(UnicodeSet, AgreesWithStdSetOnRandomData) {
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        CUnicodeSet a, b;
        std::set<int> ra, rb;
        for (int i = 0; i < 300; ++i) {
            // Odd rounds spread x over the whole plane and leave little overlap with b; even
            // rounds keep both below 700, so intersections are well filled.
            int x = rng() % (round % 2 ? 0x10000 : 700), y = rng() % 700;
            a.Add(static_cast<char16_t>(x));
            ra.insert(x);
            b.Add(static_cast<char16_t>(y));
            rb.insert(y);
        }
        // std::set iterates in ascending order, so this also requires ToString to list the units
        // ascending.
        auto check = [](const CUnicodeSet& s, const std::set<int>& r) {
            std::u16string want;
            for (int c : r) want.push_back(static_cast<char16_t>(c));
            EXPECT_EQ(s.ToString().View(), std::u16string_view(want));
            EXPECT_EQ(s.Count(), static_cast<int>(r.size()));
        };
        std::set<int> u = ra, i, d;
        u.insert(rb.begin(), rb.end());
        // One pass splits ra: values also in rb go to the intersection, the rest to the
        // difference.
        for (int c : ra) (rb.count(c) ? i : d).insert(c);
        check(a | b, u);
        check(a & b, i);
        check(a - b, d);
        EXPECT_TRUE((a | b).Contains(b));
        EXPECT_EQ(a & b, b & a);
    }
}
