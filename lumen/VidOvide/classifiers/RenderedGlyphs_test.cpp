// The omnifont recognizer over a small base written from rendered glyphs: the feature vectors
// of two Normal fonts at three sizes with the position ranges of each grapheme, asked about the
// same glyphs rendered in a third font.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/File.h"

using namespace classifiers_test;

namespace {

const char* const kLettersAndDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char* const kPunctuation = ".,;:!?'\"-()";
const double kSizes[] = {9, 12, 16};

struct CGlyph {
    std::string text;  // UTF-8
    int grapheme = -1;
    Mrw::CPtr<CRecognizerImage> image;
};

// Every character of text rendered as one Normal line of the font, 300 dpi.
std::vector<CGlyph> RenderLine(LumenRender::CRenderer& renderer, int font, double size, const std::u16string& text) {
    LumenRender::SRenderRequest request;
    LumenRender::ApplyTextType("Normal", request, font);
    request.font.sizePt = size;
    request.font.ligatures = false;
    request.font.kerning = false;
    for (char16_t c : text) {
        std::u16string one(1, c);
        request.text += Mrw::CUnicodeString(one.c_str()).ToUtf8();
        request.text += "  ";
    }
    LumenRender::SRenderResult out;
    renderer.Render(request, out);
    const CRLEImage page = LumenRender::ToRLEImage(out.bits);
    const LumenRender::SLineTruth& line = out.truth.blocks.at(0).lines.at(0);
    std::vector<CGlyph> glyphs;
    for (const auto& cluster : line.clusters) {
        if (cluster.ink.IsRectEmpty() || !cluster.hasGrapheme) continue;
        CGlyph g;
        g.text = Mrw::CUnicodeString(cluster.text.c_str()).ToUtf8();
        g.grapheme = cluster.grapheme;
        const Mrw::CRect& ink = cluster.ink;
        CMetricImage metric(ink, page.CropToRect(ink), line.baseline - ink.top, line.capHeight);
        g.image = Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(metric, nullptr));
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

std::u16string Training() {
    std::u16string t;
    for (const char* p = kLettersAndDigits; *p; ++p) t += char16_t(*p);
    for (const char* p = kPunctuation; *p; ++p) t += char16_t(*p);
    return t;
}

// The base, written by its writer and read back.
struct CBases {
    CScratchFolder folder{"rendered_glyphs"};
    std::unique_ptr<COmnifontPatterns> omnifont;

    CBases() {
        LumenRender::CRenderer renderer;
        std::vector<CPatternRecord> records;
        std::map<int, int> numbers;
        std::map<int, COmnifontRangeRecord> positions;
        for (int font : {0, 1})
            for (size_t s = 0; s < std::size(kSizes); ++s)
                for (const CGlyph& g : RenderLine(renderer, font, kSizes[s], Training())) {
                    const CImageFeatures& f = g.image->GetFeatures();
                    uint8_t coded[73];
                    for (int k = 0; k < 73; ++k) coded[k] = CodePatternValue(std::min<int>(f.Values[k], 31), k >= 70 ? 7 : 3);
                    records.push_back(COmnifontPatterns::MakeRecord(g.grapheme, numbers[g.grapheme]++, coded));
                    const CGraphicImage& graph = g.image->GetGraphicImage();
                    const int64_t gh = graph.Image.GetHeight(), gy = graph.ReferenceRow, gH = graph.ReferenceHeight;
                    const int64_t p[4] = {100 * gh / gH, 100 * ((2 * gy - gh) / 2) / gH, 100 * gy / gH,
                                          100 * (gh - gy) / gH};
                    auto [pt, pfresh] = positions.try_emplace(g.grapheme);
                    for (size_t k = 0; k < 4; ++k) {
                        auto& range = pt->second.q[k];
                        if (pfresh) range = {int32_t(p[k]), int32_t(p[k])};
                        range.minimum = std::min<int32_t>(range.minimum, int32_t(p[k]));
                        range.maximum = std::max<int32_t>(range.maximum, int32_t(p[k]));
                    }
                }
        COmnifontPatterns written(u"Normal");
        written.SetPatterns(records);
        for (auto& [grapheme, record] : positions) {
            for (auto& r : record.q) r = {r.minimum - 6, r.maximum + 6};
            written.SetRangeRecord(grapheme, record);
        }
        written.Write(U(folder / "Normal.pat"));
        omnifont = std::make_unique<COmnifontPatterns>(u"Normal");
        Mrw::CFile file(U(folder / "Normal.pat"), Mrw::CFile::openRead);
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        omnifont->LoadFrom(archive, nullptr);
    }
};

// The recognizer as line fragmentation runs it: the short pipeline first, then the full one.
int Recognize(const CBases& bases, CRecognizerImage& image, const CGraphemeSet& alphabet) {
    std::vector<CRecVariant> variants;
    CRecVariant best;
    const uint32_t mode = OCR_Omnifont | OCR_PositionCorrection | OCR_PunctuationByPosition | OCR_RaiseWeight;
    COmnifontCharRecognizer first(&image, 0, 0, variants, mode, 0, 0, &best, alphabet, 0, nullptr);
    first.RecognizeRasterAndCache();
    COmnifontCharRecognizer full(&image, 0, 0, variants, mode, 0, 0, &best, alphabet, 0, nullptr);
    full.SetOmnifontBase(bases.omnifont.get());
    full.Recognize();
    return variants.empty() ? -1 : variants[0].grapheme;
}

TEST(RenderedGlyphs, ThirdFontComesOutFirst) {
    const CBases bases;
    CGraphemeSet alphabet;
    alphabet.FromString("@ALL");
    LumenRender::CRenderer renderer;
    std::u16string test;
    for (const char* p = kLettersAndDigits; *p; ++p) test += char16_t(*p);
    int right = 0, total = 0;
    for (double size : kSizes) {
        int r = 0, n = 0;
        std::string wrong;
        for (const CGlyph& g : RenderLine(renderer, 5, size, test)) {
            const int got = Recognize(bases, *g.image, alphabet);
            ++n;
            if (got == g.grapheme)
                ++r;
            else
                wrong += g.text + "->" + (got >= 0 ? GetGraphemeName(got).ToUtf8() : std::string("none")) + " ";
        }
        std::printf("font 5, %g pt: %d of %d first; wrong: %s\n", size, r, n, wrong.c_str());
        EXPECT_EQ(n, 62) << size;
        right += r;
        total += n;
    }
    EXPECT_GE(right * 100, total * 95) << right << " of " << total;
}

}  // namespace
