// Line and page layout, the rendering of every glyph into its own mask, composition of the
// gray and bilevel images, degradation and the truth of every block, line and cluster.
#include "data/render/Renderer.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "data/render/Compose.h"
#include "data/render/ModuleBridge.h"
#include "data/render/RenderErrors.h"

namespace LumenRender {
namespace {

Mrw::CUnicodeString U(const std::string& s) { return Mrw::CUnicodeString::FromUtf8(s); }
Mrw::CUnicodeString U16(const std::u16string& s) { return Mrw::CUnicodeString(std::u16string_view(s)); }

// Rounds a 1/64 pixel length up to whole pixels: 64 gives 1, 65 gives 2 and 0 stays 0. Sizes are
// taken this way so that space reserved for text is not a fraction too small.
int CeilPx(std::int64_t v26) { return int((v26 + 63) >> 6); }

// Tests UTF-16 units one by one. Format characters count as blank beside spaces and controls, so a
// text of nothing but joiners is blank, and so is an empty one. Half of a surrogate pair is none
// of these and makes the text non-blank.
bool IsBlank(std::u16string_view text) {
    for (char16_t c : text)
        if (!u_isUWhiteSpace(c) && !u_iscntrl(c) && u_charType(c) != U_FORMAT_CHAR) return false;
    return true;
}

// Where one line goes and the slot of the page it owns.
struct SLineSlot {
    Mrw::CRect slot;
    int block = 0;
};

// Holds the state of one page. RenderLinePage or RenderPage runs first and fills masks, truth and
// m_slots; Compose then draws the masks and finishes the truth, calling Binarize when the request
// asks for it. Clusters refer to masks by index into the result, so the order of the kept masks
// must not change in between.
class CPageRenderer {
public:
    CPageRenderer(const SRenderRequest& request, const CRenderFont& font, SRenderResult& out)
        : m_request(request), m_font(font), m_out(out) {}

    void RenderLinePage(const std::u16string& text);
    void RenderPage(const std::u16string& text);
    void Compose();
    // The bilevel image from the gray one by the module's binarizer, a band for every line and
    // drop capital; pixels outside every band are paper.
    void Binarize();

private:
    struct SColumnCursor {
        int column = 0;
        int row = 0;  // slot index within the column
    };

    int AscPx() const { return CeilPx(m_font.Ascender()); }
    int DescPx() const { return CeilPx(m_font.Descender()); }
    // Baseline distance, rounded up: metrics adding to 1290 with spacing 1.5 give 1935 / 64 =
    // 30.2, so 31 pixels. The floor of 1 keeps the row count in RenderPage from looping forever.
    int LineAdvancePx() const {
        double h = double(m_font.Ascender() + m_font.Descender() + m_font.LineGap()) * m_request.page.lineSpacing;
        return std::max(1, int(std::ceil(h / 64)));
    }
    // Streams are created in order up to the one asked for; line n has stream n + 1, as stream 0
    // belongs to the page. One stream serves a line's angle, jitter, threshold and noise in turn,
    // so adding a draw shifts the later ones of that line but not those of other lines. Growing
    // the vector can move the streams: don't hold the reference across a call for a higher line.
    CRenderRandom& LineRandom(int line) {
        while (int(m_lineRandom.size()) <= line)
            m_lineRandom.emplace_back(m_request.seed, std::uint64_t(m_lineRandom.size()) + 1);
        return m_lineRandom[line];
    }
    // Without skew nothing is drawn from the stream, so the line's later random values are the
    // same as if skew did not exist.
    double LineAngle(CRenderRandom& random) const {
        if (m_request.degradation.skewDegrees <= 0) return 0;
        return m_request.degradation.skewDegrees * random.Symmetric();
    }
    // Renders a shaped run with its origin at (ox, oy) in 1/64 pixel into line.
    void RenderRun(const CRenderFont& font, const std::u16string& text, const SShapedRun& run,
                   std::int32_t ox, std::int32_t oy, double angleDeg, CRenderRandom& random,
                   bool underline, SLineTruth& line);
    // Both images W x H in the storage the result already has; Compose makes them paper, row
    // band by row band just before it draws there, while the rows are in the cache.
    void ResetImages(int W, int H) {
        m_out.gray.width = m_out.bits.width = W;
        m_out.gray.height = m_out.bits.height = H;
        const std::size_t n = std::size_t(W) * H;
        // Holds only if both vectors are reallocated. When just one is, both are cleared by
        // PaperUpTo, since a reused one still has the pixels of an earlier page.
        bool fresh = true;  // both newly allocated, hence zero already
        for (auto* px : {&m_out.gray.ink, &m_out.bits.bits}) {
            if (px->capacity() < n) {
                std::vector<std::uint8_t>().swap(*px);  // nothing to copy
            } else {
                fresh = false;
            }
            px->resize(n);
        }
        // With H here PaperUpTo has nothing left to do; with 0 it clears the rows as Compose
        // reaches them.
        m_paperRows = fresh ? H : 0;
    }
    // Rows [m_paperRows, bottom) of both images become paper.
    void PaperUpTo(int bottom) {
        // The limit only moves down the page, so rows that may already have ink are not cleared
        // again.
        if (bottom <= m_paperRows) return;
        const std::size_t w = std::size_t(m_out.gray.width);
        // With a width of 100, 20 rows done and bottom 50, this clears 3000 pixels from offset
        // 2000.
        const std::size_t from = m_paperRows * w, n = (bottom - m_paperRows) * w;
        std::fill_n(m_out.gray.ink.begin() + from, n, 0);
        std::fill_n(m_out.bits.bits.begin() + from, n, 0);
        m_paperRows = bottom;
    }
    // The mask a glyph is rendered into next: one of the result's, its storage reused.
    SGlyphMask& NextMask();
    // Keeps NextMask() clipped to the page when it has ink there: its index, else -1.
    int KeepMask();
    void SetGrapheme(SClusterTruth& c, int block, int line, int index);
    // Width in 1/64 pixel of the text shaped alone; next to other words it may come out different,
    // which is why RenderPage measures the joined line again.
    std::int32_t Width(const std::u16string& text) const { return m_font.Shape(text).width; }

