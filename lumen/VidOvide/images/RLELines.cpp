// Run-line primitives: copies, shifts, merges of two lines, one-directional morphology,
// vertical runs and counts, all working on packed run words.
#include "lumen/VidOvide/images/RLELines.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

const uint32_t g_EmptyRLELine[1] = {RLE_LINE_END};

namespace {

// Walks the boundaries of one line in increasing order: start, end, start, ... then
// RLE_END_START forever.
struct BoundaryWalk {
    const uint32_t* word;
    int half = 0;  // 0: at the start of *word, 1: at its end
    explicit BoundaryWalk(const uint32_t* line) : word(line) {}
    int Value() const { return half == 0 ? RLEStart(*word) : RLEEnd(*word); }
    void Next() {
        if (half == 0) {
            if (*word != RLE_LINE_END) half = 1;
        } else {
            half = 0;
            ++word;
        }
    }
    const uint32_t* After() const { return SkipRLELines(word, 1); }
};

// Appends run (s, e) to the output line ending at out, joining it with the last run when it
// starts at or before that run's end. last points at the last run written, or is null.
inline void AppendJoined(uint32_t*& out, uint32_t*& last, int s, int e) {
    if (last && s <= RLEEnd(*last)) {
        if (e > RLEEnd(*last)) *last = MakeRLERun(RLEStart(*last), e);
    } else {
        last = out;
        *out++ = MakeRLERun(s, e);
    }
}

}  // namespace

const uint32_t* SkipRLELines(const uint32_t* pos, int n) {
    for (; n > 0; --n) {
        while (*pos != RLE_LINE_END) ++pos;
        ++pos;
    }
    return pos;
}

uint32_t* CopyRLELines(const uint32_t* src, uint32_t* dst, int n) {
    for (; n > 0; --n) {
        uint32_t w;
        do {
            w = *src++;
            *dst++ = w;
        } while (w != RLE_LINE_END);
    }
    return dst;
}

