// What a structural program says about a character: the graphemes it finds probable, and
// the first-level decision about the variant it judges. Only the data and their copies live
// here so far; the operations programs call on them come with the structural patterns.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/UnicodeString.h"

// Names the program recorded, (weight, grapheme) pairs (at most one a grapheme, none of
// weight 0.0) and the set of every grapheme ever weighted. A new object is empty with its set
// built. Copies share the name bodies; copying an object whose set is not built is an
// internal error.
struct CStructPatternsProbableGraphemes {
    struct SWeighted {
        double weight;
        int32_t grapheme;
    };

    CStructPatternsProbableGraphemes() { graphemes.Clear(); }
    CStructPatternsProbableGraphemes(const CStructPatternsProbableGraphemes&) = default;
    CStructPatternsProbableGraphemes& operator=(const CStructPatternsProbableGraphemes&) = default;

    Mrw::CArray<Mrw::CUnicodeString> names;
    Mrw::CArray<SWeighted> weighted;
    CGraphemeSet graphemes;
};

// The states of a first-level decision.
enum EFirstLevelDecision : int32_t {
    FLD_Rejected = 0,
    FLD_DontKnow = 1,
    FLD_Approved = 2,
};

// The probable graphemes and the decision's state; a new decision is empty and "Don't know".
struct CStructFirstLevelDecision : CStructPatternsProbableGraphemes {
    int32_t state = FLD_DontKnow;
};