    const SRenderRequest& m_request;
    const CRenderFont& m_font;
    SRenderResult& m_out;
    std::vector<CRenderRandom> m_lineRandom;
    std::vector<SLineSlot> m_slots;  // one per line, in the order of the lines
    int m_paperRows = 0;             // rows above it are paper or drawn on
    // Texts the catalog lacks are remembered too, with false as the first value, so they are not
    // looked up again.
    std::unordered_map<std::u16string, std::pair<bool, int>> m_graphemes;  // found, id
    std::size_t m_maskCount = 0;  // masks kept; the result may hold more from an earlier page
};

// Does not count the mask: until KeepMask accepts it, the next call returns the same one and its
// content is overwritten. The reference may dangle once a later call adds a mask.
SGlyphMask& CPageRenderer::NextMask() {
    if (m_maskCount == m_out.masks.size()) m_out.masks.emplace_back();
    return m_out.masks[m_maskCount];
}

int CPageRenderer::KeepMask() {
    // Clip to the page, so that boxes and images agree; rows move up in place.
    SGlyphMask& mask = m_out.masks[m_maskCount];
    Mrw::CRect page(0, 0, m_out.gray.width, m_out.gray.height), clip;
    // Entirely off the page: m_maskCount stays, and the slot goes to the next glyph.
    if (!clip.IntersectRect(mask.box, page)) return -1;
    if (clip != mask.box) {
        // Rows are packed to the clipped width from the top down. For a box 12 wide cut by 2 on
        // the left, the second row moves from offset 14 to 10. A target never lies past its
        // source, so rows still to be moved are intact, but the two can overlap, hence memmove.
        const std::size_t bw = std::size_t(mask.box.Width()), cw = std::size_t(clip.Width());
        for (int y = clip.top; y < clip.bottom; ++y)
            std::memmove(mask.coverage.data() + std::size_t(y - clip.top) * cw,
                         mask.coverage.data() + std::size_t(y - mask.box.top) * bw + (clip.left - mask.box.left),
                         cw);
        mask.coverage.resize(cw * std::size_t(clip.Height()));
        mask.box = clip;
        // The old ink box may reach past the cut, so it is measured again on what remains.
        mask.ink = mask.InkBox();
    }
    // Glyphs without ink take no index, so Compose does not draw them and their cluster simply has
    // no mask for them.
    if (mask.ink.IsRectEmpty()) return -1;
    return int(m_maskCount++);
}

// Fills the grapheme fields from the cluster's text. The three numbers serve only the report of
// missing graphemes; a drop capital passes -1 as its line.
void CPageRenderer::SetGrapheme(SClusterTruth& c, int block, int line, int index) {
    // A page has few distinct cluster texts; each is looked up in the catalog once.
    auto it = m_graphemes.find(c.text);
    if (it == m_graphemes.end()) {
        int id = 0;
        bool found = FindClusterGrapheme(c.text, id);
        it = m_graphemes.emplace(c.text, std::make_pair(found, id)).first;
    }
    c.hasGrapheme = it->second.first;
    c.grapheme = it->second.second;
    // Reported for each cluster it occurs in, not once per distinct text, so every position can be
    // found.
    if (!c.hasGrapheme) m_out.truth.missingGraphemes.push_back({block, line, index, c.text});
}

// Splits the text into clusters by the glyphs' cluster offsets, then walks the glyphs with an
// unrotated pen and rotates each position about (ox, oy). Kept masks are added to the result and
// their indexes to the clusters. Baseline, edges, flags and the line's box are left to the caller
// and to Compose.
void CPageRenderer::RenderRun(const CRenderFont& font, const std::u16string& text, const SShapedRun& run,
                              std::int32_t ox, std::int32_t oy, double angleDeg,
                              CRenderRandom& random, bool underline, SLineTruth& line) {
    double a = angleDeg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    std::vector<int> starts;
    // Glyphs come in visual order, so offsets may fall or repeat. Offsets 3, 3, 1, 0 in a text of
    // 5 units become starts 0, 1, 3, and the clusters are units 0, 1 to 2 and 3 to 4, in text
    // order.
    for (const auto& g : run.glyphs) starts.push_back(g.cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::size_t first = line.clusters.size();
    line.clusters.resize(first + starts.size());
    // One shift per cluster, not per glyph, so a base and its marks move together. The draws
    // follow text order and are finished before the first glyph is rendered.
    std::vector<std::int32_t> jitter(starts.size(), 0);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        int end = i + 1 < starts.size() ? starts[i + 1] : int(text.size());
        line.clusters[first + i].text = text.substr(starts[i], end - starts[i]);
        if (m_request.degradation.baselineJitter > 0)
            jitter[i] = std::int32_t(std::lround(m_request.degradation.baselineJitter * 64 * random.Symmetric()));
    }
    std::vector<bool> seen(starts.size(), false);
    std::int64_t penX = 0, penY = 0;
    // Rotation with y growing downward, so a positive angle makes the line fall to the right: at 1
    // degree a point 100 pixels along is about 1.75 pixels lower.
    auto place = [&](std::int64_t dx, std::int64_t dy, std::int32_t& x, std::int32_t& y) {
        x = ox + std::int32_t(std::lround(dx * c - dy * s));
        y = oy + std::int32_t(std::lround(dx * s + dy * c));
    };
    for (const auto& g : run.glyphs) {
        // Every cluster offset is in starts, so the search finds an exact match and k is the
        // cluster's place in text order.
        std::size_t k = std::lower_bound(starts.begin(), starts.end(), g.cluster) - starts.begin();
        SClusterTruth& cl = line.clusters[first + k];
        // Glyph 0 is the font's missing glyph. It stops the rendering for visible text, but
        // spaces, controls and format characters may lack a glyph.
        if (g.glyph == 0 && !IsBlank(cl.text))
            Mrw::GenerateCheck(ERR_RENDER_NO_GLYPH, U(font.Path()), U16(cl.text));
        std::int32_t x, y;
        if (!seen[k]) {
            seen[k] = true;
            // The recorded pen is that of the cluster's first glyph in visual order, with jitter
            // and rotation but without the glyph's own offset.
            place(penX, penY + jitter[k], x, y);
            cl.penX = x / 64.0;
            cl.penY = y / 64.0;
        }
        // Summed over the cluster's glyphs along the unrotated baseline, so skew does not shorten
        // it.
        cl.advance += g.xAdvance / 64.0;
        place(penX + g.xOffset, penY + g.yOffset + jitter[k], x, y);
        font.RenderGlyph(g.glyph, x, y, c, s, NextMask());
        int m = KeepMask();
        if (m >= 0) {
            cl.masks.push_back(m);
            cl.ink.UnionRect(cl.ink, m_out.masks[m].ink);
        }
        // The pen moves even when the glyph left no mask, or the glyphs after a space would close
        // up.
        penX += g.xAdvance;
        penY += g.yAdvance;
    }
    line.rightToLeft = run.rightToLeft;
    line.skewDegrees = angleDeg;
    if (underline) {
        // The bar is centred on the underline position: position 100 and thickness 50 give 75 to
        // 125. It runs from the origin to the final pen and takes the line's rotation, but not the
        // clusters' jitter.
        std::int32_t y0 = font.UnderlinePosition() - font.UnderlineThickness() / 2;
        NextMask() = font.RenderBar(ox, oy, 0, y0, std::int32_t(penX), y0 + font.UnderlineThickness(), c, s);
        int m = KeepMask();
        if (m >= 0) {
            line.hasUnderline = true;
            line.underlineMask = m;
            line.underline = m_out.masks[m].ink;
        }
    }
}

// Lays the whole text out as one line in one block. A page width or height of 0 means as large as
// needed; a given size is checked, and the text is neither wrapped nor shrunk.
void CPageRenderer::RenderLinePage(const std::u16string& text) {
    const SPageLayout& p = m_request.page;
    if (text.find(u'\n') != std::u16string::npos)
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"line text", u"a line break (use a page layout)");
    SShapedRun run = m_font.Shape(text);
    CRenderRandom& random = LineRandom(0);
    double angle = LineAngle(random);
    int widthPx = CeilPx(run.width);
    double s = std::sin(angle * M_PI / 180);
    // Height the skew adds over the line's width: 1000 pixels at 1 degree give 17.45, so 18, plus
    // 1 for the rounding of positions.
    int extra = int(std::ceil(std::abs(s) * widthPx)) + (angle != 0 ? 1 : 0);
    int ulBottom = CeilPx(m_font.UnderlinePosition() + m_font.UnderlineThickness());
    // An underline can reach below the descender, so the deeper of the two decides the height.
    int below = std::max(DescPx(), m_request.underline ? ulBottom : 0);
    int needW = p.marginLeft + widthPx + p.marginRight;
    int needH = p.marginTop + AscPx() + below + extra + p.marginBottom;
    int W = p.width ? p.width : needW, H = p.height ? p.height : needH;
    if (W < needW || H < needH)
        Mrw::GenerateCheck(ERR_RENDER_NO_FIT, u"the line",
                           U("a page of " + std::to_string(W) + " x " + std::to_string(H) + " pixels"));
    ResetImages(W, H);
    // With a negative angle the right end rises above the baseline, so the origin starts lower by
    // the same amount; with a positive one the extra height is used below.
    int baseline = p.marginTop + AscPx() + (s < 0 ? extra : 0);
    // Right-to-left text is set against the right margin only on a page of given width. On a
    // fitted page both formulas give the same place.
    int ox = run.rightToLeft && p.width ? W - p.marginRight - widthPx : p.marginLeft;
    SBlockTruth block;
    SLineTruth line;
    RenderRun(m_font, text, run, ox * 64, baseline * 64, angle, random, m_request.underline, line);
    line.baseline = baseline;
    line.top = baseline - AscPx();
    line.left = ox;
    line.right = ox + widthPx;
    line.flags = kLineEndsText;
    block.lines.push_back(std::move(line));
    m_out.truth.blocks.push_back(std::move(block));
    m_slots.push_back({Mrw::CRect(0, 0, W, H), 0});
}

// Fills columns row by row with greedily broken paragraphs. Text that does not fit is an error,
// not cut off. Each line adds one entry to its block and one to m_slots; Compose and Binarize
// depend on these staying in step.
void CPageRenderer::RenderPage(const std::u16string& text) {
    const SPageLayout& p = m_request.page;
    int W = p.width, H = p.height;
    if (W <= 0 || H <= 0 || W > 20000 || H > 20000)
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"page size",
                           U(std::to_string(W) + " x " + std::to_string(H)));
    // The spacing test is written as a negation so that NaN, which fails both comparisons, is
    // refused too.
    if (p.columns < 1 || p.columns > 16 || p.columnGap < 0 || p.marginLeft < 0 || p.marginRight < 0 ||
        p.marginTop < 0 || p.marginBottom < 0 || !(p.lineSpacing >= 0.5 && p.lineSpacing <= 10) ||
        p.dropCapLines < 0 || p.dropCapLines > 10)
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"page layout", u"margins, columns or spacing");
    // A width of 1000 with margins of 50, two columns and a gap of 40 leaves 860 / 2 = 430 pixels
    // each.
    int colWidth = (W - p.marginLeft - p.marginRight - (p.columns - 1) * p.columnGap) / p.columns;
    // The last row needs room for ascender and descender, not a full advance. With height 200,
    // margins 10, advance 30 and 24 pixels of glyph height, row 5 ends at 184, within 190, so
    // there are 6 rows.
    int rows = 0;
    while (p.marginTop + rows * LineAdvancePx() + AscPx() + DescPx() <= H - p.marginBottom) ++rows;
    if (colWidth <= 0 || rows == 0)
        Mrw::GenerateCheck(ERR_RENDER_NO_FIT, u"one line", U("a page of " + std::to_string(W) + " x " +
                                                              std::to_string(H) + " pixels with its margins"));
    ResetImages(W, H);
    std::int32_t space = Width(u" ");
    // Em in horizontal pixels: 12 points at 300 dpi are 50.
    double em = m_request.font.sizePt * m_request.font.xDpi / 72;

    // Paragraphs are the lines of the text; empty ones only separate.
    std::vector<std::u16string> paragraphs;
    for (std::size_t start = 0; start <= text.size();) {
        // When no line break is left, find returns npos and the minimum turns it into the end of
        // the text; start then passes the size and the loop ends.
        std::size_t end = std::min(text.find(u'\n', start), text.size());
        std::u16string par = text.substr(start, end - start);
        if (!IsBlank(par)) paragraphs.push_back(par);
        start = end + 1;
    }

    SColumnCursor cur;
    int lineNumber = 0;
    auto slotRect = [&](const SColumnCursor& c) {
        int left = p.marginLeft + c.column * (colWidth + p.columnGap);
        int top = p.marginTop + c.row * LineAdvancePx();
        return Mrw::CRect(left, top, left + colWidth, top + LineAdvancePx());
    };
    // May leave the column one past the last. That is no error until another line needs the slot,
    // so the column is checked before each use and not here.
    auto nextSlot = [&](SColumnCursor& c) {
        if (++c.row >= rows) {
            c.row = 0;
            ++c.column;
        }
    };
    for (std::size_t pi = 0; pi < paragraphs.size(); ++pi) {
        std::u16string par = paragraphs[pi];
        // At the top of a column the gap is left out, so a block never starts with an empty row
        // there.
        if (pi > 0 && cur.row > 0) nextSlot(cur);  // one empty line between blocks
        if (cur.column >= p.columns) Mrw::GenerateCheck(ERR_RENDER_NO_FIT, u"the text", u"the page");
        m_out.truth.blocks.emplace_back();
        // An index and not a reference, because blocks grows when the paragraph is split over
        // columns.
        int blockIndex = int(m_out.truth.blocks.size()) - 1;

        // The drop capital takes the first character of the first paragraph.
        int indentLines = 0, indentPx = 0;
        if (pi == 0 && p.dropCapLines > 0) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> chars(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            // The string borrows par's buffer instead of copying it, so the boundary must be found
            // before par is cut below.
            icu::UnicodeString us(false, par.data(), int32_t(par.size()));
            chars->setText(us);
            int end = U_SUCCESS(status) ? chars->following(0) : 1;
            // A paragraph of a single character gets no drop capital, as no text would remain
            // beside it. A cap height of 0 would divide by zero in the scaling.
            if (end > 0 && end < int(par.size()) && m_font.CapHeight() > 0) {
                if (p.dropCapLines > rows)
                    Mrw::GenerateCheck(ERR_RENDER_NO_FIT, u"the drop capital", u"a column");
                std::u16string capText = par.substr(0, end);
                par = par.substr(end);
                // The capital stands on the baseline of its last row and reaches the cap height of
                // the first. With 3 lines, an advance of 30 pixels and a cap height of 1280, it is
                // 3840 + 1280 = 5120 high, so 12 points become 48.
                double capPx = double(p.dropCapLines - 1) * LineAdvancePx() * 64 + m_font.CapHeight();
                auto capFont = m_font.Resized(m_request.font.sizePt * capPx / m_font.CapHeight());
                SShapedRun run = capFont->Shape(capText);
                Mrw::CRect first = slotRect(cur);
                int baseline = first.top + AscPx() + (p.dropCapLines - 1) * LineAdvancePx();
                // Only a container for RenderRun's clusters; the masks themselves go to the
                // result's common list. The jitter comes from the stream of the first text line,
                // before that line draws its own angle.
                SLineTruth holder;
                RenderRun(*capFont, capText, run, first.left * 64, baseline * 64, 0, LineRandom(lineNumber),
                          false, holder);
                SBlockTruth& b = m_out.truth.blocks[blockIndex];
                b.hasDropCap = true;
                b.dropCap.cluster = holder.clusters.empty() ? SClusterTruth() : holder.clusters[0];
                // One character may be shaped into several clusters; they are joined into one so
                // that the truth has a single drop capital. The pen stays that of the first.
                for (std::size_t i = 1; i < holder.clusters.size(); ++i) {
                    auto& more = holder.clusters[i];
                    b.dropCap.cluster.text += more.text;
                    b.dropCap.cluster.advance += more.advance;
                    b.dropCap.cluster.ink.UnionRect(b.dropCap.cluster.ink, more.ink);
                    b.dropCap.cluster.masks.insert(b.dropCap.cluster.masks.end(), more.masks.begin(), more.masks.end());
                }
                b.dropCap.lineIndex = 0;
                SetGrapheme(b.dropCap.cluster, blockIndex, -1, 0);
                indentLines = p.dropCapLines;
                // The gap to the text is a quarter em, rounded up: 13 pixels for an em of 50.
                indentPx = CeilPx(run.width) + int(std::ceil(em / 4));
            }
        }

        std::vector<std::u16string> words;
        // Only U+0020 separates words. Runs of spaces give no empty words, and the line is joined
        // again with single spaces.
        for (std::size_t start = 0; start < par.size();) {
            std::size_t end = std::min(par.find(u' ', start), par.size());
            if (end > start) words.push_back(par.substr(start, end - start));
            start = end + 1;
        }
        int blockLine = 0;
        std::size_t w = 0;
        while (w < words.size()) {
            if (cur.column >= p.columns) Mrw::GenerateCheck(ERR_RENDER_NO_FIT, u"the text", u"the page");
            // The capital stays behind in the earlier column, so the lines here are not indented
            // even if the indented rows were not used up.
            if (blockLine > 0 && cur.row == 0) {
                // The paragraph goes on in the next column: a new block there.
                m_out.truth.blocks.emplace_back();
                blockIndex = int(m_out.truth.blocks.size()) - 1;
                blockLine = 0;
                indentLines = 0;
            }
            Mrw::CRect slot = slotRect(cur);
            int indent = blockLine < indentLines ? indentPx : 0;
            std::int64_t avail = std::int64_t(colWidth - indent) * 64;
            // Greedy: words by their own widths, then the whole line checked once shaped.
            std::size_t n = 0;
            std::int64_t sum = 0;
            // With 6400 available, words of 3000, 2500 and 1000 and a space of 300, the sum goes
            // to 3000, then 5800; the third would make 7100, so n is 2.
            while (w + n < words.size()) {
                std::int64_t add = Width(words[w + n]) + (n ? space : 0);
                if (sum + add > avail) break;
                sum += add;
                ++n;
            }
            // Words are not broken, so one wider than the column cannot be placed at all. This
            // also guarantees that w advances.
            if (n == 0)
                Mrw::GenerateCheck(ERR_RENDER_NO_FIT, U16(u"the word \"" + words[w] + u"\""),
                                   U("a column of " + std::to_string(colWidth - indent) + " pixels"));
            std::u16string lineText;
            SShapedRun run;
            // Shaping the joined words can make them wider than their sum. Words are given back
            // from the end until the line fits, but at least one stays, whose width is checked
            // after the loop.
            for (;;) {
                lineText.clear();
                for (std::size_t i = 0; i < n; ++i) lineText += (i ? u" " : u"") + words[w + i];
                run = m_font.Shape(lineText);
                if (run.width <= avail || n == 1) break;
                --n;
            }
            if (run.width > avail)
                Mrw::GenerateCheck(ERR_RENDER_NO_FIT, U16(u"the word \"" + words[w] + u"\""),
                                   U("a column of " + std::to_string(colWidth - indent) + " pixels"));
            int widthPx = CeilPx(run.width);
            // Right-to-left lines end at the slot's right edge. The indent was already taken from
            // avail, so they still keep clear of the drop capital on the left.
            int ox = run.rightToLeft ? slot.right - widthPx : slot.left + indent;
            int baseline = slot.top + AscPx();
            CRenderRandom& random = LineRandom(lineNumber);
            double angle = LineAngle(random);
            SLineTruth line;
            RenderRun(m_font, lineText, run, ox * 64, baseline * 64, angle, random, m_request.underline, line);
            line.baseline = baseline;
            line.top = baseline - AscPx();
            line.left = ox;
            line.right = ox + widthPx;
            // Set on the last line of the paragraph only, not on a line where it merely goes on in
            // the next column.
            if (w + n == words.size()) line.flags = kLineEndsText;
            m_out.truth.blocks[blockIndex].lines.push_back(std::move(line));
            // The index here equals lineNumber, so Compose finds the stream this line already
            // uses.
            m_slots.push_back({slot, blockIndex});
            ++lineNumber;
            ++blockLine;
            w += n;
            nextSlot(cur);
        }
    }
}

