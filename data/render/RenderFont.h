// A font file opened for rendering: FreeType outlines (or a bitmap strike drawn as dots),
// HarfBuzz shaping, and the rendering of single glyphs into their own masks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/render/FontLock.h"
#include "data/render/RenderTypes.h"

namespace LumenRender {

struct SFontOptions {
    double sizePt = 12;
    int xDpi = 300;
    int yDpi = 300;
    bool ligatures = true;   // the OpenType feature liga
    bool kerning = true;     // the OpenType feature kern
    double embolden = 0;     // outline emboldening, as a fraction of the em (0.02 is heavy;
                             // -0.03 to 0.1, negative thins the strokes)
    // Bitmap fonts only: each pixel of the smallest strike becomes one disc; dotSize is the
    // disc diameter as a fraction of the dot pitch.
    double dotSize = 0.85;
};

// One shaped glyph; positions in 1/64 pixel of the output image, x to the right, y down.
struct SShapedGlyph {
    unsigned glyph = 0;
    int cluster = 0;  // index of the first UTF-16 unit of its cluster
    std::int32_t xAdvance = 0, yAdvance = 0, xOffset = 0, yOffset = 0;
};

struct SShapedRun {
    std::vector<SShapedGlyph> glyphs;  // in visual order, left to right
    bool rightToLeft = false;
    std::int32_t width = 0;  // sum of the advances
};

class CRenderFont {
public:
    // Reads the font file, checks it against the lock and opens it at the size and
    // resolution. Raises ERR_RENDER_FONT_OPEN when it cannot be read or FreeType cannot
    // open it, ERR_RENDER_FONT_NOT_LOCKED / ERR_RENDER_FONT_HASH from the lock, and
    // ERR_RENDER_BAD_PARAMETER for a size or resolution out of range. Not thread-safe: one
    // object is used by one thread at a time.
    CRenderFont(const std::string& path, const CFontLock& lock, const SFontOptions& options);
    ~CRenderFont();
    CRenderFont(const CRenderFont&) = delete;
    CRenderFont& operator=(const CRenderFont&) = delete;

    // The same file at another size, without reading or hashing it again.
    std::unique_ptr<CRenderFont> Resized(double sizePt) const;

    // Shapes text as one run; the direction and script are guessed from the text.
    SShapedRun Shape(std::u16string_view text) const;

    // Renders a glyph with its origin at (x, y), in 1/64 pixel, turned clockwise by the angle
    // whose cosine and sine are given (about the origin). An upright glyph goes to the sixteenth
    // of a pixel across nearest x, and its renderings are kept for the life of the object.
    SGlyphMask RenderGlyph(unsigned glyph, std::int32_t x, std::int32_t y, double cosA, double sinA) const;
    // The same into mask, whose coverage storage is reused.
    void RenderGlyph(unsigned glyph, std::int32_t x, std::int32_t y, double cosA, double sinA,
                     SGlyphMask& mask) const;
    // Renders the rectangle (x0, y0)-(x1, y1) given relative to the origin in 1/64 pixel
    // (y down), turned like a glyph.
    SGlyphMask RenderBar(std::int32_t x, std::int32_t y, std::int32_t x0, std::int32_t y0,
                         std::int32_t x1, std::int32_t y1, double cosA, double sinA) const;

    // Vertical metrics in 1/64 pixel, positive values.
    std::int32_t Ascender() const { return m_ascender; }
    std::int32_t Descender() const { return m_descender; }
    std::int32_t LineGap() const { return m_lineGap; }
    std::int32_t XHeight() const { return m_xHeight; }
    std::int32_t CapHeight() const { return m_capHeight; }
    // Distance of the underline's middle below the base line and its thickness.
    std::int32_t UnderlinePosition() const { return m_underlinePosition; }
    std::int32_t UnderlineThickness() const { return m_underlineThickness; }

    bool IsDotMatrix() const { return m_dotPitchX > 0; }
    const std::string& Path() const { return m_path; }
    const SFontLockEntry& LockEntry() const { return m_lockEntry; }
    const SFontOptions& Options() const { return m_options; }
    std::string FamilyName() const;
    std::string StyleName() const;

private:
    struct SShared;
    CRenderFont(std::shared_ptr<SShared> shared, const SFontLockEntry& entry, const std::string& path,
                const SFontOptions& options);
    void Open();
    std::int32_t GlyphTop(char16_t ch) const;
    SGlyphMask RenderDots(unsigned glyph, std::int32_t x, std::int32_t y, double cosA, double sinA) const;
    SGlyphMask RenderExact(unsigned glyph, std::int32_t x, std::int32_t y, double cosA, double sinA) const;

    std::shared_ptr<SShared> m_shared;  // file bytes and the FreeType library, shared by sizes
    SFontLockEntry m_lockEntry;
    std::string m_path;
    SFontOptions m_options;
    void* m_face = nullptr;   // FT_Face
    void* m_hbFont = nullptr; // hb_font_t*
    double m_dotPitchX = 0, m_dotPitchY = 0;  // output pixels per strike pixel
    std::int32_t m_ascender = 0, m_descender = 0, m_lineGap = 0, m_xHeight = 0, m_capHeight = 0;
    std::int32_t m_underlinePosition = 0, m_underlineThickness = 0;
    std::int32_t m_emboldenX = 0, m_emboldenY = 0;
    // Upright renderings by glyph, phase across in sixteenths of a pixel and 1/64 phase down, the
    // origin in pixel (0, 0).
    mutable std::unordered_map<std::uint64_t, SGlyphMask> m_glyphCache;
};

}  // namespace LumenRender
