// The degradation model: what print, scanning and transmission do to a clean rendering.
// Geometric parts (skew, base-line jitter) are applied while rendering, so the truth stays
// exact; the others change the pixels of the gray and bilevel images only, and the glyph
// masks keep the clean ink.
#pragma once

#include "data/render/RenderRandom.h"
#include "data/render/RenderTypes.h"

namespace LumenRender {

struct SDegradation {
    double blurSigma = 0;        // Gaussian blur of the gray image, in pixels
    double thresholdJitter = 0;  // each line's bilevel threshold moves by up to this many levels
    double noiseSigma = 0;       // Gaussian noise on the gray image, in gray levels
    double saltPepper = 0;       // fraction of pixels turned to paper or to ink
    double skewDegrees = 0;      // each line turns about its start by up to this angle
    double baselineJitter = 0;   // each glyph moves up or down by up to this many pixels
    double dropout = 0;          // fraction of bilevel rows lost, with short gaps in others

    // Whether any pixel-changing part is asked for; the bilevel image is then the thresholded
    // gray image rather than the union of the glyph masks.
    bool ChangesPixels() const {
        return blurSigma > 0 || thresholdJitter > 0 || noiseSigma > 0 || saltPepper > 0 || dropout > 0;
    }
    // Raises ERR_RENDER_BAD_PARAMETER for a value out of its range.
    void Check() const;
};

// Gaussian blur of the whole image; sigma 0 leaves it unchanged.
void BlurGray(SGrayImage& image, double sigma);
// One pixel with noise and salt and pepper, drawn from random.
std::uint8_t NoisePixel(std::uint8_t ink, const SDegradation& d, CRenderRandom& random);
// Lost rows and short gaps in the bilevel image, as a fax transmission loses them; the gray
// image loses the same pixels.
void AddDropouts(SGrayImage& gray, SBitImage& bits, double rate, CRenderRandom& random);

}  // namespace LumenRender