// Turns the kept masks into the images, completes boxes, bands and graphemes, then applies the
// degradation. It runs after layout and before DoubleRows. Truth boxes come from the undegraded
// masks, so blur, noise and dropouts do not move them.
void CPageRenderer::Compose() {
    // Drops masks an earlier, fuller page left behind; otherwise they would be drawn on this one.
    m_out.masks.resize(m_maskCount);
    SGrayImage& gray = m_out.gray;
    SBitImage& bits = m_out.bits;
    // Coverages combine as independent inks: a + b - ab.
    // Any row a mask reaches is made paper before the first mask is drawn there (masks go line
    // by line, so that is mostly the band of its line).
    for (const auto& m : m_out.masks) {
        if (m.box.IsRectEmpty()) continue;
        // Must come before the drawing: cleared later, the rows would lose this mask's ink, and
        // uncleared they would mix it with an earlier page.
        PaperUpTo(m.box.bottom);
        ComposeMask(m, gray, bits);
    }
    // Rows below the last mask were not reached and may still show the previous page.
    PaperUpTo(gray.height);
    // Truth boxes and metrics.
    int xh = int(std::lround(m_font.XHeight() / 64.0)), ch = int(std::lround(m_font.CapHeight() / 64.0));
    int lineNo = 0;
    for (std::size_t b = 0; b < m_out.truth.blocks.size(); ++b) {
        SBlockTruth& block = m_out.truth.blocks[b];
        for (std::size_t l = 0; l < block.lines.size(); ++l) {
            SLineTruth& line = block.lines[l];
            line.xHeight = xh;
            line.capHeight = ch;
            for (std::size_t c = 0; c < line.clusters.size(); ++c) {
                line.box.UnionRect(line.box, line.clusters[c].ink);
                SetGrapheme(line.clusters[c], int(b), int(l), int(c));
            }
            line.box.UnionRect(line.box, line.underline);
            // The band covers the nominal height and grows where ink goes beyond it, as with tall
            // marks, jitter or skew. A line without ink keeps the nominal band.
            line.bandTop = line.top;
            line.bandBottom = line.baseline + DescPx();
            if (!line.box.IsRectEmpty()) {
                line.bandTop = std::min(line.bandTop, line.box.top);
                line.bandBottom = std::max(line.bandBottom, line.box.bottom);
            }
            block.box.UnionRect(block.box, line.box);
            ++lineNo;
        }
        if (block.hasDropCap) block.box.UnionRect(block.box, block.dropCap.cluster.ink);
    }

    const SDegradation& d = m_request.degradation;
    // Both images are already complete here, as ComposeMask drew into each of them.
    if (!d.ChangesPixels() && !m_request.binarize) return;
    BlurGray(gray, d.blurSigma);
    // Each pixel of a line's slot takes its noise and threshold from that line's stream, the
    // rest of the page from the page's own stream.
    std::vector<int> owner(gray.ink.size(), -1);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Mrw::CRect r;
        if (!r.IntersectRect(m_slots[i].slot, Mrw::CRect(0, 0, gray.width, gray.height))) continue;
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(owner.begin() + std::size_t(y) * gray.width + r.left, r.Width(), int(i));
    }
    CRenderRandom pageRandom(m_request.seed, 0);
    // One draw per line, taken before the noise. It is made even when Binarize will ignore these
    // thresholds, so the noise is the same in both modes.
    std::vector<int> threshold(m_slots.size(), kInkThreshold);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (d.thresholdJitter > 0)
            threshold[i] = kInkThreshold + int(std::lround(d.thresholdJitter * LineRandom(int(i)).Symmetric()));
    // The streams advance pixel by pixel in row order, so another order of traversal would give
    // different noise for the same seed.
    for (std::size_t i = 0; i < gray.ink.size(); ++i) {
        int o = owner[i];
        CRenderRandom& r = o < 0 ? pageRandom : LineRandom(o);
        gray.ink[i] = NoisePixel(gray.ink[i], d, r);
    }
    if (m_request.binarize) {
        Binarize();
    } else {
        for (std::size_t i = 0; i < gray.ink.size(); ++i) {
            int o = owner[i];
            bits.bits[i] = gray.ink[i] >= (o < 0 ? kInkThreshold : threshold[o]) ? 1 : 0;
        }
    }
    // Comes after both ways of making the bilevel image, so thresholding cannot undo it, and uses
    // the page's stream where the noise left it.
    AddDropouts(gray, bits, d.dropout, pageRandom);
}

