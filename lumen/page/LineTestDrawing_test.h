// Drawn lines for the tests of the lines built over one segment of a source line: boxes as
// letters, and a prepared typeset source line. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "data/render/ModuleBridge.h"
#include "lumen/page/TypesetLine.h"

namespace linedraw {

struct SBox {
    int left, top, right, bottom;
};

inline CRLEImage Draw(int width, int height, const std::vector<SBox>& boxes) {
    LumenRender::SBitImage b;
    b.width = width;
    b.height = height;
    b.bits.assign(size_t(width) * size_t(height), 0);
    for (const SBox& r : boxes)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) b.bits[size_t(y) * size_t(width) + size_t(x)] = 1;
    return LumenRender::ToRLEImage(b);
}

// Letters h high and w wide standing on row base, with the given gaps after them.
inline std::vector<SBox> Letters(int x, int base, int h, int w, const std::vector<int>& gaps) {
    std::vector<SBox> boxes;
    for (int g : gaps) {
        boxes.push_back({x, base - h, x + w, base});
        x += w + g;
    }
    boxes.push_back({x, base - h, x + w, base});
    return boxes;
}

inline CLineRequest Request(int base, int h, uint32_t style = 0) {
    CLineRequest r;
    r.lineNumber = 7;
    r.originX = 100;
    r.originY = 50;
    r.baseInBand = base;
    r.lineHeight = h;
    r.resolution = Mrw::rational(300, 1);
    r.scale = Mrw::rational(1, 1);
    r.unit = Mrw::rational(1, 1);
    r.modeBits = 1;
    r.style = style;
    return r;
}

// Two words of four letters 20 high (base row 24), letters 3 apart, words 20 apart.
inline Mrw::CPtr<CTypesetLine> SourceLine(uint32_t style = 0) {
    const std::vector<SBox> boxes = Letters(4, 24, 20, 10, {3, 3, 3, 20, 3, 3, 3});
    Mrw::CPtr<CTypesetLine> line(new CTypesetLine(Draw(120, 30, boxes), Request(24, 20, style), nullptr));
    EXPECT_TRUE(line->Prepare());
    return line;
}

}  // namespace linedraw