uint32_t* ShiftRLELines(const uint32_t* src, uint32_t* dst, int dx, int n) {
    const uint32_t step = uint32_t(dx) * 0x10001u;
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) *dst++ = w + step;
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* InvertRLELines(const uint32_t* src, uint32_t* dst, int width, int n) {
    for (; n > 0; --n) {
        int x = 0;
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            if (RLEStart(w) > x) *dst++ = MakeRLERun(x, RLEStart(w));
            x = RLEEnd(w);
        }
        if (x < width) *dst++ = MakeRLERun(x, width);
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* MirrorRLELines(const uint32_t* src, uint32_t* dst, int width, int n) {
    auto mirror = [width](uint32_t w) { return MakeRLERun(width - RLEEnd(w), width - RLEStart(w)); };
    for (; n > 0; --n) {
        const uint32_t* end = src;
        while (*end != RLE_LINE_END) ++end;
        const std::ptrdiff_t count = end - src;
        if (src == dst) {
            uint32_t* lo = dst;
            uint32_t* hi = dst + count - 1;
            for (; lo < hi; ++lo, --hi) {
                uint32_t t = *lo;
                *lo = mirror(*hi);
                *hi = mirror(t);
            }
            if (lo == hi) *lo = mirror(*lo);
        } else {
            for (std::ptrdiff_t i = 0; i < count; ++i) dst[i] = mirror(src[count - 1 - i]);
        }
        dst[count] = RLE_LINE_END;
        dst += count + 1;
        src = end + 1;
    }
    return dst;
}

uint32_t* IntersectRLELines(const uint32_t* a, const uint32_t* b, uint32_t* dst) {
    while (*a != RLE_LINE_END && *b != RLE_LINE_END) {
        const int s = std::max(RLEStart(*a), RLEStart(*b));
        const int ea = RLEEnd(*a), eb = RLEEnd(*b);
        const int e = std::min(ea, eb);
        if (s < e) *dst++ = MakeRLERun(s, e);
        if (ea <= eb) ++a;
        if (eb <= ea) ++b;
    }
    *dst++ = RLE_LINE_END;
    return dst;
}

uint32_t* UniteRLELines(const uint32_t* a, const uint32_t* b, uint32_t* dst) {
    uint32_t* last = nullptr;
    for (;;) {
        const int sa = RLEStart(*a), sb = RLEStart(*b);
        if (sa == RLE_END_START && sb == RLE_END_START) break;
        const uint32_t w = sa <= sb ? *a++ : *b++;
        AppendJoined(dst, last, RLEStart(w), RLEEnd(w));
    }
    *dst++ = RLE_LINE_END;
    return dst;
}

// Output pixel x has at least 2 black of its 4 exactly when column 2x or 2x + 1 is black in
// both lines, or both columns are black in at least one. So the output is the union of the
// halved union runs [(s + 1) / 2, e / 2) and the halved intersection runs [s / 2, (e + 1) / 2).
// One merge pass forms the groups of overlapping or touching runs (the union runs) and, inside
// each, the extent of the intersections. A group spans [gs, ge] and the next starts after ge,
// so the output of one group ends at most at (ge + 1) / 2 and the next one's starts there or
// later: successive outputs never overlap, at most touch.
namespace {

// Appends [lo, hi) to the output line; the last run written ends at lastHi (-1 for none).
inline void AppendTouching(uint32_t*& dst, int& lastHi, int lo, int hi) {
    if (lo == lastHi)
        dst[-1] = (dst[-1] & 0xFFFFu) | (uint32_t(hi) << 16);
    else
        *dst++ = MakeRLERun(lo, hi);
    lastHi = hi;
}

// Leaves a and b at their terminators.
inline uint32_t* ReducePair(const uint32_t*& aLine, const uint32_t*& bLine, uint32_t* dst) {
    const uint32_t* a = aLine;  // locals, so that the pointers stay in registers
    const uint32_t* b = bLine;
    int lastHi = -1;
    for (;;) {
        // Equal runs in both lines, as where a pair repeats one line (a page enlarged from a
        // lower resolution) or a stroke edge runs straight down: the group is that run alone, since
        // the next runs of both lines start after its end, and its output is [s / 2, (e + 1) / 2).
        // The end half is formed in place; the start, signed, apart.
        if (*a == *b) {
            uint32_t w = *a;
            if (w == RLE_LINE_END) break;
            do {
                const int lo = RLEStart(w) >> 1;
                const uint32_t h = (((w + 0x10000u) >> 1) & 0x7FFF0000u) | uint16_t(lo);
                if (lo == lastHi)
                    dst[-1] = (dst[-1] & 0xFFFFu) | (h & 0xFFFF0000u);
                else
                    *dst++ = h;
                lastHi = int(h >> 16);
                w = *++a;
                ++b;
            } while (w == *b && w != RLE_LINE_END);
            continue;
        }
        // Here the lines are not both at their terminators.
        int sa = RLEStart(*a), sb = RLEStart(*b);
        // The common group on text pages, a stroke crossing both lines: one run of each that
        // meet or touch, and the next runs of both lines start after them. A terminator never
        // takes this path: its start, 0x7FFF, is above every real end.
        {
            const int ea = RLEEnd(*a), eb = RLEEnd(*b);
            if (sa <= eb && sb <= ea) {
                const int ge = std::max(ea, eb);
                if (RLEStart(a[1]) > ge && RLEStart(b[1]) > ge) {
                    int lo = (std::min(sa, sb) + 1) >> 1, hi = ge >> 1;
                    const int is = std::max(sa, sb), ie = std::min(ea, eb);
                    if (is < ie) {
                        lo = std::min(lo, is >> 1);
                        hi = std::max(hi, (ie + 1) >> 1);
                    }
                    ++a;
                    ++b;
                    if (lo < hi) AppendTouching(dst, lastHi, lo, hi);
                    continue;
                }
            }
        }
        // The general group. Runs are taken in order of start, so the other line's latest run
        // started no later: a run meets that line exactly in [start, min(end, its latest end)).
        int gs, ge;
        int laE = -1, lbE = -1;  // end of the last run of each line in the group
        if (sa <= sb) {
            gs = sa;
            ge = laE = RLEEnd(*a++);
        } else {
            gs = sb;
            ge = lbE = RLEEnd(*b++);
        }
        int iLo = INT_MAX, iHi = -1;
        for (;;) {
            sa = RLEStart(*a);
            sb = RLEStart(*b);
            int s, e, other;
            if (sa <= sb) {
                if (sa > ge) break;
                s = sa;
                e = laE = RLEEnd(*a++);
                other = lbE;
            } else {
                if (sb > ge) break;
                s = sb;
                e = lbE = RLEEnd(*b++);
                other = laE;
            }
            if (other > s) {
                iLo = std::min(iLo, s);
                iHi = std::max(iHi, std::min(e, other));
            }
            ge = std::max(ge, e);
        }
        int lo = (gs + 1) >> 1, hi = ge >> 1;
        if (iHi >= 0) {
            lo = std::min(lo, iLo >> 1);
            hi = std::max(hi, (iHi + 1) >> 1);
        }
        if (lo < hi) AppendTouching(dst, lastHi, lo, hi);
    }
    *dst++ = RLE_LINE_END;
    aLine = a;
    bLine = b;
    return dst;
}

}  // namespace

uint32_t* ReduceRLELinePair(const uint32_t* a, const uint32_t* b, uint32_t* dst) {
    return ReducePair(a, b, dst);
}

namespace {

// The position after a line that another line follows, two words a step: the word after the
// terminator belongs to the next line, so the reads stay inside the lines. A 32-bit lane of x
// is zero exactly when that word is the terminator; the test below is exact for the low lane,
// and for the high one whenever the low one is not zero.
inline const uint32_t* SkipLineBeforeAnother(const uint32_t* p) {
    constexpr uint64_t kEnds = uint64_t(RLE_LINE_END) << 32 | RLE_LINE_END;
    for (;; p += 2) {
        uint64_t two;
        std::memcpy(&two, p, sizeof two);
        const uint64_t x = two ^ kEnds;
        if (((x - 0x0000000100000001ull) & ~x & 0x8000000080000000ull) != 0)
            return uint32_t(x) == 0 ? p + 1 : p + 2;
    }
}

}  // namespace

uint32_t* ReduceRLELinePairs(const uint32_t* src, uint32_t* dst, int pairs) {
    for (; pairs > 0; --pairs) {
        // An empty pair, as in margins and between text lines.
        if (src[0] == RLE_LINE_END && src[1] == RLE_LINE_END) {
            *dst++ = RLE_LINE_END;
            src += 2;
            continue;
        }
        const uint32_t* a = src;
        const uint32_t* b = SkipLineBeforeAnother(src);
        dst = ReducePair(a, b, dst);
        src = b + 1;
    }
    return dst;
}

uint32_t* DoubleRLECoordinates(const uint32_t* src, uint32_t* dst, int n) {
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) *dst++ = w << 1;  // both halves times 2
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* MapRLECoordinates(const uint32_t* src, uint32_t* dst, const int32_t* table, int n) {
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) *dst++ = MakeRLERun(table[RLEStart(w)], table[RLEEnd(w)]);
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* MapAndMergeRLELines(const uint32_t* src, uint32_t* dst, const int32_t* startTable,
                              const int32_t* endTable, int n) {
    for (; n > 0; --n) {
        uint32_t* last = nullptr;
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            const int s = startTable[RLEStart(w)] & 0xFFFF, e = endTable[RLEEnd(w)] & 0xFFFF;
            if (s < e) AppendJoined(dst, last, s, e);
        }
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* CloseRLEGaps(const uint32_t* src, uint32_t* dst, int maxGap, int n) {
    for (; n > 0; --n) {
        uint32_t* last = nullptr;
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            if (last && RLEStart(w) - RLEEnd(*last) <= maxGap) {
                *last = MakeRLERun(RLEStart(*last), RLEEnd(w));
            } else {
                last = dst;
                *dst++ = w;
            }
        }
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* ExtendRLERunsRight(const uint32_t* src, uint32_t* dst, int amount, int n) {
    for (; n > 0; --n) {
        uint32_t* last = nullptr;
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) AppendJoined(dst, last, RLEStart(w), RLEEnd(w) + amount);
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* ErodeRLERunsRight(const uint32_t* src, uint32_t* dst, int amount, int n) {
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            if (RLEEnd(w) - RLEStart(w) > amount) *dst++ = MakeRLERun(RLEStart(w), RLEEnd(w) - amount);
        }
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* ShortenRLERuns(const uint32_t* src, uint32_t* dst, int amount, int n) {
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            const int s = RLEStart(w);
            *dst++ = MakeRLERun(s, std::max(s + 1, RLEEnd(w) - amount));
        }
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* KeepLongRLERuns(const uint32_t* src, uint32_t* dst, int minLength, int n) {
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            if (RLEEnd(w) - RLEStart(w) > minLength) *dst++ = w;
        }
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* ClipRLELines(const uint32_t* src, int left, int right, uint32_t* dst, int dx, int n) {
    if (left >= right) {
        for (; n > 0; --n) *dst++ = RLE_LINE_END;
        return dst;
    }
    for (; n > 0; --n) {
        uint32_t w;
        while (RLEEnd(w = *src) <= left) ++src;  // the terminator's end stops the skip
        while (RLEStart(w) < right) {
            *dst++ = MakeRLERun(std::max(RLEStart(w), left) + dx, std::min(RLEEnd(w), right) + dx);
            w = *++src;
        }
        src = SkipRLELines(src, 1);
        *dst++ = RLE_LINE_END;
    }
    return dst;
}

uint32_t* RepeatRLELines(uint32_t* dst, const uint32_t* src, int n, const int32_t* rowTable) {
    for (int i = 0; i < n; ++i) {
        const uint32_t* next = SkipRLELines(src, 1);
        const int times = std::max(1, rowTable[i + 1] - rowTable[i]);
        for (int t = 0; t < times; ++t) dst = std::copy(src, next, dst);
        src = next;
    }
    return dst;
}

uint32_t* DilateRLELinesDown(uint32_t* dst, const uint32_t* src, int n) {
    if (n <= 0) return dst;
    const uint32_t* prev = src;
    dst = CopyRLELines(prev, dst, 1);
    for (int y = 1; y < n; ++y) {
        const uint32_t* cur = SkipRLELines(prev, 1);
        dst = UniteRLELines(prev, cur, dst);
        prev = cur;
    }
    return CopyRLELines(prev, dst, 1);
}

uint32_t* ErodeRLELinesDown(uint32_t* dst, const uint32_t* src, int n) {
    const uint32_t* prev = src;
    for (int y = 1; y < n; ++y) {
        const uint32_t* cur = SkipRLELines(prev, 1);
        dst = IntersectRLELines(prev, cur, dst);
        prev = cur;
    }
    return dst;
}

uint32_t* MergeRLELineGroups(uint32_t* bufA, uint32_t* bufB, const uint32_t* src, uint32_t* dst,
                             int m, const int32_t* rowTable) {
    for (int j = 0; j < m; ++j) {
        const int g = rowTable[j + 1] - rowTable[j];
        if (g <= 1) {
            const uint32_t* next = SkipRLELines(src, 1);
            dst = CopyRLELines(src, dst, 1);
            src = next;
            continue;
        }
        const uint32_t* second = SkipRLELines(src, 1);
        const uint32_t* next = SkipRLELines(second, 1);
        UniteRLELines(src, second, bufA);
        uint32_t* acc = bufA;
        uint32_t* other = bufB;
        for (int k = 2; k < g; ++k) {
            const uint32_t* line = next;
            next = SkipRLELines(line, 1);
            UniteRLELines(acc, line, other);
            std::swap(acc, other);
        }
        // The group's lines are all read, and the union is no longer than they were.
        dst = CopyRLELines(acc, dst, 1);
        src = next;
    }
    return dst;
}

namespace {

// Columns where two lines differ: the 16-bit boundary sequences of both merged, boundaries
// present in both dropped; the result alternates the start and end of the changed spans.
// Returns the number of values written (at most the boundaries of both lines).
int ChangedSpans(const RLEHalf* a, const RLEHalf* b, uint16_t* out) {
    uint16_t* o = out;
    for (;;) {
        const uint16_t x = *a, y = *b;
        if (x < y) {
            *o++ = x;
            ++a;
        } else if (y < x) {
            *o++ = y;
            ++b;
        } else {
            if (x == RLE_END_START) break;
            ++a;
            ++b;
        }
    }
    return int(o - out);
}

inline const RLEHalf* Halves(const uint32_t* line) { return reinterpret_cast<const RLEHalf*>(line); }

}  // namespace

const uint32_t* TransposeRLELines(const uint32_t* src, RLEHalf** cursors, int width, int height) {
    std::vector<int32_t> counts(size_t(width) + 1);
    std::vector<uint16_t> spans;
    std::vector<uint32_t> ends;
    CollectRLEColumnChanges(src, counts.data(), width, height, spans, ends);
    WriteRLEColumnChanges(spans, ends, cursors, width);
    return SkipRLELines(src, height);
}

int CountRLEPixelsInColumns(const uint32_t* src, int n, int left, int right) {
    if (left >= right) return 0;
    int pixels = 0;
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            const int s = std::max(RLEStart(w), left), e = std::min(RLEEnd(w), right);
            if (s < e) pixels += e - s;
        }
    }
    return pixels;
}

void CountRLERunsInColumns(const uint32_t* src, int left, int right, int& runs, int& pixels, int n) {
    runs = 0;
    pixels = 0;
    if (left >= right) return;
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            const int s = std::max(RLEStart(w), left), e = std::min(RLEEnd(w), right);
            if (s < e) {
                ++runs;
                pixels += e - s;
            }
        }
    }
}