void CPageRenderer::Binarize() {
    SBitImage& bits = m_out.bits;
    // The bits drawn by ComposeMask are discarded; only what the bands below yield remains.
    std::fill(bits.bits.begin(), bits.bits.end(), 0);
    int resolution = m_request.font.xDpi;
    // Counts on across blocks, since m_slots is one flat list in the order of blocks and their
    // lines.
    std::size_t slot = 0;
    for (const auto& block : m_out.truth.blocks) {
        if (block.hasDropCap && !block.dropCap.cluster.ink.IsRectEmpty()) {
            const Mrw::CRect& r = block.dropCap.cluster.ink;
            // An eighth of the height but at least 2 pixels: 10 for a capital of 80, 2 for one of
            // 8.
            int margin = std::max(2, r.Height() / 8);
            BinarizeGrayBand(m_out.gray, resolution, r.top - margin, r.bottom + margin, r.top, r.bottom,
                             r.left - margin, r.right + margin, bits);
        }
        for (const auto& line : block.lines) {
            if (slot >= m_slots.size()) MRW_INTERNAL_ERROR();
            const Mrw::CRect& s = m_slots[slot++].slot;
            // Ink can overhang the column on either side, so the band widens to include it. An
            // empty box is ignored, as its coordinates mean nothing.
            int left = std::min(s.left, line.box.IsRectEmpty() ? s.left : line.box.left);
            int right = std::max(s.right, line.box.IsRectEmpty() ? s.right : line.box.right);
            BinarizeGrayBand(m_out.gray, resolution, line.bandTop, line.bandBottom, line.top, line.baseline,
                             left, right, bits);
        }
    }
}

