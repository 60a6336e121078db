// The renderer's links to the recognition module, each present only when its library is
// built.
#include "data/render/ModuleBridge.h"

#include "platform/Marrow/Exception.h"

namespace LumenRender {

bool GraphemesAvailable() { return false; }

bool FindClusterGrapheme(const std::u16string&, int&) { return false; }

bool BinarizerAvailable() { return false; }

void BinarizeGrayPage(const SGrayImage&, SBitImage&) { MRW_INTERNAL_ERROR(); }

}  // namespace LumenRender
