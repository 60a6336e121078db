// Rendering a text as one line or as a page of blocks and lines, with its exact truth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/render/Degradation.h"
#include "data/render/RenderFont.h"
#include "data/render/RenderTypes.h"

namespace LumenRender {

enum class ELayout { line, page };

struct SPageLayout {
    // Page size in pixels. A line layout may leave both 0: the image then fits the line.
    int width = 0;
    int height = 0;
    int marginLeft = 16, marginTop = 16, marginRight = 16, marginBottom = 16;
    int columns = 1;
    int columnGap = 0;         // pixels between columns
    double lineSpacing = 1.0;  // times the font's line height (ascender, descender and gap)
    int dropCapLines = 0;      // > 0: the first block opens with a drop capital this many lines high
};

struct SRenderRequest {
    // UTF-8. A page takes each line of the text ("\n") as a paragraph, a block of its own;
    // a line layout takes text without line breaks.
    std::string text;
    std::string fontPath;
    std::string lockPath;  // empty: the lock of the source tree
    SFontOptions font;
    ELayout layout = ELayout::line;
    SPageLayout page;
    SDegradation degradation;
    bool underline = false;   // a drawn underline under every line, crossing the descenders
    // Render at half of font.yDpi and double every row (low fax); page sizes, margins and the
    // truth stay in the rows of font.yDpi, so the page height must be even.
    bool doubleRows = false;
    bool binarize = false;    // bilevel image from the module's gray binarizer, line by line
    std::uint64_t seed = 0;   // every random choice comes from it
    std::string textType;     // recorded in the truth
    int textTypeCode = 0;     // recorded in the truth (see TextTypeCode)
};

// Renders the request. Raises ERR_RENDER_BAD_UTF8 for text that is not UTF-8, the font and
// lock errors of CRenderFont, ERR_RENDER_NO_GLYPH when the font lacks a character of the
// text, ERR_RENDER_NO_FIT when the text does not fit the page, and ERR_RENDER_BAD_PARAMETER
// for a layout or degradation value out of range. Thread-safe for distinct requests.
SRenderResult Render(const SRenderRequest& request);

// Renders page after page. It keeps the fonts it opened with their glyph renderings for its
// life: a font file is read and checked against the lock when first asked for (the lock itself
// is read for every request, and a font whose entry there changed is opened again). Not
// thread-safe: one object per thread.
class CRenderer {
public:
    CRenderer();
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // As Render(request), into out, whose storage (page images) is kept and reused: rendering
    // page after page into one result allocates and faults in its images once. Every field of
    // out is replaced; after an error out holds no valid page.
    void Render(const SRenderRequest& request, SRenderResult& out);

private:
    struct SFonts;
    std::unique_ptr<SFonts> m_fonts;
};

// The text in NFC as UTF-16; raises ERR_RENDER_BAD_UTF8 (naming source) when it is not UTF-8.
std::u16string NormalizeText(const std::string& utf8, const std::string& source);

}  // namespace LumenRender