// Repeats each pixel row and doubles the vertical measures of the truth to match. Horizontal
// values, such as penX, advance and the left and right edges, stay.
void DoubleRows(SRenderResult& out) {
    // In place, from the last row up: rows 2y and 2y + 1 lie at or after row y.
    auto doubleImage = [](std::vector<std::uint8_t>& px, int width, int height) {
        px.resize(px.size() * 2);
        // With 3 rows, row 2 goes to 5 and 4, row 1 to 3 and 2, row 0 to 1. From the top down, row
        // 0 would overwrite row 1 before it was copied. Row 0 already stands in its place, so it
        // is not copied onto itself.
        for (int y = height - 1; y >= 0; --y) {
            auto row = px.begin() + std::size_t(y) * width;
            std::copy_n(row, width, px.begin() + std::size_t(2 * y + 1) * width);
            if (y > 0) std::copy_n(row, width, px.begin() + std::size_t(2 * y) * width);
        }
    };
    // The images are doubled while their heights still hold the old row count; the heights follow.
    doubleImage(out.gray.ink, out.gray.width, out.gray.height);
    doubleImage(out.bits.bits, out.bits.width, out.bits.height);
    out.gray.height *= 2;
    out.bits.height *= 2;
    auto rect = [](Mrw::CRect& r) {
        if (!r.IsRectEmpty()) {
            r.top *= 2;
            r.bottom *= 2;
        }
    };
    for (auto& m : out.masks) {
        // The coverage must be doubled before the box, whose height tells how many rows there are.
        doubleImage(m.coverage, m.box.Width(), m.box.Height());
        rect(m.box);
        rect(m.ink);
    }
    auto cluster = [&](SClusterTruth& c) {
        c.penY *= 2;
        rect(c.ink);
    };
    for (auto& b : out.truth.blocks) {
        rect(b.box);
        // The drop capital is not among the clusters of the lines and needs its own call.
        if (b.hasDropCap) cluster(b.dropCap.cluster);
        for (auto& l : b.lines) {
            rect(l.box);
            rect(l.underline);
            l.baseline *= 2;
            l.top *= 2;
            l.bandTop *= 2;
            l.bandBottom *= 2;
            l.xHeight *= 2;
            l.capHeight *= 2;
            for (auto& c : l.clusters) cluster(c);
        }
    }
}

}  // namespace

