// Context analysis of one recognized line, run before the line's words are written: the line's
// words with their chosen readings become the fix-ups' context line, the fix-ups run with the
// line agreement as their line step, and what the fix-ups settle is written back into the
// words' chosen readings (their letters marked LF_TextSettled).
//
// Used on the session's thread, for one line at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Context/DiffComparator.h"
#include "lumen/VidOvide/results/LineFixups.h"
#include "platform/Marrow/UnicodeSet.h"

class CContextFragment;
class CLeftContext;
class CNormalHypothesis;

namespace Context {
class CContextAnalyzer;
}

namespace FragmRec {

// What the driver reads of the language settings.
struct SLineDriverSettings {
    Context::CDiffComparator* comparator = nullptr;  // the analyzer's; not owned
    Mrw::CUnicodeSet alphabet;        // the letters the fix-ups may write
    uint32_t modeFlags = 0;           // 0x100: no line analysis
    int16_t language = 0;             // the language the words are first read in
};
SLineDriverSettings LineDriverSettingsOf(Context::CContextAnalyzer& analyzer);

// The context line of words (the best reading of each, words without a reading left out):
// a position for every letter, the reading's core as the stretch the variant covers, the
// reading's vertical-stroke mark as the stroke pair, and lengthUnit the line's letter height.
CContextLine BuildContextLine(const std::vector<CContextFragment*>& words, int32_t lengthUnit);

// The context analysis of a line: the chosen words of its hypotheses in order, after the left
// context. Nothing happens with mode flag 0x100 or without a comparator.
void AnalyzeContextLine(const std::vector<CNormalHypothesis*>& line, const CLeftContext& context,
                        const SLineDriverSettings& settings);
// The same over the words themselves; lengthUnit as for BuildContextLine.
void AnalyzeContextWords(const std::vector<CContextFragment*>& words, int32_t lengthUnit,
                         const CLeftContext& context, const SLineDriverSettings& settings);

}  // namespace FragmRec
