// The user pattern interface: the attribute word and the operations of a user pattern cache.
#pragma once

#include <cstdint>

#include "lumen/public/BinaryAttributes.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

class ITrainingImage;
class IUserPatternItem;

// A collection of training images: its count and the image at an index.
class ITrainingImages : public virtual Mrw::IObject {
public:
    virtual int GetCount() const = 0;
    virtual Mrw::CPtr<ITrainingImage> GetAt(int index) const = 0;
};

// Style and position bits of AddPatterns: bold, italic, subscript, superscript (never both
// of the last two) and cleaning of the images before they are kept.
enum : uint32_t {
    USER_PATTERN_BOLD = 2,
    USER_PATTERN_ITALIC = 4,
    USER_PATTERN_SUBSCRIPT = 8,
    USER_PATTERN_SUPERSCRIPT = 16,
    USER_PATTERN_CLEAN_IMAGE = 32,
};

// Implemented by the user pattern cache. Not thread-safe.
class IUserPattern : public IBinaryAttributes {
public:
    // Opens the pattern editor modally over parentWindow (an opaque window handle of the
    // window layer); fontFace and fontSize are handed to its list. Answers whether it ended
    // with OK; any other end rolls the cache back to where it was.
    virtual bool Edit(uintptr_t parentWindow, const Mrw::CUnicodeString& fontFace, int fontSize) = 0;
    // Adds the images as confirmed patterns of the given name with the options above.
    virtual void AddPatterns(ITrainingImages* images, const Mrw::CUnicodeString& name,
                             uint32_t options) = 0;
    // Appends one item per pattern, in the cache's order.
    virtual void GetItems(Mrw::CArray<Mrw::CPtr<IUserPatternItem>>& items) = 0;
    // Deletes the item's pattern; nothing happens when no pattern has its id.
    virtual void DeleteItem(IUserPatternItem* item) = 0;
};

// The pattern editor of the training dialogs: shows the dialog "LUM_IDD_USER_PATTERN_EDIT"
// modally over parentWindow for patterns and answers how it ended (1: OK). Installed by the
// training dialogs; without one the cache's Edit changes nothing.
using UserPatternEditor = int (*)(uintptr_t parentWindow, IUserPattern& patterns, const Mrw::CUnicodeString& fontFace,
                                  int fontSize);
// Installs the editor (null: none). One thread, at start-up.
void SetUserPatternEditor(UserPatternEditor editor) noexcept;
UserPatternEditor GetUserPatternEditor() noexcept;