// Smallest box around the pixels at or above kInkThreshold, in page coordinates with right and
// bottom exclusive: ink in columns 3 to 7 gives left 3 and right 8. Fainter coverage does not
// count.
Mrw::CRect SGlyphMask::InkBox() const {
    Mrw::CRect r;
    int w = box.Width();
    // The edges start inverted, so the first ink pixel sets them and a mask without ink fails the
    // test at the end, giving the default rectangle.
    int l = box.right, t = box.bottom, rr = box.left, b = box.top;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (coverage[std::size_t(y - box.top) * w + (x - box.left)] >= kInkThreshold) {
                l = std::min(l, x);
                rr = std::max(rr, x + 1);
                t = std::min(t, y);
                b = std::max(b, y + 1);
            }
    if (rr > l && b > t) r = Mrw::CRect(l, t, rr, b);
    return r;
}

// Converts UTF-8 to UTF-16 in two passes, one for the length and one for the text, then composes
// it to NFC so that equal text gives equal clusters however it was encoded. The source is used
// only in the error.
std::u16string NormalizeText(const std::string& utf8, const std::string& source) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Without a buffer ICU reports an overflow as well as the length. That is expected, so only
    // the invalid character status is treated as an error here.
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), int32_t(utf8.size()), &status);
    if (status == U_INVALID_CHAR_FOUND || utf8.find('\0') != std::string::npos)
        Mrw::GenerateCheck(ERR_RENDER_BAD_UTF8, U(source));
    std::u16string raw(std::size_t(length), u'\0');
    // ICU functions do nothing when they receive a failure status, so the overflow must be cleared
    // before the second pass.
    status = U_ZERO_ERROR;
    u_strFromUTF8(raw.data(), length, nullptr, utf8.data(), int32_t(utf8.size()), &status);
    if (U_FAILURE(status)) Mrw::GenerateCheck(ERR_RENDER_BAD_UTF8, U(source));
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) MRW_INTERNAL_ERROR();
    // The input borrows raw's buffer, which therefore has to live until normalize returns.
    icu::UnicodeString out = nfc->normalize(icu::UnicodeString(false, raw.data(), int32_t(raw.size())), status);
    if (U_FAILURE(status)) MRW_INTERNAL_ERROR();
    return std::u16string(out.getBuffer(), std::size_t(out.length()));
}

