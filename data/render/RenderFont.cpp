// Opening fonts, shaping runs and rendering single glyphs, bars and dot-matrix glyphs.
#include "data/render/RenderFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "data/render/RenderErrors.h"
#include "platform/Marrow/Exception.h"

namespace LumenRender {

// Opens a font from verified bytes, shapes text into positioned glyphs, and draws glyphs and bars
// as coverage masks. Positions are in 1/64 pixel with y down, while FreeType and HarfBuzz count y
// up, so signs change wherever the two meet. Both constructors end in Open(), which sets the size
// and derives the metrics that the other methods rely on. Outline glyphs, dot-matrix glyphs and
// bars all finish in RenderOutline(). Fonts resized from one another share the library and the
// bytes, but each has a face of its own, because the size is part of the face.
struct CRenderFont::SShared {
    FT_Library library = nullptr;
    // FreeType reads a memory face in place, so these bytes must neither move nor change while a
    // face is open on them.
    std::vector<std::uint8_t> bytes;
    // The body runs before the members are destroyed, so the bytes still exist while the library
    // shuts down.
    ~SShared() {
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

Mrw::CUnicodeString U(const std::string& s) { return Mrw::CUnicodeString::FromUtf8(s); }

FT_Face Face(void* p) { return static_cast<FT_Face>(p); }
hb_font_t* HbFont(void* p) { return static_cast<hb_font_t*>(p); }

// The largest em, in pixels, that a request may ask for; it bounds every glyph mask.
constexpr double kMaxEmPixels = 2000;

// Length, in 1/64 pixel, of the pieces a turned bar is drawn in.
constexpr std::int32_t kBarPiece = 128 * 64;

// Glyph renderings kept at most; then the cache starts afresh.
constexpr std::size_t kMaxCachedGlyphs = 1 << 16;

// Renders an outline (y up, 1/64 pixel, relative to the origin) at (x, y) of the image (y
// down), turned clockwise by the angle; the outline is changed.
SGlyphMask RenderOutline(FT_Library library, FT_Outline* outline, std::int32_t x, std::int32_t y,
                         double cosA, double sinA) {
    SGlyphMask mask;
    if (outline->n_points == 0) return mask;
    if (sinA != 0 || cosA != 1) {
        // With y up this matrix turns clockwise: for cosA = 0 and sinA = 1 the point (64, 0), to
        // the right, goes to (0, -64), straight down.
        FT_Matrix m;
        m.xx = FT_Fixed(std::lround(cosA * 65536));
        m.xy = FT_Fixed(std::lround(sinA * 65536));
        m.yx = FT_Fixed(std::lround(-sinA * 65536));
        m.yy = FT_Fixed(std::lround(cosA * 65536));
        FT_Outline_Transform(outline, &m);
    }
    // Comes after the turn, so that the glyph turns about its own origin and not about the corner
    // of the image.
    FT_Outline_Translate(outline, x, -y);
    FT_BBox cbox;
    FT_Outline_Get_CBox(outline, &cbox);
    // Rounds outwards to whole pixels, also for negative values: xMin = -10 gives left = -1, and
    // xMax = 70 gives right = 133 >> 6 = 2.
    int left = int(cbox.xMin >> 6), right = int((cbox.xMax + 63) >> 6);
    int top = int((-cbox.yMax) >> 6), bottom = int((-cbox.yMin + 63) >> 6);
    if (right <= left || bottom <= top) return mask;
    // FreeType draws into a bitmap whose lower left corner is (0, 0), so the box is moved there.
    // With yMin = -130, bottom is 193 >> 6 = 3, and adding 192 puts the lowest point at 62, within
    // the bottom row.
    FT_Outline_Translate(outline, -FT_Pos(left) * 64, FT_Pos(bottom) * 64);
    mask.box = Mrw::CRect(left, top, right, bottom);
    mask.coverage.assign(std::size_t(right - left) * (bottom - top), 0);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = unsigned(bottom - top);
    bitmap.width = unsigned(right - left);
    // A positive pitch means the top row comes first, and being equal to the width it leaves no
    // padding, which is how the coverage is indexed elsewhere.
    bitmap.pitch = right - left;
    bitmap.buffer = mask.coverage.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    if (FT_Outline_Get_Bitmap(library, outline, &bitmap)) MRW_INTERNAL_ERROR();
    // The box above comes from the control points, which may lie outside the curve, so it can be
    // larger than the ink.
    mask.ink = mask.InkBox();
    return mask;
}

// An outline holder that frees itself.
struct COutline {
    // The library must outlive the holder, whose destructor needs it. The holder owns the
    // outline's arrays, so it must not be copied: both copies would free them.
    FT_Library library;
    FT_Outline outline{};
    COutline(FT_Library lib, int points, int contours) : library(lib) {
        if (FT_Outline_New(lib, points, contours, &outline)) Mrw::ThrowMemoryException();
    }
    ~COutline() { FT_Outline_Done(library, &outline); }
};

}  // namespace

CRenderFont::CRenderFont(const std::string& path, const CFontLock& lock, const SFontOptions& options)
    : m_shared(std::make_shared<SShared>()), m_path(path), m_options(options) {
    m_shared->bytes = ReadFontFile(path);
    // The bytes are checked before FreeType parses them, and the same bytes are then opened, so
    // the file is not read a second time.
    m_lockEntry = lock.Verify(path, m_shared->bytes);
    if (FT_Init_FreeType(&m_shared->library)) Mrw::ThrowMemoryException();
    Open();
}

CRenderFont::CRenderFont(std::shared_ptr<SShared> shared, const SFontLockEntry& entry,
                         const std::string& path, const SFontOptions& options)
    : m_shared(std::move(shared)), m_lockEntry(entry), m_path(path), m_options(options) {
    // Neither reads nor verifies the font again: the shared bytes have already passed the first
    // constructor, and the lock entry is carried over.
    Open();
}

CRenderFont::~CRenderFont() {
    // The HarfBuzz font goes first because it uses the face without owning it. The shared library
    // is a member, so it is released only after this body.
    if (m_hbFont) hb_font_destroy(HbFont(m_hbFont));
    if (m_face) FT_Done_Face(Face(m_face));
}

std::unique_ptr<CRenderFont> CRenderFont::Resized(double sizePt) const {
    SFontOptions o = m_options;
    o.sizePt = sizePt;
    return std::unique_ptr<CRenderFont>(new CRenderFont(m_shared, m_lockEntry, m_path, o));
}

void CRenderFont::Open() {
    const SFontOptions& o = m_options;
    if (!(o.xDpi >= 10 && o.xDpi <= 2400))
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"x resolution", U(std::to_string(o.xDpi)));
    if (!(o.yDpi >= 10 && o.yDpi <= 2400))
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"y resolution", U(std::to_string(o.yDpi)));
    // Pixels per em in each direction: 12 points at 300 dpi across and 150 down give 50 and 25.
    double emX = o.sizePt * o.xDpi / 72, emY = o.sizePt * o.yDpi / 72;
    // The negated form also turns away a NaN size, for which every comparison is false.
    if (!(o.sizePt > 0 && emX >= 1 && emY >= 1 && emX <= kMaxEmPixels && emY <= kMaxEmPixels))
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"font size", U(std::to_string(o.sizePt)));
    if (!(o.embolden >= -0.03 && o.embolden <= 0.1))
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"emboldening", U(std::to_string(o.embolden)));
    if (!(o.dotSize > 0 && o.dotSize <= 1.5))
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"dot size", U(std::to_string(o.dotSize)));

    FT_Face face = nullptr;
    FT_Error err = FT_New_Memory_Face(m_shared->library, m_shared->bytes.data(),
                                      FT_Long(m_shared->bytes.size()), 0, &face);
    if (err) Mrw::GenerateCheck(ERR_RENDER_FONT_OPEN, U(m_path), U("FreeType error " + std::to_string(err)));
    m_face = face;
    if (FT_IS_SCALABLE(face)) {
        // The size is in 1/64 point, so 11 points are passed as 704. The width of 0 means the same
        // as the height; differing resolutions still stretch the glyphs.
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(o.sizePt * 64)), FT_UInt(o.xDpi), FT_UInt(o.yDpi)))
            Mrw::GenerateCheck(ERR_RENDER_FONT_OPEN, U(m_path), u"the size cannot be set");
    } else {
        if (face->num_fixed_sizes <= 0)
            Mrw::GenerateCheck(ERR_RENDER_FONT_OPEN, U(m_path), u"neither outlines nor bitmaps");
        // Takes the strike with the fewest pixels per em down, the first one on a tie. Each of its
        // pixels becomes one dot.
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (face->available_sizes[i].y_ppem < face->available_sizes[best].y_ppem) best = i;
        if (FT_Select_Size(face, best))
            Mrw::GenerateCheck(ERR_RENDER_FONT_OPEN, U(m_path), u"the strike cannot be selected");
        // Spreads the strike over the requested em: with 16 pixels per em, held as 1024 in 1/64
        // pixel, an em of 50 pixels gives a pitch of 3.125 pixels per dot.
        m_dotPitchX = emX / (face->available_sizes[best].x_ppem / 64.0);
        m_dotPitchY = emY / (face->available_sizes[best].y_ppem / 64.0);
    }
    // Must follow the choice of size, since HarfBuzz takes its scale from the face as it is now.
    hb_font_t* font = hb_ft_font_create(face, nullptr);
    hb_ft_font_set_load_flags(font, IsDotMatrix() ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    m_hbFont = font;

    // A strike's metrics count strike pixels and need the pitch to become image pixels; those of
    // an outline font are already at the requested size.
    double sy = IsDotMatrix() ? m_dotPitchY : 1;
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font, &ext);
    m_ascender = std::int32_t(std::lround(ext.ascender * sy));
    // HarfBuzz gives the descender as negative below the baseline; here it is kept as a positive
    // depth.
    m_descender = std::int32_t(std::lround(-ext.descender * sy));
    m_lineGap = std::int32_t(std::lround(std::max<hb_position_t>(ext.line_gap, 0) * sy));
    // For a strike whose extents give no ascender, both values come from FreeType's size metrics
    // instead, with the same scaling and signs.
    if (IsDotMatrix() && m_ascender == 0) {
        m_ascender = std::int32_t(std::lround(face->size->metrics.ascender * sy));
        m_descender = std::int32_t(std::lround(-face->size->metrics.descender * sy));
    }
    m_xHeight = GlyphTop(u'x');
    m_capHeight = GlyphTop(u'H');
    // Fills in only heights that could not be measured from the glyphs. The OS/2 table has these
    // two fields from version 2 on, in font units, which y_scale turns into 1/64 pixel.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version >= 2 && FT_IS_SCALABLE(face)) {
        if (!m_xHeight) m_xHeight = std::int32_t(FT_MulFix(os2->sxHeight, face->size->metrics.y_scale));
        if (!m_capHeight) m_capHeight = std::int32_t(FT_MulFix(os2->sCapHeight, face->size->metrics.y_scale));
    }
    if (FT_IS_SCALABLE(face) && face->underline_thickness > 0) {
        // The font gives the position as negative below the baseline. For 1000 units per em and an
        // em of 50 pixels, -100 becomes 320, five pixels down.
        m_underlinePosition = std::int32_t(-FT_MulFix(face->underline_position, face->size->metrics.y_scale));
        m_underlineThickness = std::int32_t(FT_MulFix(face->underline_thickness, face->size->metrics.y_scale));
    } else {
        // Without usable underline data the bar is a fourteenth of the em thick, 229 (about 3.6
        // pixels) for an em of 50, and lies halfway down the descender.
        m_underlineThickness = std::int32_t(std::lround(emY * 64 / 14));
        m_underlinePosition = m_descender / 2;
    }
    // No underline is thinner than one pixel.
    m_underlineThickness = std::max(m_underlineThickness, 64);
    m_emboldenX = std::int32_t(std::lround(o.embolden * emX * 64));
    m_emboldenY = std::int32_t(std::lround(o.embolden * emY * 64));
}

