// Two-dimensional bilevel coding of pattern images (ITU-T T.6, with the run-length code
// tables of T.4) between coded bytes and run-length images.
//
// Coded form: the code words of all lines in order, most significant bit first, lines not
// byte-aligned; no header (the caller keeps width and height), no EOL, no EOFB. The last byte
// is completed with zero bits; on request two zero bytes follow. The reference line of the
// first line is all white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

// The working state of one coding or decoding call: the changing elements of the reference
// line and of the coding line. One call at a time; keep one per thread.
class CGroup4Coder {
public:
    CGroup4Coder() {
        m_reference.reserve(512);
        m_coding.reserve(512);
    }

private:
    friend struct CGroup4CoderAccess;
    std::vector<int32_t> m_reference;
    std::vector<int32_t> m_coding;
};

// An upper bound of the coded size of image in bytes, the two terminating zero bytes
// included.
size_t EstimateGroup4Size(const CRLEImage& image);

// Codes image into output, which holds capacity bytes, and answers the bytes written (with
// terminate, two zero bytes more). A coding that would not fit raises the internal error
// before anything is written past capacity. Height 0 gives 0 bytes (2 with terminate). The
// empty image is an internal error.
size_t CompressGroup4(const CRLEImage& image, CGroup4Coder& coder, uint8_t* output,
                      size_t capacity, bool terminate);

// Decodes height lines of width pixels from length bytes of data into result. Data that end
// before the last line, hold no valid code where one is expected (an EOL or EOFB among them),
// or describe a line beyond the width, and a width outside 1..32766 or a height outside
// 0..32766, raise ERR_LU_IMP_DECOMPRESSION_ERROR and leave result unchanged. Nothing is read
// past length, and memory grows only with the lines actually decoded (never beyond
// (width + 3) / 2 words a line). Bytes after the last line are not read.
void DecompressGroup4(CGroup4Coder& coder, CRLEImage& result, const uint8_t* data, size_t length,
                      int width, int height);
