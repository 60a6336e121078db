// Two-dimensional bilevel coding: the code tables, the coder over changing elements and the
// table-driven decoder.
#include "lumen/VidOvide/images/Group4.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Marrow/Exception.h"

// The same identifier as the module's message table gives the pattern image error.
static const Mrw::CError kDecompressionError(u"ERR_LU_IMP_DECOMPRESSION_ERROR", 0);

struct CGroup4CoderAccess {
    static std::vector<int32_t>& Reference(CGroup4Coder& c) { return c.m_reference; }
    static std::vector<int32_t>& Coding(CGroup4Coder& c) { return c.m_coding; }
};

namespace {

struct RunCode {
    uint16_t run;
    uint8_t length;  // bits
    uint8_t code;    // the low bits; longer codes have leading zeros
};

// T.4 terminating codes 0..63, make-up codes 64..1728 and the make-up codes 1792..2560 that
// both colours share.
constexpr RunCode kWhiteCodes[] = {
    {0, 8, 0x35},    {1, 6, 0x07},    {2, 4, 0x07},    {3, 4, 0x08},    {4, 4, 0x0B},
    {5, 4, 0x0C},    {6, 4, 0x0E},    {7, 4, 0x0F},    {8, 5, 0x13},    {9, 5, 0x14},
    {10, 5, 0x07},   {11, 5, 0x08},   {12, 6, 0x08},   {13, 6, 0x03},   {14, 6, 0x34},
    {15, 6, 0x35},   {16, 6, 0x2A},   {17, 6, 0x2B},   {18, 7, 0x27},   {19, 7, 0x0C},
    {20, 7, 0x08},   {21, 7, 0x17},   {22, 7, 0x03},   {23, 7, 0x04},   {24, 7, 0x28},
    {25, 7, 0x2B},   {26, 7, 0x13},   {27, 7, 0x24},   {28, 7, 0x18},   {29, 8, 0x02},
    {30, 8, 0x03},   {31, 8, 0x1A},   {32, 8, 0x1B},   {33, 8, 0x12},   {34, 8, 0x13},
    {35, 8, 0x14},   {36, 8, 0x15},   {37, 8, 0x16},   {38, 8, 0x17},   {39, 8, 0x28},
    {40, 8, 0x29},   {41, 8, 0x2A},   {42, 8, 0x2B},   {43, 8, 0x2C},   {44, 8, 0x2D},
    {45, 8, 0x04},   {46, 8, 0x05},   {47, 8, 0x0A},   {48, 8, 0x0B},   {49, 8, 0x52},
    {50, 8, 0x53},   {51, 8, 0x54},   {52, 8, 0x55},   {53, 8, 0x24},   {54, 8, 0x25},
    {55, 8, 0x58},   {56, 8, 0x59},   {57, 8, 0x5A},   {58, 8, 0x5B},   {59, 8, 0x4A},
    {60, 8, 0x4B},   {61, 8, 0x32},   {62, 8, 0x33},   {63, 8, 0x34},   {64, 5, 0x1B},
    {128, 5, 0x12},  {192, 6, 0x17},  {256, 7, 0x37},  {320, 8, 0x36},  {384, 8, 0x37},
    {448, 8, 0x64},  {512, 8, 0x65},  {576, 8, 0x68},  {640, 8, 0x67},  {704, 9, 0xCC},
    {768, 9, 0xCD},  {832, 9, 0xD2},  {896, 9, 0xD3},  {960, 9, 0xD4},  {1024, 9, 0xD5},
    {1088, 9, 0xD6}, {1152, 9, 0xD7}, {1216, 9, 0xD8}, {1280, 9, 0xD9}, {1344, 9, 0xDA},
    {1408, 9, 0xDB}, {1472, 9, 0x98}, {1536, 9, 0x99}, {1600, 9, 0x9A}, {1664, 6, 0x18},
    {1728, 9, 0x9B}, {1792, 11, 0x08}, {1856, 11, 0x0C}, {1920, 11, 0x0D}, {1984, 12, 0x12},
    {2048, 12, 0x13}, {2112, 12, 0x14}, {2176, 12, 0x15}, {2240, 12, 0x16}, {2304, 12, 0x17},
    {2368, 12, 0x1C}, {2432, 12, 0x1D}, {2496, 12, 0x1E}, {2560, 12, 0x1F}, {0, 0, 0},
};

constexpr RunCode kBlackCodes[] = {
    {0, 10, 0x37},   {1, 3, 0x02},    {2, 2, 0x03},    {3, 2, 0x02},    {4, 3, 0x03},
    {5, 4, 0x03},    {6, 4, 0x02},    {7, 5, 0x03},    {8, 6, 0x05},    {9, 6, 0x04},
    {10, 7, 0x04},   {11, 7, 0x05},   {12, 7, 0x07},   {13, 8, 0x04},   {14, 8, 0x07},
    {15, 9, 0x18},   {16, 10, 0x17},  {17, 10, 0x18},  {18, 10, 0x08},  {19, 11, 0x67},
    {20, 11, 0x68},  {21, 11, 0x6C},  {22, 11, 0x37},  {23, 11, 0x28},  {24, 11, 0x17},
    {25, 11, 0x18},  {26, 12, 0xCA},  {27, 12, 0xCB},  {28, 12, 0xCC},  {29, 12, 0xCD},
    {30, 12, 0x68},  {31, 12, 0x69},  {32, 12, 0x6A},  {33, 12, 0x6B},  {34, 12, 0xD2},
    {35, 12, 0xD3},  {36, 12, 0xD4},  {37, 12, 0xD5},  {38, 12, 0xD6},  {39, 12, 0xD7},
    {40, 12, 0x6C},  {41, 12, 0x6D},  {42, 12, 0xDA},  {43, 12, 0xDB},  {44, 12, 0x54},
    {45, 12, 0x55},  {46, 12, 0x56},  {47, 12, 0x57},  {48, 12, 0x64},  {49, 12, 0x65},
    {50, 12, 0x52},  {51, 12, 0x53},  {52, 12, 0x24},  {53, 12, 0x37},  {54, 12, 0x38},
    {55, 12, 0x27},  {56, 12, 0x28},  {57, 12, 0x58},  {58, 12, 0x59},  {59, 12, 0x2B},
    {60, 12, 0x2C},  {61, 12, 0x5A},  {62, 12, 0x66},  {63, 12, 0x67},  {64, 10, 0x0F},
    {128, 12, 0xC8}, {192, 12, 0xC9}, {256, 12, 0x5B}, {320, 12, 0x33}, {384, 12, 0x34},
    {448, 12, 0x35}, {512, 13, 0x6C}, {576, 13, 0x6D}, {640, 13, 0x4A}, {704, 13, 0x4B},
    {768, 13, 0x4C}, {832, 13, 0x4D}, {896, 13, 0x72}, {960, 13, 0x73}, {1024, 13, 0x74},
    {1088, 13, 0x75}, {1152, 13, 0x76}, {1216, 13, 0x77}, {1280, 13, 0x52}, {1344, 13, 0x53},
    {1408, 13, 0x54}, {1472, 13, 0x55}, {1536, 13, 0x5A}, {1600, 13, 0x5B}, {1664, 13, 0x64},
    {1728, 13, 0x65}, {1792, 11, 0x08}, {1856, 11, 0x0C}, {1920, 11, 0x0D}, {1984, 12, 0x12},
    {2048, 12, 0x13}, {2112, 12, 0x14}, {2176, 12, 0x15}, {2240, 12, 0x16}, {2304, 12, 0x17},
    {2368, 12, 0x1C}, {2432, 12, 0x1D}, {2496, 12, 0x1E}, {2560, 12, 0x1F}, {0, 0, 0},
};

// Mode codes: pass 0001, horizontal 001, V0 1, VR1..3 011 000011 0000011, VL1..3 010 000010
// 0000010.
enum Mode : uint8_t { kInvalid, kPass, kHorizontal, kVertical };
struct ModeCode {
    Mode mode;
    int8_t delta;
    uint8_t length;
};

struct Tables {
    // Per colour: the code of every run 0..63 and make-up 64..2560 by run / 64.
    RunCode terminating[2][64];
    RunCode makeUp[2][41];
    // Per colour: the list index of the code in the next 13 bits, 0xFF for none.
    uint8_t decode[2][8192];
    const RunCode* lists[2];
    ModeCode modes[128];
};

const Tables& GetTables() {
    static const Tables tables = [] {
        Tables t{};
        const RunCode* lists[2] = {kWhiteCodes, kBlackCodes};
        for (int c = 0; c < 2; ++c) {
            t.lists[c] = lists[c];
            std::memset(t.decode[c], 0xFF, sizeof t.decode[c]);
            int i = 0;
            for (; lists[c][i].length; ++i) {
                const RunCode& rc = lists[c][i];
                if (i >= 128) MRW_INTERNAL_ERROR();
                if (rc.run < 64)
                    t.terminating[c][rc.run] = rc;
                else
                    t.makeUp[c][rc.run / 64] = rc;
                const int shift = 13 - rc.length;
                for (int s = rc.code << shift; s < (rc.code + 1) << shift; ++s) t.decode[c][s] = uint8_t(i);
            }
        }
        for (int s = 0; s < 128; ++s) {
            ModeCode m{kInvalid, 0, 0};
            if (s & 0x40) m = {kVertical, 0, 1};
            else if ((s >> 4) == 0x3) m = {kVertical, 1, 3};
            else if ((s >> 4) == 0x2) m = {kVertical, -1, 3};
            else if ((s >> 4) == 0x1) m = {kHorizontal, 0, 3};
            else if ((s >> 3) == 0x1) m = {kPass, 0, 4};
            else if ((s >> 1) == 0x3) m = {kVertical, 2, 6};
            else if ((s >> 1) == 0x2) m = {kVertical, -2, 6};
            else if (s == 0x3) m = {kVertical, 3, 7};
            else if (s == 0x2) m = {kVertical, -3, 7};
            t.modes[s] = m;
        }
        return t;
    }();
    return tables;
}

// Bits into the caller's buffer, whole bytes as they fill; never past capacity.
class BitWriter {
public:
    BitWriter(uint8_t* out, size_t capacity) : m_out(out), m_capacity(capacity) {}
    void Put(uint32_t code, int length) {
        m_acc = (m_acc << length) | code;
        m_bits += length;
        while (m_bits >= 8) {
            m_bits -= 8;
            Byte(uint8_t(m_acc >> m_bits));
        }
    }
    void Flush() {
        if (m_bits) Byte(uint8_t(m_acc << (8 - m_bits)));
        m_bits = 0;
    }
    void Byte(uint8_t b) {
        if (m_pos >= m_capacity) MRW_INTERNAL_ERROR();
        m_out[m_pos++] = b;
    }
    size_t Size() const { return m_pos; }

private:
    uint8_t* m_out;
    size_t m_capacity;
    size_t m_pos = 0;
    uint64_t m_acc = 0;
    int m_bits = 0;
};

void PutRun(BitWriter& w, const Tables& t, int color, int run) {
    while (run >= 2560) {
        const RunCode& c = t.makeUp[color][40];
        w.Put(c.code, c.length);
        run -= 2560;
    }
    if (run >= 64) {
        const RunCode& c = t.makeUp[color][run / 64];
        w.Put(c.code, c.length);
        run %= 64;
    }
    const RunCode& c = t.terminating[color][run];
    w.Put(c.code, c.length);
}

// Changing elements of a run line: start, end, ... then the width three times.
void LoadLine(const uint32_t*& p, std::vector<int32_t>& elements, int width) {
    elements.clear();
    for (uint32_t w; (w = *p) != RLE_LINE_END; ++p) {
        elements.push_back(RLEStart(w));
        elements.push_back(RLEEnd(w));
    }
    ++p;
    elements.insert(elements.end(), 3, width);
}

// Index of b1: the first reference element right of a0 whose colour change is to the
// opposite of color (even indices change to black). jb is the first element right of a0,
// kept between calls since a0 only grows.
inline int FindB1(const int32_t* ref, int& jb, int a0, int color, int width) {
    while (ref[jb] <= a0 && ref[jb] < width) ++jb;
    return jb + ((jb & 1) != color ? 1 : 0);
}

[[noreturn]] void Fail() { Mrw::GenerateCheck(kDecompressionError); }

// Bits from data, most significant first; reads behind the end as zeros, which no code of
// a complete line needs.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}
    uint32_t Peek(int n) {
        Fill();
        return uint32_t(m_window >> (64 - n));
    }
    void Skip(int n) {
        m_window <<= n;
        m_avail -= n;
        m_pos += size_t(n);
    }
    size_t Position() const { return m_pos; }  // in bits

private:
    void Fill() {
        if (m_avail > 56) return;
        if (m_next + 8 <= m_length) {
            // Whole bytes from one big-endian load, as many as the window has room for.
            uint64_t v;
            std::memcpy(&v, m_data + m_next, 8);
            v = __builtin_bswap64(v);
            const int bytes = (64 - m_avail) / 8;
            const int keep = 64 - m_avail - 8 * bytes;  // low window bits left zero
            m_window |= (v >> m_avail) & ~((uint64_t(1) << keep) - 1);
            m_avail += 8 * bytes;
            m_next += size_t(bytes);
            return;
        }
        while (m_avail <= 56) {
            const uint64_t b = m_next < m_length ? m_data[m_next] : 0;
            ++m_next;
            m_window |= b << (56 - m_avail);
            m_avail += 8;
        }
    }
    const uint8_t* m_data;
    size_t m_length;
    size_t m_next = 0;
    uint64_t m_window = 0;
    int m_avail = 0;
    size_t m_pos = 0;
};

