// The renderer's files: the gray image as binary PGM (0 black, 255 white), the bilevel image
// as binary PBM (1 black) and the truth as JSON (schema: truth.schema.json beside this file).
// Every file is written through a temporary file and a rename, so a failure leaves the old
// file or none, never a partial one.
#pragma once

#include <string>

#include "data/render/RenderTypes.h"

namespace LumenRender {

std::string EncodePgm(const SGrayImage& gray);
std::string EncodePbm(const SBitImage& bits);
std::string EncodeTruthJson(const SPageTruth& truth);

// Raises ERR_CANT_OPEN_FILE or ERR_FILE_IO with the file name when a file cannot be written.
void WriteFileReplacing(const std::string& path, const std::string& bytes);
// Writes prefix.pgm, prefix.pbm and prefix.json.
void WriteRenderFiles(const SRenderResult& result, const std::string& prefix);

}  // namespace LumenRender
