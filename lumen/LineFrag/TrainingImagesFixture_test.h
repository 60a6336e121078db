// Training images as the host hands them over, and glyphs rendered alone for them.
#pragma once

#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "lumen/LineFrag/TrainingImage.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPattern.h"

namespace TrainingImagesTest {

// A rendered glyph as the host hands it over: a training image filled through its setters.
class CRenderedTrainingImage : public CTrainingImage {
public:
    CRenderedTrainingImage(const CRLEImage& image, int ascent) {
        SetWidth(image.GetWidth());
        SetHeight(image.GetHeight());
        SetRLEImage(image.GetRunData(), size_t(image.GetRunDataLength()), 0);
        SetReferenceLength(ascent);
    }
};

class CTrainingImages : public ITrainingImages {
public:
    int GetCount() const override { return int(items.size()); }
    Mrw::CPtr<ITrainingImage> GetAt(int i) const override { return Mrw::CPtr<ITrainingImage>(items[size_t(i)].Get()); }
    std::vector<Mrw::CPtr<CRenderedTrainingImage>> items;
};

// One glyph rendered alone, cropped to its ink, with the base line counted from its top.
inline CMetricImage RenderGlyph(LumenRender::CRenderer& renderer, const char* font, double size, char c, double noise,
                         uint64_t seed) {
    LumenRender::SRenderRequest r;
    r.text = std::string(1, c);
    r.fontPath = font;
    r.font.sizePt = size;
    r.degradation.noiseSigma = noise;
    r.seed = seed;
    LumenRender::SRenderResult out;
    renderer.Render(r, out);
    const LumenRender::SLineTruth& line = out.truth.blocks.at(0).lines.at(0);
    const Mrw::CRect ink = line.clusters.at(0).ink;
    const CRLEImage page = LumenRender::ToRLEImage(out.bits);
    return CMetricImage(ink, page.CropToRect(ink), line.baseline - ink.top, line.capHeight);
}

}  // namespace TrainingImagesTest