const uint32_t* GetRLELinesBounds(const uint32_t* src, int& emptyTop, int& emptyBottom,
                                  int& minStart, int& maxEnd, int n) {
    emptyTop = n;
    emptyBottom = 0;
    minStart = INT_MAX;
    maxEnd = 0;
    int trailing = 0;
    for (int y = 0; y < n; ++y) {
        if (*src == RLE_LINE_END) {
            ++trailing;
            ++src;
            continue;
        }
        if (emptyTop == n) emptyTop = y;
        trailing = 0;
        minStart = std::min(minStart, RLEStart(*src));
        while (src[1] != RLE_LINE_END) ++src;
        maxEnd = std::max(maxEnd, RLEEnd(*src));
        src += 2;
    }
    if (emptyTop < n) emptyBottom = trailing;
    return src;
}

void CollectRLEColumnChanges(const uint32_t* src, int32_t* counts, int width, int n, std::vector<uint16_t>& spans,
                             std::vector<uint32_t>& ends) {
    std::fill(counts, counts + width + 1, 0);
    // spans only grows: what lies past the part in use is never read, so a buffer kept from an
    // earlier image is not cleared again.
    ends.resize(size_t(n) + 1);
    size_t used = 0;
    const uint32_t* prev = g_EmptyRLELine;
    size_t prevWords = 1;
    for (int y = 0; y <= n; ++y) {
        const uint32_t* line = y < n ? src : g_EmptyRLELine;
        const uint32_t* next = y < n ? SkipRLELines(src, 1) : src;
        const size_t words = y < n ? size_t(next - src) : 1;
        if (spans.size() < used + 2 * (words + prevWords)) spans.resize(2 * (used + 2 * (words + prevWords)));
        uint16_t* out = spans.data() + used;
        const int k = ChangedSpans(Halves(prev), Halves(line), out);
        for (int i = 0; i < k; i += 2) {
            ++counts[out[i]];
            --counts[out[i + 1]];
        }
        used += size_t(k);
        ends[size_t(y)] = uint32_t(used);
        prev = line;
        prevWords = words;
        src = next;
    }
    int32_t sum = 0;
    for (int x = 0; x < width; ++x) {
        sum += counts[x];
        counts[x] = sum / 2;
    }
    counts[width] = 0;
}

