// Morphology of the texture work on run-length images: dilations and erosions by lines and
// columns, the vertical isolation filter and the splice of one image into another.
#include <algorithm>
#include <vector>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/page/TextureExtractor.h"
#include "platform/Marrow/Exception.h"

namespace {

// Works on images held as run-length lines, each closed by RLE_LINE_END, and returns the result as
// a new image. The vertical operations and the splice index the source with Lines, build each
// output line in a CLineBuffer and append it to the words that Build takes; the horizontal one
// edits a copy in place. Dilation grows right and down and erosion trims the same sides, so an
// erosion followed by an equal dilation leaves surviving shapes where they were.
constexpr const char* kSource = "Lumen/TextureExtractor";

size_t LineWords(const uint32_t* line) {
    const uint32_t* p = line;
    while (*p != RLE_LINE_END) ++p;
    return size_t(p - line) + 1;
}

// The pointers lead into the image's own run data, so the image must outlive them unchanged.
std::vector<const uint32_t*> Lines(const CRLEImage& image) {
    std::vector<const uint32_t*> lines(size_t(image.GetHeight()));
    const uint32_t* p = image.GetRunData();
    for (auto& l : lines) {
        l = p;
        p = SkipRLELines(p, 1);
    }
    return lines;
}

// A line built in a scratch buffer, and the combinations of two lines into it.
class CLineBuffer {
public:
    const uint32_t* Get() const { return m_words.data(); }
    void Set(const uint32_t* line) { m_words.assign(line, line + LineWords(line)); }
    void SetEmpty() { m_words.assign(1, RLE_LINE_END); }
    void Unite(const uint32_t* other) { Combine(other, true); }
    void Intersect(const uint32_t* other) { Combine(other, false); }
    void AppendTo(std::vector<uint32_t>& out) const { out.insert(out.end(), m_words.begin(), m_words.end()); }

private:
    void Combine(const uint32_t* other, bool unite) {
        // A union has at most the runs of both lines together, so the two word counts are room
        // enough. The returned end trims the scratch before the swap makes it the current line.
        m_scratch.resize(m_words.size() + LineWords(other) + 1);
        uint32_t* end = unite ? UniteRLELines(m_words.data(), other, m_scratch.data())
                              : IntersectRLELines(m_words.data(), other, m_scratch.data());
        m_scratch.resize(size_t(end - m_scratch.data()));
        std::swap(m_words, m_scratch);
    }
    std::vector<uint32_t> m_words{RLE_LINE_END}, m_scratch;
};

CRLEImage Build(int width, int height, const std::vector<uint32_t>& words) {
    return CRLEImage::FromRunWords(width, height, words.data(), words.size());
}

// The parts of line inside [left, right), appended to buffer.
void ClipInto(CLineBuffer& buffer, const uint32_t* line, int left, int right) {
    if (left >= right) return;
    std::vector<uint32_t> clipped(LineWords(line) + 1);
    ClipRLELines(line, left, right, clipped.data(), 0, 1);
    buffer.Unite(clipped.data());
}

}  // namespace

CRLEImage DilateHorizontally(const CRLEImage& image, int d) {
    if (d == 0) return image;
    CRLEImage result = image;
    uint32_t* words = result.GetWritableRunData();
    const int w = result.GetWidth(), h = result.GetHeight();
    if (d > 0) {
        // Runs may now pass the right side: in width 100, [95, 98) grown by 5 ends at 103 and is
        // cut to 100. The end pointer is taken after the extension, to fit the lines as rewritten.
        ExtendRLERunsRight(words, words, d, h);
        uint32_t* const end = SkipRLELines(words, h);
        for (uint32_t* p = words; p != end; ++p)
            if (*p != RLE_LINE_END && RLEEnd(*p) > w) *p = MakeRLERun(RLEStart(*p), w);
    } else {
        ErodeRLERunsRight(words, words, -d, h);
    }
    return result;
}

CRLEImage DilateVertically(const CRLEImage& image, int n) {
    if (n < 0) Mrw::GenerateInternalError(kSource, __LINE__);
    if (n == 0) return image;
    const auto lines = Lines(image);
    std::vector<uint32_t> out;
    CLineBuffer acc;
    for (int y = 0; y < int(lines.size()); ++y) {
        acc.Set(lines[size_t(y)]);
        // Unites source lines, not finished output, so black grows down by exactly n lines; what
        // would pass the last line is lost.
        for (int k = 1; k <= n && y - k >= 0; ++k) acc.Unite(lines[size_t(y - k)]);
        acc.AppendTo(out);
    }
    return Build(image.GetWidth(), image.GetHeight(), out);
}

CRLEImage ErodeVertically(const CRLEImage& image, int n) {
    if (n < 0) Mrw::GenerateInternalError(kSource, __LINE__);
    if (n == 0) return image;
    const auto lines = Lines(image);
    const int h = int(lines.size());
    std::vector<uint32_t> out;
    CLineBuffer acc;
    for (int y = 0; y < h; ++y) {
        if (y < h - n) {
            acc.Set(lines[size_t(y)]);
            for (int k = 1; k <= n; ++k) acc.Intersect(lines[size_t(y + k)]);
        } else {
            acc.SetEmpty();
        }
        acc.AppendTo(out);
    }
    return Build(image.GetWidth(), h, out);
}

CRLEImage IsolationFilter(const CRLEImage& image) {
    const auto lines = Lines(image);
    const int h = int(lines.size());
    std::vector<uint32_t> out;
    CLineBuffer neighbours, acc;
    for (int y = 0; y < h; ++y) {
        // A pixel stays only with black directly above or below it, so a lone horizontal run
        // vanishes whatever its length. Neighbours come from the source, so one removal does not
        // cause another.
        neighbours.Set(y > 0 ? lines[size_t(y - 1)] : g_EmptyRLELine);
        neighbours.Unite(y + 1 < h ? lines[size_t(y + 1)] : g_EmptyRLELine);
        acc.Set(lines[size_t(y)]);
        acc.Intersect(neighbours.Get());
        acc.AppendTo(out);
    }
    return Build(image.GetWidth(), h, out);
}

CRLEImage DilateTexture(const CRLEImage& image, int n) {
    if (n == 0) return image;
    return DilateHorizontally(DilateVertically(image, n), n);
}

CRLEImage SpliceRect(const CRLEImage& base, const CRLEImage& insert, const Mrw::CRect& rect) {
    const int w = base.GetWidth(), h = base.GetHeight();
    if (insert.GetWidth() != w || insert.GetHeight() != h) Mrw::GenerateInternalError(kSource, 327);
    Mrw::CRect r;
    if (!r.IntersectRect(rect, Mrw::CRect(0, 0, w, h))) return base;
    const auto baseLines = Lines(base), insertLines = Lines(insert);
    std::vector<uint32_t> out;
    CLineBuffer line;
    for (int y = 0; y < h; ++y) {
        if (y < r.top || y >= r.bottom) {
            line.Set(baseLines[size_t(y)]);
        } else {
            // Three clipped pieces make the line, so a base run crossing an edge of r keeps only
            // its part outside; a piece of no width adds nothing.
            line.SetEmpty();
            ClipInto(line, baseLines[size_t(y)], 0, r.left);
            ClipInto(line, insertLines[size_t(y)], r.left, r.right);
            ClipInto(line, baseLines[size_t(y)], r.right, w);
        }
        line.AppendTo(out);
    }
    return Build(w, h, out);
}
