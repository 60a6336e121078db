// What the pattern bases' fuzz targets query a loaded base with: a base read from the fuzz
// bytes or refused, and the small graphic image a query is compared on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/ArchiveRoundTrip.h"
#include "lumen/VidOvide/images/GraphicImage.h"
#include "platform/Marrow/Exception.h"

namespace fuzzing {

// Load, answering false where the bytes are refused with the system's error (a bad archive or
// version); any other fault goes on to the caller.
template <class Base>
bool Loaded(Base& base, const uint8_t* data, size_t size) {
    try {
        Load(base, data, size);
    } catch (const Mrw::CErrorException&) {
        return false;
    }
    return true;
}

// Three rows of six columns, their ink in runs, the reference row and height 3.
inline CGraphicImage SmallGraph() {
    const uint32_t runs[] = {0x00050001u, 0xFFFF7FFFu, 0x00060000u, 0xFFFF7FFFu, 0x00040002u, 0xFFFF7FFFu};
    CGraphicImageSource source;
    source.ReferenceRow = 3;
    source.ReferenceHeight = 3;
    return CGraphicImage(CRLEImage::FromRunWords(6, 3, runs, 6), source);
}

}  // namespace fuzzing