void WriteRLEColumnChanges(const std::vector<uint16_t>& spans, const std::vector<uint32_t>& ends, RLEHalf** cursors,
                           int width) {
    size_t i = 0;
    for (size_t y = 0; y < ends.size(); ++y) {
        const uint16_t value = uint16_t(y);
        for (; i < ends[y]; i += 2)
            for (int x = spans[i]; x < spans[i + 1]; ++x) *cursors[x]++ = value;
    }
    for (int x = 0; x < width; ++x) {
        *cursors[x]++ = RLE_END_START;
        *cursors[x]++ = 0xFFFF;
    }
}

void CountRLEColumnRuns(const uint32_t* src, int32_t* counts, int width, int n) {
    std::vector<uint16_t> spans;
    std::vector<uint32_t> ends;
    CollectRLEColumnChanges(src, counts, width, n, spans, ends);
}

void GetRLELineProfiles(const uint32_t* src, int32_t* out, int width, int n) {
    for (int y = 0; y < n; ++y) {
        int32_t* rec = out + 4 * y;
        if (*src == RLE_LINE_END) {
            rec[0] = width;
            rec[1] = width;
            rec[2] = 0;
            rec[3] = 0;
            ++src;
            continue;
        }
        rec[1] = RLEStart(*src);
        int runs = 0, pixels = 0, lastEnd = 0;
        uint32_t w;
        while ((w = *src++) != RLE_LINE_END) {
            ++runs;
            pixels += RLEEnd(w) - RLEStart(w);
            lastEnd = RLEEnd(w);
        }
        rec[0] = width - lastEnd;
        rec[2] = runs;
        rec[3] = pixels;
    }
    if (n >= 3) {
        int prev = 0;
        for (int y = 0; y < n; ++y) {
            const int c = out[4 * y + 2];
            const int q = y + 1 < n ? out[4 * (y + 1) + 2] : 0;
            out[4 * y + 2] = std::max(std::min(prev, c), std::min(std::max(prev, c), q));
            prev = c;
        }
    }
}

