// Dictionary requests built from readings, and results written back onto them.
#include "lumen/Context/DictionaryRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Context/DictionaryFixture_test.h"
#include "lumen/LineFrag/WordContext.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using LineFrag::CContextVariant;

// Looked up by name when the program starts, and used below wherever a reading contains a line
// end.
const char16_t kNL = UnicodeLangInfo::GetCharacter("NewLine");

class CRightToLeftModel : public LineFrag::CModel {
public:
    CRightToLeftModel() : CModel(LineFrag::EModelKind::Word) {}
    // The value 1 stands for a right-to-left reading; the test below depends on it to have the
    // letters reversed.
    int Mode() const override { return 1; }
};

using dictfixture::Reading;

std::u16string Letters(const IFuzzyString& word) {
    std::u16string s;
    // The bar after each letter keeps the borders visible, so a letter with two alternatives such
    // as hH cannot be mistaken for two letters.
    for (int i = 0; i < word.GetLength(); ++i) s += std::u16string(word.GetLetter(i)) + u"|";
    return s;
}

std::u16string Text(const CDictionaryResult& r) { return std::u16string(r.text.View()); }

TEST(DictionaryRequest, WordsAreTheBodiesWithoutLineEnds) {
    const std::u16string nl(1, kNL);
    // The body runs from letter 1 up to but not including letter 4, which leaves both quotation
    // marks out of the word.
    const CContextVariant quoted = Reading({u"\"", u"hH", u"e", u"y", u"\""}, 1, 4);
    const CContextVariant hyphenated = Reading({u"w", u"o", nl, u"rn", u"d"});
    const CContextVariant lineEndOnly = Reading({nl});
    CDictionaryRequest request;
    request.AddWord(quoted);
    request.AddWord(hyphenated);
    ASSERT_EQ(request.GetSize(), 2);
    EXPECT_EQ(Letters(*request.GetAt(0)), u"hH|e|y|");
    EXPECT_EQ(Letters(*request.GetAt(1)), u"w|o|rn|d|");
    EXPECT_EQ(&request.GetVariant(1), &hyphenated);

    Mrw::CArray<Morphology::CComplexLetterWord> words;
    // An element put in beforehand: a size of 2 and not 3 below shows that GetComplexWords
    // replaces the content.
    words.Add({});
    request.GetComplexWords(words);
    ASSERT_EQ(words.GetSize(), 2);
    EXPECT_EQ(words[1].m_count, 4);
    // Index 2 in the word is index 3 in the reading, because the line end at index 2 was skipped.
    EXPECT_EQ(words[1].m_letters[2], hyphenated.Letters[3].Text);  // the reading's own strings

    // Without its line end this reading has no letters left, and an empty word is not accepted.
    EXPECT_THROW(request.AddWord(lineEndOnly), Mrw::CInternalError);
    EXPECT_THROW(request.GetVariant(2), Mrw::CInternalError);
    EXPECT_THROW(request.GetAt(-1), Mrw::CInternalError);

    // The result carries the line end again, and the parts shift over it.
    const Morphology::CMatchPart parts[] = {{1, 0, 2}, {1, 2, 2}};
    Morphology::CMatch match;
    match.word = u"wond";
    match.weight = 75;
    match.kind = Morphology::MK_HyphenAfter;
    match.flagA = 4;
    match.flagB = 3;
    match.partCount = 2;
    match.parts = parts;
    const CDictionaryResult r(request.GetVariant(1), match, 50);
    EXPECT_EQ(Text(r), u"wo" + nl + u"nd");
    // 75 at 50 percent is 37.5, which rounds up to 38.
    EXPECT_EQ(r.weight, 38);
    EXPECT_EQ(r.kind, Morphology::MK_HyphenAfter);
    EXPECT_EQ(r.flagA, 4);
    EXPECT_EQ(r.flagB, 3);
    ASSERT_EQ(r.parts.GetSize(), 2);
    EXPECT_EQ(r.parts[0].length, 2);  // ends at the line end: does not grow
    // The second part began exactly where the line end goes in, so it moves from 2 to 3 and keeps
    // its length.
    EXPECT_EQ(r.parts[1].start, 3);

    // A spelling that does not fill the body, or is longer, is refused.
    EXPECT_THROW(CDictionaryResult(hyphenated, u"won", 10, 100), Mrw::CInternalError);
    EXPECT_THROW(CDictionaryResult(hyphenated, u"wonds", 10, 100), Mrw::CInternalError);
    const CDictionaryResult external(quoted, u"Hey", 40, 100);
    EXPECT_EQ(Text(external), u"Hey");
    // A result made from a bare spelling has no match behind it, hence kind 0 and no parts.
    EXPECT_EQ(external.kind, 0);
    EXPECT_EQ(external.parts.GetSize(), 0);
}

TEST(DictionaryRequest, RightToLeftReadingsAreAskedInLogicalOrder) {
    const CRightToLeftModel model;
    const CContextVariant v = Reading({u"a", u"b", u"c"}, 0, -1, &model);
    CDictionaryRequest request;
    request.AddWord(v);
    EXPECT_EQ(Letters(*request.GetAt(0)), u"c|b|a|");
    // The way back reverses again: the dictionary's cba is stored as abc, in the order of the
    // reading's letters.
    EXPECT_EQ(Text(CDictionaryResult(v, u"cba", 1, 100)), u"abc");
}

TEST(DictionaryRequest, WeightsScaleRoundingHalfAwayFromZero) {
    const struct {
        int32_t weight, percentage, scaled;
    } cases[] = {{75, 50, 38}, {-75, 50, -38}, {1, 49, 0}, {1, 50, 1}, {-1, 50, -1}, {0, 100, 0},
                 {2000000000, 100, 2000000000}, {7, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaleDictionaryWeight(c.weight, c.percentage), c.scaled) << c.weight << " x " << c.percentage;
}

TEST(DictionaryRequest, PartsShiftForALineEndInsertedInTheirText) {
    const std::u16string nl(1, kNL);
    // The word "abcdef" over a body with a line end after its k-th letter.
    const struct {
        int k;
        Morphology::CMatchPart part, shifted;
    } cases[] = {
        {3, {1, 2, 3}, {1, 2, 4}},  // across the line end: grows
        {2, {1, 2, 3}, {1, 3, 3}},  // starting at it: moves on
        {2, {1, 2, 0}, {1, 2, 0}},  // empty at it: stays
        {1, {1, 2, 3}, {1, 3, 3}},  // after it: moves on
        {5, {1, 2, 3}, {1, 2, 3}},  // before it: stays
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> letters{u"a", u"b", u"c", u"d", u"e", u"f"};
        // With k = 3 the body reads abc, line end, def. The part cde, start 2 and length 3, then
        // covers four letters, so its length becomes 4.
        letters.insert(letters.begin() + c.k, nl);
        const CContextVariant v = Reading(letters);
        Morphology::CMatch match;
        match.word = u"abcdef";
        match.partCount = 1;
        // Points into the table of cases, which outlives the result made from it.
        match.parts = &c.part;
        const CDictionaryResult r(v, match, 100);
        ASSERT_EQ(r.parts.GetSize(), 1);
        EXPECT_EQ(r.parts[0].start, c.shifted.start) << "line end at " << c.k;
        EXPECT_EQ(r.parts[0].length, c.shifted.length) << "line end at " << c.k;
        EXPECT_EQ(r.parts[0].type, 1);
    }
}

}  // namespace
