// Text and model tests shared by the fragment comparator's rules. A text is a letter's
// zero-terminated candidate characters; a null or empty text has no character and is all of
// anything.
#pragma once

#include <cstdint>

#include "lumen/Context/FragmentComparator.h"
#include "platform/Marrow/UnicodeSet.h"

namespace Context::Rules {

bool Has(const char16_t* text, char16_t c);
bool HasIn(const char16_t* text, const Mrw::CUnicodeSet& set);
bool AllIn(const char16_t* text, const Mrw::CUnicodeSet& set);
bool All(const char16_t* text, char16_t c);
int Length(const char16_t* text);
// The one character of a letter; any other length is an internal error.
char16_t Single(const LineFrag::CContextVariant::SLetter& letter);
bool Spelled(const LineFrag::CContextVariant& v);
bool HasCore(const LineFrag::CContextVariant& v);
// Whether the reading's model has a language, and which.
bool HasLanguage(const LineFrag::CContextVariant& v);
int16_t ModelLanguage(const LineFrag::CContextVariant& v);
// Both valid languages with one primary language.
bool SamePrimary(int16_t a, int16_t b);
CFragmentComparator& Self(CDiffComparator& c);

}  // namespace Context::Rules
