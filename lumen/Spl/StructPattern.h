// Structural patterns judging recognition variants, and what their programs say: the
// probable graphemes and the first-level decision.
#pragma once

#include <cstdint>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/StructCode.h"
#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/VidOvide/results/ProgramProcessingLog.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "platform/Marrow/UnicodeString.h"

// The grapheme of a name or text; one that names no grapheme is an internal error.
int ProbableGraphemeId(const Mrw::CUnicodeString& name, int line);
// Adds the grapheme to the set; a weight of 0.0 removes its pair (the later ones move down),
// any other replaces it or appends a new pair.
void SetProbability(CStructPatternsProbableGraphemes& probable, const Mrw::CUnicodeString& name, double weight);
// The weight of the grapheme's pair, 0.0 without one.
double GetProbability(const CStructPatternsProbableGraphemes& probable, const Mrw::CUnicodeString& name);
// Whether an equal name was recorded.
bool HasName(const CStructPatternsProbableGraphemes& probable, const Mrw::CUnicodeString& name) noexcept;
// A copy of a source whose set is built (else an internal error); the copy's set is built.
void CopyProbableGraphemes(CStructPatternsProbableGraphemes& target, const CStructPatternsProbableGraphemes& source);

// Keeps "Don't know": the state must be it already (else an internal error); answers false.
bool SetDontKnow(CStructFirstLevelDecision& decision);

// Which groups of graphemes a variant's probable graphemes fall in, for the selector bits of
// the packed word: bits 0..2 the groups of the grapheme's probable-graphemes mapping that the
// set touches, bit 3 graphemes the mapping does not cover.
uint32_t GetProbableGraphemesFlags(int grapheme, const CGraphemeSet& probable);

// Runs the pattern's program on decision (function 0 of its module, with the owner's
// operation library and the module's interpretation log as tracer). A module that is not
// runnable leaves the decision as it was. While programs run the recognizer image keeps its
// comparison cache; the last one to end clears it, also when a program raises. A failed data
// check of the program (IsFailedDataCheck) or an interpreter error ends the pattern with
// "Don't know" and, while the interpretation log records, an output entry in log naming the
// pattern's grapheme and the error's text; every other error passes on.
void RunStructPattern(const CStructPattern& pattern, CCalligraphAnalyzerContext& context,
                      CStructFirstLevelDecision& decision, CProgramProcessingLog* log = nullptr);
// Judges a variant of the pattern's grapheme once: the decision's state goes to bits 3..4 of
// its packed word (0 rejected, 1 don't know, 2 approved), the probable graphemes' flags to
// bits 5..8, and RVF_Structural to its flags. A variant judged already is left as it is.
void ApplyStructPattern(const CStructPattern& pattern, CRecVariant& variant, CCalligraphAnalyzerContext& context);
