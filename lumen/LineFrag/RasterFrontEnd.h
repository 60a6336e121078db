// The front end of the raster image recognizer over the omnifont character recognizer and the
// installed accent recognizer, with the session's "Raster", "Omnifont" and "Contour" sets as
// the patterns manager holds them. Without any of the sets every pass answers no variants.
// A start-up step installs it for the module.
#pragma once

#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/public/PatternsManager.h"

namespace LineFrag {

class CRasterFrontEnd : public IRasterFrontEnd {
public:
    // Cache and raster on the request's local flags, with the raster base the request hands
    // over (none: no raster classification) and the request's alphabet; the omnifont stages
    // are the accent pass's.
    SFrontEndAnswer Quick(const SFrontEndRequest& request) override;
    // The accent recognizer over the arc's own metric image and stick image with the three
    // sets and the request's alphabet and accent sets (those it does not know: the accent
    // tables' own); the readings of other vertical extents come back as alternatives. The
    // request's result and reserve, when given, are the whole image's reading to refine.
    SFrontEndAnswer Accents(const SFrontEndRequest& request) override;
    // The full pipeline on the structural options; no structural pattern set holds a program
    // yet, so its checks are skipped.
    SFrontEndAnswer Structural(const SFrontEndRequest& request) override;
    // The request's cache entry alone, on the request's options; nothing without an entry
    // that has patterns.
    SFrontEndAnswer CacheOnly(const SFrontEndRequest& request) override;
    // The cache entry and the omnifont set, on the request's options, without stick image.
    SFrontEndAnswer CacheShortcut(const SFrontEndRequest& request) override;
};

// The session's pattern set of kind for the text type, as the patterns manager holds it; null
// when the kind is not registered or has no set.
Mrw::CPtr<IPatternSet> SessionPatterns(uint32_t textType, const char16_t* kind);

// The module's instance (what the start-up step installs).
CRasterFrontEnd& ModuleRasterFrontEnd() noexcept;

}  // namespace LineFrag
