// The structural estimate of a merged hypothesis: a program chosen by the three graphemes of a
// glue rule looks at the two fragments and their joined image and corrects the merged weight.
// Installed at start-up as the fragmentation graph's substitution hook.
#pragma once

#include <cstdint>

#include "lumen/LineFrag/ImageSplitter.h"
#include "platform/Marrow/UnicodeString.h"

// "estimate_substitution_" first "_" second "_for_" target, with the graphemes' names.
Mrw::CUnicodeString SubstitutionModuleName(int first, int second, int target);

// Whether lines of textType may merge fragments: the structural programs are present and the
// line's "Structural" set has its pattern set and code base.
bool ProposesSubstitutions(uint32_t textType);

// Runs "оценить_подстановку" of the rule's module in the code base of the line's "Structural"
// set on the scratch stack of structural selection (emptied first) over recognizer images of
// the two fragments and a context over the joined image, and answers its fixed-point result
// rounded to the nearest integer, halves upwards. 0 when the module or the function is
// missing; a set without pattern set or code base is an internal error. A program's error
// passes on once the nesting count and the images are restored.
int EstimateSubstitution(const LineFrag::SSubstitutionRequest& request);
