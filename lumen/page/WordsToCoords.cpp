// Words to coordinates.
#include "lumen/page/WordsToCoords.h"

Mrw::CPtr<IRecognizerTextWord> CWordsToCoordsAdd::InsertWord(int lineNumber) {
    if (m_currentLine == -1) Mrw::GenerateInternalError("Lumen/WordsToCoordsInserter", 11);
    IRecognizerTextWord* after = nullptr;
    if (lineNumber == m_currentLine)
        after = m_lastWord;
    else
        m_currentLine = lineNumber;
    Mrw::CPtr<IRecognizerTextWord> word = m_layout.InsertWord(lineNumber, after);
    m_lastWord = word.Get();
    return word;
}

CWordsToCoordsReplace::CWordsToCoordsReplace(CBlockLayoutOptimizer& layout, CTextCoords& old)
    : m_layout(layout), m_firstLine(old.firstLine), m_old(old) {
    for (const auto& line : old.lines) {
        auto copy = std::make_unique<CTextCoords::CLineWords>();
        if (line)
            for (const auto& word : *line) copy->Add(word);
        m_lines.Add(std::move(copy));
    }
}

Mrw::CPtr<IRecognizerTextWord> CWordsToCoordsReplace::InsertWord(int lineNumber) {
    if (m_firstLine == -1) Mrw::GenerateInternalError("Lumen/TextCoords", 82);
    const int i = lineNumber - m_firstLine;
    if (i < 0 || i >= m_lines.GetSize()) Mrw::GenerateInternalError("Lumen/TextCoords", __LINE__);
    CTextCoords::CLineWords& line = *m_lines[i];
    IRecognizerTextWord* after = line.GetSize() > 0 ? line[line.GetSize() - 1].Get() : nullptr;
    Mrw::CPtr<IRecognizerTextWord> word = m_layout.InsertWord(lineNumber, after);
    line.Add(word);
    return word;
}

CWordsToCoordsReplace::~CWordsToCoordsReplace() {
    m_lines.SetSize(0);
    // Removing a word the line no longer holds is the layout's internal error; an error
    // while the inserter goes away must not leave the destructor.
    try {
        for (int i = 0; i < m_old.lines.GetSize(); ++i) {
            if (!m_old.lines[i]) continue;
            CTextCoords::CLineWords& words = *m_old.lines[i];
            while (words.GetSize() > 0) {
                const int last = words.GetSize() - 1;
                m_layout.RemoveWord(m_old.firstLine + i, words[last].Get());
                words.RemoveAt(last);
            }
        }
    } catch (const Mrw::CException&) {
    }
}
