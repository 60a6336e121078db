// The text types the renderer can produce from Debian fonts, each a preset of a request: its
// fonts, resolution, drawn underline, row doubling and the degradations typical of it.
#pragma once

#include <string>
#include <vector>

#include "data/render/Renderer.h"

namespace LumenRender {

// The names, in a fixed order: Normal, Bold, Italic, Typewriter, Printer, Fax, FaxLow,
// Underline, Gothic, OCR-A, OCR-B.
std::vector<std::string> TextTypeNames();
// How many fonts the type comes in (at least one); font 0 is its default.
int TextTypeFontCount(const std::string& name);
// Sets the font (with its emboldening), resolution and type-specific options of request for
// font number `font` of the named type (the text, layout, size and seed are left as they
// are). Raises ERR_RENDER_BAD_PARAMETER for an unknown name or a font number out of range.
void ApplyTextType(const std::string& name, SRenderRequest& request, int font = 0);
// The scripts that font number `font` of a type covers ("Latin", "Cyrillic", "Greek",
// "Hebrew", "Arabic"; "ASCII" for the OCR fonts), for choosing sample texts.
std::vector<std::string> TextTypeScripts(const std::string& name, int font = 0);
// The code that recognition parameters give the type: 0 Normal (also for Bold, Italic,
// Underline and the fax types, which recognition tells apart by itself), 1 Typewriter,
// 2 Matrix (our Printer), 5 OCR-A, 6 OCR-B, 10 Gothic.
int TextTypeCode(const std::string& name);

}  // namespace LumenRender
