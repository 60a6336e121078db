// What the module gives for every word reaches the host's caller: the variants in order, each
// character with its box, weights, doubt, style and readings, and the line measures drawn
// from them; and the hOCR that carries them.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/render/Renderer.h"
#include "host/HostBlock.h"
#include "host/HostImageSource.h"
#include "host/HostParams.h"
#include "host/HostTextResults.h"
#include "host/Layout.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "host/RenderedPage_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

class HostResults : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterHostClasses(); }
};

CRecognitionVariantEntry Reading(const char16_t* text, int16_t weight) {
    CRecognitionVariantEntry e;
    e.text = Mrw::CUnicodeString(text);
    e.normalizedWeight = weight;
    return e;
}

// A variant of text whose characters stand 10 pixels apart on base line 40, x-height 15.
Mrw::CPtr<IRecognizerTextWordVariant> MakeVariant(const std::u16string& text, int left, uint16_t weight,
                                                  uint32_t characterFlags, uint32_t wordFlags) {
    auto variant = Mrw::DoCreateObject<IRecognizerTextWordVariant>(u"RecognizerTextWordVariant"_us);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto readings = Mrw::DoCreateObject<ICharacterRecognitionVariants>(u"CharacterRecognitionVariants"_us);
        readings->InsertAt(Reading(u"c", 90), 0);
        readings->InsertAt(Reading(std::u16string(1, text[i]).c_str(), 70), 1);
        readings->InsertAt(Reading(u"e", 40), 2);
        CRecognizerCharacter c;
        c.character = text[i];
        c.weight = weight;
        c.flags = characterFlags;
        c.left = left + 10 * int(i), c.right = c.left + 8;
        c.top = text[i] == u'h' ? 18 : 25, c.bottom = text[i] == u'p' ? 46 : 40;
        c.variants = readings;
        c.readingIndex = 1;
        c.readingWeight = 70;
        variant->GetCharacters()->SetCharacter(int(i), c);
    }
    variant->SetFlags(0, wordFlags);
    return variant;
}

// Characters read from one image share its readings. One that stands for part of a shared
// reading ("f" of "fi") has no choices of its own and keeps its plain text; a text read in two
// classes is offered once, at its higher weight; a character without a reading of its own
// (index out of its list) has none either.
TEST_F(HostResults, HocrOffersOnlyTheCharactersOwnChoices) {
    const auto character = [](char16_t text, std::vector<STextAlternative> readings, int index) {
        STextCharacter c;
        c.text = std::u16string(1, text);
        c.box = Mrw::CRect(10, 10, 18, 30);
        c.weight = 55;
        c.alternatives = std::move(readings);
        c.readingIndex = index;
        return c;
    };
    struct SCase {
        const char* what;
        STextCharacter c;
        const char* content;
    } const kCases[] = {
        {"part of a shared reading", character(u'f', {{u"fi", 80}, {u"h", 60}}, 0), ">f</span>"},
        {"its own reading", character(u'e', {{u"c", 90}, {u"e", 80}, {u"c", 40}, {u"e", 30}}, 1),
         "><span class=\"alternatives\"><ins class=\"alt\" title=\"x_conf 80\">e</ins><del class=\"alt\" title=\"x_conf "
         "90\">c</del></span></span>"},
        {"its reading repeated only", character(u'o', {{u"o", 70}, {u"o", 20}}, 0), ">o</span>"},
        {"an index beyond its readings", character(u'a', {{u"o", 70}}, 3), ">a</span>"},
    };
    for (const SCase& k : kCases) {
        SCOPED_TRACE(k.what);
        STextWordVariant variant;
        variant.text = k.c.text;
        variant.characters.push_back(k.c);
        STextLine line;
        line.box = Mrw::CRect(10, 10, 18, 30);
        line.words.push_back(STextWord{k.c.text, line.box, {variant}});
        SPageText page;
        page.width = 40, page.height = 40;
        page.blocks.push_back(STextBlock{Mrw::CRect(5, 5, 30, 35), {line}});
        const std::string hocr = WriteHocr(page, "lumen test", true);
        EXPECT_NE(hocr.find("<span class=\"ocrx_cinfo\" title=\"x_bboxes 10 10 18 30; x_conf 100\"" + std::string(k.content)),
                  std::string::npos)
            << hocr;
    }
}

