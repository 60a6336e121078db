/*
 * Runs a pattern's program on a character and stores the outcome in the recognition variant.
 * ApplyStructPattern starts RunStructPattern with a fresh decision, then packs the decision's
 * state and the flags of its probable graphemes into the variant. Interpreter errors and failed
 * data checks end as "don't know", while other internal errors reach the caller. The remaining
 * functions maintain and query the list of probable graphemes, where a set of graphemes stands
 * beside a list of weights.
 */
#include "lumen/Spl/StructPattern.h"

#include "lumen/Spl/CallInterface.h"
#include "lumen/VidOvide/contours/InterpreterCheck.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/engine/InterpreterError.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/ProbableGraphemesMapping.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "platform/Marrow/Exception.h"

namespace {

// A pattern whose program failed on the character's data does not know; while the run is
// recorded, the list gets an output entry naming the pattern's grapheme and the error (no
// source line: -1).
void EndWithDontKnow(const CStructPattern& pattern, CStructFirstLevelDecision& decision, CProgramProcessingLog* log,
                     const Mrw::CException& error) {
    // Set ahead of the logging test, so the decision is the same whether or not the run is
    // recorded.
    decision.state = FLD_DontKnow;
    CInterpretationLog* interpretation = GetInterpretationLog();
    if (log == nullptr || interpretation == nullptr || !interpretation->IsRecording()) return;
    const Mrw::CUnicodeString text = GetGraphemeName(pattern.id.grapheme) + Mrw::CUnicodeString(u": ") +
                                     error.GetMessageText() + Mrw::CUnicodeString(u"\r\n");
    log->Add(Mrw::CPtr<CProgramProcessingLogEntry>(new CProgramProcessingLogEntry(text, -1, 1, PPLK_Output)));
}

}  // namespace

// An unknown name is an internal error, not a zero id; line is only the number reported with that
// error.
int ProbableGraphemeId(const Mrw::CUnicodeString& name, int line) {
    int id = 0;
    if (!FindGraphemeByText(name.Ptr(), id)) Mrw::GenerateInternalError("VidOvide/Graphemes", line);
    return id;
}

void SetProbability(CStructPatternsProbableGraphemes& probable, const Mrw::CUnicodeString& name, double weight) {
    const int grapheme = ProbableGraphemeId(name, 131);
    probable.graphemes.Add(grapheme);
    for (int i = 0; i < probable.weighted.GetSize(); ++i) {
        if (probable.weighted[i].grapheme != grapheme) continue;
        if (weight == 0.0)
            probable.weighted.RemoveAt(i);
        else
            probable.weighted[i].weight = weight;
        // One match is enough: an entry is added only after the search finds none, so a grapheme
        // has a single weight here. Leaving also avoids stepping on through a list that RemoveAt
        // has just shifted.
        return;
    }
    if (weight != 0.0) probable.weighted.Add({weight, grapheme});
}

// A known grapheme without an entry gives 0.0, which matches SetProbability dropping zero weights.
double GetProbability(const CStructPatternsProbableGraphemes& probable, const Mrw::CUnicodeString& name) {
    int grapheme = 0;
    if (!FindGraphemeByText(name.Ptr(), grapheme))
        Mrw::GenerateInternalError("VidOvide/StructPatternsProbableGraphemes", 65);
    for (int i = 0; i < probable.weighted.GetSize(); ++i)
        if (probable.weighted[i].grapheme == grapheme) return probable.weighted[i].weight;
    return 0.0;
}

// Compares the text itself without resolving it to a grapheme, so an unknown name gives false and
// no error.
bool HasName(const CStructPatternsProbableGraphemes& probable, const Mrw::CUnicodeString& name) noexcept {
    for (int i = 0; i < probable.names.GetSize(); ++i)
        if (probable.names[i] == name) return true;
    return false;
}

void CopyProbableGraphemes(CStructPatternsProbableGraphemes& target, const CStructPatternsProbableGraphemes& source) {
    // Checked before the assignment, so a refused source leaves the target as it was.
    if (!source.graphemes.IsBuilt()) Mrw::GenerateInternalError("VidOvide/gridset", 182);
    target = source;
}

// Assigns nothing: the state must already be FLD_DontKnow, and the result is false in every case
// that returns.
bool SetDontKnow(CStructFirstLevelDecision& decision) {
    if (decision.state != FLD_DontKnow) Mrw::GenerateInternalError("VidOvide/StructFirstLevelDecision", 47);
    return false;
}

// The mask keeps four bits, the width of the field that ApplyStructPattern fills.
uint32_t GetProbableGraphemesFlags(int grapheme, const CGraphemeSet& probable) {
    return Lumen::GetProbableGraphemesMappingFlags(grapheme, probable) & 15;
}

void RunStructPattern(const CStructPattern& pattern, CCalligraphAnalyzerContext& context,
                      CStructFirstLevelDecision& decision, CProgramProcessingLog* log) {
    if (pattern.module.IsNull()) Mrw::GenerateInternalError("VidOvide/StructPattern", 32);
    // The decision stays as the caller made it when the module cannot run.
    if (!pattern.module->IsRunnable()) return;
    if (log) CheckedInterpretationLog().SetProcessingLog(log);
    // Needs a name to last until the function returns; an unnamed temporary would end before the
    // call.
    const CPairCacheUser nesting;
    try {
        // Calls function 0 of the module with the same decision for both of its last parameters.
        // The bool result is dropped, since the outcome is read from the decision.
        Spl::CallFunction<bool>(GetInterpretationLog(), &pattern.GetOwner().GetLibrary(), pattern.module.Get(), 0,
                                &context, &decision, &decision);
    } catch (const CInterpreterError& e) {
        EndWithDontKnow(pattern, decision, log, e);
    } catch (const Mrw::CInternalError& e) {
        // Only a failed check of the character's data counts as "don't know"; anything else is
        // rethrown unchanged.
        if (!IsFailedDataCheck(e)) throw;
        EndWithDontKnow(pattern, decision, log, e);
    }
}

void ApplyStructPattern(const CStructPattern& pattern, CRecVariant& variant, CCalligraphAnalyzerContext& context) {
    if (variant.grapheme != pattern.id.grapheme || pattern.id.variant != -1)
        Mrw::GenerateInternalError("VidOvide/StructPattern", 100);
    // A marked variant is not run again. The mark is set after the run, so an exception leaves the
    // variant unmarked and its packed bits untouched.
    if (variant.flags & RVF_Structural) return;
    CStructFirstLevelDecision decision;
    RunStructPattern(pattern, context, decision);
    variant.flags |= RVF_Structural;
    // Bits 3 and 4 take the state and bits 5 to 8 the flags, each field cleared before it is
    // filled. State 2 and flags 5 add 16 + 160 = 176, and the other bits keep their values.
    variant.packed = (variant.packed & ~(3u << 3)) | ((uint32_t(decision.state) & 3) << 3);
    variant.packed = (variant.packed & ~(15u << 5)) | (GetProbableGraphemesFlags(variant.grapheme, decision.graphemes) << 5);
}
