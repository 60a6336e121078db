// The side passes of the omnifont recognizer: the style passes that read a fragment a second
// time as a raised or a lowered character, the related graphemes added after the pass, and
// punctuation judged from the position of weak small fragments.
#pragma once

class COmnifontCharRecognizer;

namespace SidePasses {
// Mode bits 2 and 3; nothing in the text types that have no styled forms.
void StylePasses(COmnifontCharRecognizer& r);
// Mode bit 13: variants for the confusion table's entries of every variant above the minimal
// variant weight, then normalization.
void AddRelatedGraphemes(COmnifontCharRecognizer& r);
// Whether the first variant is weak and the fragment small enough for punctuation by position.
bool IsWeakAndSmall(const COmnifontCharRecognizer& r);
// Position variants of the punctuation pair table, added in weight order.
void PunctuationByPosition(COmnifontCharRecognizer& r);
}  // namespace SidePasses
