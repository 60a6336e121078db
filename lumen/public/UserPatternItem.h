// One pattern of a user pattern cache as the pattern editor and the training dialogs see it.
#pragma once

#include <cstdint>

#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

class CDibBitmap;

// Flags of GetFlags and SetFlags.
enum : int32_t {
    USER_PATTERN_ITEM_BOLD = 2,
    USER_PATTERN_ITEM_ITALIC = 4,
    USER_PATTERN_ITEM_SUBSCRIPT = 8,
    USER_PATTERN_ITEM_SUPERSCRIPT = 16,
};

// Not thread-safe. Every change goes through the cache: it is recorded for undo and marks the
// cache modified. An item whose pattern was deleted answers an empty name, no bitmap and
// false, and ignores SetFlags.
class IUserPatternItem : public virtual Mrw::IObject {
public:
    // The pattern's name, else the text of its grapheme.
    virtual Mrw::CUnicodeString GetName() const = 0;
    // The flags above, combined.
    virtual int32_t GetFlags() const = 0;
    // The pattern's samples drawn into width x height, aspect kept.
    virtual Mrw::CPtr<CDibBitmap> GetBitmap(int width, int height) const = 0;
    virtual int32_t GetId() const = 0;
    // False, nothing changed, when the training tools refuse the name.
    virtual bool SetName(const Mrw::CUnicodeString& name) = 0;
    // mask of the flags above only (internal error otherwise); subscript with superscript in
    // value under both mask bits is an internal error.
    virtual void SetFlags(int32_t value, int32_t mask) = 0;
    // Always empty.
    virtual Mrw::CUnicodeString GetComment() const = 0;
};
