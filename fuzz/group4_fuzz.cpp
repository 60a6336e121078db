// Pattern image decoding of arbitrary bytes. The first four bytes give the size (width
// 1..4096, height 0..511, little-endian), the rest is the coded data. A decoded image must be
// well formed and survive coding and decoding again unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/Group4.h"
#include "platform/Marrow/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = 1 + (data[0] | data[1] << 8) % 4096;
    const int height = (data[2] | data[3] << 8) % 512;
    CGroup4Coder coder;
    CRLEImage image;
    try {
        DecompressGroup4(coder, image, data + 4, size - 4, width, height);
    } catch (const Mrw::CErrorException&) {
        return 0;
    }
    if (image.GetWidth() != width || image.GetHeight() != height) __builtin_trap();
    if (height > 0 && !image.IsValid()) __builtin_trap();
    std::vector<uint8_t> coded(EstimateGroup4Size(image));
    coded.resize(CompressGroup4(image, coder, coded.data(), coded.size(), false));
    CRLEImage again;
    DecompressGroup4(coder, again, coded.data(), coded.size(), width, height);
    if (height > 0 && !again.IsEqual(image)) __builtin_trap();
    return 0;
}
