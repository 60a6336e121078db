// The words-to-coordinates inserters over a layout of fake result lines, and the word gap
// test.
#include "lumen/page/WordsToCoords.h"

#include <gtest/gtest.h>

#include "lumen/page/TestHost.h"
#include "platform/Marrow/TestWarnings.h"

using namespace testhost;

namespace {

// Checks the two inserters against a real layout optimizer over one block of three fake lines, and
// the gap test on hand-made gaps. The inserter tests put words in through the layout and read them
// back from the block's own lines, comparing word identity and order. The replacing inserter does
// its removals in its destructor, so those tests give it an inner scope and look at the lines both
// before and after that scope ends.
class WordsToCoordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses();
        Mrw::CPtr<CImageSource> source(new CImageSource(CPage{10, 10, std::vector<uint8_t>(100)}, 300));
        block = Mrw::CPtr<CBlock>(new CBlock(source, Mrw::CRect(0, 0, 10, 10)));
        for (int i = 0; i < 3; ++i) block->AddLine(new testhost::CLine(2, 8, 0, 10));
        blocks.Add(block);
        layout = std::make_unique<CBlockLayoutOptimizer>(blocks, params, nullptr);
    }
    std::vector<IRecognizerTextWord*> Words(int j) {
        std::vector<IRecognizerTextWord*> out;
        auto* line = dynamic_cast<CTextLine*>(block->text->lines->items.at(size_t(j)).Get());
        for (const auto& w : line->words->items) out.push_back(w.Get());
        return out;
    }
    CPageParams params;
    Mrw::CPtr<CBlock> block;
    CRecognizerBlocks blocks;
    // Declared last, so it is destroyed before the parameters and blocks it was built from.
    std::unique_ptr<CBlockLayoutOptimizer> layout;
};

TEST_F(WordsToCoordsTest, AddAppendsInReadingOrder) {
    CWordsToCoordsAdd add(*layout, nullptr, 0);
    auto a = add.InsertWord(2);  // a new line: to its front
    auto b = add.InsertWord(2);
    auto c = add.InsertWord(3);
    EXPECT_EQ(Words(1), (std::vector<IRecognizerTextWord*>{a.Get(), b.Get()}));
    EXPECT_EQ(Words(2), (std::vector<IRecognizerTextWord*>{c.Get()}));
    EXPECT_EQ(add.GetCurrentLine(), 3);
    EXPECT_EQ(add.GetLastWord(), c.Get());
    // Construction with -1 passes; the error comes with the first insertion.
    CWordsToCoordsAdd undefined(*layout, nullptr, -1);
    EXPECT_THROW(undefined.InsertWord(1), Mrw::CInternalError);
}

TEST_F(WordsToCoordsTest, ReplaceTakesThePlaceOfTheOldWords) {
    CWordsToCoordsAdd add(*layout, nullptr, 0);
    // This word lies on a line outside the old range and must survive the replacement.
    auto before = add.InsertWord(1);
    CTextCoords old;
    old.firstLine = 2;
    old.lines.Add(std::make_unique<CTextCoords::CLineWords>());
    old.lines.Add(std::make_unique<CTextCoords::CLineWords>());
    auto o1 = add.InsertWord(2);
    auto o2 = add.InsertWord(2);
    auto o3 = add.InsertWord(3);
    old.lines[0]->Add(o1);
    old.lines[0]->Add(o2);
    old.lines[1]->Add(o3);
    Mrw::CPtr<IRecognizerTextWord> n1, n2, n3;
    {
        CWordsToCoordsReplace replace(*layout, old);
        n1 = replace.InsertWord(2);
        n2 = replace.InsertWord(2);
        n3 = replace.InsertWord(3);
        // While the inserter lives, old and new words stand side by side, the new ones behind.
        EXPECT_EQ(Words(1), (std::vector<IRecognizerTextWord*>{o1.Get(), o2.Get(), n1.Get(), n2.Get()}));
    }
    EXPECT_EQ(Words(0), (std::vector<IRecognizerTextWord*>{before.Get()}));
    EXPECT_EQ(Words(1), (std::vector<IRecognizerTextWord*>{n1.Get(), n2.Get()}));
    EXPECT_EQ(Words(2), (std::vector<IRecognizerTextWord*>{n3.Get()}));
    EXPECT_EQ(old.lines[0]->GetSize(), 0);
    CTextCoords undefined;
    // The undefined coordinates hold no lines, so the destructor has nothing to remove here.
    CWordsToCoordsReplace replace(*layout, undefined);
    EXPECT_THROW(replace.InsertWord(1), Mrw::CInternalError);
}

// A failed removal of one old word does not keep the others on the page.
using ReplaceInserter = WordsToCoordsTest;