void AccumulateRLEBoundary(const uint32_t* above, const uint32_t* below, int& convex, int& concave,
                           int& length) {
    // A vertex is read from the colours of the four squares around it, as the bits of an index:
    // above and below on its left (bits 0 and 1), above and below on its right (bits 2 and 3).
    // Convex: one black square (indices 1, 2, 4, 8). Concave: three black squares count one
    // (7, 11, 13, 14), two black squares on a diagonal two (6, 9); two bits an index.
    constexpr uint32_t kConvex = 0x0116;
    constexpr uint32_t kConcave = 0x14486000;
    BoundaryWalk wa(above), wb(below);
    unsigned left = 0;  // the colours left of the current vertex: bit 0 above, bit 1 below
    int x = std::min(wa.Value(), wb.Value());
    while (x < RLE_END_START) {
        unsigned right = left;
        if (wa.Value() == x) {
            right ^= 1;
            wa.Next();
        }
        if (wb.Value() == x) {
            right ^= 2;
            wb.Next();
        }
        const int next = std::min(wa.Value(), wb.Value());
        if (next >= RLE_END_START) break;  // both white from x on
        const unsigned vertex = left | right << 2;
        convex += int((kConvex >> vertex) & 1);
        concave += int((kConcave >> (2 * vertex)) & 3);
        // The pieces are contiguous: the boundary runs along one where the colours differ.
        if (right == 1 || right == 2) length += next - x;
        left = right;
        x = next;
    }
    // The vertex where the last piece ends, white on its right.
    convex += int((kConvex >> left) & 1);
    concave += int((kConcave >> (2 * left)) & 3);
}

