// Words to coordinates: the inserters through which recognized words enter the host's result
// lines, and the word coordinates of a piece of text.
#pragma once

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
// removes every old word, so the new words take their place.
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
