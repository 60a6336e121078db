// What the training tools say of a text: which graphemes it stands for, and whether it may
// name a user pattern. The teacher information and the user pattern cache both ask them.
// They read the global translation table and run on the caller's thread.
#pragma once

#include "lumen/LineFrag/CachePattern.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/UnicodeString.h"
#include "platform/Marrow/UnicodeSet.h"

namespace LineFrag {

// The user graphemes, which italic patterns and restricted lookups use.
constexpr int kFirstUserGrapheme = 16384;
constexpr int kLastUserGrapheme = 17407;
inline bool IsUserGraphemeCode(int grapheme) noexcept
{
    return grapheme >= kFirstUserGrapheme && grapheme <= kLastUserGrapheme;
}

// The characters no pattern name may hold: the control characters (below U+0020 and U+007F),
// the same that the user patterns file refuses in a stored name. Built once, thread-safe.
const Mrw::CUnicodeSet& ForbiddenPatternCharacters();
bool HasForbiddenPatternCharacter(const Mrw::CUnicodeString& text);

// The graphemes that are never trained: the named stand-ins "UNKNOWN", "CARRY", "SPACE" and
// "NewLine" (those the grapheme catalog defines). Thread-safe.
bool IsExcludedTrainingGrapheme(int grapheme);

// Every grapheme of the global translation table, in increasing code, that is not excluded,
// lies in 16384..17407 when restricted, and has a main translation (mark 8) without either
// context mark (1, 2) whose text is exactly text; none before the global table is created. A
// null text is an internal error.
CGraphemeSet GetGraphemesByText(const char16_t* text, bool restricted);

// The grapheme the global table gives a text: the one whose text it is, else the user grapheme
// of that text, else the one AskAndAddUserGrapheme makes after asking (so a new ligature can be
// taught). 0 when there is none or the question is answered No. An empty text answers 0.
int GlobalGraphemeForText(const Mrw::CUnicodeString& text);

// Checks name as the name of the pattern key and, on success, sets the key's grapheme and name.
// A forbidden character shows "MSG_LU_USER_PATTERN_CHARACTER_IS_NOT_ALLOWED" (exclamation box)
// and answers false. The lookup is restricted to 16384..17407 when the key's grapheme lies there
// or its style is italic; a text standing for several graphemes is looked up again restricted.
// One grapheme found is taken; otherwise the global table's grapheme (GlobalGraphemeForText);
// none: false without a message. The key is unchanged on false. An empty name is an internal
// error.
bool ValidatePatternName(const Mrw::CUnicodeString& name, CCachePatternKey& key);

}  // namespace LineFrag
