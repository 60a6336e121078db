/*
 * Reads a word as a telephone number, with or without an introducer such as "Tel." in front.
 * Prepare loads the introducers of the language and the character sets. RefineVariants then
 * replaces each reading by its possible forms: AddNumberForms tries the ways a number can start,
 * and AddDigitRun makes the narrowed copy. A reading that yields no form disappears from the list.
 */
#include "lumen/Context/Models/PhoneNumberModel.h"

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/NumberModel.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CPhoneNumberModel::Tag{&typeid(CPhoneNumberModel)};

CPhoneNumberModel::CPhoneNumberModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::PhoneNumber, analyzer, FirstKindLanguage(language), 2, nullptr)
{
    AddKindTag(&Tag);
}

CPhoneNumberModel::~CPhoneNumberModel() { m_phoneDigits.Empty(); }

int CPhoneNumberModel::GetModelWeight(int length) const
{
    static const int weights[8] = {1, 1, 1, 3, 6, 11, 14, 17};
    // Lengths outside the table take its nearest end: -1 weighs 1 and 12 weighs 17.
    return weights[length < 0 ? 0 : length > 7 ? 7 : length];
}

bool CPhoneNumberModel::Prepare()
{
    if (!HasCasedTextLanguage(m_analyzer)) return false;
    m_languageId = int16_t(m_language->GetLanguageId());
    m_introducers.clear();
    const auto& table = Lumen::ModuleConstants().Get<Lumen::CLanguageTable>("PhoneLabelLanguages");
    for (const Lumen::CWordList* list : table.ListsFor<Lumen::CWordList>(m_languageId))
        for (const Mrw::CUnicodeString& w : *list) {
            // An empty word ends this list only; the next list is still read. Stored, it would
            // match every reading at offset 0.
            if (w.Length() == 0) break;
            m_introducers.push_back(w);
        }
    GetSet(PartLeading, ScriptNormal) |= ConstantCharacters("PhoneLeadCharacters");
    GetSet(PartTrailing, ScriptNormal) |= ConstantCharacters("PhoneTrailCharacters");
    m_separators.Add(u'-');
    m_separators.Add(u'(');
    m_separators.Add(u')');
    m_separatorRequired = true;
    m_separatorsAtEnds = true;
    Mrw::CUnicodeSet& body = GetSet(PartBody, ScriptNormal);
    // Introducers are looked for from CoreBegin on, so their characters have to be allowed in the
    // body.
    for (const Mrw::CUnicodeString& w : m_introducers) body.Add(w);
    body |= DigitCharacters();
    body.Add(u'+');
    m_phoneDigits = DigitCharacters();
    m_phoneDigits.Add(u'-');
    m_phoneDigits.Add(u'.');
    // The leading and trailing sets are the phone number's own: the text's punctuation is not
    // collected.
    return CModel::Prepare();
}

bool CPhoneNumberModel::AddDigitRun(const CContextVariant& v, int from, int to, CVariantList& out) const
{
    // Hyphens and dots count towards the five: "12-34" is long enough, "1234" is not. This also
    // stops empty ranges before their ends are looked at.
    if (to - from < 5) return false;
    if (!HasCandidateIn(v, from, DigitCharacters()) || !HasCandidateIn(v, to - 1, DigitCharacters())) return false;
    // All letters are checked before the copy is made, so NarrowLetter cannot run out of
    // alternatives and no half-made form is left in out.
    for (int i = from; i < to; ++i)
        if (!HasCandidateIn(v, i, m_phoneDigits)) return false;
    out.push_back(v);
    CContextVariant& run = out.back();
    for (int i = from; i < to; ++i) NarrowLetter(run, i, m_phoneDigits);
    return true;
}

void CPhoneNumberModel::AddNumberForms(const CContextVariant& v, int offset, CVariantList& out) const
{
    const int s = v.CoreBegin + offset, e = v.CoreEnd;
    if (s >= e) return;
    if (HasCandidate(v, s, u'+')) AddDigitRun(v, s + 1, e, out);
    if (HasCandidate(v, s, u'(')) {
        int j = s;
        while (j < e && !HasCandidate(v, j, u')')) ++j;
        // At least three letters must stand between the brackets: in "(495)" s is 0 and j is 4,
        // which gives 3. If j reached e, there is no closing bracket.
        bool code = j < e && j - s - 1 >= 3;
        for (int i = s + 1; code && i < j; ++i) code = HasCandidateIn(v, i, DigitCharacters());
        // out.back() is the new form only when AddDigitRun succeeded; otherwise it could be an
        // earlier form, or out could be empty.
        if (code && AddDigitRun(v, j + 1, e, out))
            for (int i = s + 1; i < j; ++i) NarrowLetter(out.back(), i, DigitCharacters());
    }
    // A bare run counts only behind an introducer: "Tel.5551234" gets a form at offset 4,
    // "5551234" alone gets none.
    if (offset > 0) AddDigitRun(v, s, e, out);
}

void CPhoneNumberModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    // Each reading gives way to its forms; the forms of a later reading go before those of an
    // earlier one, its plain forms before its introducer forms.
    CVariantList out;
    for (const CContextVariant& v : list) {
        CVariantList introduced;
        const int begin = v.CoreBegin, length = v.CoreEnd - v.CoreBegin;
        for (const Mrw::CUnicodeString& w : m_introducers) {
            // The introducer must leave at least one letter of the core for the number.
            if (w.Length() >= length) continue;
            bool offered = true;
            for (int k = 0; offered && k < w.Length(); ++k) offered = HasCandidate(v, begin + k, w[k]);
            if (!offered) continue;
            // Only the forms made for this introducer are written with it: another introducer
            // that also matches (Tel. and Tel.:) keeps its own reading.
            const size_t first = introduced.size();
            AddNumberForms(v, w.Length(), introduced);
            for (size_t f = first; f < introduced.size(); ++f)
                for (int k = 0; k < w.Length(); ++k) WriteLetter(introduced[f], begin + k, w[k]);
        }
        CVariantList plain;
        AddNumberForms(v, 0, plain);
        CVariantList front;
        front.reserve(plain.size() + introduced.size() + out.size());
        for (CContextVariant& f : plain) front.push_back(std::move(f));
        for (CContextVariant& f : introduced) front.push_back(std::move(f));
        for (CContextVariant& f : out) front.push_back(std::move(f));
        out = std::move(front);
    }
    list = std::move(out);
}

}  // namespace Models
