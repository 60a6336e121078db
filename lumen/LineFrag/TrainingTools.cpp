/*
 * Checks a pattern's name and resolves it to a grapheme code for the pattern's key. A forbidden
 * character is refused with a message box; otherwise the text is looked up among the main
 * translations, narrowed to user graphemes when several match, and passed to the general resolver
 * when no single code results. The key is written only on success.
 */
#include "lumen/LineFrag/TrainingTools.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {

namespace {

constexpr int kMbOk = 0x0, kMbIconExclamation = 0x30;
// Translation marks: the two context marks and the main translation.
constexpr uint16_t kContextMarks = 0x3, kMainTranslation = 0x8;

}  // namespace

const Mrw::CUnicodeSet& ForbiddenPatternCharacters()
{
    static const Mrw::CUnicodeSet set = [] {
        Mrw::CUnicodeSet s;
        s.AddRange(0, 0x1F);
        s.Add(0x7F);
        return s;
    }();
    return set;
}

bool HasForbiddenPatternCharacter(const Mrw::CUnicodeString& text)
{
    const Mrw::CUnicodeSet& forbidden = ForbiddenPatternCharacters();
    for (int i = 0; i < text.Length(); ++i)
        if (forbidden.Has(text.Ptr()[i])) return true;
    return false;
}

bool IsExcludedTrainingGrapheme(int grapheme)
{
    // The list is built on the first call and kept, so the names must be findable by then; one
    // that is not found stays out for good.
    static const std::vector<int> excluded = [] {
        std::vector<int> ids;
        for (const char* name : {"UNKNOWN", "CARRY", "SPACE", "NewLine"}) {
            int id = 0;
            if (FindGraphemeByName(name, id)) ids.push_back(id);
        }
        return ids;
    }();
    return std::find(excluded.begin(), excluded.end(), grapheme) != excluded.end();
}

CGraphemeSet GetGraphemesByText(const char16_t* text, bool restricted)
{
    if (text == nullptr) MRW_INTERNAL_ERROR();
    const std::u16string_view wanted(text);
    CGraphemeSet found;
    found.Clear();
    // Without the table the result is an empty set, the same as for a text that matches nothing.
    if (!GlobalTranslationTableExists()) return found;
    const CTranslationTable& table = GetGlobalTranslationTable();
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) {
        if (IsExcludedTrainingGrapheme(g)) continue;
        if (restricted && !IsUserGraphemeCode(g)) continue;
        const CTranslationTable::CEntry& e = table.Get(g);
        for (int i = 0; i < e.count; ++i) {
            const CTranslation* t = e.translations[i];
            // A translation counts only with the main mark and neither context mark: flags 0x8
            // pass, 0x9 do not.
            if ((t->Flags() & kMainTranslation) == 0 || (t->Flags() & kContextMarks) != 0) continue;
            if (std::u16string_view(t->Text(), size_t(t->Length())) != wanted) continue;
            found.Add(g);
            break;
        }
    }
    return found;
}

int GlobalGraphemeForText(const Mrw::CUnicodeString& text)
{
    // Zero stands for a text that could not be resolved, which ValidatePatternName relies on.
    int grapheme = 0;
    return ResolvePatternGrapheme(text, grapheme) ? grapheme : 0;
}

bool ValidatePatternName(const Mrw::CUnicodeString& name, CCachePatternKey& key)
{
    if (name.IsEmpty()) MRW_INTERNAL_ERROR();
    if (HasForbiddenPatternCharacter(name)) {
        static const Mrw::CMessage notAllowed(u"MSG_LU_USER_PATTERN_CHARACTER_IS_NOT_ALLOWED", 0);
        Mrw::MessageBoxW(notAllowed.UnicodeStr(), u"Lumen", kMbOk | kMbIconExclamation, Mrw::IDOK);
        return false;
    }
    const bool restricted = IsUserGraphemeCode(key.grapheme) || (key.styleFlags & 4) != 0;
    CGraphemeSet set = GetGraphemesByText(name.Ptr(), restricted);
    const int first = set.GetFirst();
    // Several matches bring a second search among user graphemes alone, which may leave one,
    // several or none.
    if (first >= 0 && set.GetNext(first) >= 0) set = GetGraphemesByText(name.Ptr(), true);
    int grapheme = set.GetFirst();
    // No match, code 0 and a choice still open between several all go to the general resolver.
    if (grapheme <= 0 || set.GetNext(grapheme) >= 0) grapheme = GlobalGraphemeForText(name);
    // This refusal shows no message and leaves the key as it was.
    if (grapheme == 0) return false;
    key.grapheme = grapheme;
    key.name.assign(name.Ptr(), size_t(name.Length()));
    return true;
}

}  // namespace LineFrag