// One run of color; the line limit in bits is checked by the caller after each code.
int ReadRun(BitReader& r, const Tables& t, int color, size_t limit, int maxRun) {
    int run = 0;
    for (;;) {
        const uint8_t i = t.decode[color][r.Peek(13)];
        if (i == 0xFF) Fail();
        const RunCode& c = t.lists[color][i];
        r.Skip(c.length);
        if (r.Position() > limit) Fail();
        run += c.run;
        if (run > maxRun) Fail();
        if (c.run < 64) return run;
    }
}

}  // namespace

size_t EstimateGroup4Size(const CRLEImage& image) {
    MRW_ASSERT(!image.IsEmpty());
    const int width = image.GetWidth(), height = image.GetHeight();
    const uint32_t* p = image.GetRunData();
    size_t bits = 0, prevElements = 0;
    for (int y = 0; y < height; ++y) {
        size_t runs = 0;
        for (; *p != RLE_LINE_END; ++p) ++runs;
        ++p;
        // Passes of at most 4 bits over the reference pairs, at most 3 + 2 * 25 bits a coded
        // pair, 12 bits for every 2560 pixels of long runs, and the closing vertical code.
        bits += 4 * (prevElements / 2 + 1) + 53 * (runs + 1) + 12 * (size_t(width) / 2560 + 2) + 7;
        prevElements = 2 * runs;
    }
    return (bits + 7) / 8 + 2;
}

