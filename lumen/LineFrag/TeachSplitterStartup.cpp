// The teach splitter's part of the module's start-up: the composite grapheme table is
// resolved from its names, so that a name the grapheme table lacks stops the start-up with an
// internal error rather than the first training question.
//
// Only the module links this file (its folder library is taken whole there); tests resolve
// the table on first use.
#include "lumen/LineFrag/TeachSplitter.h"
#include "lumen/engine/StartupTable.h"

namespace {

void ResolveCompositeGraphemes() { (void)LineFrag::CompositeGraphemeTable(); }

LUMEN_STARTUP_STEP(kCompositeGraphemesStep, EStartupRank::Constants, 3, "composite grapheme table",
                   ResolveCompositeGraphemes, nullptr);

}  // namespace
