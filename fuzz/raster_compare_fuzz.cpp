// The raster compare sum on any fragment raster and record: the first bytes choose rows,
// columns, checkpoint mask and early exit, then come run words (lines closed where the data
// leaves them open) and the record. The prepared and the walked sums agree and stay within
// what R rows of at most C / 2 + 1 runs can add.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lumen/VidOvide/classifiers/RasterCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    CRasterParams params;
    params.rows = 1 + data[0] % 32;
    params.columns = 1 + data[1] % 32;
    std::memcpy(&params.checkpoints, data + 2, 4);
    const bool early = data[6] & 1;
    const size_t wordCount = std::min<size_t>(data[7], (size - 8) / 4);
    data += 8;
    size -= 8;

    // Run words as given, every line closed, exactly R lines (missing ones empty).
    std::vector<uint32_t> words;
    int lines = 0;
    for (size_t i = 0; i < wordCount && lines < params.rows; ++i) {
        uint32_t w;
        std::memcpy(&w, data + 4 * i, 4);
        words.push_back(w);
        if (w == RLE_LINE_END) ++lines;
    }
    while (lines < params.rows) {
        words.push_back(RLE_LINE_END);
        ++lines;
    }
    data += 4 * wordCount;
    size -= 4 * wordCount;
    CRLEImageData* body = CRLEImageData::Create(int(words.size()));
    CRLEImage fragment(body);
    std::memcpy(fragment.GetWritableRunData(), words.data(), words.size() * 4);
    fragment.GetData()->SetSize(params.columns, params.rows);

    std::vector<uint8_t> record(size_t(RasterRecordSize(params)), 0);
    std::memcpy(record.data(), data, std::min(size, record.size()));

    CRasterCompareCode code;
    CRasterCompareCode::Prepare(fragment, params, early, code);
    const int32_t sum = code.Compare(record.data());
    if (sum != CRasterCompareCode::CompareInterpreted(code, record.data())) __builtin_trap();
    const int32_t bound = 255 * (params.columns / 2 + 1) * params.rows;
    if (sum > bound || sum < -bound) __builtin_trap();
    CRasterCompareCode::Release(code);
    return 0;
}
