// What the renderer takes from the recognition module: grapheme ids of clusters, and the
// module's gray binarizer. Each is built in when its library is part of the build; the
// answers below say whether it was.
#pragma once

#include <string>

#include "data/render/RenderTypes.h"

namespace LumenRender {

// Whether grapheme ids are looked up; when not, the truth carries no grapheme ids.
bool GraphemesAvailable();
// The grapheme of a cluster text; false when the catalog has none (or none is built in).
bool FindClusterGrapheme(const std::u16string& text, int& id);

// Whether the module's gray binarizer is built in.
bool BinarizerAvailable();
// Binarizes the whole gray image into bits (same size); an internal error when the binarizer
// is not built in (callers ask BinarizerAvailable first).
void BinarizeGrayPage(const SGrayImage& gray, SBitImage& bits);

}  // namespace LumenRender
