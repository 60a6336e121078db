// The page text of a rendered line read by normal hypotheses with the oracle recognizer: the
// host's words are the rendered words, with their boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lumen/FragmRec/PageText.h"
#include "lumen/FragmRec/PageTextHost_test.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/page/BlockLayoutOptimizer.h"
#include "lumen/page/TestHost.h"

namespace {

using fragtest::SRenderedLine;

// Checks page text writing end to end: a line of typewriter text is rendered, its expected words
// are built from the renderer's own record of glyph boxes, and the line is then recognized segment
// by segment. One layout and one cursor live through the whole loop, so every append continues the
// same host line, while the left context passes from each hypothesis to the next. Afterwards the
// host line is compared with the expected words by text, count and position.
struct STruthWord {
    std::string text;
    Mrw::CRect box;
};

// The words between the spaces of the line, boxes in line coordinates.
std::vector<STruthWord> TruthWords(const SRenderedLine& s) {
    std::vector<STruthWord> words;
    bool open = false;
    for (const LumenRender::SClusterTruth& c : s.truth.clusters) {
        // A cluster without ink closes the current word. Several in a row, or one at either end of
        // the line, add no empty word, because a word is opened only by a cluster that has ink.
        if (c.ink.IsRectEmpty()) {
            open = false;
            continue;
        }
        Mrw::CRect box = c.ink;
        // Only the rows are shifted, as the columns are already those of the line: with bandTop
        // 40, a top of 52 becomes 12.
        box.top -= s.truth.bandTop;
        box.bottom -= s.truth.bandTop;
        if (!open) words.push_back({"", box});
        open = true;
        words.back().text += GetGraphemeText(c.grapheme).ToUtf8();
        words.back().box.UnionRect(words.back().box, box);
    }
    return words;
}

TEST(PageText, RenderedLineGivesItsWordsWithBoxes) {
    LumenRender::SRenderRequest r = fragtest::TextRequest("a mud ink hills in mud much ink");
    LumenRender::ApplyTextType("Typewriter", r, 0);
    r.font.sizePt = 12;
    LumenRender::SRenderResult out;
    LumenRender::CRenderer renderer;
    renderer.Render(r, out);
    const SRenderedLine s = fragtest::PrepareLine(out, out.truth.blocks.at(0).lines.at(0), 1);
    const std::vector<oracle::SGlyph> glyphs = wordtest::GlyphsOf(s);
    fragtest::CSession session(wordtest::AlphabetOf(glyphs));
    oracle::COracle answers(glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    pagetexthost::RegisterVariantsList();

    testhost::CPageParams params;
    // This small blank page only gives the host block somewhere to live; the pixels that are
    // recognized come from the pieces of s.line.
    Mrw::CPtr<testhost::CImageSource> source(
        new testhost::CImageSource(testhost::CPage{10, 10, std::vector<uint8_t>(100)}, 300));
    Mrw::CPtr<testhost::CBlock> block(new testhost::CBlock(source, Mrw::CRect(0, 0, 10, 10)));
    block->AddLine(new testhost::CLine(2, 8, 0, 10));
    CRecognizerBlocks blocks;
    blocks.Add(block);
    CBlockLayoutOptimizer layout(blocks, params, nullptr);
    CPageTextCursor cursor;
    cursor.pageText = &layout;

    CLeftContext context;
    int written = 0;
    for (size_t k = 0; k < s.line->GetSegments().size(); ++k) {
        const CQueuedPiece piece = wordtest::PieceOf(*s.line, int(k));
        CNormalHypothesis h(context, &piece, 1, 0, nullptr);
        h.Recognize();
        const CTextCoords coords = AppendFragmentWords(cursor, h);
        // A segment that yields no words may return no lines, so the count is checked before
        // lines[0] is read.
        if (coords.lines.GetSize() > 0) written += coords.lines[0]->GetSize();
        context = h.outputContext;
    }

    const std::vector<STruthWord> truth = TruthWords(s);
    std::vector<std::string> texts;
    for (const STruthWord& w : truth) texts.push_back(w.text);
    EXPECT_EQ(testhost::LineWords(*block, 0), texts);
    EXPECT_EQ(written, int(truth.size()));
    auto* line = dynamic_cast<testhost::CTextLine*>(block->text->lines->items.at(0).Get());
    // This must stop the test on a mismatch, since the loop below indexes both lists with i.
    ASSERT_EQ(line->words->items.size(), truth.size());
    for (size_t i = 0; i < truth.size(); ++i) {
        auto* word = dynamic_cast<testhost::CTextWord*>(line->words->items[i].Get());
        auto* v = dynamic_cast<testhost::CWordVariant*>(word->variants->items.at(0).Get());
        Mrw::CRect box;
        for (const CRecognizerCharacter& c : v->characters->records) {
            box.UnionRect(box, Mrw::CRect(c.left, c.top, c.right, c.bottom));
            EXPECT_TRUE(c.variants) << truth[i].text;
            EXPECT_EQ(c.readingIndex, 0);
        }
        const Mrw::CRect& t = truth[i].box;
        // Each edge may differ by two pixels either way: for a true left of 50, 48 to 52 pass.
        EXPECT_LE(std::abs(box.left - t.left), 2) << truth[i].text;
        EXPECT_LE(std::abs(box.right - t.right), 2) << truth[i].text;
        EXPECT_LE(std::abs(box.top - t.top), 2) << truth[i].text;
        EXPECT_LE(std::abs(box.bottom - t.bottom), 2) << truth[i].text;
        EXPECT_EQ((v->flags & RWF_SPACE_FOLLOWS) != 0, false);  // each word ends its fragment's reading
    }
}

}  // namespace
