#include "lumen/LineFrag/UserPatternItem.h"

#include "lumen/LineFrag/CachePattern.h"
#include "lumen/LineFrag/TrainingTools.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/DibBitmap.h"
#include "platform/Marrow/Exception.h"

void CUserPatternItem::Serialize(Mrw::CArchive&) { MRW_INTERNAL_ERROR(); }

Mrw::CUnicodeString CUserPatternItem::GetName() const {
    const CCachePattern* p = Pattern();
    if (p == nullptr) return Mrw::CUnicodeString();
    if (!p->key.name.empty()) return Mrw::CUnicodeString(p->key.name.data(), int(p->key.name.size()));
    // The grapheme's text, without the characters a pattern name may not hold.
    const Mrw::CUnicodeString text = GetGraphemeText(p->key.grapheme);
    std::u16string out;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text.Ptr()[i];
        if (c >= 0x20 && c != 0x7F) out.push_back(c);
    }
    return Mrw::CUnicodeString(out.data(), int(out.size()));
}

int32_t CUserPatternItem::GetFlags() const {
    const CCachePattern* p = Pattern();
    if (p == nullptr) return 0;
    int32_t flags = 0;
    if (p->key.styleFlags & 1) flags |= USER_PATTERN_ITEM_BOLD;
    if (p->key.styleFlags & 4) flags |= USER_PATTERN_ITEM_ITALIC;
    if (p->key.position == 1) flags |= USER_PATTERN_ITEM_SUBSCRIPT;
    if (p->key.position == 2) flags |= USER_PATTERN_ITEM_SUPERSCRIPT;
    return flags;
}

Mrw::CPtr<CDibBitmap> CUserPatternItem::GetBitmap(int width, int height) const {
    const CCachePattern* p = Pattern();
    return p == nullptr ? Mrw::CPtr<CDibBitmap>() : p->RenderBitmap(width, height);
}

bool CUserPatternItem::SetName(const Mrw::CUnicodeString& name) {
    CCachePattern* p = Pattern();
    if (p == nullptr) return false;
    CCachePatternKey key = p->key;
    if (name.IsEmpty() || !LineFrag::ValidatePatternName(name, key)) return false;
    m_cache->ModifyPattern(*p, key);
    return true;
}

void CUserPatternItem::SetFlags(int32_t value, int32_t mask) {
    constexpr int32_t kAll = USER_PATTERN_ITEM_BOLD | USER_PATTERN_ITEM_ITALIC | USER_PATTERN_ITEM_SUBSCRIPT |
                             USER_PATTERN_ITEM_SUPERSCRIPT;
    if (mask & ~kAll) MRW_INTERNAL_ERROR();
    CCachePattern* p = Pattern();
    if (p == nullptr) return;
    CCachePatternKey key = p->key;
    if (mask & USER_PATTERN_ITEM_BOLD) key.styleFlags = (key.styleFlags & ~3) | ((value & USER_PATTERN_ITEM_BOLD) ? 1 : 2);
    if (mask & USER_PATTERN_ITEM_ITALIC) key.styleFlags = (key.styleFlags & ~4) | ((value & USER_PATTERN_ITEM_ITALIC) ? 4 : 0);
    const bool sub = mask & USER_PATTERN_ITEM_SUBSCRIPT, super = mask & USER_PATTERN_ITEM_SUPERSCRIPT;
    if (sub && super) {
        if ((value & USER_PATTERN_ITEM_SUBSCRIPT) && (value & USER_PATTERN_ITEM_SUPERSCRIPT)) MRW_INTERNAL_ERROR();
        key.position = (value & USER_PATTERN_ITEM_SUBSCRIPT) ? 1 : (value & USER_PATTERN_ITEM_SUPERSCRIPT) ? 2 : 0;
    } else if (sub) {
        if (value & USER_PATTERN_ITEM_SUBSCRIPT) key.position = 1;
        else if (key.position == 1) key.position = 0;
    } else if (super) {
        if (value & USER_PATTERN_ITEM_SUPERSCRIPT) key.position = 2;
        else if (key.position == 2) key.position = 0;
    }
    m_cache->ModifyPattern(*p, key);
}