const uint32_t* GetRLEColumnProjection(const uint32_t* lines, int16_t* counts, int length, int n,
                                       int endOffset) {
    std::fill(counts, counts + length, int16_t(0));
    const uint32_t* after = AddRLERunMarks(lines, counts, n, endOffset);
    int16_t sum = 0;
    for (int x = 0; x < length; ++x) {
        sum = int16_t(sum + counts[x]);
        counts[x] = sum;
    }
    return after;
}

const uint32_t* AddRLERunMarks(const uint32_t* lines, int16_t* counts, int n, int endOffset) {
    for (; n > 0; --n) {
        uint32_t w;
        while ((w = *lines++) != RLE_LINE_END) {
            ++counts[RLEStart(w)];
            --counts[RLEEnd(w) + endOffset];
        }
    }
    return lines;
}

namespace {

template <class T>
uint32_t* FlagsToLine(const T* flags, int count, uint32_t* line) {
    int x = 0;
    while (x < count) {
        while (x < count && flags[x] == 0) ++x;
        if (x == count) break;
        const int s = x;
        while (x < count && flags[x] != 0) ++x;
        *line++ = MakeRLERun(s, x);
    }
    *line++ = RLE_LINE_END;
    return line;
}

template <class T>
void SumGroups(const int16_t* counts, T* sums, int m, const int32_t* table) {
    for (int j = 0; j < m; ++j) {
        int32_t sum = 0;
        for (int x = table[j]; x < table[j + 1]; ++x) sum += counts[x];
        sums[j] = T(sum);
    }
}

template <class T>
void Compare(T* counts, int n, const T* thresholds) {
    for (int x = 0; x < n; ++x) counts[x] = counts[x] >= thresholds[x] ? 1 : 0;
}

}  // namespace

