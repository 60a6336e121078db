// The page text: the chosen words of a recognized line fragment written into the host's result
// lines. Each word of the chosen chain is split at separators and word breaks; every word gets
// one word variant per distinct reading, every variant its character records, and every
// character the list of its recognition variants with normalized weights and a certainty mark.
// The words written are recorded line by line (CTextCoords) so that a later pass can replace
// exactly these words. Runs on the caller's thread.
#pragma once

#include <vector>

#include "lumen/page/WordsToCoords.h"

class CBlockLayoutOptimizer;
class CNormalHypothesis;
class IRecognizerTextWord;

namespace Mrw {
class IMemoryManager;
}

// The text state that the main text recognizer keeps for the whole page and hands to every call.
struct CPageTextCursor {
    // The manager of the page call; host objects are created with it switched in.
    Mrw::IMemoryManager* memoryManager = nullptr;
    // The block and line structure through which words are inserted.
    CBlockLayoutOptimizer* pageText = nullptr;
    // The word most recently inserted by appending.
    IRecognizerTextWord* lastWord = nullptr;
    // The page line (1-based) of the last appended word; before the first word the main text
    // recognizer sets a value that is no line number in use and is not -1.
    int currentLine = 0;
    // The end of the previous word's first variant was trusted: the next word's first
    // character is tested for a doubtful space.
    bool previousEndTrusted = false;
};

// Writes the words of one recognized fragment (the chosen chain of words of a normal
// hypothesis) after the words already written. Answers the coordinates of the words written.
CTextCoords AppendFragmentWords(CPageTextCursor& cursor, const CNormalHypothesis& fragment);

// Writes the words of every fragment of the list, in list order, in place of the words of old,
// which are removed. old must be defined and not a single empty line (internal error). When the
// first fragment has no words nothing is written and nothing removed.
void ReplaceFragmentWords(CPageTextCursor& cursor, const std::vector<const CNormalHypothesis*>& fragments,
                          CTextCoords& old);
