// What the dictionaries are for: a rendered paragraph of dictionary words read through the
// session by a classifier that knows the truth but at times offers a look-alike first (l as 1
// or I, o as 0, c and e for each other, r and n together as m). Read with the build's English
// dictionary and without any, the share of words read exactly is printed for both; the
// dictionary must bring it to nearly every word and above the reading without.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "host/Layout.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "host/RenderedPage_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Setup.h"

namespace {

const char* const kParagraph =
    "the old mill stood alone on the hill above a calm lake, and people came from all corners of "
    "the land to see its wheel turn. in the evening the miller would close the doors, light a lamp "
    "and count the coins he had collected. some nights he looked at the moon and the clouds, and "
    "once in a while he told a long tale of color and smoke to the children of the village. they "
    "loved the sound of his voice and the little bell that rang at the gate. nobody could tell "
    "whether the stories were real, but every one of them ended with a cold glass of milk.";

LumenRender::SRenderResult RenderParagraph()
{
    LumenRender::SRenderRequest r = PageRequest(kParagraph, 2400, 1200);
    r.font.ligatures = false;
    return LumenRender::Render(r);
}

int GraphemeOf(const char16_t* text)
{
    int id = 0;
    if (!LumenRender::FindClusterGrapheme(text, id)) ADD_FAILURE() << "no grapheme";
    return id;
}

// The truth's glyphs with their page boxes; every other letter that has a look-alike offers it
// first, and every other "rn" also reads as one "m" over both letters.
std::vector<oracle::SGlyph> GlyphsWithLookAlikes(const LumenRender::SPageTruth& truth)
{
    const int one = GraphemeOf(u"1"), capitalI = GraphemeOf(u"I"), ell = GraphemeOf(u"l");
    const int zero = GraphemeOf(u"0"), c = GraphemeOf(u"c"), e = GraphemeOf(u"e"), m = GraphemeOf(u"m");
    std::vector<oracle::SGlyph> glyphs;
    int turn = 0, ells = 0, pairs = 0;
    for (const LumenRender::SBlockTruth& block : truth.blocks)
        for (const LumenRender::SLineTruth& line : block.lines)
            for (size_t i = 0; i < line.clusters.size(); ++i) {
                const LumenRender::SClusterTruth& cluster = line.clusters[i];
                if (cluster.ink.IsRectEmpty() || !cluster.hasGrapheme) continue;
                oracle::SGlyph g{cluster.ink, cluster.grapheme, nullptr, true};
                std::vector<int> lookAlikes;
                if (cluster.text == u"l") lookAlikes = {ells++ % 2 == 0 ? one : capitalI};
                else if (cluster.text == u"o") lookAlikes = {zero};
                else if (cluster.text == u"c") lookAlikes = {e};
                else if (cluster.text == u"e") lookAlikes = {c};
                else if (cluster.text == u"I") lookAlikes = {ell};
                if (!lookAlikes.empty() && turn++ % 2 == 0) g.lookAlikes = lookAlikes;
                glyphs.push_back(g);
                if (cluster.text == u"r" && i + 1 < line.clusters.size() && line.clusters[i + 1].text == u"n" &&
                    pairs++ % 2 == 0) {
                    Mrw::CRect both;
                    both.UnionRect(cluster.ink, line.clusters[i + 1].ink);
                    glyphs.push_back({both, m, nullptr, true});
                }
            }
    return glyphs;
}

std::vector<std::string> TruthWords()
{
    std::vector<std::string> words;
    std::istringstream in(kParagraph);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> HocrWords(const std::string& hocr)
{
    std::vector<std::string> words;
    const std::regex word("class=\"ocrx_word\"[^>]*>([^<]*)<");
    for (auto it = std::sregex_iterator(hocr.begin(), hocr.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back((*it)[1]);
    return words;
}

struct SAccuracy {
    int right = 0;
    int total = 0;
    std::vector<std::string> wrong;
    double Percent() const { return total == 0 ? 0 : 100.0 * right / total; }
};

// Words in reading order against the truth, position by position (a missing or extra word
// makes the rest wrong, which the bounds below would show).
SAccuracy Compare(const std::vector<std::string>& got, const std::vector<std::string>& truth)
{
    SAccuracy a;
    a.total = int(truth.size());
    for (size_t i = 0; i < truth.size(); ++i) {
        const std::string read = i < got.size() ? got[i] : std::string("(none)");
        if (read == truth[i]) ++a.right;
        else a.wrong.push_back(truth[i] + " -> " + read);
    }
    return a;
}

SAccuracy ReadParagraph(const LumenRender::SRenderResult& out, const std::vector<std::string>& truth)
{
    CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    oracle::COracle answers(GlyphsWithLookAlikes(out.truth));
    const CPageImage page = PageOf(out.bits);
    const SPageLayout layout = FindLayout(page.Bits(), 300);
    SRecognitionSettings settings;
    settings.language = "EnglishUnitedStates";
    const SRecognitionResult result = RecognizePageImage(page, layout, settings, [](int) { return true; });
    EXPECT_TRUE(result.completed);
    return Compare(HocrWords(WriteHocr(result.text, "lumen test")), truth);
}

std::string Listed(const SAccuracy& a)
{
    std::string s;
    for (const std::string& w : a.wrong) s += "  " + w + "\n";
    return s;
}

TEST(WordProcessor, DictionaryLiftsWordAccuracy)
{
    const std::filesystem::path lang = std::filesystem::path(LUMEN_BUILD_DIR) / "bin" / "lang";
    ASSERT_TRUE(std::filesystem::exists(lang / "en.ldic")) << "the build's dictionaries are missing";
    const std::vector<std::string> truth = TruthWords();
    {
        // Every word of the paragraph is a word of the list the English dictionary is built from.
        std::ifstream list("/usr/share/dict/american-english");
        ASSERT_TRUE(list) << "the wamerican word list is missing";
        std::set<std::string> known;
        for (std::string w; std::getline(list, w);) known.insert(w);
        for (std::string w : truth) {
            while (!w.empty() && std::ispunct((unsigned char)w.back())) w.pop_back();
            EXPECT_TRUE(known.count(w)) << w;
        }
    }
    const LumenRender::SRenderResult out = RenderParagraph();

    Mrw::SetConfigurationOverride(u"Lumen\\Morphology", u"DictionaryFolder",
                                  Mrw::CUnicodeString::FromUtf8(lang.string()));
    const SAccuracy with = ReadParagraph(out, truth);
    const std::filesystem::path none = std::filesystem::path(testing::TempDir()) / "lumen-no-dictionaries";
    std::filesystem::create_directories(none);
    Mrw::SetConfigurationOverride(u"Lumen\\Morphology", u"DictionaryFolder",
                                  Mrw::CUnicodeString::FromUtf8(none.string()));
    const SAccuracy without = ReadParagraph(out, truth);
    Mrw::RemoveConfigurationOverride(u"Lumen\\Morphology", u"DictionaryFolder");

    std::printf("word accuracy with the English dictionary: %.2f %% (%d of %d words)\n", with.Percent(), with.right,
                with.total);
    std::printf("word accuracy without dictionaries: %.2f %% (%d of %d words)\n", without.Percent(), without.right,
                without.total);
    EXPECT_GE(with.Percent(), 99.0) << "misread with the dictionary:\n" << Listed(with);
    EXPECT_GT(with.Percent(), without.Percent()) << "misread without dictionaries:\n" << Listed(without);
}

}  // namespace