// Keeps opened fonts between pages, keyed by path, lock path and options. A returned reference is
// good only until the next Get, which may replace the font or empty the list.
struct CRenderer::SFonts {
    struct SEntry {
        std::string path, lockPath;
        SFontOptions options;
        std::unique_ptr<CRenderFont> font;
    };
    std::vector<SEntry> entries;

    // Sizes are compared exactly. An option that changes glyphs or metrics but is not compared
    // here would bring back a font made with the old value.
    static bool Same(const SFontOptions& a, const SFontOptions& b) {
        return a.sizePt == b.sizePt && a.xDpi == b.xDpi && a.yDpi == b.yDpi && a.ligatures == b.ligatures &&
               a.kerning == b.kerning && a.embolden == b.embolden && a.dotSize == b.dotSize;
    }
    const CRenderFont& Get(const std::string& path, const std::string& lockPath, const CFontLock& lock,
                           const SFontOptions& options) {
        const SFontLockEntry* locked = lock.Find(path);
        for (auto& e : entries)
            if (e.path == path && e.lockPath == lockPath && Same(e.options, options)) {
                const SFontLockEntry& had = e.font->LockEntry();
                // The lock is compared on each use, so a changed hash, package or version reopens
                // the font. A path the lock no longer has also goes back to the constructor
                // instead of being served from here.
                if (locked && locked->sha256 == had.sha256 && locked->package == had.package &&
                    locked->version == had.version)
                    return *e.font;
                // The new font is built before the old one is released, so if construction throws,
                // the entry still has a font.
                e.font = std::make_unique<CRenderFont>(path, lock, options);
                return *e.font;
            }
        // A few fonts are kept; a host going through many starts afresh now and then.
        if (entries.size() >= kMaxFonts) entries.clear();
        auto font = std::make_unique<CRenderFont>(path, lock, options);
        entries.push_back({path, lockPath, options, std::move(font)});
        return *entries.back().font;
    }
    static constexpr std::size_t kMaxFonts = 16;
};

