// An image recognizer that knows the truth of rendered lines: a candidate whose image box
// matches the ink box of a truth glyph (of its line, when the glyph names one) within 1 pixel
// on every side reads as that glyph at weight 55; any other candidate gets no variant. A glyph
// may name look-alikes: they are offered first, at 55, and the glyph itself after them.
// A glyph may give its box on the page instead. Installed for one scope through the recognizer
// factory of the line fragments. Test code only.
#pragma once

#include <cstdlib>
#include <vector>

#include "data/render/RenderTypes.h"
#include "lumen/LineFrag/RasterLineFragmentSplitter.h"
#include "lumen/page/Line.h"

namespace oracle {

struct SGlyph {
    Mrw::CRect box;  // line coordinates
    int grapheme;
    const CLine* line = nullptr;  // when set, only candidates of that line read as the glyph
    bool onPage = false;  // box in page coordinates: a candidate is moved by its line's origin
    uint32_t flags = 0;   // the answer's variant flags (1 << 15 alone: a doubtful reading)
    std::vector<int> lookAlikes;  // graphemes offered before the glyph's own
    int ownWeight = 50;           // the glyph's own weight when it has look-alikes
};

inline std::vector<SGlyph>& Truth()
{
    static std::vector<SGlyph> truth;
    return truth;
}

// The glyphs of a rendered line whose band starts at row bandTop of the page.
inline std::vector<SGlyph> GlyphsOf(const LumenRender::SLineTruth& line)
{
    std::vector<SGlyph> glyphs;
    for (const LumenRender::SClusterTruth& c : line.clusters) {
        if (c.ink.IsRectEmpty() || !c.hasGrapheme) continue;
        Mrw::CRect box = c.ink;
        box.top -= line.bandTop;
        box.bottom -= line.bandTop;
        glyphs.push_back({box, c.grapheme});
    }
    return glyphs;
}

class COracleRecognizer : public CPlainImageRecognizer {
public:
    using CPlainImageRecognizer::CPlainImageRecognizer;
    CGLDArc* Clone() const override { return new COracleRecognizer(*this); }
    void Recognize(bool) override { Answer(); }
    void CompleteRecognition(bool) override { Answer(); }

private:
    void Answer()
    {
        if (!GetResult().IsEmpty() || !HasPicture()) return;
        const Mrw::CRect& own = GetImage().GetRect();
        Mrw::CRect moved = own;
        moved.OffsetRect(GetLine().GetRequest().originX, GetLine().GetRequest().originY);
        for (const SGlyph& g : Truth()) {
            if (g.line != nullptr && g.line != &GetLine()) continue;
            const Mrw::CRect& r = g.onPage ? moved : own;
            if (std::abs(r.left - g.box.left) > 1 || std::abs(r.right - g.box.right) > 1 ||
                std::abs(r.top - g.box.top) > 1 || std::abs(r.bottom - g.box.bottom) > 1)
                continue;
            CRecVariant v;
            v.flags = g.flags;
            v.weight = 55;
            for (int other : g.lookAlikes) {
                v.grapheme = other;
                GetResult().Insert(v);
            }
            v.grapheme = g.grapheme;
            if (!g.lookAlikes.empty()) v.weight = g.ownWeight;
            GetResult().Insert(v);
            return;
        }
    }
};

inline CImageRecognizer* Create(const CMetricImage& image, const CLine& line, LineFrag::IGraphFragment& fragment)
{
    return new COracleRecognizer(image, line, fragment);
}

// Answers with glyphs while it lives.
class COracle {
public:
    explicit COracle(std::vector<SGlyph> glyphs)
    {
        Truth() = std::move(glyphs);
        LineFrag::SetRecognizerFactory(&Create);
    }
    ~COracle()
    {
        LineFrag::SetRecognizerFactory(nullptr);
        Truth().clear();
    }
    COracle(const COracle&) = delete;
    COracle& operator=(const COracle&) = delete;
};

}  // namespace oracle
