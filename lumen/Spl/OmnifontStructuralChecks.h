// What the structural runtime gives the recognizers at start-up: the omnifont recognizer's
// structural checks over a line's "Structural" set (the maker of StructuralChecks.h) and the
// image recognizers' structural decision (LineFrag's structural decision runner).
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/public/PatternsManager.h"

class CMetricImage;
struct CRecVariant;

// The checks over the selection that set's body is, with the programs of its "StructCode"
// base; null when set is not a selection or its code base is missing. The checks hold set.
// Sorting uses the selection's pattern set, approval the code base's pattern of the variant's
// grapheme (all variants), the named checks the code base's modules; programs see the
// recognizer's image and bases and the selection's name.
std::unique_ptr<IOmnifontStructuralChecks> MakeOmnifontStructuralChecks(Mrw::CPtr<IPatternSet> set);

// The decision of the "Structural" set of textType's pattern over image for the variant
// (0..3, stored in the variant as a judged variant), or -1 when no program judges its grapheme
// (the kind unregistered, the file or its code base missing, or no pattern).
int DecideStructurally(const CMetricImage& image, uint32_t textType, CRecVariant& variant);
