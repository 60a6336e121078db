// The single-character path: the host's character image becomes a run-length image, the style
// word and mode mask of the request are derived, and the accents recognizer runs over the pattern
// sets of the current text type. The letter case of a character serves the line fragmentation.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"
#include "lumen/public/CharacterImage.h"
#include "lumen/public/RecognitionDriver.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/UnicodeString.h"

class IRecognizerParams;
class CRecognizerSession;

namespace Lumen {

// The run-length image of a host description. Bad input is ERR_LU_BAD_RLE_IMAGE, never a read
// past byteLength: a format other than 0 and 1; width outside 1..32766; format 0 with a line
// that breaks the run rules, a last line without terminator or more than 32766 lines; format 1
// with bits or planes other than 1, a height outside 0..32766, a stride that does not hold the
// width or fewer bytes than the lines take. No lines at all give the empty image.
CRLEImage MakeCharImage(const CCharImageDescription& description, const void* data, size_t byteLength);

// Style word: GetLineStyle of the parameters and style kind (block flag from request bit 4),
// plus 2 for request bit 0, 1 for bit 1, 4 for bit 2 and 8 for bit 3.
uint32_t GetCharStyleWord(const IRecognizerParams& params, int styleKind, uint32_t requestFlags);
// Mode mask: 0x72BFFF less 0x8 unless flag 0x10000, 0x4 unless 0x20000, 0x8000 unless 0x40000;
// unless 0x400, less 0x40 and with 0x4000, and then unless 0x200 also less 0x709800.
uint32_t GetCharModeMask(uint32_t requestFlags);
// 4 when a column of the image, within its width, holds no black pixel; else 0.
uint32_t GetCharExtraFlags(const CRLEImage& image);

// Fills the request context. imageValue below 1 or null data with a non-zero length is an
// internal error; bad image data as MakeCharImage.
void CharRecognizerPrepare(CSingleCharRequest& request, const CCharImageDescription& description,
                           const void* data, size_t byteLength, int32_t imageValue, int32_t furtherValue,
                           uint32_t requestFlags, int styleKind, const IRecognizerParams& params);

// Empties results; with an image, runs the accents recognizer over sets and copies its
// variants in its order: grapheme, weight sign-extended, flags 1 for its 0x4000, 2 for its
// 0x8000, and 4 on every variant when the run answers its result flag.
void CharRecognizerRun(const CSingleCharRequest& request, const CCharPatternSets& sets, void* recognizerContext,
                       Mrw::CArray<CCharacterVariant>& results);

// 1 lower case, 2 upper case, 3 title case (LangInfo's letter sets), else 0. A text that is not
// one character (one UTF-16 unit, or a surrogate pair for a character beyond the BMP) is 0.
int GetLetterCase(char16_t c);
int GetLetterCase(const Mrw::CUnicodeString& text);

// The session's recognizer of one request: the sets of the current text type whose kinds are
// registered; a "Structural" set without a program is left out, which skips the structural pass.
std::unique_ptr<ICharRecognizer> CreateSessionCharRecognizer(CRecognizerSession& session, const CCharRequest& request);

}  // namespace Lumen
