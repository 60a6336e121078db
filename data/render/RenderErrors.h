// Error identifiers of the renderer; each has a registered text naming what was wrong.
#pragma once

#include "platform/Marrow/Exception.h"

namespace LumenRender {

extern const Mrw::CError ERR_RENDER_BAD_UTF8;        // %1: where the text came from
extern const Mrw::CError ERR_RENDER_FONT_OPEN;       // %1: font file, %2: reason
extern const Mrw::CError ERR_RENDER_FONT_NOT_LOCKED; // %1: font file, %2: lock file
extern const Mrw::CError ERR_RENDER_FONT_HASH;       // %1: font file, %2: expected, %3: found
extern const Mrw::CError ERR_RENDER_BAD_LOCK;        // %1: lock file, %2: line number
extern const Mrw::CError ERR_RENDER_NO_FIT;          // %1: what does not fit, %2: the room
extern const Mrw::CError ERR_RENDER_NO_GLYPH;       // %1: font file, %2: the text
extern const Mrw::CError ERR_RENDER_BAD_PARAMETER;   // %1: parameter, %2: value

}  // namespace LumenRender
