/*
 * Narrows the alternatives of a reading's letters in one pass from left to right. At each position
 * CRuns measures how far lower case, upper case, letters and digits could each go on, picks one
 * kind, strips the other characters from that stretch in place and moves behind it. The run ends
 * hold for the current position only, so ComputeRuns has to come before the choice and Restrict.
 * Earlier letters are already narrowed when a later tie looks back at them.
 */
#include "lumen/Context/Models/HeuristicTranslationsFilter.h"

#include <algorithm>
#include <string>

#include "lumen/Context/Models/Model.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/page/Line.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

const Mrw::CUnicodeSet& Digits()
{
    static const Mrw::CUnicodeSet digits(Mrw::CUnicodeString(u"0123456789"));
    return digits;
}

int16_t UserLanguage()
{
    static const int16_t id = int16_t(LangInfo::GetLanguageId("User"));
    return id;
}

// The filter's state over one reading: the position and the run ends found from it.
class CRuns {
public:
    // A reading whose model is missing or is no CModel counts as modelled, so its full stops pass
    // through runs.
    explicit CRuns(CContextVariant& v) : m_v(v)
    {
        const auto* model = dynamic_cast<const CModel*>(v.Model);
        m_unmodelled = model != nullptr && model->HasKindTag(UnmodelWordModelTag());
    }

    void Run()
    {
        while (m_p < m_v.Length) {
            if (!ComputeRuns()) {
                // No run starts here, as at "-": the letter keeps its alternatives.
                ++m_p;
                continue;
            }
            const int script = LetterScript(m_v.Letters[m_p]);
            // In a script other than normal a tie goes to digits; otherwise lower case wins it. So
            // "l1" alone becomes "1" as a superscript and "l" in normal script.
            if (script != ScriptNormal && m_digitsEnd >= m_lowerEnd && m_digitsEnd >= m_upperEnd)
                Restrict(Digits(), m_digitsEnd);
            else if (m_lowerEnd >= m_upperEnd && m_lowerEnd >= m_digitsEnd)
                Restrict(UnicodeLangInfo::LowercaseLetters, m_lowerEnd);
            else if (PreferUpperCase())
                Restrict(UnicodeLangInfo::UppercaseLetters, m_upperEnd);
            else if ((TextType(m_p) & 0x800) != 0 && m_lettersEnd > m_digitsEnd)
                Restrict(UnicodeLangInfo::Letters, m_lettersEnd);
            else
                Restrict(Digits(), m_digitsEnd);
        }
    }

private:
    bool OffersFrom(int i, const Mrw::CUnicodeSet& set) const
    {
        for (const char16_t* p = m_v.Letters[i].Text; p != nullptr && *p != 0; ++p)
            if (set.Has(*p)) return true;
        return false;
    }
    bool Offers(int i, char16_t c) const
    {
        for (const char16_t* p = m_v.Letters[i].Text; p != nullptr && *p != 0; ++p)
            if (*p == c) return true;
        return false;
    }
    // UNKNOWN, or a full stop outside an unmodelled word: the letter belongs to any run.
    bool Transparent(int i) const { return Offers(i, UnknownCharacter()) || (Offers(i, u'.') && !m_unmodelled); }
    bool Passes(int i, const Mrw::CUnicodeSet& set) const { return Transparent(i) || OffersFrom(i, set); }

    uint32_t TextType(int i) const
    {
        const CImageRecognizer* arc = m_v.Letters[i].Arc;
        return arc != nullptr ? arc->GetLine().GetTextType() : 0;
    }

    // Returns the index after the run, or m_p when the first letter does not fit. A change of
    // script ends the run as well.
    int RunEnd(const Mrw::CUnicodeSet& set) const
    {
        const int script = LetterScript(m_v.Letters[m_p]);
        int i = m_p;
        while (i < m_v.Length && LetterScript(m_v.Letters[i]) == script && Passes(i, set)) ++i;
        return i;
    }

