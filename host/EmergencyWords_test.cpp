// Every word of a rendered paragraph gets its readings through the module's installed word
// context (liblumen.so). The readings the context gives, letter by letter with their arcs'
// page boxes, are compared with a reviewed file: emergency_words.golden in the pages folder,
// written by setting LUMEN_WRITE_GOLDEN=1 and read back as a diff.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "host/Layout.h"
#include "host/PageRecognition.h"
#include "host/RenderedPage_test.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Setup.h"

namespace {

LumenRender::SRenderResult RenderParagraph() {
    LumenRender::SRenderRequest r = PageRequest(
        "Every word of this paragraph, even 42 or (odd-looking) ones, gets a reading of its own.", 1400, 400);
    return LumenRender::Render(r);
}

// Forwards everything to the context it replaces and writes down the readings it gives.
class CRecordingContext : public LineFrag::IWordContext {
public:
    // The base of this exchange is the order of the two members: the current context is fetched
    // before this object takes its place. Fetched afterwards, m_inner could be the recorder itself
    // and each forwarded call would recurse without end. The object is installed before m_words is
    // constructed, so no word may be generated until the constructor has returned.
    CRecordingContext() : m_inner(&LineFrag::GetWordContext()), m_replaced(LineFrag::SetWordContext(this)) {}
    // Puts back what SetWordContext returned, so recorders that overlap must be destroyed in the
    // reverse order of their construction.
    ~CRecordingContext() override { LineFrag::SetWordContext(m_replaced); }
    // A copy would run the destructor too and reinstall the replaced context while the first
    // recorder is still meant to be in place.
    CRecordingContext(const CRecordingContext&) = delete;
    CRecordingContext& operator=(const CRecordingContext&) = delete;

    void GenerateWordVariants(const CContextFragment& word, const std::vector<LineFrag::SPathItem>& path,
                              std::vector<LineFrag::CContextVariant>& variants) override {
        // The inner context runs first because the readings are taken from variants after it has
        // filled them. They are turned into text at once, so the recorder keeps no pointer to a
        // letter or an arc.
        m_inner->GenerateWordVariants(word, path, variants);
        m_words.push_back(Describe(variants));
    }
    int32_t ScoreVariants(const CContextFragment& word, std::vector<LineFrag::CContextVariant>& variants) override {
        return m_inner->ScoreVariants(word, variants);
    }
    bool IsMarkedLanguage() const override { return m_inner->IsMarkedLanguage(); }
    uint8_t LanguageOptionByte() const override { return m_inner->LanguageOptionByte(); }
    bool UsesNarrowAspect() const override { return m_inner->UsesNarrowAspect(); }
    bool QueryLanguage(int bit) const override { return m_inner->QueryLanguage(bit); }
    uint32_t LanguageFlags() const override { return m_inner->LanguageFlags(); }
    bool LanguageEntryPredicateA() const override { return m_inner->LanguageEntryPredicateA(); }
    bool LanguageEntryPredicateB() const override { return m_inner->LanguageEntryPredicateB(); }
    LineFrag::SHeightStatistics HeightStatistics(const CLeftContext& c) const override { return m_inner->HeightStatistics(c); }
    LineFrag::SSpaceEstimate CorrectSpaces(const CLineFragment& f, int scale) const override {
        return m_inner->CorrectSpaces(f, scale);
    }
    void AddWordToSpellerCache(const LineFrag::CContextVariant& r) override { m_inner->AddWordToSpellerCache(r); }

    const std::vector<std::string>& Words() const noexcept { return m_words; }

private:
    // One line a word: its readings, each its letters as grapheme, text and arc box on the page.
    static std::string Describe(const std::vector<LineFrag::CContextVariant>& variants) {
        std::ostringstream s;
        // The count leads the line because the test recognises a word without readings by this
        // prefix.
        s << variants.size() << " reading(s)";
        for (const LineFrag::CContextVariant& v : variants) {
            s << " |";
            for (int i = 0; i < v.Length; ++i) {
                const LineFrag::CContextVariant::SLetter& l = v.Letters[i];
                s << ' ' << l.Grapheme << ':' << Mrw::CUnicodeString(l.Text).ToUtf8();
                // A letter without an arc is still written, with its grapheme and text but no box.
                if (l.Arc != nullptr) {
                    Mrw::CRect r = l.Arc->GetImage().GetRect();
                    // The arc's rectangle is relative to its line's image, and the line's origin
                    // moves it onto the page: 3,4,9,12 in a line at 100,50 is written as
                    // 103,54,109,62.
                    r.OffsetRect(l.Arc->GetLine().GetRequest().originX, l.Arc->GetLine().GetRequest().originY);
                    s << '@' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
                }
            }
        }
        return s.str();
    }

    // Must stay declared before m_replaced, since members are initialised in the order of
    // declaration.
    LineFrag::IWordContext* m_inner;
    LineFrag::IWordContext* m_replaced;
    std::vector<std::string> m_words;
};

TEST(EmergencyModel, EveryWordGetsAVariant) {
    const LumenRender::SRenderResult out = RenderParagraph();
    std::vector<oracle::SGlyph> glyphs;
    // Clusters with no ink or no grapheme are left out, so the oracle gets only glyphs that have
    // both a place on the page and an answer.
    for (const LumenRender::SBlockTruth& block : out.truth.blocks)
        for (const LumenRender::SLineTruth& line : block.lines)
            for (const LumenRender::SClusterTruth& c : line.clusters)
                if (!c.ink.IsRectEmpty() && c.hasGrapheme) glyphs.push_back({c.ink, c.grapheme, nullptr, true});
    // Declared outside the block so that the lines outlive the recorder, whose own list goes with
    // it.
    std::vector<std::string> words;
    {
        oracle::COracle answers(glyphs);
        // The second stage reads words again after the page; the words compared here are those
        // of the first reading.
        Mrw::SetConfigurationOverride(u"Lumen\\Control", u"DisableSecondStage", u"true");
        CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
        const CPageImage page = PageOf(out.bits);
        const SPageLayout layout = FindLayout(page.Bits(), 300);
        // Installed just before recognition and destroyed first when the block ends, so the
        // earlier context is back before the page and the oracle go.
        CRecordingContext recorder;
        const SRecognitionResult result = RecognizePageImage(page, layout, SRecognitionSettings(), [](int) { return true; });
        EXPECT_TRUE(result.completed);
        words = recorder.Words();
        Mrw::RemoveConfigurationOverride(u"Lumen\\Control", u"DisableSecondStage");
    }
    // Without this an empty run would pass the loop below unchecked and could be written out as an
    // empty golden file.
    ASSERT_FALSE(words.empty());
    std::string got;
    for (const std::string& w : words) {
        // Searching backwards from position 0 matches only at the start of the line, so "10
        // reading(s)" is not taken for "0 reading(s)".
        EXPECT_NE(w.rfind("0 reading(s)", 0), 0u) << w;
        got += w + "\n";
    }
    const std::string file = std::string(LUMEN_HOST_TESTDATA) + "/emergency_words.golden";
    // Only the exact value 1 writes the file; any other value compares as usual. The skip returns
    // from the test, so a run that writes is not reported as a passed comparison.
    if (const char* write = std::getenv("LUMEN_WRITE_GOLDEN"); write != nullptr && std::string(write) == "1") {
        std::ofstream(file) << got;
        GTEST_SKIP() << "wrote " << file;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::stringstream expected;
    expected << in.rdbuf();
    // The whole text is compared, so the order of the words and the newline after the last one
    // count as well.
    EXPECT_EQ(got, expected.str());
}

}  // namespace
