// The binding of two neighbouring words: whether the space set between two chosen word readings
// belongs there. A number broken in two, a punctuation mark standing apart from its word, an
// English or Romance apostrophe form split in two, a dotted leader broken by a gap or a stick
// next to digits is bound; some rules read one letter anew (a stick as "1", a look-alike letter
// as its digit, a stick as "l").
//
// The character sets are the start-up constants of the unit; the look-alike pairs are built by
// the module's start-up (FillBindingPairs). Used on the session's thread.
#pragma once

#include <cstdint>

#include "lumen/LineFrag/ContextVariant.h"
#include "platform/Marrow/Rect.h"
#include "platform/Marrow/UnicodeSet.h"

class CImageRecognizer;

namespace Context {

class CContextAnalyzer;

// What the binding reads of the letters' arcs.
class IBindingArcs {
public:
    virtual ~IBindingArcs() = default;
    // The arc's box in line coordinates (16-bit values).
    virtual Mrw::CRect Box(const CImageRecognizer* arc) const;
    // The arc's context flag 0x01.
    virtual bool IsMarked(const CImageRecognizer* arc) const;
    // The grapheme the arc recognized first; 0 for none.
    virtual int RecognizedGrapheme(const CImageRecognizer* arc) const;
    // The vertical class of the letter's recognition variant: 0 normal, 1 lowered, 2 raised.
    virtual int VariantClass(const LineFrag::CContextVariant::SLetter& letter) const;
};
// The plain reading of the arcs.
const IBindingArcs& PlainBindingArcs();

// What the binding reads of the language settings.
struct SBindingLanguage {
    Mrw::CUnicodeSet alphabet;  // the letters the language may write
    bool frenchOrItalian = false;
    bool closersAfterUnmodelled = false;  // the text language's flag 0x08
    uint32_t modeFlags = 0;
};
// Our reading of the analyzer: its alphabet, its language set and its text language's flags.
SBindingLanguage BindingLanguageOf(const CContextAnalyzer& analyzer);

struct SBindingRequest {
    LineFrag::CContextVariant* left = nullptr;
    LineFrag::CContextVariant* right = nullptr;
    int32_t width = 0;           // T: the line's width unit
    bool digitsBefore = false;   // the word before left ends in a letter of digits only
    bool digitsAfter = false;    // the word after right starts with one
    int32_t space = 0;           // S: the space estimate
    int lastWord = 0;            // the line's word count less one
    double correction = 0;       // D: the gap correction
};

enum EBindingDecision { BD_Bind = 0, BD_Keep = 1, BD_Undecided = 2 };

// Decides the space between request.left and request.right; may rewrite one letter of either.
// A letter of more than one character or mode flag 0x100 gives no decision and rewrites nothing.
int BindAdjacentWords(const SBindingRequest& request, const SBindingLanguage& language,
                      const IBindingArcs& arcs = PlainBindingArcs());

// Module start-up: the look-alike letter and digit pairs, by their character names.
void FillBindingPairs();
void ClearBindingPairs();

}  // namespace Context
