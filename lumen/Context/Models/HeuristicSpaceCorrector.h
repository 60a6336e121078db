// The words of a line as the space correction reads and writes them, and the word-level step of
// that correction: words that end or begin with joining punctuation are glued to their
// neighbour, the gaps between the words are measured into a typical word gap and its spread,
// and the binding of adjacent words decides, pair by pair, whether each space stays, goes or is
// left as it is.
//
// Works on the caller's words only, on the session's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/Context/WordBinding.h"
#include "lumen/LineFrag/ContextVariant.h"

namespace Models {

// Space flags of a word: byte 0 and byte 1 of SSpaceWord::flags.
enum : uint8_t {
    SW_JoinNext = 0x02,     // byte 0: no space between the word and the next one
    SW_NarrowSpace = 0x08,  // byte 1: the space after the word is a narrow one
    SW_KeepSpace = 0x20,    // byte 1: the space after the word is confirmed
    SW_SymbolWord = 0x40,   // byte 1: a symbol word or its neighbour
};
// Link flags: a boundary between two words that must not change.
enum : uint32_t { WL_FixedBoundary = 0x1000 | 0x2000 };

// One chosen word of a line.
struct SSpaceWord {
    LineFrag::CContextVariant* variant = nullptr;  // the chosen reading; not owned
    int32_t widthEstimate = 0;  // the word's estimate of a letter's width
    int32_t referenceSize = 0;  // the word's size unit (its letter height)
    uint32_t style = 0;         // the text-type flags; bit 0 selects the second spacing data
    uint8_t flags[2] = {};      // SW_ flags
    uint32_t leftLink = 0;      // WL_ flags of the boundary before the word
    uint32_t rightLink = 0;     // and of the one after it
    // The cut after the word is a doubtful one (its cut flags carry 4 or 8).
    bool doubtfulBoundaryAfter = false;
    int32_t cellPitch = -1;  // of a word read in cells; -1 for none
};

// Removing the space after a word sets its join flag and clears its keep-space flag;
// confirming it does the opposite.
void RemoveSpaceAfter(SSpaceWord& word) noexcept;
void ConfirmSpaceAfter(SSpaceWord& word) noexcept;

// Whether the space after the word is in doubt: not when it is confirmed, yes when it is
// removed, else as its boundary's cut says.
bool IsSpaceInDoubt(const SSpaceWord& word) noexcept;

// Glues words of at least two letters whose last letter offers only "/ - -- +" (or some "'")
// to the next word, and whose first letter does to the previous one, across free boundaries.
void GlueJoiningPunctuation(std::vector<SSpaceWord>& words);

// The gaps g between neighbouring words with low <= g <= high (the next word's first letter's
// left minus the word's last letter's right, by the arcs' boxes): their mean, rounded half away
// from zero, and their sample deviation (0 for a single gap). No gap in the range is an
// internal error.
int32_t MeasureWordGaps(const std::vector<SSpaceWord>& words, int32_t low, int32_t high, double& deviation,
                        const Context::IBindingArcs& arcs = Context::PlainBindingArcs());

// Measures the line's word gaps (twice, the second time within one deviation of the first mean)
// and asks the binding of adjacent words about every pair, forward and then backward. Fewer than
// two words change nothing; an answer other than bind, keep or undecided is an internal error.
void CorrectSpacesHeuristically(std::vector<SSpaceWord>& words, const Context::SBindingLanguage& language,
                                const Context::IBindingArcs& arcs = Context::PlainBindingArcs());

}  // namespace Models