CRenderer::CRenderer() : m_fonts(std::make_unique<SFonts>()) {}
// Defined here because destroying m_fonts needs the complete SFonts.
CRenderer::~CRenderer() = default;

// Opens its font anew on each call, since the temporary renderer takes its fonts with it. For many
// pages, keep one CRenderer and pass the same result to reuse its storage.
SRenderResult Render(const SRenderRequest& request) {
    SRenderResult out;
    CRenderer().Render(request, out);
    return out;
}

void CRenderer::Render(const SRenderRequest& request, SRenderResult& out) {
    request.degradation.Check();
    std::u16string text = NormalizeText(request.text, "the text");
    const std::string lockPath = request.lockPath.empty() ? CFontLock::DefaultPath() : request.lockPath;
    // Read again for each page, so that the font cache notices a changed lock.
    CFontLock lock = CFontLock::Load(lockPath);
    // Doubled rows: the page is laid out and rendered at half the height, in half the rows,
    // so that doubling gives the size and margins asked for.
    SRenderRequest half = request;
    if (request.doubleRows) {
        // An odd value has no exact half, and doubling would miss the size asked for. A height of
        // 0, which lets a line page find its own size, passes.
        if (request.font.yDpi % 2)
            Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"y resolution with doubled rows",
                               U(std::to_string(request.font.yDpi)));
        if (request.page.height % 2)
            Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"page height with doubled rows",
                               U(std::to_string(request.page.height)));
        // Vertical values only: 300 dpi and a height of 3300 become 150 and 1650. The jitter is in
        // rows and is halved too, while horizontal resolution, margins and width stay.
        half.font.yDpi /= 2;
        half.page.height /= 2;
        half.page.marginTop /= 2;
        half.page.marginBottom /= 2;
        half.degradation.baselineJitter /= 2;
    }
    const SFontOptions& options = half.font;
    const CRenderFont& font = m_fonts->Get(request.fontPath, lockPath, lock, options);

    // The truth starts empty, but images and masks keep their storage for ResetImages and NextMask
    // to reuse.
    out.truth = SPageTruth();
    SPageTruth& t = out.truth;
    t.fontPath = request.fontPath;
    t.fontPackage = font.LockEntry().package;
    t.fontVersion = font.LockEntry().version;
    t.fontSha256 = font.LockEntry().sha256;
    t.fontFamily = font.FamilyName();
    t.fontStyle = font.StyleName();
    t.sizePt = request.font.sizePt;
    t.xDpi = request.font.xDpi;
    t.yDpi = request.font.yDpi;
    // The resolution the glyphs were really drawn at, half of yDpi when rows are doubled.
    t.renderedYDpi = options.yDpi;
    t.textType = request.textType;
    t.textTypeCode = request.textTypeCode;
    t.seed = request.seed;
    t.ligatures = request.font.ligatures;

    // Keeps references to half, font and out, so the three must outlive it, and no other font may
    // be fetched meanwhile.
    CPageRenderer page(half, font, out);
    if (request.layout == ELayout::line)
        page.RenderLinePage(text);
    else
        page.RenderPage(text);
    page.Compose();
    if (request.doubleRows) DoubleRows(out);
    // Read after the doubling, so the truth gives the size of the final images.
    t.width = out.gray.width;
    t.height = out.gray.height;
}

}  // namespace LumenRender
