// Error identifiers of the renderer and their texts.
#include "data/render/RenderErrors.h"

namespace LumenRender {

// Defines the renderer's error constants and, during static initialization, registers a text for
// each under the same identifier string. Each id is thus spelled twice here, and the two spellings
// have to agree. The arguments given where an error is raised stand for %1, %2 and %3 in that
// order, so a change to a text must keep to the order its callers use.
const Mrw::CError ERR_RENDER_BAD_UTF8(u"ERR_RENDER_BAD_UTF8", 1);
const Mrw::CError ERR_RENDER_FONT_OPEN(u"ERR_RENDER_FONT_OPEN", 2);
const Mrw::CError ERR_RENDER_FONT_NOT_LOCKED(u"ERR_RENDER_FONT_NOT_LOCKED", 2);
const Mrw::CError ERR_RENDER_FONT_HASH(u"ERR_RENDER_FONT_HASH", 3);
const Mrw::CError ERR_RENDER_BAD_LOCK(u"ERR_RENDER_BAD_LOCK", 2);
const Mrw::CError ERR_RENDER_NO_FIT(u"ERR_RENDER_NO_FIT", 2);
const Mrw::CError ERR_RENDER_NO_GLYPH(u"ERR_RENDER_NO_GLYPH", 2);
const Mrw::CError ERR_RENDER_BAD_PARAMETER(u"ERR_RENDER_BAD_PARAMETER", 2);

namespace {

struct CRegistration {
    CRegistration() {
        Mrw::RegisterMessageText(u"ERR_RENDER_BAD_UTF8", u"The text from %1 is not valid UTF-8.");
        Mrw::RegisterMessageText(u"ERR_RENDER_FONT_OPEN", u"Cannot open the font %1: %2.");
        Mrw::RegisterMessageText(u"ERR_RENDER_FONT_NOT_LOCKED",
                                 u"The font %1 is not listed in the font lock %2.");
        Mrw::RegisterMessageText(
            u"ERR_RENDER_FONT_HASH",
            u"The font %1 differs from the one the font lock records (sha256 %2 expected, %3 found).");
        Mrw::RegisterMessageText(u"ERR_RENDER_BAD_LOCK", u"The font lock %1 is malformed at line %2.");
        Mrw::RegisterMessageText(u"ERR_RENDER_NO_FIT", u"The layout does not fit: %1 needs more room than %2.");
        Mrw::RegisterMessageText(u"ERR_RENDER_NO_GLYPH", u"The font %1 has no glyph for \"%2\".");
        Mrw::RegisterMessageText(u"ERR_RENDER_BAD_PARAMETER", u"Bad value for %1: %2.");
    }
};
// Exists only for the effect of its constructor. Code in another source file that runs earlier in
// static initialization cannot count on these texts.
const CRegistration registration;

}  // namespace
}  // namespace LumenRender