size_t CompressGroup4(const CRLEImage& image, CGroup4Coder& coder, uint8_t* output,
                      size_t capacity, bool terminate) {
    MRW_ASSERT(!image.IsEmpty());
    const Tables& t = GetTables();
    const int width = image.GetWidth(), height = image.GetHeight();
    std::vector<int32_t>& ref = CGroup4CoderAccess::Reference(coder);
    std::vector<int32_t>& cur = CGroup4CoderAccess::Coding(coder);
    ref.assign(3, width);
    BitWriter w(output, capacity);
    const uint32_t* p = image.GetRunData();
    for (int y = 0; y < height; ++y) {
        LoadLine(p, cur, width);
        const int32_t* a = cur.data();
        const int32_t* b = ref.data();
        int a0 = -1, color = 0, ia = 0, jb = 0;
        while (a0 < width) {
            const int a1 = a[ia];
            const int j = FindB1(b, jb, a0, color, width);
            const int b1 = b[j], b2 = b[j + 1];
            if (b2 < a1) {
                w.Put(0x1, 4);
                a0 = b2;
            } else if (a1 - b1 <= 3 && b1 - a1 <= 3) {
                switch (a1 - b1) {
                    case 0: w.Put(0x1, 1); break;
                    case 1: w.Put(0x3, 3); break;
                    case 2: w.Put(0x3, 6); break;
                    case 3: w.Put(0x3, 7); break;
                    case -1: w.Put(0x2, 3); break;
                    case -2: w.Put(0x2, 6); break;
                    default: w.Put(0x2, 7); break;
                }
                a0 = a1;
                color ^= 1;
                ++ia;
            } else {
                const int a2 = a[ia + 1];
                w.Put(0x1, 3);
                PutRun(w, t, color, a1 - std::max(a0, 0));
                PutRun(w, t, color ^ 1, a2 - a1);
                a0 = a2;
                ia += 2;
            }
        }
        ref.swap(cur);
    }
    w.Flush();
    if (terminate) {
        w.Byte(0);
        w.Byte(0);
    }
    return w.Size();
}

