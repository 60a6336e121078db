// The text types the renderer can produce from Debian fonts, each a preset of a request:
// its font, resolution, drawn underline, row doubling and the degradations typical of it.
#pragma once

#include <string>
#include <vector>

#include "data/render/Renderer.h"

namespace LumenRender {

// The names, in a fixed order: Normal, Bold, Italic, Typewriter, Printer, Fax, FaxLow,
// Underline, Gothic, OCR-A, OCR-B.
std::vector<std::string> TextTypeNames();
// Sets the font, resolution and type-specific options of request for the named type (the
// text, layout, size and seed are left as they are). Raises ERR_RENDER_BAD_PARAMETER for an
// unknown name.
void ApplyTextType(const std::string& name, SRenderRequest& request);
// The scripts a type's font covers ("Latin", "Cyrillic", "Greek", "Hebrew", "Arabic"), for
// choosing sample texts.
std::vector<std::string> TextTypeScripts(const std::string& name);

}  // namespace LumenRender
