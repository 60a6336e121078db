// The stick image of a character: its image brought to a raster base's grid by the standard
// normalization, the fragment raster that the raster compare sum reads.
#pragma once

#include "lumen/VidOvide/classifiers/RasterCompare.h"
#include "lumen/VidOvide/images/RLEImage.h"

class CMetricImage;

// The image of the metric image, cropped to its ink, normalized to params.rows lines of
// params.columns pixels with the standard image flags params.third (a normalized image's
// lines are the source's columns); the image's height is the size word, so images below 15
// pixels are doubled first. A counted handle on a new body. An image without ink, or none,
// gives params.rows empty lines.
CRLEImage BuildStickImage(const CMetricImage& image, const CRasterParams& params);
