// A user pattern cache taught from glyphs rendered with DejaVu Sans, for the editor's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/TrainingImagesFixture_test.h"

namespace PatternCacheTest {

inline const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The text rendered alone at 12 pt, cropped to the ink of all its clusters.
inline CMetricImage RenderText(LumenRender::CRenderer& renderer, const char* font, const std::string& text) {
    LumenRender::SRenderRequest r;
    r.text = text;
    r.fontPath = font;
    r.font.sizePt = 12;
    LumenRender::SRenderResult out;
    renderer.Render(r, out);
    const LumenRender::SLineTruth& line = out.truth.blocks.at(0).lines.at(0);
    Mrw::CRect ink = line.clusters.at(0).ink;
    for (const auto& c : line.clusters) ink.UnionRect(ink, c.ink);
    const CRLEImage page = LumenRender::ToRLEImage(out.bits);
    return CMetricImage(ink, page.CropToRect(ink), line.baseline - ink.top, line.capHeight);
}

// Teaches text (one pattern's name) from its rendering with the options.
inline void Teach(CCache& cache, LumenRender::CRenderer& renderer, const char* font, const std::string& text,
                  uint32_t options) {
    const CMetricImage g = RenderText(renderer, font, text);
    TrainingImagesTest::CTrainingImages images;
    images.items.emplace_back(new TrainingImagesTest::CRenderedTrainingImage(g.GetImage(), g.GetBaseLine()));
    cache.AddPatterns(&images, Mrw::CUnicodeString(std::u16string(text.begin(), text.end())), options);
}

// a-z in mixed styles (every third bold, every fourth italic, "k" subscript, "s" and "t"
// superscript), a bold "a" from the bold face (a second pattern of that name), "A", and the
// ligatures "ab" and "fi". Without a window system the new-ligature questions answer Yes.
inline Mrw::CPtr<CCache> TaughtCache(std::string extra = "") {
    LumenRender::CRenderer renderer;
    Mrw::CPtr<CCache> cache = CCache::CreateCache();
    for (char c = 'a'; c <= 'z'; ++c) {
        const int i = c - 'a';
        uint32_t options = (i % 3 == 0 ? USER_PATTERN_BOLD : 0) | (i % 4 == 1 ? USER_PATTERN_ITALIC : 0);
        if (c == 'k') options |= USER_PATTERN_SUBSCRIPT;
        if (c == 's' || c == 't') options |= USER_PATTERN_SUPERSCRIPT;
        Teach(*cache, renderer, kSans, std::string(1, c), options);
    }
    Teach(*cache, renderer, kSansBold, "a", USER_PATTERN_BOLD);
    Teach(*cache, renderer, kSans, "A", 0);
    Teach(*cache, renderer, kSans, "ab", 0);
    Teach(*cache, renderer, kSans, "fi", USER_PATTERN_ITALIC);
    for (char c : extra) Teach(*cache, renderer, kSans, std::string(1, c), 0);
    return cache;
}

inline std::vector<Mrw::CPtr<IUserPatternItem>> Items(CCache& cache) {
    Mrw::CArray<Mrw::CPtr<IUserPatternItem>> items;
    cache.GetItems(items);
    std::vector<Mrw::CPtr<IUserPatternItem>> out;
    for (int i = 0; i < items.GetSize(); ++i) out.push_back(items[i]);
    return out;
}

inline Mrw::CPtr<IUserPatternItem> ItemNamed(CCache& cache, const std::u16string& name) {
    for (auto& item : Items(cache))
        if (item->GetName().View() == name) return item;
    ADD_FAILURE() << "no pattern of that name";
    return nullptr;
}

}  // namespace PatternCacheTest
