// The host's result objects.
#include "host/HostTextResults.h"

// Stores what is reported about a word variant and hands it back. Characters arrive one at a time
// through SetCharacter, and Text and Box walk that list anew on each call, so a replaced record
// needs no refresh. Character readings are held separately, as individually owned entries
// addressed by position.
void CHostCharacterList::SetCharacter(int index, const CRecognizerCharacter& record) {
    MRW_ASSERT(index >= 0 && index <= int(m_characters.size()));
    // With two records held, index 2 appends a third and index 1 overwrites the second.
    if (index == int(m_characters.size()))
        m_characters.push_back(record);
    else
        m_characters[index] = record;
}

void CHostTextWordVariant::SetMeasures(int32_t measureNum, int32_t measureDen, int32_t strokeNum,
                                       int32_t strokeDen) {
    m_measure[0] = measureNum;
    m_measure[1] = measureDen;
    m_measure[2] = strokeNum;
    m_measure[3] = strokeDen;
}

void CHostTextWordVariant::SetHeight(int32_t height, bool hasSource) {
    m_height = height;
    m_heightMeasured = hasSource;
}

void CHostTextWordVariant::SetPosition(int32_t a, int32_t b, int32_t c) {
    m_position[0] = a;
    m_position[1] = b;
    m_position[2] = c;
}

std::u16string CHostTextWordVariant::Text() const {
    std::u16string text;
    for (const CRecognizerCharacter& c : Characters()) text += c.character;
    return text;
}

Mrw::CRect CHostTextWordVariant::Box() const {
    Mrw::CRect box;
    for (const CRecognizerCharacter& c : Characters())
        box.UnionRect(box, Mrw::CRect(c.left, c.top, c.right, c.bottom));
    return box;
}

const CRecognitionVariantEntry* CHostCharacterVariants::GetAt(int index) const {
    MRW_ASSERT(index >= 0 && index < GetCount());
    return m_entries[index].get();
}

void CHostCharacterVariants::InsertAt(const CRecognitionVariantEntry& entry, int index) {
    MRW_ASSERT(index >= 0 && index <= GetCount());
    // The list owns a copy of entry; an index equal to the count appends, a lower one shifts later
    // readings up.
    m_entries.insert(m_entries.begin() + index, std::make_unique<CRecognitionVariantEntry>(entry));
}

void CHostCharacterVariants::RemoveAt(int index) {
    MRW_ASSERT(index >= 0 && index < GetCount());
    // Destroys the entry, so a pointer GetAt returned for it dangles; later readings move down one
    // index.
    m_entries.erase(m_entries.begin() + index);
}
