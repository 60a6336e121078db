#include "lumen/VidOvide/results/TranslationGeometries.h"

#include <algorithm>

void RemoveRepeatedGeometries(CGeometryList& list) {
    auto end = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (std::find(list.begin(), end, *it) == end) *end++ = *it;
    list.erase(end, list.end());
}

void CollectGeometriesOfCharacters(CGeometryList& list, const CTranslationTable& table, int grapheme,
                                   const char16_t* characters, bool digitsSpecial, bool capital) {
    for (const char16_t* c = characters; c && *c; ++c)
        CollectGeometries(list, table, grapheme, *c, digitsSpecial, capital);
    RemoveRepeatedGeometries(list);
}

void CollectGeometriesInCharacterSet(CGeometryList& list, const CTranslationTable& table, bool capital,
                                     int grapheme, const Mrw::CUnicodeSet& characters) {
    const uint16_t kind = capital ? TF_Capital : TF_Small;
    const CTranslationTable::CEntry& e = table.Get(grapheme);
    for (int i = 0; i < e.count; ++i) {
        const CTranslation& t = *e.translations[i];
        if (!(t.Flags() & kind) || t.Length() == 0) continue;
        if (std::all_of(t.Text(), t.Text() + t.Length(), [&](char16_t c) { return characters.Has(c); }))
            list.push_back(&t.Geometry());
    }
    RemoveRepeatedGeometries(list);
}

void CollectGeometriesOfCharacter(CGeometryList& list, const CTranslationTable& table,
                                  const CGraphemeSet& graphemes, char16_t character, bool capital) {
    const uint16_t kind = capital ? TF_Capital : TF_Small;
    for (int g = graphemes.GetFirst(); g >= 0; g = graphemes.GetNext(g)) {
        const CTranslationTable::CEntry& e = table.Get(g);
        if (e.length != 1) continue;
        for (int i = 0; i < e.count; ++i) {
            const CTranslation& t = *e.translations[i];
            if ((t.Flags() & kind) && t.Length() == 1 && t.Text()[0] == character) list.push_back(&t.Geometry());
        }
    }
    RemoveRepeatedGeometries(list);
}