    // Walks back from the letter at index, the first one after the upper-case run. If that letter
    // itself fails, k + 1 would be index + 1, and the min keeps index.
    int RunStartBack(int index, const Mrw::CUnicodeSet& set) const
    {
        if (index < m_p) return index;
        int k = index;
        while (k >= m_p && Passes(k, set)) --k;
        return std::min(k + 1, index);
    }

    bool ComputeRuns()
    {
        if (m_p < 0 || m_p >= m_v.Length) MRW_INTERNAL_ERROR();
        m_lowerEnd = RunEnd(UnicodeLangInfo::LowercaseLetters);
        m_upperEnd = RunEnd(UnicodeLangInfo::UppercaseLetters);
        m_lettersEnd = RunEnd(UnicodeLangInfo::Letters);
        m_digitsEnd = RunEnd(Digits());
        if (m_upperEnd < m_v.Length) {
            // An upper-case run that a lower-case or digit run goes on from ends where that
            // run starts: only a first capital stays upper case.
            const int a = RunStartBack(m_upperEnd, UnicodeLangInfo::LowercaseLetters);
            const int b = RunStartBack(m_upperEnd, Digits());
            // With "O0", "1" the upper-case run ends at 1, b is 0 and a is 1, so that run becomes
            // empty and both letters go to digits. With "T", "hH", "eE", "n" it ends at 3, a is 1
            // and b is 3, so only "T" stays upper case.
            if (b <= a)
                m_upperEnd = b;
            else if (a - m_p <= 1)
                m_upperEnd = a;
        }
        return m_lowerEnd > m_p || m_upperEnd > m_p || m_digitsEnd > m_p;
    }

    // Asked only when the lower-case run is not the longest. A tie with digits goes to upper case
    // if a neighbour of the run can be lower case: "a", "O0" gives "O", while "O0" alone gives
    // "0".
    bool PreferUpperCase() const
    {
        if (m_upperEnd != m_digitsEnd) return m_upperEnd > m_digitsEnd;
        auto lowerOrTransparent = [&](int i) { return Transparent(i) || OffersFrom(i, UnicodeLangInfo::LowercaseLetters); };
        if (m_p > 0 && lowerOrTransparent(m_p - 1)) return true;
        return m_upperEnd < m_v.Length && lowerOrTransparent(m_upperEnd);
    }

    void Restrict(const Mrw::CUnicodeSet& set, int end)
    {
        // An empty run would leave m_p where it is, and Run would never finish.
        if (end <= m_p || end > m_v.Length) MRW_INTERNAL_ERROR();
        for (int i = m_p; i < end; ++i) {
            const char16_t* text = m_v.Letters[i].Text;
            if (Transparent(i) || text == nullptr || *text == 0) continue;
            std::u16string kept;
            for (const char16_t* p = text; *p != 0; ++p)
                if (set.Has(*p)) kept.push_back(*p);
            // The letters of the run were tested against this same set, so one that is not
            // transparent must keep something.
            if (kept.empty()) MRW_INTERNAL_ERROR();
            // Characters are only ever dropped, so equal length means an unchanged text.
            if (kept.size() != size_t(m_v.TextLength(i))) m_v.SetLetterText(i, kept.c_str());
        }
        m_p = end;
    }

    CContextVariant& m_v;
    bool m_unmodelled = false;
    int32_t m_p = 0;
    int32_t m_lowerEnd = 0, m_upperEnd = 0, m_lettersEnd = 0, m_digitsEnd = 0;
};

}  // namespace

void FilterHeuristicTranslations(CContextVariant& variant)
{
    // A reading with no CModel or no language is filtered like the rest.
    if (const auto* model = dynamic_cast<const CModel*>(variant.Model))
        if (model->Language() != nullptr && model->Language()->GetLanguageId() == UserLanguage()) return;
    CRuns(variant).Run();
}

}  // namespace Models
