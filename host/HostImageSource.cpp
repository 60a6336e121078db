// Streaming a page region as run words or gray bytes.
#include "host/HostImageSource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <leptonica/allheaders.h>

namespace {

constexpr uint32_t kLineEnd = 0xFFFF7FFF;

// Collects bytes and hands them on in chunks of the source's size.
class CChunker {
public:
    CChunker(IRecognizerImageCallback& callback, int chunkBytes) : m_callback(callback), m_size(chunkBytes) {
        m_buffer.reserve(std::size_t(chunkBytes));
    }
    void Put(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (n > 0) {
            const std::size_t k = std::min(n, std::size_t(m_size) - m_buffer.size());
            m_buffer.insert(m_buffer.end(), p, p + k);
            p += k;
            n -= k;
            if (m_buffer.size() == std::size_t(m_size)) Flush();
        }
    }
    void PutWord(uint32_t w) {
        const unsigned char b[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                    static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
        Put(b, 4);
    }
    void Flush() {
        if (m_buffer.empty()) return;
        m_callback.AddImageData(m_buffer.data(), int(m_buffer.size()));
        m_buffer.clear();
    }

private:
    IRecognizerImageCallback& m_callback;
    int m_size;
    std::vector<unsigned char> m_buffer;
};

// The first column from x up to end (exclusive) whose pixel is black (or white), else end: a
// 32-bit word of the row at a time. Leptonica's rows hold pixel 0 in the top bit of word 0.
int NextColumn(const l_uint32* row, int x, int end, bool black) noexcept {
    while (x < end) {
        uint32_t word = row[x >> 5];
        if (!black) word = ~word;
        word &= 0xFFFFFFFFu >> (x & 31);
        if (word != 0) return std::min((x & ~31) + __builtin_clz(word), end);
        x = (x & ~31) + 32;
    }
    return end;
}

}  // namespace

CHostImageSource::CHostImageSource(const CPageImage& page, int chunkBytes)
    : m_page(page), m_chunkBytes(std::max(1, chunkBytes)) {}

int CHostImageSource::Read(const IRecognizerRegion& region, IRecognizerImageCallback& callback, bool gray, int,
                           uint32_t) {
    const Mrw::CRect r = region.GetRect();
    if (r.IsRectEmpty()) return 0;
    MRW_ASSERT(!gray || m_page.IsGray());
    MRW_ASSERT(r.Width() < 0x7FFF);
    const int w = m_page.Width(), h = m_page.Height();
    // The columns of the region that lie on the page, relative to the region's left.
    const int from = std::clamp(0 - r.left, 0, r.Width());
    const int to = std::clamp(w - r.left, from, r.Width());
    CChunker out(callback, m_chunkBytes);
    std::vector<unsigned char> line;
    for (int y = r.top; y < r.bottom; ++y) {
        const bool onPage = y >= 0 && y < h;
        if (gray) {
            // The recognizer reads gray as ink darkness: 0 is paper, 255 full ink. The
            // page's gray is luminance, so it goes over inverted.
            line.assign(std::size_t(r.Width()), 0);
            if (onPage)
                for (int x = from; x < to; ++x) line[x] = std::uint8_t(255 - m_page.Value(r.left + x, y));
            out.Put(line.data(), line.size());
            continue;
        }
        if (onPage) {
            // The runs of the row in page columns, handed over relative to the region's left.
            Pix* bits = m_page.Bits();
            const l_uint32* row = pixGetData(bits) + std::size_t(y) * pixGetWpl(bits);
            const int end = r.left + to;
            int x = r.left + from;
            while (x < end) {
                x = NextColumn(row, x, end, true);
                if (x == end) break;
                const int start = x;
                x = NextColumn(row, x, end, false);
                out.PutWord(uint32_t(start - r.left) | uint32_t(x - r.left) << 16);
            }
        }
        out.PutWord(kLineEnd);
    }
    out.Flush();
    return 0;
}
