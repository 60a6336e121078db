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
#include "lumen/VidOvide/classifiers/AccentRecognizer.h"
#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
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

struct CRenderedGlyph {
    std::string text;  // UTF-8
    int grapheme = -1;
    CMetricImage image;  // the line's base line and letter height
    int lineHeight = 0;  // rows of the rendered line
};

// Every character of text rendered as one Normal line of the font, 300 dpi, two spaces apart.
// Analysed images know their empty rows, as the accent recognizer reads them.
std::vector<CRenderedGlyph> RenderMetricLine(LumenRender::CRenderer& renderer, int font, double size,
                                             const std::u16string& text, bool analysed = false) {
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
    std::vector<CRenderedGlyph> glyphs;
    for (const auto& cluster : line.clusters) {
        if (cluster.ink.IsRectEmpty() || !cluster.hasGrapheme) continue;
        CRenderedGlyph g;
        g.text = Mrw::CUnicodeString(cluster.text.c_str()).ToUtf8();
        g.grapheme = cluster.grapheme;
        const Mrw::CRect& ink = cluster.ink;
        if (analysed)
            g.image = CMetricImage(page.CropToRect(ink), line.baseline - ink.top, line.capHeight, ink,
                                   CMetricImage::kNoLowerLimit, 1, CMetricImage::kNoUpperLimit, false);
        else
            g.image = CMetricImage(ink, page.CropToRect(ink), line.baseline - ink.top, line.capHeight);
        g.lineHeight = page.GetHeight();
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

std::vector<CGlyph> RenderLine(LumenRender::CRenderer& renderer, int font, double size, const std::u16string& text) {
    std::vector<CGlyph> glyphs;
    for (CRenderedGlyph& r : RenderMetricLine(renderer, font, size, text)) {
        CGlyph g;
        g.text = r.text;
        g.grapheme = r.grapheme;
        g.image = Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(r.image, nullptr));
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
        omnifont_test::CRenderedBaseWriter writer;
        for (int font : {0, 1})
            for (size_t s = 0; s < std::size(kSizes); ++s)
                for (const CGlyph& g : RenderLine(renderer, font, kSizes[s], Training())) writer.Add(g.grapheme, *g.image);
        writer.Write(U(folder / "Normal.pat"));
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

// The accented letters read back, and the marks as they stand over (or under) their letters.
const char16_t kAccented[] = u"\u00e9\u00e8\u00ea\u00e0\u00e7\u00fc";

// The mark grapheme of an accented grapheme by the accent tables, or -1.
int MarkOf(int accented) {
    const int kind = GetAccentTable()[accented].kind;
    return kind == 0 ? -1 : FindAccentMarkByKind(kind).grapheme;
}

TEST(RenderedGlyphs, DetachedAccentsComposeThroughTheAccentRecognizer) {
    // One omnifont file serves as the letters' base and as its "Part" base of marks: the
    // letters of two fonts and the marks cut from their accented letters.
    CScratchFolder folder("rendered_accents");
    LumenRender::CRenderer renderer;
    omnifont_test::CRenderedBaseWriter writer;
    CContextGraphemeSet graphemes;
    for (int font : {0, 1})
        for (double size : kSizes) {
            for (const CGlyph& g : RenderLine(renderer, font, size, Training())) {
                writer.Add(g.grapheme, *g.image);
                graphemes.Add(g.grapheme);
            }
            for (const CRenderedGlyph& g : RenderMetricLine(renderer, font, size, kAccented, true)) {
                const int mark = MarkOf(g.grapheme);
                ASSERT_GT(mark, 0) << g.text;
                CMetricImage part;
                if (!omnifont_test::CutAccentMark(g.image, IsAccentAbove(GetAccentTable()[g.grapheme].kind), part)) continue;
                Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(part, nullptr));
                writer.Add(mark, *image);
                graphemes.Add(mark);
                graphemes.Add(g.grapheme);
            }
        }
    writer.Write(U(folder / "Omnifont.pat"));

    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    manager.SetPatternsFolder(U(folder / ""));
    manager.Update(graphemes);
    InstallAccentsRecognizer(&CreateAccentPartsFromSets);
    // Letters whose mark stands apart (the image has an empty row) are what the cuts can part;
    // a cedilla attached to its letter is counted on its own.
    int right = 0, total = 0, attachedRight = 0, attached = 0;
    {
        Mrw::CPtr<IPatternSet> omnifont = manager.GetPatterns(0, u"Omnifont");
        ASSERT_TRUE(omnifont);
        for (int font : {2, 5})
            for (double size : kSizes) {
                int r = 0, n = 0;
                std::string wrong;
                for (const CRenderedGlyph& g : RenderMetricLine(renderer, font, size, kAccented, true)) {
                    CAccentsRunRequest run;
                    run.image = &g.image;
                    run.mode = OCR_Omnifont | OCR_PositionCorrection | OCR_RaiseWeight;
                    run.frameHeight = g.lineHeight;
                    CAccentsRunResult result;
                    ASSERT_TRUE(RunInstalledAccentsRecognizer(run, nullptr, omnifont.Get(), nullptr, result));
                    const int got = result.whole.IsEmpty() ? -1 : result.whole[0].grapheme;
                    if (got != g.grapheme)
                        wrong += g.text + "->" + (got >= 0 ? GetGraphemeName(got).ToUtf8() : std::string("none")) + " ";
                    if (!g.image.HasEmptyRow()) {
                        ++attached;
                        attachedRight += got == g.grapheme;
                        continue;
                    }
                    ++n;
                    r += got == g.grapheme;
                    // A composed reading is marked so.
                    if (got == g.grapheme) { EXPECT_NE(result.whole[0].flags & kComposedVariantFlag, 0u) << g.text; }
                }
                std::printf("accented, font %d, %g pt: %d of %d detached first; wrong: %s\n", font, size, r, n,
                            wrong.c_str());
                right += r;
                total += n;
            }
    }
    InstallAccentsRecognizer(nullptr);
    manager.Empty();
    std::printf("accented letters: %d of %d with detached marks, %d of %d with attached ones\n", right, total,
                attachedRight, attached);
    ASSERT_GT(total, 0);
    EXPECT_GE(right * 100, total * 90) << right << " of " << total;
}
}  // namespace
