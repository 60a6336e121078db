// Run lines to packed one-bit rows and back, a 64-bit word of pixels a step.
#include "lumen/VidOvide/images/BitRow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lumen/VidOvide/images/RLELines.h"

namespace {

// memcpy takes rows at any alignment. On either kind of host byte 0 ends up in the low bits, so
// pixel order and bit order agree and countr_zero finds the leftmost pixel.
inline uint64_t LoadLittle(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline uint64_t LoadBig(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Collects transitions into run words.
struct RunWriter {
    uint32_t* out;
    int start = 0;
    bool black = false;
    void Transition(int x) {
        if (black) {
            *out++ = MakeRLERun(start, x);
        } else {
            start = x;
        }
        black = !black;
    }
    uint32_t* Close(int width) {
        // A row that ends black still has its run open here; without this word that run would be
        // lost.
        if (black) *out++ = MakeRLERun(start, width);
        *out++ = RLE_LINE_END;
        return out;
    }
};

// The transitions of one row. LsbFirst: pixel x is bit x mod 8; else bit 7 - x mod 8.
// whiteBits: the bit value of white.
template <bool LsbFirst>
uint32_t* RowToRuns(uint32_t* dst, const uint8_t* row, int width, int byteCount, bool whiteIsOne) {
    RunWriter w{dst};
    uint64_t mask = whiteIsOne ? ~uint64_t(0) : 0;
    int i = 0;
    for (; i + 8 <= byteCount; i += 8) {
        uint64_t v = (LsbFirst ? LoadLittle(row + i) : LoadBig(row + i)) ^ mask;
        while (v) {
            const int p = LsbFirst ? std::countr_zero(v) : std::countl_zero(v);
            const int x = 8 * i + p;
            if (x >= width) return w.Close(width);
            w.Transition(x);
            // The flipped mask carries the current colour into the next word, so a run that
            // crosses the boundary gives no false transition there.
            mask = ~mask;
            v ^= LsbFirst ? ~uint64_t(0) << p : ~uint64_t(0) >> p;
        }
    }
    // The last bytes, seven at most, go one at a time, because an eight-byte load would read past
    // byteCount.
    for (; i < byteCount; ++i) {
        unsigned v = (row[i] ^ unsigned(mask)) & 0xFFu;
        while (v) {
            const int p = LsbFirst ? std::countr_zero(v) : std::countl_zero(uint8_t(v));
            const int x = 8 * i + p;
            if (x >= width) return w.Close(width);
            w.Transition(x);
            mask = ~mask;
            // Flipping the bits from p on makes the next set bit the next change of colour. With
            // 0x06, least significant bit first, p = 1 opens the run, v becomes 0x06 ^ 0xFE =
            // 0xF8, p = 3 closes it and v becomes 0, which gives the run 1..3.
            v ^= (LsbFirst ? 0xFFu << p : 0xFFu >> p) & 0xFFu;
        }
    }
    return w.Close(width);
}

// Renders one line into byteCount bytes starting with the fill value white; toggles at each
// boundary. Nothing is stored at or beyond byteCount.
template <bool LsbFirst>
const uint32_t* RunsToRow(const uint32_t* runs, uint8_t* dst, int byteCount, uint8_t white) {
    // pos is the byte being built, cur its value so far and fill a whole byte of the colour after
    // the last boundary. For the run 3..13 with white 0, least significant bit first, boundary(3)
    // makes cur 0xF8; boundary(13) stores it, starts byte 1 from 0xFF and clears its top three
    // bits, leaving 0x1F.
    int pos = 0;
    uint8_t fill = white, cur = white;
    auto boundary = [&](int x) {
        const int k = x >> 3, bit = x & 7;
        if (pos < k) {
            if (pos < byteCount) dst[pos] = cur;
            ++pos;
            const int to = std::min(k, byteCount);
            if (pos < to) std::memset(dst + pos, fill, size_t(to - pos));
            // pos moves on even past byteCount; only the stores are held back there.
            pos = k;
            cur = fill;
        }
        cur ^= uint8_t(LsbFirst ? 0xFFu << bit : 0xFFu >> bit);
        fill = uint8_t(~fill);
    };
    uint32_t w;
    while ((w = *runs++) != RLE_LINE_END) {
        boundary(RLEStart(w));
        boundary(RLEEnd(w));
    }
    if (pos < byteCount) {
        dst[pos++] = cur;
        if (pos < byteCount) std::memset(dst + pos, fill, size_t(byteCount - pos));
    }
    return runs;
}

}  // namespace

uint32_t* BitRowToRuns(uint32_t* dst, const uint8_t* row, int width, int byteCount) {
    return RowToRuns<true>(dst, row, width, byteCount, false);
}

const uint32_t* RunsToBitRow(const uint32_t* runs, uint8_t* dst, int byteCount) {
    return RunsToRow<true>(runs, dst, byteCount, 0);
}

uint32_t* BitsToRLELines(const uint8_t* bits, int width, uint32_t* lines, bool blackIsOne,
                         int alignBytes, int height) {
    const int rowBytes = (width + 8 * alignBytes - 1) / (8 * alignBytes) * alignBytes;
    const int significant = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        // Only the bytes that hold pixels are scanned, while bits steps by the aligned row: width
        // 13 with alignBytes 4 reads 2 bytes of every 4.
        lines = RowToRuns<false>(lines, bits, width, significant, !blackIsOne);
        bits += rowBytes;
    }
    return lines;
}

const uint32_t* RLELinesToBits(const uint32_t* lines, uint8_t* bits, int width, bool blackIsOne,
                               int alignBytes, int height) {
    const int rowBytes = (width + 8 * alignBytes - 1) / (8 * alignBytes) * alignBytes;
    const uint8_t white = blackIsOne ? 0x00 : 0xFF;
    for (int y = 0; y < height; ++y) {
        lines = RunsToRow<false>(lines, bits, rowBytes, white);
        bits += rowBytes;
    }
    return lines;
}
