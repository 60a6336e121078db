// The underline finder over any run image: letter heights 1 to 200, base lines inside the
// image, with and without keep-marks, through each of its entries. No input may raise.
//
// Input: width - 1, height - 1, letter height - 1 (mod 200), base row (mod height), mode, then
// per row alternating white and black run lengths, a row ending where its lengths reach the
// width; for the zone entries, the first 8 bytes after the mode give two rectangles.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "lumen/page/UnderlineFinder.h"
#include "lumen/VidOvide/images/RLELines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int width = data[0] + 1, height = data[1] + 1, h = data[2] % 200 + 1, base = data[3] % height;
    const uint8_t mode = data[4];
    size_t at = 5;
    std::vector<Mrw::CRect> zones;
    if (mode & 6) {
        for (int k = 0; k < 2 && at + 4 <= size; ++k, at += 4) {
            const int l = data[at] % width, t = data[at + 1] % height;
            zones.emplace_back(l, t, l + 1 + data[at + 2] % (width - l), t + 1 + data[at + 3] % (height - t));
        }
    }
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        bool black = false;
        while (at < size && x < width) {
            const int length = data[at++];
            const int end = std::min(width, x + length);
            if (black && end > x) words.push_back(MakeRLERun(x, end));
            x = end;
            black = !black;
            if (length == 0) break;
        }
        words.push_back(RLE_LINE_END);
    }
    // Runs that touch (a zero-length white run) join.
    std::vector<uint32_t> joined;
    for (uint32_t w : words) {
        if (w != RLE_LINE_END && !joined.empty() && joined.back() != RLE_LINE_END && RLEEnd(joined.back()) >= RLEStart(w))
            joined.back() = MakeRLERun(RLEStart(joined.back()), RLEEnd(w));
        else
            joined.push_back(w);
    }
    const CRLEImage image = CRLEImage::FromRunWords(width, height, joined.data(), joined.size());
    CUnderlineFinder finder(image, h, base, 1 + (mode >> 4), 1 + ((mode >> 3) & 1), (mode & 1) != 0);
    bool found;
    if (mode & 2)
        found = finder.FindUnderlinesInZones(zones);
    else if (mode & 4)
        found = finder.ClearNarrowZones(zones);
    else
        found = finder.FindUnderlines();
    finder.HasLowUnderline();
    finder.HasStrikeLine();
    finder.GetUnderlineLength();
    finder.NoPieceReachesBottom();
    for (CUnderlineCut& cut : finder.Cuts()) finder.ClassifyCut(cut);
    const CRLEImage& out = finder.GetImage();
    if (out.GetWidth() != width || out.GetHeight() != height || !out.IsValid()) __builtin_trap();
    if (!found && !out.IsEqual(image)) __builtin_trap();
    return 0;
}