// A block of one line holding the words the test builds, read back as the caller sees it.
TEST_F(HostResults, EveryVariantCharacterAndReadingReachesTheCaller) {
    CPixPtr pix(pixCreate(200, 60, 1));
    const CPageImage page = CPageImage::FromPix(std::move(pix), CPixPtr(), 300);
    SLayoutBlock layout;
    layout.box = Mrw::CRect(5, 5, 195, 55);
    SLayoutLine l;
    l.box = Mrw::CRect(10, 18, 180, 46);
    l.top = 18, l.base = 40, l.upper = 16, l.lower = 48, l.left = 10, l.right = 180;
    layout.lines.push_back(l);
    Mrw::CPtr<IRecognizerImageSource> source(new CHostImageSource(page));
    Mrw::CPtr<CHostBlock> block(new CHostBlock(layout, 1, source));
    auto line = Mrw::DoCreateObject<IRecognizerTextLine>(u"RecognizerTextLine"_us);
    block->GetText()->GetLines()->InsertAt(line, 0);

    auto first = Mrw::DoCreateObject<IRecognizerTextWord>(u"RecognizerTextWord"_us);
    first->GetVariants()->InsertAt(MakeVariant(u"hop", 10, 55, 0, RWF_SPACE_FOLLOWS), 0);
    first->GetVariants()->InsertAt(MakeVariant(u"hep", 10, 30, RCF_DOUBTFUL, 0), 1);
    auto second = Mrw::DoCreateObject<IRecognizerTextWord>(u"RecognizerTextWord"_us);
    second->GetVariants()->InsertAt(MakeVariant(u"ox", 60, 40, RCF_STYLE | RCF_DOUBTFUL | RCF_HYPHEN, 0), 0);
    line->GetWords()->InsertAt(first, 0);
    line->GetWords()->InsertAt(second, 1);

    const STextBlock text = ReadBlockText(*block, layout);
    ASSERT_EQ(text.lines.size(), 1u);
    const STextLine& got = text.lines[0];
    ASSERT_EQ(got.words.size(), 2u);
    const STextWord& hop = got.words[0];
    EXPECT_EQ(hop.text, u"hop");
    EXPECT_EQ(hop.box, Mrw::CRect(10, 18, 38, 46));
    ASSERT_EQ(hop.variants.size(), 2u);
    EXPECT_EQ(hop.variants[0].text, u"hop");
    EXPECT_EQ(hop.variants[0].flags, RWF_SPACE_FOLLOWS);
    EXPECT_EQ(hop.variants[1].text, u"hep");
    ASSERT_EQ(hop.variants[1].characters.size(), 3u);
    const STextCharacter& e = hop.variants[1].characters[1];
    EXPECT_EQ(e.text, u"e");
    EXPECT_EQ(e.box, Mrw::CRect(20, 25, 28, 40));
    EXPECT_EQ(e.weight, 30);
    EXPECT_EQ(e.readingWeight, 70);
    EXPECT_TRUE(e.doubtful);
    EXPECT_FALSE(e.italic);
    ASSERT_EQ(e.alternatives.size(), 3u);
    EXPECT_EQ(e.readingIndex, 1);
    EXPECT_EQ(e.alternatives[0].text, u"c");
    EXPECT_EQ(e.alternatives[0].weight, 90);
    EXPECT_EQ(e.alternatives[1].text, u"e");
    EXPECT_EQ(e.alternatives[2].weight, 40);
    const STextCharacter& o = got.words[1].variants[0].characters[0];
    EXPECT_TRUE(o.italic);
    EXPECT_TRUE(o.doubtful);
    EXPECT_EQ(o.flags, RCF_STYLE | RCF_DOUBTFUL | RCF_HYPHEN);

    // The line's measures: letters 22 above the base, descenders 6 below it, x-height 15.
    EXPECT_EQ(got.size, 28);
    EXPECT_EQ(got.descenders, 6);
    EXPECT_EQ(got.ascenders, 7);

    // The best variant's lowest character gives the word's confidence; doubt halves it.
    EXPECT_EQ(WordConfidence(hop), 100);
    EXPECT_EQ(WordConfidence(got.words[1]), 36);  // 40 of 55 is 73, doubtful

    SPageText pageText;
    pageText.width = 200, pageText.height = 60;
    pageText.blocks.push_back(text);
    const std::string hocr = WriteHocr(pageText, "lumen test", true);
    EXPECT_NE(hocr.find("title=\"bbox 10 18 180 46; baseline 0 -6; x_size 28; x_descenders 6; x_ascenders 7\""),
              std::string::npos) << hocr;
    EXPECT_NE(hocr.find("title=\"bbox 10 18 38 46; x_wconf 100\"><span class=\"ocrx_cinfo\" title=\"x_bboxes 10 18 18 40; "
                        "x_conf 100\"><span class=\"alternatives\"><ins class=\"alt\" title=\"x_conf 70\">h</ins><del "
                        "class=\"alt\" title=\"x_conf 90\">c</del><del class=\"alt\" title=\"x_conf 40\">e</del></span>"
                        "</span>"),
              std::string::npos) << hocr;
    EXPECT_NE(hocr.find("x_wconf 36\"><em><span class=\"ocrx_cinfo\""), std::string::npos) << hocr;
    EXPECT_NE(hocr.find("content=\"ocr_page ocr_carea ocr_line ocrx_word ocrx_cinfo\""), std::string::npos);
    // Without character boxes the words hold their text alone; the plain text is the text.
    const std::string words = WriteHocr(pageText, "lumen test");
    EXPECT_NE(words.find("x_wconf 100\">hop</span> <span"), std::string::npos) << words;
    EXPECT_NE(words.find("x_wconf 36\"><em>ox</em></span>"), std::string::npos) << words;
    EXPECT_EQ(WritePlainText(pageText), "hop ox\n");
}

