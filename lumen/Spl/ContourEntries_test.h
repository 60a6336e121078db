// What the tests of the contour entries share: an entry run over variables holding its
// operands in both libraries, glyph images rendered with data/render, and small images drawn
// from rows of '#'.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/Spl/Entries_test.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"

namespace ContourEntries {

using SplTest::EntryCode;
using SplTest::Push;
using SplTest::TPush;

// The entry's value in each library, the whole code read.
template <int G>
std::vector<Spl::TValue<G>> Values(int slot, const TPush& push) {
    const std::vector<uint8_t> code = EntryCode(G, slot);
    std::vector<Spl::TValue<G>> values;
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        SplTest::CDirectState s(*library, code);
        push(s.state.GetStack());
        values.push_back(SplTest::EvaluateIn<G>(*library, s.state));
        EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size())) << G << "/" << slot;
    }
    return values;
}

// The value of an entry whose result compares with ==, the same in both libraries.
template <int G>
Spl::TValue<G> Value(int slot, const TPush& push) {
    const auto values = Values<G>(slot, push);
    EXPECT_EQ(values[0], values[1]) << "libraries differ at " << G << "/" << slot;
    return values[0];
}

// The index of a contour pixel entry's result, -1 for the undefined pixel; both libraries
// agree on contour and index.
template <int G = 15>
int PixelIndex(int slot, const TPush& push, const CContour* on = nullptr) {
    const auto values = Values<G>(slot, push);
    EXPECT_EQ(values[0].contour, values[1].contour);
    EXPECT_EQ(values[0].index, values[1].index);
    if (values[0].contour == nullptr) return -1;
    if (on != nullptr) {
        EXPECT_EQ(values[0].contour, on);
    }
    return values[0].index;
}

template <int G>
::testing::AssertionResult Raises(int slot, const TPush& push, const std::string& file, int line) {
    const std::vector<uint8_t> code = EntryCode(G, slot);
    for (const Spl::CRuntimeDescriptor* library : SplTest::kLibraries) {
        SplTest::CDirectState s(*library, code);
        push(s.state.GetStack());
        auto r = SplTest::RaisesInternalError([&] { SplTest::EvaluateIn<G>(*library, s.state); },
                                              file, line);
        if (!r) return r << " at " << G << "/" << slot;
    }
    return ::testing::AssertionSuccess();
}

inline const char* const kCheck = "VidOvide/InterpreterCheck";

// A recognizer image of rows ('#' black) with its top-left pixel at the frame's origin.
inline Mrw::CPtr<CRecognizerImage> ImageOfRows(const std::vector<std::string>& rows) {
    CRLEImage image = ContourTest::FromRows(rows);
    Mrw::CRect rect(0, 0, image.GetWidth(), image.GetHeight());
    CMetricImage metric(rect, image, int(rows.size()) - 1, int(rows.size()));
    return Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(metric, nullptr));
}

// One glyph at 24 pt and 300 dpi, cropped to its ink with a white margin of two pixels.
inline LumenRender::SBitImage RenderGlyph(const std::string& text, const std::string& font) {
    LumenRender::SRenderRequest r;
    r.text = text;
    r.fontPath = font;
    r.font.sizePt = 24;
    r.font.xDpi = r.font.yDpi = 300;
    const LumenRender::SBitImage page = LumenRender::Render(r).bits;
    int l = page.width, t = page.height, rt = -1, b = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y)) {
                l = std::min(l, x), t = std::min(t, y), rt = std::max(rt, x), b = std::max(b, y);
            }
    LumenRender::SBitImage out;
    if (rt < 0) return out;
    out.width = rt - l + 5;
    out.height = b - t + 5;
    out.bits.assign(size_t(out.width) * size_t(out.height), 0);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= rt; ++x)
            out.bits[size_t(y - t + 2) * size_t(out.width) + size_t(x - l + 2)] = page.At(x, y);
    return out;
}

inline Mrw::CPtr<CRecognizerImage> ImageOfBits(const LumenRender::SBitImage& bits) {
    CRLEImage image = LumenRender::ToRLEImage(bits);
    Mrw::CRect rect(0, 0, bits.width, bits.height);
    CMetricImage metric(rect, image, bits.height - 1, bits.height);
    return Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(metric, nullptr));
}

}  // namespace ContourEntries
