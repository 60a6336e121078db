// Every line of a rendered page goes through the line analysis of the module (liblumen.so): its
// words are re-read under their neighbours and the line's fix-ups reach the page text. Each line
// starts with "Ill", which the fix-ups would read as "111" where no word model spells it: the
// word road keeps the letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "host/Layout.h"
#include "host/PageRecognition.h"
#include "host/RenderedPage_test.h"
#include "lumen/FragmRec/TextRecognizer.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Setup.h"

namespace {

// Forwards to the installed text context and counts the lines it is given.
class CCountingTextContext : public FragmRec::ITextContext {
public:
    CCountingTextContext() : m_inner(&FragmRec::GetTextContext()) { FragmRec::SetTextContext(this); }
    ~CCountingTextContext() override { FragmRec::SetTextContext(m_inner); }
    CCountingTextContext(const CCountingTextContext&) = delete;
    CCountingTextContext& operator=(const CCountingTextContext&) = delete;
    bool DefersLines() const override { return m_inner->DefersLines(); }
    bool AllowsCrossLineJoin() const override { return m_inner->AllowsCrossLineJoin(); }
    bool ReadsRightToLeft() const override { return m_inner->ReadsRightToLeft(); }
    void AnalyzeLine(const std::vector<CNormalHypothesis*>& line, CLeftContext& context) override {
        if (!line.empty()) ++lines;
        m_inner->AnalyzeLine(line, context);
    }
    int lines = 0;

private:
    FragmRec::ITextContext* m_inner;
};

TEST(MainTextRecognizer, EveryLineOfARenderedPageIsAnalysed) {
    LumenRender::SRenderRequest r = PageRequest("Ill met by moon\nIll news runs\nIll winds blow", 1400, 600);
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    std::vector<oracle::SGlyph> glyphs;
    int renderedLines = 0;
    for (const LumenRender::SBlockTruth& block : out.truth.blocks)
        for (const LumenRender::SLineTruth& line : block.lines) {
            ++renderedLines;
            for (const LumenRender::SClusterTruth& c : line.clusters)
                if (!c.ink.IsRectEmpty() && c.hasGrapheme) glyphs.push_back({c.ink, c.grapheme, nullptr, true});
        }
    ASSERT_EQ(renderedLines, 3);

    oracle::COracle answers(glyphs);
    Mrw::SetConfigurationOverride(u"Lumen\\Control", u"DisableSecondStage", u"true");
    CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    const CPageImage page = PageOf(out.bits);
    const SPageLayout layout = FindLayout(page.Bits(), 300);
    CCountingTextContext counter;
    const SRecognitionResult result = RecognizePageImage(page, layout, SRecognitionSettings(), [](int) { return true; });
    Mrw::RemoveConfigurationOverride(u"Lumen\\Control", u"DisableSecondStage");
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(counter.lines, 3);

    std::vector<std::u16string> firstWords;
    for (const STextBlock& block : result.text.blocks)
        for (const STextLine& line : block.lines)
            if (!line.words.empty()) firstWords.push_back(line.words.front().text);
    EXPECT_EQ(firstWords, (std::vector<std::u16string>{u"Ill", u"Ill", u"Ill"}));
}

}  // namespace