// A rendered page read with the oracle standing in for the classifiers: every character's box
// lies on a glyph the renderer drew, and it carries the weights and readings of its reading.
TEST_F(HostResults, RenderedPageCharactersLieOnTheirGlyphs) {
    LumenRender::SRenderRequest r = PageRequest(
        "Boxes of characters follow the ink.\nEvery glyph has its own box here.", 1400, 400);
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    Pix* pix = pixCreate(out.bits.width, out.bits.height, 1);
    for (int y = 0; y < out.bits.height; ++y)
        for (int x = 0; x < out.bits.width; ++x)
            if (out.bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    const CPageImage page = CPageImage::FromPix(CPixPtr(pix), CPixPtr(), 300);

    std::vector<oracle::SGlyph> glyphs;
    std::vector<Mrw::CRect> truth;
    for (const auto& block : out.truth.blocks)
        for (const auto& line : block.lines)
            for (const auto& c : line.clusters)
                if (!c.ink.IsRectEmpty() && c.hasGrapheme) {
                    glyphs.push_back({c.ink, c.grapheme, nullptr, true});
                    truth.push_back(c.ink);
                }
    ASSERT_GT(truth.size(), 50u);
    CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    SRecognitionResult result;
    {
        oracle::COracle answers(glyphs);
        result = RecognizePageImage(page, FindLayout(page.Bits(), 300), {}, [](int) { return true; });
    }
    ASSERT_TRUE(result.completed);
    std::size_t characters = 0;
    for (const STextBlock& block : result.text.blocks)
        for (const STextLine& line : block.lines) {
            EXPECT_GT(line.size, 0);
            for (const STextWord& word : line.words) {
                ASSERT_FALSE(word.variants.empty());
                EXPECT_EQ(word.variants[0].text, word.text);
                for (const STextCharacter& c : word.variants[0].characters) {
                    ++characters;
                    SCOPED_TRACE(Mrw::CUnicodeString(word.text).ToUtf8() + " " + Mrw::CUnicodeString(c.text).ToUtf8());
                    EXPECT_EQ(c.weight, 55);
                    ASSERT_GE(c.readingIndex, 0);
                    ASSERT_LT(c.readingIndex, int(c.alternatives.size()));
                    EXPECT_EQ(c.readingWeight, c.alternatives[std::size_t(c.readingIndex)].weight);
                    bool near = false;
                    for (const Mrw::CRect& t : truth)
                        near = near || (std::abs(t.left - c.box.left) <= 2 && std::abs(t.top - c.box.top) <= 2 &&
                                        std::abs(t.right - c.box.right) <= 2 && std::abs(t.bottom - c.box.bottom) <= 2);
                    EXPECT_TRUE(near) << c.box.left << " " << c.box.top << " " << c.box.right << " " << c.box.bottom;
                }
            }
        }
    EXPECT_GE(characters * 10, truth.size() * 9);
}

}  // namespace
