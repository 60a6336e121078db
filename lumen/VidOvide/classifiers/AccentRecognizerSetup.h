// Installs the accent recognizer over the session's pattern sets: the omnifont set with its
// "Part" accent set, the raster set with the accent set's raster companion, and the contour
// set, each as the patterns manager holds it.
#pragma once

#include <memory>

#include "lumen/VidOvide/classifiers/AccentRecognizer.h"

// The part recognizer over the bases of the sets, or null when none of the sets holds a base
// (the request then gets no variants). The accent set is the omnifont set's "Part" base with
// its raster companion (none while the raster file is missing). The structural checks are
// those of the "Structural" set of the omnifont set's name, when it holds programs. No user
// pattern cache yet.
std::unique_ptr<IAccentPartRecognizer> CreateAccentPartsFromSets(const CSingleCharRequest& request,
                                                                 IPatternSet* raster, IPatternSet* omnifont,
                                                                 IPatternSet* contour, void* recognizerContext);
