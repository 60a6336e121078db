// The 82-byte body that the omnifont differential patterns and the italic difference patterns
// share, and the 14-byte extra-feature descriptors that both carry.
//
// Stored body (little-endian, 82 bytes):
//   0   2   bias a0 (int16)
//   2   2   divisor, or norm (int16; at least 1 in a pattern that is applied)
//   4   2   coefficient a1 of the omnifont measure (int16; carried only by italic patterns)
//   6   2   coefficient a2 of the raster measure (int16; carried only by italic patterns)
//   8   1   inactive flag: nonzero, the pattern gives no score
//   9   73  feature coefficients b0..b72 (int8)
// Stored descriptor: the 14 bytes of CFeatureDescriptor (DescriptorFeatures.h).
#pragma once

#include <cstdint>
#include <functional>

#include "lumen/VidOvide/features/DescriptorFeatures.h"

namespace Mrw {
class CArchive;
class CUnicodeString;
}

struct CDiffPatternBody {
    static constexpr int kStoredSize = 82;
    static constexpr int kFeatures = 73;

    int16_t bias = 0;
    int16_t divisor = -1;
    int16_t a1 = 0;
    int16_t a2 = 0;
    uint8_t inactive = 1;
    int8_t b[kFeatures] = {};

    bool IsApplied() const noexcept { return inactive == 0; }
    // bias + the sum of b[k] * features[k] over the 73 features.
    int64_t LinearScore(const uint8_t* features) const noexcept;

    // Reads the stored body. An applied body whose divisor is below 1 raises ERR_BAD_ARCHIVE.
    void Read(Mrw::CArchive& archive);
    void Write(Mrw::CArchive& archive) const;
    friend bool operator==(const CDiffPatternBody&, const CDiffPatternBody&) = default;
};

// A stored int16 descriptor count: a negative count, or fewer than count * 14 bytes left,
// raises ERR_BAD_ARCHIVE.
int ReadDescriptorCount(Mrw::CArchive& archive);
// One stored descriptor. A kind outside 0..10, or a direction outside 0..3 for kinds 1..9,
// raises ERR_BAD_ARCHIVE: such a descriptor could not be measured later.
CFeatureDescriptor ReadDescriptor(Mrw::CArchive& archive);
void WriteDescriptor(Mrw::CArchive& archive, const CFeatureDescriptor& d);

// The sum of weight * value of the descriptors on the image; rating answers kind 10 (null: the
// descriptor's default value).
int64_t DescriptorScore(const CFeatureDescriptor* descriptors, int count, const CGraphicImage& image,
                        IDescriptorPatternRating* rating, int option);

// Writes a file through a storing archive: into a temporary file beside it, renamed over it at
// the end, so that a failure leaves the old file.
void WriteArchiveFile(const Mrw::CUnicodeString& fileName, const std::function<void(Mrw::CArchive&)>& write);