uint32_t* FlagsToRLELine(const int16_t* flags, int count, uint32_t* line) {
    return FlagsToLine(flags, count, line);
}
uint32_t* FlagsToRLELine(const int32_t* flags, int count, uint32_t* line) {
    return FlagsToLine(flags, count, line);
}
void SumColumnGroups(const int16_t* counts, int16_t* sums, int m, const int32_t* table) {
    SumGroups(counts, sums, m, table);
}
void SumColumnGroups(const int16_t* counts, int32_t* sums, int m, const int32_t* table) {
    SumGroups(counts, sums, m, table);
}

void ThresholdCounts(int16_t* counts, int n, int threshold) {
    for (int x = 0; x < n; ++x) counts[x] = counts[x] >= threshold ? 1 : 0;
}

void CompareCounts(int16_t* counts, int n, const int16_t* thresholds) {
    Compare(counts, n, thresholds);
}
void CompareCounts(int32_t* counts, int n, const int32_t* thresholds) {
    Compare(counts, n, thresholds);
}

void BuildRoundingTable(int target, int count, int32_t* table, int init) {
    table[0] = 0;
    if (count < 1) return;
    int q = 0, r = target;
    if (target > count) {
        q = target / count;
        r = target - q * count;
    }
    int acc = init;
    int value = 0;
    // The accumulator may start at or above count when init does; normalise it first.
    value += acc / count;
    acc %= count;
    for (int i = 1; i <= count; ++i) {
        acc += r;
        value += q;
        while (acc >= count) {
            acc -= count;
            ++value;
        }
        table[i] = value;
    }
}
