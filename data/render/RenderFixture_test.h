// What the renderer's tests share: sample texts, typed requests, error ids and the check that
// a rendering's masks and truth boxes are exact.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <string>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "platform/Marrow/Exception.h"

namespace LumenRender {

// The first line of testdata/render/<name>.txt; a missing file fails the test.
inline std::string Sample(const std::string& name) {
    std::ifstream in(std::string(LUMEN_RENDER_TESTDATA) + "/" + name + ".txt");
    EXPECT_TRUE(in) << name;
    std::string s;
    std::getline(in, s);
    return s;
}

// The sample of a script name as TextTypeScripts gives it.
inline std::string ScriptSample(const std::string& script) {
    std::string name = script;
    for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return Sample(name);
}

inline SRenderRequest TypeRequest(const std::string& type, const std::string& text, int font = 0) {
    SRenderRequest r;
    ApplyTextType(type, r, font);
    r.text = text;
    r.font.sizePt = 11;
    return r;
}

inline std::string ErrorId(const std::function<void()>& f) {
    try {
        f();
    } catch (const Mrw::CErrorException& e) {
        return e.Id().ToUtf8();
    }
    return "no error";
}

// The tight box of the ink of some masks, found pixel by pixel.
inline Mrw::CRect TightBox(const SRenderResult& r, const std::vector<int>& masks) {
    Mrw::CRect box;
    for (int m : masks) {
        const SGlyphMask& g = r.masks[m];
        for (int y = g.box.top; y < g.box.bottom; ++y)
            for (int x = g.box.left; x < g.box.right; ++x)
                if (g.Ink(x, y)) box.UnionRect(box, Mrw::CRect(x, y, x + 1, y + 1));
    }
    return box;
}

// The union of the masks is the bilevel image, every box is the tight box of its masks' ink,
// and each line's band holds its ink.
inline void ExpectExactTruth(const SRenderResult& r, const std::string& what) {
    SBitImage un{r.bits.width, r.bits.height, std::vector<std::uint8_t>(r.bits.bits.size(), 0)};
    for (const auto& m : r.masks)
        for (int y = m.box.top; y < m.box.bottom; ++y)
            for (int x = m.box.left; x < m.box.right; ++x)
                if (m.Ink(x, y)) un.bits[std::size_t(y) * un.width + x] = 1;
    EXPECT_TRUE(un.bits == r.bits.bits)
        << what << ": the masks' union differs from the bilevel image";
    int clusters = 0;
    for (const auto& b : r.truth.blocks) {
        if (b.hasDropCap) {
            EXPECT_EQ(b.dropCap.cluster.ink, TightBox(r, b.dropCap.cluster.masks)) << what;
        }
        for (const auto& l : b.lines) {
            Mrw::CRect lineBox;
            for (const auto& c : l.clusters) {
                EXPECT_EQ(c.ink, TightBox(r, c.masks)) << what << " cluster " << clusters;
                if (!c.ink.IsRectEmpty()) {
                    EXPECT_FALSE(c.masks.empty());
                }
                lineBox.UnionRect(lineBox, c.ink);
                ++clusters;
            }
            if (l.hasUnderline) {
                EXPECT_EQ(l.underline, TightBox(r, {l.underlineMask})) << what;
                lineBox.UnionRect(lineBox, l.underline);
            }
            EXPECT_EQ(l.box, lineBox) << what;
            EXPECT_LE(l.bandTop, std::min(l.top, l.box.top)) << what;
            EXPECT_GE(l.bandBottom, l.box.bottom) << what;
            EXPECT_LT(l.top, l.baseline) << what;
            EXPECT_LT(l.baseline, l.bandBottom) << what;
        }
    }
    EXPECT_GT(clusters, 0) << what;
}

inline std::u16string Joined(const SRenderResult& r) {
    std::u16string s;
    for (const auto& b : r.truth.blocks)
        for (const auto& l : b.lines)
            for (const auto& c : l.clusters) s += c.text;
    return s;
}

}  // namespace LumenRender