TEST_F(ReplaceInserter, AnAlreadyRemovedOldWordIsAWarningAndTheOthersStillGo) {
    CWordsToCoordsAdd add(*layout, nullptr, 0);
    CTextCoords old;
    old.firstLine = 2;
    old.lines.Add(std::make_unique<CTextCoords::CLineWords>());
    auto o1 = add.InsertWord(2);
    auto o2 = add.InsertWord(2);
    auto o3 = add.InsertWord(2);
    for (const auto& w : {o1, o2, o3}) old.lines[0]->Add(w);
    // Stands outside the inner scope so that it still collects when the inserter's destructor
    // reports.
    Mrw::CWarnings warnings;
    Mrw::CPtr<IRecognizerTextWord> n1;
    {
        CWordsToCoordsReplace replace(*layout, old);
        n1 = replace.InsertWord(2);
        // The destructor goes from back to front: o3 goes, o2 fails, and o1 must still go after
        // the failure. The new word was anchored on o3, so the loss of o2 does not move it.
        layout->RemoveWord(2, o2.Get());  // gone before the inserter removes it
        EXPECT_EQ(Words(1), (std::vector<IRecognizerTextWord*>{o1.Get(), o3.Get(), n1.Get()}));
    }
    EXPECT_EQ(Words(1), (std::vector<IRecognizerTextWord*>{n1.Get()}));
    EXPECT_EQ(warnings.texts.size(), 1u);
    EXPECT_EQ(old.lines[0]->GetSize(), 0);
}

// The other fields keep their defaults, so such a neighbour can speak through its width class
// alone: no dictionary word and 0 characters.
CGapNeighbour Neighbour(int p, int q, int r) {
    CGapNeighbour n;
    n.widths[0] = p;
    n.widths[1] = q;
    n.widths[2] = r;
    return n;
}

TEST(WordGap, CertainGaps) {
    auto gap = [](uint32_t flags, int w, int a, int b) {
        CWordGap g;
        g.flags = flags;
        g.width = w;
        g.referenceA = a;
        g.referenceB = b;
        return g;
    };
    // Width 0 against references of 100 fails the width tests, which leaves the flag bits to
    // decide.
    EXPECT_TRUE(IsCertainWordGap(gap(1, 0, 100, 100), false));
    EXPECT_TRUE(IsCertainWordGap(gap(2, 0, 100, 100), false));
    EXPECT_TRUE(IsCertainWordGap(gap(0, 5, 100, 1), false));   // w > 3b
    EXPECT_TRUE(IsCertainWordGap(gap(0, 6, 8, 100), false));   // 4w >= 3a
    // 4 > 3 and 16 >= 3 would both hold, but the width must be at least 5 first.
    EXPECT_FALSE(IsCertainWordGap(gap(0, 4, 1, 1), false));    // too narrow
    // Neither 5 > 300 nor 20 >= 300 holds.
    EXPECT_FALSE(IsCertainWordGap(gap(0, 5, 100, 100), false));

    // Width 1 shuts out the width and direction tests. The neighbour's zero widths give class 2,
    // so the mark distance decides: 2 * 3 reaches 6 but not 7.
    CWordGap dictionary = gap(0, 1, 6, 100);
    CGapNeighbour word;
    word.dictionaryWord = true;
    word.markDistance = 3;
    dictionary.neighbours.Add(word);
    EXPECT_TRUE(IsCertainWordGap(dictionary, false));
    dictionary.referenceA = 7;  // 2d < a
    EXPECT_FALSE(IsCertainWordGap(dictionary, false));

    // Classes: (20, 2, 2): t = 6, 2(20 - 6) >= 6 -> 0. (4, 10, 4): t = 5, 2(10 - 5) >= 12? no,
    // 10 < 12 -> 2. (2, 10, 2): t = 4, 12 < 6? no -> 1.
    EXPECT_EQ(GapNeighbourClass(Neighbour(20, 2, 2)), 0);
    EXPECT_EQ(GapNeighbourClass(Neighbour(4, 10, 4)), 2);
    EXPECT_EQ(GapNeighbourClass(Neighbour(2, 10, 2)), 1);
    CWordGap classes = gap(0, 1, 100, 100);
    classes.neighbours.Add(Neighbour(20, 2, 2));
    // A class 0 neighbour alone proves nothing; a class 1 neighbour must join it.
    EXPECT_FALSE(IsCertainWordGap(classes, false));
    classes.neighbours.Add(Neighbour(2, 10, 2));
    EXPECT_TRUE(IsCertainWordGap(classes, false));

    // Width 3 is too small for the width tests yet above the limit of 2 in the direction test.
    // Both neighbours are class 2 and have 3 characters, the fewest that count, so their opposite
    // directions decide.
    CWordGap mixed = gap(0, 3, 100, 100);
    for (bool rtl : {true, false}) {
        CGapNeighbour n = Neighbour(4, 10, 4);
        n.characters = 3;
        n.rightToLeft = rtl;
        mixed.neighbours.Add(n);
    }
    EXPECT_TRUE(IsCertainWordGap(mixed, true));
    EXPECT_FALSE(IsCertainWordGap(mixed, false));
    mixed.width = 2;
    EXPECT_FALSE(IsCertainWordGap(mixed, true));
}

}  // namespace
