// Punctuation correction: the checks of a word's readings against the forms the text must not
// contain, and the corrections of punctuation once every word of a line has its chosen reading.
//
// Before the speller runs, a language processor filters the readings of its word through the
// analyzer's prohibiting machine and hands what is left to the speller with the dictionaries of
// forbidden words. After the line's words are chosen, runs of leader characters become uniform,
// the thousands separators of dollar amounts in English text become commas, and the full stop
// or comma between two words becomes the other mark when the next word shows the first was
// misread.
//
// Everything runs on the analyzer's thread and keeps no state between calls; the corrections
// change the letters and marks of the readings in place.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Context/Models/Model.h"
#include "lumen/Context/Models/Speller.h"

class CContextFragment;
class IMachine;

namespace Context {
class CContextAnalyzer;
struct CPunctuationCorrectionHolder;
}  // namespace Context

namespace Models {

// The marks punctuation correction leaves on a reading, in the variant's flag word. A reading
// the prohibiting machine accepts while a choice is left keeps VF_SeveralAlternatives (it
// never becomes the best weight).
enum : uint32_t {
    VF_ProhibitedForm = VF_SeveralAlternatives,
    // The last word of a line ends in a full stop that ends a sentence, or in a comma.
    VF_LineEndFullStop = 0x00000800,
    VF_LineEndComma = 0x00002000,
};

// One pair correction: the current word's chosen reading and the next word's (null at the end
// of the line). The words are those of the line driver; referenceWidth is the current word's
// unit of the gap test between the two (3 times it is a wide gap).
struct SPairContext {
    const CContextFragment* word = nullptr;
    LineFrag::CContextVariant* variant = nullptr;
    const CContextFragment* nextWord = nullptr;
    LineFrag::CContextVariant* nextVariant = nullptr;
    int32_t referenceWidth = 0;
};

// Moves to the end of rejected, in list order, every reading of variants whose body the
// holder's prohibiting machine accepts and whose letters offer one character each; one with a
// choice left stays and is marked VF_ProhibitedForm. Nothing without a prohibiting machine.
void FilterByProhibitingMachine(const Context::CPunctuationCorrectionHolder& holder, CVariantList& variants,
                                CVariantList& rejected);
// Checks the readings of variants against the holder's dictionaries of forbidden words (a
// speller for each, made and discarded): a forbidden reading without a choice left moves to
// the end of rejected. Nothing without such dictionaries.
void RunSpellerMachine(const Context::CPunctuationCorrectionHolder& holder, const CContextFragment* word,
                       CVariantList& variants, CVariantList& rejected);
// Whether machine accepts the variant's body: letters without characters or offering only
// "NewLine" are skipped, a letter offering "CARRY" may be left out.
bool MachineAcceptsVariant(const LineFrag::CContextVariant& variant, IMachine& machine);

// Leader runs of the whole reading (a punctuation string) or of its leading and trailing
// punctuation; whether a letter changed. Only for a model with letter case.
bool CorrectFillerRuns(LineFrag::CContextVariant& variant);
// Letters [from, to) become one filler character when more than 80 percent of them are that
// character and the rest its look-alikes; fewer than 5 letters never change. Every letter of
// the range must offer exactly one character (internal error otherwise).
bool CorrectFillerRun(LineFrag::CContextVariant& variant, int from, int to);
// The dollar-amount separators of the current reading, then the full stop and comma between
// the current reading and the next; whether a letter changed.
bool CorrectPair(SPairContext& pair);
// Whether every recognition language of the analyzer is English (true for none).
bool AllLanguagesEnglish(const Context::CContextAnalyzer& analyzer);

// The punctuation steps of a line after its words are chosen: leader runs on every word's
// chosen reading, then the pair correction of every word with its successor, exempt words
// left out. Nothing when modeFlags has 0x100 or the line has no words.
void CorrectLinePunctuation(const std::vector<CContextFragment*>& words, uint32_t modeFlags);

}  // namespace Models
