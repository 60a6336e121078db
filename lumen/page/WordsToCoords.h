// Words to coordinates: the inserters through which recognized words enter the host's result
// lines, and the word coordinates of a piece of text.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/page/BlockLayoutOptimizer.h"
#include "platform/Marrow/Array.h"

// The host words of a piece of text, line by line.
struct CTextCoords {
    using CLineWords = Mrw::CArray<Mrw::CPtr<IRecognizerTextWord>>;
    int firstLine = -1;  // 1-based page line of lines[0]; -1: undefined
    Mrw::CArray<std::unique_ptr<CLineWords>> lines;
};

class CWordsToCoordsInserter {
public:
    virtual ~CWordsToCoordsInserter() = default;
    // A new word in page line lineNumber (1-based).
    virtual Mrw::CPtr<IRecognizerTextWord> InsertWord(int lineNumber) = 0;
};

// The first pass: the words of a line arrive in reading order. lastWord and currentLine are
// the page text cursor's, copied in and read back by the caller.
class CWordsToCoordsAdd : public CWordsToCoordsInserter {
public:
    // currentLine -1 is an internal error at the first InsertWord.
    CWordsToCoordsAdd(CBlockLayoutOptimizer& layout, IRecognizerTextWord* lastWord, int currentLine)
        : m_layout(layout), m_lastWord(lastWord), m_currentLine(currentLine) {}
    Mrw::CPtr<IRecognizerTextWord> InsertWord(int lineNumber) override;
    IRecognizerTextWord* GetLastWord() const noexcept { return m_lastWord; }
    int GetCurrentLine() const noexcept { return m_currentLine; }

private:
    CBlockLayoutOptimizer& m_layout;
    IRecognizerTextWord* m_lastWord;
    int m_currentLine;
};

// The second stage: new words go after the old words of their line; destroying the inserter
// removes every old word, so the new words take their place. Each old word is removed on its
// own: one the page no longer holds is reported as a warning and the others still go.
class CWordsToCoordsReplace : public CWordsToCoordsInserter {
public:
    // old must be defined (internal error) and outlive the inserter; its words are removed
    // from it as they are removed from the page.
    CWordsToCoordsReplace(CBlockLayoutOptimizer& layout, CTextCoords& old);
    ~CWordsToCoordsReplace() override;
    Mrw::CPtr<IRecognizerTextWord> InsertWord(int lineNumber) override;

private:
    CBlockLayoutOptimizer& m_layout;
    int m_firstLine;
    Mrw::CArray<std::unique_ptr<CTextCoords::CLineWords>> m_lines;
    CTextCoords& m_old;
};

// A recognized neighbour of a gap between fragments, as the word gap test reads it.
struct CGapNeighbour {
    bool dictionaryWord = false;  // its language answers its dictionary question positively
    int32_t markDistance = 0;     // second mark position minus the first of its context variant
    int32_t widths[3] = {};       // its three widths p, q, r
    int32_t characters = 0;       // characters of its context variant
    bool rightToLeft = false;     // its context variant's direction
};

struct CWordGap {
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t referenceA = 0;  // the two reference widths the hypothesis keeps for the line
    int32_t referenceB = 0;
    Mrw::CArray<CGapNeighbour> neighbours;
};

// The class 0, 1 or 2 of a neighbour by its widths.
int GapNeighbourClass(const CGapNeighbour& neighbour);
// Whether the gap is a word gap without further evidence. directionRule: the language
// setting of the page's parameters has flag 0x8.
bool IsCertainWordGap(const CWordGap& gap, bool directionRule);