void DecompressGroup4(CGroup4Coder& coder, CRLEImage& result, const uint8_t* data, size_t length,
                      int width, int height) {
    if (width < 1 || width > RLE_MAX_SIZE || height < 0 || height > RLE_MAX_SIZE) Fail();
    if (!data && length) MRW_INTERNAL_ERROR();
    const Tables& t = GetTables();
    std::vector<int32_t>& ref = CGroup4CoderAccess::Reference(coder);
    std::vector<int32_t>& cur = CGroup4CoderAccess::Coding(coder);
    const size_t wordsPerLine = size_t(width + 3) / 2;
    const size_t maxElements = wordsPerLine * 2;
    // The reference line of the first line is all white.
    ref.assign(maxElements + 3, width);
    // A code of one bit gives at most one changing element, so the data bound the words as
    // tightly as the size does.
    const size_t maxWords = std::min(wordsPerLine * size_t(height), length * 4 + size_t(height));
    std::vector<uint32_t> words;
    words.reserve(maxWords);
    cur.assign(maxElements + 3, width);
    BitReader r(data, length);
    const size_t totalBits = length * 8;
    const size_t lineBytes = 4 * size_t(width) + 4;
    for (int y = 0; y < height; ++y) {
        const size_t start = r.Position();
        const size_t limit = std::min(totalBits, start + lineBytes * 8);
        int32_t* const elements = cur.data();
        size_t count = 0;
        const int32_t* b = ref.data();
        int a0 = -1, color = 0, jb = 0, last = -1;
        // Elements strictly increase up to the width; only horizontal mode may close a line
        // on the width twice.
        auto emit = [&](int x, bool second) __attribute__((always_inline)) {
            if (x > width) Fail();
            if (x <= last) {
                if (second && x == width && last == width) return;
                Fail();
            }
            if (count + 1 >= maxElements) Fail();
            elements[count++] = x;
            last = x;
        };
        while (last < width) {
            const ModeCode m = t.modes[r.Peek(7)];
            if (m.mode == kInvalid) Fail();
            r.Skip(m.length);
            if (r.Position() > limit) Fail();
            const int j = FindB1(b, jb, a0, color, width);
            if (m.mode == kVertical) {
                const int a1 = b[j] + m.delta;
                if (a1 <= a0 || a1 < 0) Fail();
                emit(a1, false);
                a0 = a1;
                color ^= 1;
            } else if (m.mode == kPass) {
                a0 = b[j + 1];
            } else {
                const int from = std::max(a0, 0);
                const int run1 = ReadRun(r, t, color, limit, width - from);
                const int a1 = from + run1;
                const int run2 = ReadRun(r, t, color ^ 1, limit, width - a1);
                const int a2 = a1 + run2;
                emit(a1, false);
                emit(a2, true);
                a0 = a2;
            }
        }
        if (count & 1) --count;
        if (words.size() + count / 2 + 1 > maxWords) MRW_INTERNAL_ERROR();
        for (size_t i = 0; i < count; i += 2) words.push_back(MakeRLERun(elements[i], elements[i + 1]));
        words.push_back(RLE_LINE_END);
        elements[count] = elements[count + 1] = elements[count + 2] = width;
        cur.swap(ref);
    }
    CRLEImageData* body = CRLEImageData::Create(int(words.size()));
    std::copy(words.begin(), words.end(), body->Words());
    body->SetSize(width, height);
    result = CRLEImage(body);
}