std::int32_t CRenderFont::GlyphTop(char16_t ch) const {
    FT_Face face = Face(m_face);
    FT_UInt g = FT_Get_Char_Index(face, ch);
    // Glyph 0 means that the font lacks the character. The 0 returned tells Open() that the height
    // is unknown.
    if (!g) return 0;
    if (IsDotMatrix()) {
        if (FT_Load_Glyph(face, g, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return 0;
        // bitmap_top counts strike rows above the baseline: 7 rows at a pitch of 3.125 pixels give
        // 1400.
        return std::int32_t(std::lround(face->glyph->bitmap_top * 64 * m_dotPitchY));
    }
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return std::int32_t(box.yMax + m_emboldenY);
}

std::string CRenderFont::FamilyName() const {
    const char* n = Face(m_face)->family_name;
    return n ? n : "";
}

std::string CRenderFont::StyleName() const {
    const char* n = Face(m_face)->style_name;
    return n ? n : "";
}

SShapedRun CRenderFont::Shape(std::u16string_view text) const {
    SShapedRun run;
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0,
                        int(text.size()));
    // A base and its marks share one cluster, and cluster values run in one direction along the
    // glyphs. They are indexes of UTF-16 units in the text.
    hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    // Sets one direction and one script for the whole buffer, so the caller must pass text that is
    // a single run.
    hb_buffer_guess_segment_properties(buf);
    run.rightToLeft = hb_buffer_get_direction(buf) == HB_DIRECTION_RTL;
    // A value of 0 turns off a feature that HarfBuzz applies by default. Required ligatures, such
    // as the Arabic lam-alef, are a separate feature and stay on.
    unsigned liga = m_options.ligatures ? 1 : 0, kern = m_options.kerning ? 1 : 0;
    hb_feature_t features[] = {
        {HB_TAG('l', 'i', 'g', 'a'), liga, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), liga, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('k', 'e', 'r', 'n'), kern, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    };
    hb_shape(HbFont(m_hbFont), buf, features, 3);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    double sx = IsDotMatrix() ? m_dotPitchX : 1, sy = IsDotMatrix() ? m_dotPitchY : 1;
    run.glyphs.reserve(n);
    // Glyphs come in visual order, left to right, so in a right-to-left run the cluster values
    // fall.
    for (unsigned i = 0; i < n; ++i) {
        SShapedGlyph g;
        g.glyph = info[i].codepoint;
        g.cluster = int(info[i].cluster);
        g.xAdvance = std::int32_t(std::lround(pos[i].x_advance * sx));
        // Glyphs without an advance, such as combining marks, keep 0; widening them would push the
        // following text away from the base letter.
        if (g.xAdvance) g.xAdvance += m_emboldenX;
        g.yAdvance = std::int32_t(std::lround(-pos[i].y_advance * sy));
        g.xOffset = std::int32_t(std::lround(pos[i].x_offset * sx));
        g.yOffset = std::int32_t(std::lround(-pos[i].y_offset * sy));
        // Sums the rounded advances, so the width equals the distance a pen travels over these
        // glyphs.
        run.width += g.xAdvance;
        run.glyphs.push_back(g);
    }
    hb_buffer_destroy(buf);
    return run;
}

SGlyphMask CRenderFont::RenderGlyph(unsigned glyph, std::int32_t x, std::int32_t y, double cosA,
                                    double sinA) const {
    SGlyphMask mask;
    RenderGlyph(glyph, x, y, cosA, sinA, mask);
    return mask;
}

void CRenderFont::RenderGlyph(unsigned glyph, std::int32_t x, std::int32_t y, double cosA, double sinA,
                              SGlyphMask& mask) const {
    // The cache key holds no angle, so turned glyphs must not reach the cache.
    if (sinA != 0 || cosA != 1) {
        mask = RenderExact(glyph, x, y, cosA, sinA);
        return;
    }
    // An upright glyph is drawn at the sixteenth of a pixel across nearest its position (and
    // exactly at its height), as a copy of the rendering of that glyph and phase moved by whole
    // pixels.
    std::int32_t qx = ((x + 2) >> 2) << 2;
    // For x = 101, qx is 100: whole pixel 1 and phase 36, or 9 sixteenths. For x = -5, qx is -4:
    // whole pixel -1 and phase 60, the same place.
    std::int32_t ix = qx >> 6, iy = y >> 6;  // floor
    // Bits 0 to 5 hold the phase down, bits 6 to 9 the phase across (0 to 15) and the rest the
    // glyph, so no two combinations share a key.
    std::uint64_t key = (std::uint64_t(glyph) << 10) | std::uint64_t(((qx & 63) >> 2) << 6) |
                        std::uint64_t(y & 63);
    auto it = m_glyphCache.find(key);
    if (it == m_glyphCache.end()) {
        // Bounded for a font kept over many pages (every phase of every glyph would be a lot).
        if (m_glyphCache.size() >= kMaxCachedGlyphs) m_glyphCache.clear();
        // Drawn at the phase alone, with no whole pixels, so that one entry serves every place on
        // the page.
        it = m_glyphCache.emplace(key, RenderExact(glyph, qx & 63, y & 63, 1, 0)).first;
    }
    const SGlyphMask& cached = it->second;
    mask.box = cached.box;
    mask.ink = cached.ink;
    // The entry is copied, since only the caller's mask may be moved. Assigning lets a mask that
    // is used again keep its storage.
    mask.coverage.assign(cached.coverage.begin(), cached.coverage.end());
    if (!mask.box.IsRectEmpty()) {
        mask.box.OffsetRect(ix, iy);
        if (!mask.ink.IsRectEmpty()) mask.ink.OffsetRect(ix, iy);
    }
}

SGlyphMask CRenderFont::RenderExact(unsigned glyph, std::int32_t x, std::int32_t y, double cosA,
                                    double sinA) const {
    if (IsDotMatrix()) return RenderDots(glyph, x, y, cosA, sinA);
    FT_Face face = Face(m_face);
    // Embedded bitmaps are refused, as they would take the place of the outline at some sizes. A
    // glyph that does not load gives an empty mask.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    const FT_Outline& src = face->glyph->outline;
    // The outline belongs to the face and is overwritten by the next load; emboldening and turning
    // are done on a copy.
    COutline copy(m_shared->library, src.n_points, src.n_contours);
    FT_Outline_Copy(&src, &copy.outline);
    // Comes before the turn, because the two strengths apply along the glyph's own axes.
    if (m_emboldenX || m_emboldenY) FT_Outline_EmboldenXY(&copy.outline, m_emboldenX, m_emboldenY);
    return RenderOutline(m_shared->library, &copy.outline, x, y, cosA, sinA);
}

SGlyphMask CRenderFont::RenderBar(std::int32_t x, std::int32_t y, std::int32_t x0, std::int32_t y0,
                                  std::int32_t x1, std::int32_t y1, double cosA, double sinA) const {
    auto piece = [&](std::int32_t from, std::int32_t to) {
        COutline bar(m_shared->library, 4, 1);
        // The bar's corners are relative to its origin with y down, hence the signs.
        FT_Vector pts[4] = {{from, -y0}, {to, -y0}, {to, -y1}, {from, -y1}};
        for (int i = 0; i < 4; ++i) {
            bar.outline.points[i] = pts[i];
            bar.outline.tags[i] = FT_CURVE_TAG_ON;
        }
        bar.outline.contours[0] = 3;
        return RenderOutline(m_shared->library, &bar.outline, x, y, cosA, sinA);
    };
    if ((sinA == 0 && cosA == 1) || x1 - x0 <= kBarPiece) return piece(x0, x1);
    // FreeType's rasterizer runs out of cells on a long, nearly level edge within one row: a
    // turned bar is drawn in pieces along its length, whose areas add up.
    std::vector<SGlyphMask> pieces;
    Mrw::CRect box;
    // A turned bar of length 20000 is drawn as pieces of 8192, 8192 and 3616.
    for (std::int32_t from = x0; from < x1; from += kBarPiece) {
        pieces.push_back(piece(from, std::min(x1, from + kBarPiece)));
        box.UnionRect(box, pieces.back().box);
    }
    SGlyphMask mask;
    if (box.IsRectEmpty()) return mask;
    mask.box = box;
    mask.coverage.assign(std::size_t(box.Width()) * box.Height(), 0);
    for (const auto& p : pieces)
        for (int py = p.box.top; py < p.box.bottom; ++py)
            for (int px = p.box.left; px < p.box.right; ++px) {
                std::uint8_t& c = mask.coverage[std::size_t(py - box.top) * box.Width() + (px - box.left)];
                // Two pieces may each cover part of a pixel at their joint. Taking the larger
                // value would leave a pale seam; the sum restores it, and the limit stops 128 +
                // 128 from wrapping round to 0.
                c = std::uint8_t(std::min(255, c + p.coverage[std::size_t(py - p.box.top) * p.box.Width() +
                                                              (px - p.box.left)]));
            }
    mask.ink = mask.InkBox();
    return mask;
}

SGlyphMask CRenderFont::RenderDots(unsigned glyph, std::int32_t x, std::int32_t y, double cosA,
                                   double sinA) const {
    FT_Face face = Face(m_face);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return {};
    const FT_Bitmap& bm = face->glyph->bitmap;
    // In a one-bit strike the leftmost pixel is the highest bit: bx = 10 is bit 5 of the second
    // byte. Gray strikes count as set from 128 up.
    auto isSet = [&](unsigned bx, unsigned by) {
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
            return (bm.buffer[by * bm.pitch + bx / 8] >> (7 - bx % 8)) & 1;
        return int(bm.buffer[by * bm.pitch + bx] >= 128);
    };
    // Counted first because the outline's arrays are allocated at a fixed size.
    int dots = 0;
    for (unsigned by = 0; by < bm.rows; ++by)
        for (unsigned bx = 0; bx < bm.width; ++bx) dots += isSet(bx, by);
    if (!dots) return {};
    // Each dot is an ellipse of four cubic arcs: twelve points, one contour.
    COutline out(m_shared->library, dots * 12, dots);
    // Distance of a control point from its end of the arc, as a share of the radius, which brings
    // each cubic close to a quarter ellipse.
    const double k = 0.5522847498;
    // At a dot size of 1 the radius is half the pitch and neighbours just touch; above that they
    // overlap, and merge because all contours run the same way round.
    double rx = 0.5 * m_options.dotSize * m_dotPitchX * 64, ry = 0.5 * m_options.dotSize * m_dotPitchY * 64;
    int p = 0, c = 0;
    for (unsigned by = 0; by < bm.rows; ++by)
        for (unsigned bx = 0; bx < bm.width; ++bx) {
            if (!isSet(bx, by)) continue;
            double cx = (face->glyph->bitmap_left + bx + 0.5) * m_dotPitchX * 64;
            // The half step finds the middle of the row: with bitmap_top = 7, row 0 is centred 6.5
            // pitches above the baseline.
            double cy = -(-face->glyph->bitmap_top + int(by) + 0.5) * m_dotPitchY * 64;  // y up
            const double u[12][2] = {{1, 0},  {1, k},   {k, 1},   {0, 1},  {-k, 1}, {-1, k},
                                     {-1, 0}, {-1, -k}, {-k, -1}, {0, -1}, {k, -1}, {1, -k}};
            for (int i = 0; i < 12; ++i) {
                out.outline.points[p + i].x = FT_Pos(std::lround(cx + u[i][0] * rx));
                out.outline.points[p + i].y = FT_Pos(std::lround(cy + u[i][1] * ry));
                // Points 0, 3, 6 and 9 lie on the curve, the pairs between them are controls, and
                // the last pair leads back to point 0.
                out.outline.tags[p + i] = (i % 3 == 0) ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CUBIC;
            }
            p += 12;
            // A contour is recorded by the index of its last point: 11, then 23, and so on.
            out.outline.contours[c++] = short(p - 1);
        }
    return RenderOutline(m_shared->library, &out.outline, x, y, cosA, sinA);
}

}  // namespace LumenRender
