// Blur, noise, thresholds and dropouts of the degradation model.
#include "data/render/Degradation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/render/RenderErrors.h"

namespace LumenRender {
namespace {

// Checks the degradation settings and applies the pixel-changing steps to an image in memory.
// BlurGray and AddDropouts work on whole images, NoisePixel on one value at a time; the random
// steps draw from the caller's generator, so the order of calls decides which pixels change.
void CheckRange(const char16_t* name, double v, double hi) {
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(v >= 0 && v <= hi))
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, name, Mrw::CUnicodeString::FromUtf8(std::to_string(v)));
}

}  // namespace

void SDegradation::Check() const {
    CheckRange(u"blur", blurSigma, 20);
    CheckRange(u"threshold jitter", thresholdJitter, 127);
    CheckRange(u"noise", noiseSigma, 255);
    CheckRange(u"salt and pepper", saltPepper, 1);
    CheckRange(u"skew", skewDegrees, 45);
    CheckRange(u"base-line jitter", baselineJitter, 100);
    CheckRange(u"dropout", dropout, 1);
}

void BlurGray(SGrayImage& image, double sigma) {
    if (sigma <= 0 || image.width == 0 || image.height == 0) return;
    // Sigma 1 gives r = 3 and seven weights; the largest sigma Check admits, 20, gives 121.
    int r = int(std::ceil(3 * sigma));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    // With weights summing to 1, a flat area keeps its level.
    for (auto& v : k) v /= sum;
    int w = image.width, h = image.height;
    // The row pass stays in floats, so rounding happens once, after the column pass. Both passes
    // repeat the edge pixel beyond the border.
    std::vector<float> tmp(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -r; i <= r; ++i) acc += k[i + r] * image.ink[std::size_t(y) * w + std::clamp(x + i, 0, w - 1)];
            tmp[std::size_t(y) * w + x] = acc;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -r; i <= r; ++i) acc += k[i + r] * tmp[std::size_t(std::clamp(y + i, 0, h - 1)) * w + x];
            image.ink[std::size_t(y) * w + x] = std::uint8_t(std::clamp(std::lround(acc), 0L, 255L));
        }
}

std::uint8_t NoisePixel(std::uint8_t ink, const SDegradation& d, CRenderRandom& random) {
    double v = ink;
    if (d.noiseSigma > 0) v += d.noiseSigma * random.Normal();
    // Replaces the noisy value: at 0.02, about 1% of pixels become 0 and 1% 255. At 0 nothing is
    // drawn here.
    if (d.saltPepper > 0 && random.Uniform() < d.saltPepper) v = random.Uniform() < 0.5 ? 0 : 255;
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

void AddDropouts(SGrayImage& gray, SBitImage& bits, double rate, CRenderRandom& random) {
    const Mrw::CRect band(0, 0, gray.width, gray.height);
    if (rate <= 0) return;
    auto clear = [&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            // One index serves both images, so they must have the same size.
            std::size_t i = std::size_t(y) * gray.width + x;
            bits.bits[i] = 0;
            gray.ink[i] = 0;
        }
    };
    for (int y = band.top; y < band.bottom; ++y) {
        if (random.Uniform() < rate) {
            clear(y, band.left, band.right);
            continue;
        }
        // Short gaps: on average rate * width / 8 of them, each up to 8 pixels long.
        int width = band.Width();
        int gaps = int(random.Below(std::uint64_t(std::max(1.0, 2 * rate * width / 8)) + 1));
        for (int g = 0; g < gaps && width > 0; ++g) {
            // Only some candidates become gaps: at rate 0.125 each passes with probability 0.5.
            if (random.Uniform() >= rate * 4) continue;
            int x0 = band.left + int(random.Below(std::uint64_t(width)));
            // A gap starting near the right edge is cut off there.
            clear(y, x0, std::min(band.right, x0 + 1 + int(random.Below(8))));
        }
    }
}

}  // namespace LumenRender
