// Words to coordinates.
#include "lumen/page/WordsToCoords.h"

#include <algorithm>

#include "platform/Marrow/Diagnostics.h"

// Puts new words into the layout's lines, in a first pass or in place of old words, and tells
// whether a gap surely parts two words. The adding inserter chains a word to the previous one
// while the line number stays the same; a change of line starts without a predecessor, so a line's
// words must arrive together. The replacing inserter anchors on its own word lists and clears the
// old words when destroyed.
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
        // A null line still gets an empty list, so an index means the same page line in m_lines
        // and in old.lines.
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
    // The list begins with the old words and grows with each insertion, so its last entry is the
    // predecessor; an empty list gives null.
    IRecognizerTextWord* after = line.GetSize() > 0 ? line[line.GetSize() - 1].Get() : nullptr;
    Mrw::CPtr<IRecognizerTextWord> word = m_layout.InsertWord(lineNumber, after);
    line.Add(word);
    return word;
}

CWordsToCoordsReplace::~CWordsToCoordsReplace() {
    m_lines.SetSize(0);
    // Each old word goes on its own: removing one the line no longer holds is the layout's
    // error, reported as a warning, and the other old words still go. No error leaves the
    // destructor.
    for (int i = 0; i < m_old.lines.GetSize(); ++i) {
        if (!m_old.lines[i]) continue;
        CTextCoords::CLineWords& words = *m_old.lines[i];
        while (words.GetSize() > 0) {
            const int last = words.GetSize() - 1;
            try {
                m_layout.RemoveWord(m_old.firstLine + i, words[last].Get());
            } catch (const Mrw::CException& e) {
                Mrw::Warning(e);
            }
            // This runs after a failed removal too; otherwise the loop would try the same word
            // forever.
            words.RemoveAt(last);
        }
    }
}

int GapNeighbourClass(const CGapNeighbour& n) {
    const int64_t p = n.widths[0], q = n.widths[1], r = n.widths[2];
    const int64_t sum = p + q + r + 3;
    // (10, 4, 2) gives sum 19 and t = 4; 2(10 - 4) = 12 reaches 3 * 4, so class 0. With p = 9 the
    // left side is 10, and 2(4 - 4) < 27 makes it class 2.
    const int64_t t = std::max<int64_t>(2, sum / 4);
    if (2 * (p - t) >= 3 * q) return 0;
    if (2 * (q - t) < 3 * p) return 2;
    return 1;
}

bool IsCertainWordGap(const CWordGap& gap, bool directionRule) {
    const int64_t w = gap.width, a = gap.referenceA, b = gap.referenceB;
    if (gap.flags & 3) return true;
    if (w >= 5 && (w > 3 * b || 4 * w >= 3 * a)) return true;
    if (gap.neighbours.GetSize() > 0) {
        const CGapNeighbour& first = gap.neighbours[0];
        if (first.dictionaryWord && first.markDistance >= 2 && 2 * int64_t(first.markDistance) >= a) return true;
    }
    bool class0 = false, class1 = false;
    for (const CGapNeighbour& n : gap.neighbours) {
        const int c = GapNeighbourClass(n);
        class0 |= c == 0;
        class1 |= c == 1;
    }
    // Class 2 neighbours count for neither side.
    if (class0 && class1) return true;
    if (directionRule && w > 2) {
        bool rtl = false, ltr = false;
        for (const CGapNeighbour& n : gap.neighbours) {
            if (n.characters <= 2) continue;
            (n.rightToLeft ? rtl : ltr) = true;
        }
        if (rtl && ltr) return true;
    }
    return false;
}
