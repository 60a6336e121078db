// Tests of the substitution matrix over representatives.
#include "lumen/VidOvide/results/ReprSubstitutions.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/Marrow/Exception.h"

namespace {

// Substitution sets by letter; letters not listed have the empty set.
class CSubstitutes : public ILetterSubstitutes {
public:
    void Set(char16_t letter, const char16_t* others) { m_sets[letter] = Mrw::CUnicodeSet(others); }
    const Mrw::CUnicodeSet& GetSubstitutes(char16_t letter) const override {
        auto it = m_sets.find(letter);
        return it == m_sets.end() ? m_empty : it->second;
    }

private:
    std::map<char16_t, Mrw::CUnicodeSet> m_sets;
    Mrw::CUnicodeSet m_empty;
};

using TMatrix = std::vector<TReprSubstitutionRow>;

bool Bit(const TMatrix& m, int row, int bit) { return (m[row][bit / 32] >> (bit % 32)) & 1; }

int CountBits(const TMatrix& m) {
    int n = 0;
    for (const auto& row : m)
        for (uint32_t w : row) n += __builtin_popcount(w);
    return n;
}

TEST(SubstitutionMatrix, PairsSetTheBitOfTheLetterInTheRowOfItsSubstitute) {
    CLetterToReprTable letters(7);
    letters.SetRepresentative(u'c', 3);
    letters.SetRepresentative(u'e', 40);
    letters.SetRepresentative(u'o', 79);
    letters.SetRepresentative(u'l', 5);
    letters.AddLetter(u'q');  // no entry: the default representative 7
    CSubstitutes subs;
    subs.Set(u'c', u"eo");  // c may be read as e or o
    subs.Set(u'q', u"o");
    // l has an empty set: it sets nothing.

    TMatrix m(80, TReprSubstitutionRow{});
    AddSubstitutionPairs(m, subs, letters);
    EXPECT_TRUE(Bit(m, 40, 3));  // row of e, bit of c: word 0
    EXPECT_TRUE(Bit(m, 79, 3));
    EXPECT_TRUE(Bit(m, 79, 7));  // q through the default
    EXPECT_EQ(CountBits(m), 3);

    // A representative in the second and third word of the row.
    subs.Set(u'e', u"c");
    subs.Set(u'o', u"l");
    AddSubstitutionPairs(m, subs, letters);
    EXPECT_TRUE(Bit(m, 3, 40));
    EXPECT_EQ(m[3][1], 1u << 8);
    EXPECT_TRUE(Bit(m, 5, 79));
    EXPECT_EQ(m[5][2], 1u << 15);
    EXPECT_EQ(CountBits(m), 5);
}

TEST(SubstitutionMatrix, AZeroRepresentativeIsAnInternalError) {
    TMatrix m(80, TReprSubstitutionRow{});
    CSubstitutes subs;
    {
        CLetterToReprTable letters(0);  // a default of 0
        letters.AddLetter(u'x');
        AddSubstitutionPairs(m, subs, letters);  // empty set: nothing read, no error
        EXPECT_EQ(CountBits(m), 0);
        subs.Set(u'x', u"y");
        letters.SetRepresentative(u'y', 2);
        EXPECT_THROW(AddSubstitutionPairs(m, subs, letters), Mrw::CInternalError);
    }
    {
        CLetterToReprTable letters(4);
        letters.SetRepresentative(u'x', 4);
        letters.SetRepresentative(u'y', 0);  // the substitute's side
        EXPECT_THROW(AddSubstitutionPairs(m, subs, letters), Mrw::CInternalError);
    }
    {
        CLetterToReprTable letters(4);
        letters.SetRepresentative(u'x', 2);
        letters.SetRepresentative(u'y', 80);  // no row for it
        EXPECT_THROW(AddSubstitutionPairs(m, subs, letters), Mrw::CInternalError);
    }
    EXPECT_EQ(CountBits(m), 0);
}

}  // namespace
