// The harvested character samples: each truth glyph of a rendered line as recognition saw it,
// with its image, line metrics, contour feature vector and grapheme, in a small file of our
// own that the train and evaluate tools read back.
//
// Sample-set file (little-endian):
//   0   4   magic 'LSMP' (bytes 4C 53 4D 50)
//   4   4   format version, 1
//   8   4   feature-code version of the vectors (kFeatureCodeVersion when harvested)
//   12  4   n, the sample count
//   16  8   hash of the inputs (FNV-1a 64 of the locked fonts' hashes, sizes, seed, text)
//   24  .   n samples, each:
//     0   4   grapheme id
//     4   2   face: its index in the font lock
//     6   2   size in tenths of a point
//     8   1   split of the face (EFontSplit)
//     9   1   style: 0 normal, 1 bold, 2 italic
//     10  2   resolution, dots per inch
//     12  2   base line, rows from the image's top (may lie outside the image)
//     14  2   letter height of the line, rows
//     16  2   w, the image width (1..4096)
//     18  2   h, the image height (1..4096)
//     20  74  the contour feature vector, each value 0..30
//     94  .   the image, h rows of (w + 7) / 8 bytes, most significant bit leftmost, 1 black
// A file that ends early, a count or size that does not fit what remains, or another magic or
// version is refused with ERR_BAD_ARCHIVE naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumen/VidOvide/features/FeatureCodeVersion.h"

namespace LumenTrain {

// The feature-code version lives beside the feature code (FeatureCodeVersion.h).
using ::kFeatureCodeVersion;

enum ESampleStyle : uint8_t { styleNormal = 0, styleBold = 1, styleItalic = 2 };

struct SSample {
    int32_t grapheme = 0;
    uint16_t face = 0;
    uint16_t sizeTenths = 0;
    uint8_t split = 0;
    uint8_t style = styleNormal;
    uint16_t dpi = 0;
    int16_t baseLine = 0;
    int16_t letterHeight = 0;
    uint16_t width = 0, height = 0;
    uint8_t features[74] = {};
    std::vector<uint8_t> bits;  // height * ((width + 7) / 8)

    bool At(int x, int y) const { return (bits[size_t(y) * ((width + 7u) / 8) + size_t(x) / 8] >> (7 - x % 8)) & 1; }
    friend bool operator==(const SSample&, const SSample&) = default;
};

struct SSampleSet {
    uint32_t featureVersion = kFeatureCodeVersion;
    uint64_t inputsHash = 0;
    std::vector<SSample> samples;
};

// The file's bytes, and the set they hold (name is used in messages only).
std::vector<uint8_t> EncodeSampleSet(const SSampleSet& set);
SSampleSet DecodeSampleSet(const std::vector<uint8_t>& bytes, const std::string& name);

// Writes through a temporary file and a rename; reads a whole file. Errors name the file.
void WriteSampleSet(const std::string& path, const SSampleSet& set);
SSampleSet ReadSampleSet(const std::string& path);

// FNV-1a 64, for the inputs' hashes.
uint64_t Fnv1a64(const void* data, size_t size, uint64_t seed = 0xcbf29ce484222325ull);

// Whole-file helpers; errors name the file.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace LumenTrain
