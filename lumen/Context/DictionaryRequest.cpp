/*
 * Turns readings into words for dictionary lookup, then lays accepted spellings back over the same
 * readings. Both directions use the same test to skip line-end letters and both reverse
 * right-to-left words, so CWord's constructor and Align must stay mirror images. Words and
 * variants sit in parallel arrays, and the index an answer carries selects the variant it is
 * aligned to. Lengths that do not fit end in an internal error, not in a shortened text.
 */
#include "lumen/Context/DictionaryRequest.h"

#include <algorithm>
#include <cstring>

#include "lumen/LineFrag/WordContext.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace {

char16_t NewLine() {
    static const char16_t newLine = UnicodeLangInfo::GetCharacter("NewLine");
    return newLine;
}

// One matching alternative is enough: a letter that holds it among other characters is still left
// out of the word entirely.
bool OffersNewLine(const char16_t* alternatives) {
    for (const char16_t* c = alternatives; *c != 0; ++c)
        if (*c == NewLine()) return true;
    return false;
}

void CheckBody(const LineFrag::CContextVariant& v) {
    if (v.CoreBegin < 0 || v.CoreEnd > v.Length || v.CoreBegin > v.CoreEnd || v.Letters == nullptr)
        MRW_INTERNAL_ERROR();
}

bool RightToLeft(const LineFrag::CContextVariant& variant) { return LineFrag::ModelOf(variant).Mode() == 1; }

}  // namespace

CDictionaryRequest::CWord::CWord(const LineFrag::CContextVariant& variant) {
    CheckBody(variant);
    m_pointers.reserve(size_t(variant.CoreEnd - variant.CoreBegin));
    for (int i = variant.CoreBegin; i < variant.CoreEnd; ++i)
        if (!OffersNewLine(variant.Letters[i].Text)) m_pointers.push_back(variant.Letters[i].Text);
    if (m_pointers.empty()) MRW_INTERNAL_ERROR();
    if (RightToLeft(variant)) std::reverse(m_pointers.begin(), m_pointers.end());
    m_count = int32_t(m_pointers.size());
    // Set only once the vector is final, since adding a pointer later could reallocate it and
    // leave m_letters dangling.
    m_letters = m_pointers.data();
}

const char16_t* CDictionaryRequest::CWord::GetLetter(int index) const {
    if (index < 0 || index >= m_count) {
        Mrw::Trace("Dictionary request: letter %d asked of a word of %d letters.\n", index, m_count);
        return u"";
    }
    return m_letters[index];
}

void CDictionaryRequest::AddWord(const LineFrag::CContextVariant& variant) {
    // The two arrays are filled one after the other, so an exception in between leaves them
    // unequal. Stopping here keeps an index from pairing a word with another word's variant.
    if (m_words.GetSize() != m_variants.GetSize()) MRW_INTERNAL_ERROR();
    m_words.Add(Mrw::CPtr<CWord>(new CWord(variant)));
    m_variants.Add(&variant);
}

void CDictionaryRequest::GetComplexWords(Mrw::CArray<Morphology::CComplexLetterWord>& words) const {
    words.SetSize(0);
    for (int i = 0; i < m_words.GetSize(); ++i) {
        if (!m_words[i]) MRW_INTERNAL_ERROR();
        words.Add(static_cast<const Morphology::CComplexLetterWord&>(*m_words[i]));
    }
}

const LineFrag::CContextVariant& CDictionaryRequest::GetVariant(int index) const {
    if (index < 0 || index >= m_variants.GetSize()) MRW_INTERNAL_ERROR();
    return *m_variants[index];
}

CDictionaryRequest::CWord* CDictionaryRequest::GetAt(int index) const {
    if (index < 0 || index >= m_words.GetSize()) MRW_INTERNAL_ERROR();
    return m_words[index].Get();
}

int32_t ScaleDictionaryWeight(int32_t weight, int32_t percentage) noexcept {
    // Multiplied in 64 bits because the product can exceed 32. Adding 50 away from zero before the
    // truncating division does the rounding: 5 at 50 percent gives 250, then 300 / 100 = 3, and -5
    // gives -3.
    const int64_t product = int64_t(weight) * percentage;
    return int32_t(product > 0 ? (product + 50) / 100 : (product - 50) / 100);
}

CDictionaryResult::CDictionaryResult(const LineFrag::CContextVariant& v, const Morphology::CMatch& match,
                                     int32_t percentage)
    : variant(&v), kind(match.kind), weight(ScaleDictionaryWeight(match.weight, percentage)), flagA(match.flagA),
      flagB(match.flagB) {
    if (match.partCount < 0 || (match.partCount > 0 && match.parts == nullptr) || match.word == nullptr)
        MRW_INTERNAL_ERROR();
    // Copied before Align runs, because Align shifts these parts as it inserts line-end
    // characters.
    for (int i = 0; i < match.partCount; ++i) parts.Add(match.parts[i]);
    Align(match.word);
}

CDictionaryResult::CDictionaryResult(const LineFrag::CContextVariant& v, const char16_t* word, int32_t w,
                                     int32_t percentage)
    : variant(&v), weight(ScaleDictionaryWeight(w, percentage)) {
    if (word == nullptr) MRW_INTERNAL_ERROR();
    Align(word);
}

void CDictionaryResult::Align(const char16_t* word) {
    CheckBody(*variant);
    std::u16string spelling(word);
    if (spelling.size() > size_t(std::max<int>(variant->Length, 0))) MRW_INTERNAL_ERROR();
    if (RightToLeft(*variant)) std::reverse(spelling.begin(), spelling.end());
    std::u16string out;
    size_t next = 0;
    // Letters offering "NewLine" at the body's end are written too: the word was built without
    // them as well.
    for (int letter = variant->CoreBegin; letter < variant->CoreEnd; ++letter) {
        const bool newLine = OffersNewLine(variant->Letters[letter].Text);
        // The spelling ran out before the body did; out stays short and the size check after the
        // loop raises the error.
        if (!newLine && next == spelling.size()) break;
        if (!newLine) {
            out += spelling[next++];
            continue;
        }
        // A letter inserted at k: parts after it move on, a part across it grows.
        const int32_t k = int32_t(out.size());
        // With the line end as third of five letters, k is 2: parts (0,2) and (2,2), written as
        // start and length, become (0,2) and (3,2), while a single part (0,4) becomes (0,5). An
        // empty part starting at k stays put.
        for (int p = 0; p < parts.GetSize(); ++p) {
            Morphology::CMatchPart& part = parts[p];
            if (part.start > k || (part.start == k && part.length > 0)) ++part.start;
            else if (part.start < k && part.start + part.length > k) ++part.length;
        }
        out += NewLine();
    }
    if (int(out.size()) != variant->CoreEnd - variant->CoreBegin || next != spelling.size()) MRW_INTERNAL_ERROR();
    text = Mrw::CUnicodeString(std::u16string_view(out));
}
