// The page text: the chosen words of a recognized line fragment written into the host's result
// lines. Each word of the chosen chain is split at separators and word breaks; every word gets
// one word variant per distinct reading, every variant its character records, and every
// character the list of its recognition variants and a certainty mark. The words written are
// recorded line by line (CTextCoords) so that a later pass can replace exactly these words.
//
// The writer reads a plain description of the fragment (PageWords::SFragmentText) that
// DescribeFragment takes from a normal hypothesis; tests build one by hand. Runs on the
// caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/page/WordsToCoords.h"
#include "platform/Marrow/Rational.h"
#include "platform/Marrow/Rect.h"
#include "platform/Marrow/UnicodeString.h"

class CBlockLayoutOptimizer;
class CBlockPageImage;
class CMetricImage;
class CNormalHypothesis;
class INormalizedDistanceSource;
class CShortRecResult;
class IRecognizerTextWord;

namespace Mrw {
class IMemoryManager;
}

// The text state that the main text recognizer keeps for the whole page and hands to every call.
struct CPageTextCursor {
    // The manager of the page call; host objects are created with it switched in.
    Mrw::IMemoryManager* memoryManager = nullptr;
    // The block and line structure through which words are inserted.
    CBlockLayoutOptimizer* pageText = nullptr;
    // The word most recently inserted by appending.
    IRecognizerTextWord* lastWord = nullptr;
    // The page line (1-based) of the last appended word; before the first word the main text
    // recognizer sets a value that is no line number in use and is not -1.
    int currentLine = 0;
    // The end of the previous word's first variant was trusted: the next word's first
    // character is tested for a doubtful space.
    bool previousEndTrusted = false;
};

class IRecognizerParams;

namespace PageWords {

// A text line as its words are written.
struct SLine {
    int lineNumber = 0;        // 1-based over the page
    int originX = 0;           // the line image's place on the scaled page
    int originY = 0;
    int scaleExponent = 0;     // the line image is the page scaled by 2^e
    int strokeCorrection = 0;  // pixels added to every run of the line image
    int baseLine = 0;          // base-line row of the line image
    Mrw::rational measure{1, 1};
    uint32_t styleFlags = 0;   // bit 0 goes to the character flags, bit 4 to the variant flags
    // The page image of the line's block, to which character boxes are clipped and within
    // which an empty box grows until it holds ink; null: boxes are kept as they are.
    const CBlockPageImage* pageImage = nullptr;
    // The kept block of the line, whose count of characters read from the user pattern cache
    // the page driver keeps; -1: none.
    int blockIndex = -1;
};

// Character flags of a reading.
enum : uint16_t {
    CF_LineEndHyphen = 0x1,
    CF_WordBreak = 0x4,  // a word ends before this character, without a space
    CF_SpaceBefore = 0x8,  // a word ends before this character, with a space
    CF_CapTwo = 0x10,    // certainty at most 2
    CF_CapThree = 0x20,  // certainty at most 3
};

struct SCharacter {
    // The recognition result of the character's image; characters made from one image share it.
    const CShortRecResult* result = nullptr;
    int chosen = 0;                 // index of the chosen recognition variant
    uint32_t resultFlags = 0;
    int32_t alternativeGrapheme = -1;
    int32_t alternativePosition = -1;
    int16_t alternativeValue = 0;
    Mrw::CUnicodeString text;       // one code unit; empty or "NewLine"'s text separates words
    uint16_t language = 0;
    uint16_t flags = 0;             // CF_ flags
    int16_t left = 0, top = 0, right = 0, bottom = 0;  // line-image coordinates, inclusive
    double size = 0;                // the image's size and width measures
    int32_t width = 0;
    // The column where the gap after the character's left edge begins; INT32_MIN: not known.
    // Used only when the fragment has no word images, which answer it themselves.
    int32_t gapBoundary = INT32_MIN;
    // The character's image, for the distances a variant came without; null: none.
    const CMetricImage* image = nullptr;
};

// One word-sized image of a text line (a segment of the raster line between word spaces),
// in the order of the page's word images: its neighbours are the entries before and after.
struct SWordImage {
    int line = 0;              // index into SFragmentText::lines
    uint32_t skipFlags = 0;    // either of bits 0 and 1: no word position, passed over
    uint32_t styleFlags = 0;   // bit 0 goes to the character flags, bit 4 to the variant flags
    int baseLine = 0;          // base-line row of the line image
    Mrw::rational measure{1, 1};
    int repeat = 1;            // the cell's repeat count
    // Where the gaps inside and after the image begin, rising, in the characters' columns.
    std::vector<int32_t> gapStarts;
    int32_t right = 0;         // the image's last column + 1, in the characters' columns
    // The measures of the image cut from the line's filtered image between the cell's
    // columns; without a cell the characters' own measures count.
    bool hasCell = false;
    double thickness = 0;      // mean stroke thickness
    int32_t blackLength = 0;   // black pixels
    int32_t runWords = 0;      // run words of the cut image
    int32_t width = 0;         // columns of the cut image
    // The column where the next gap after column begins; the image's end when none does.
    int32_t GapBoundary(int32_t column) const;
};

// Word flags of a reading that the writer reads.
enum : uint32_t {
    VF_Marked = 0x40,
    VF_PrefixDoubt = 0x100,
    VF_SuffixDoubt = 0x200,
    VF_Modelled = 0x20000,
    VF_ModelledExtra = 0x40000,
    VF_FirstMark = 0x800000,
    VF_LastMarkA = 0x2000000,
    VF_LastMarkB = 0x4000000,
    VF_SignCheck = 0x8000000,
};

// Mode switches of a reading's language.
enum : uint32_t {
    LM_First = 0x1,
    LM_Second = 0x2,  // certainty only from whether a grapheme is known
    LM_Third = 0x4,   // every character at certainty 2
    LM_Fourth = 0x8,
};

// One reading of a word.
struct SVariant {
    std::vector<SCharacter> characters;
    uint16_t languages[2] = {0, 0};
    bool rightToLeft = false;
    uint32_t modeSwitches = 0;       // LM_ flags
    bool dictionaryLanguage = false;
    Mrw::CUnicodeString languageName;  // empty: the language has no name source
    int scriptCode = 15;             // ScriptCode of its language's two identifiers
    bool contextCheck = false;       // context analysis answers its check of the reading
    uint32_t wordFlags = 0;          // VF_ flags
    int16_t marks[2] = {0, 0};       // the core: characters marks[0] up to marks[1]
    int16_t countAfterMarks = 0;
    int32_t position[3] = {0, 0, 0};
};

// One word of the fragment's chosen chain (a context fragment): its readings, chosen first.
struct SWord {
    uint16_t flags = 0;
    bool endsFragment = false;
    bool cutShort = false;  // a character was read in a line fragment the work limit cut short
    int height = 0;
    bool hasHeightSource = false;
    // Without word images: index into SFragmentText::lines.
    int line = 0;
    // The word image where the word's first character lies, when known (-1: the word follows
    // the walk from the previous word's image).
    int image = -1;
    std::vector<SVariant> variants;
};

// The pattern bases whose tables normalize the classifiers' distances (null: none of that
// kind); the fragment's description keeps them alive.
struct SWeightSources {
    const INormalizedDistanceSource* raster = nullptr;
    const INormalizedDistanceSource* omnifont = nullptr;
    const INormalizedDistanceSource* contour = nullptr;
    std::vector<std::shared_ptr<const void>> keep;
};

struct SFragmentText {
    std::vector<SLine> lines;
    std::vector<SWord> words;
    // The word images of the fragment's lines, and the one where its text begins (-1: none).
    // Without images every word goes to its own line and takes the line's style.
    std::vector<SWordImage> images;
    int startImage = -1;
    SWeightSources weightSources;
    uint32_t paramsFlags = 0;     // the current recognition parameters' flags
    // Results made for characters whose image has no variant (they read as "UNKNOWN").
    std::vector<std::shared_ptr<CShortRecResult>> madeResults;
};

// The recognition parameters' flags read here.
enum : uint32_t {
    PF_SharedVariants = 0x1000000,  // one recognition variants object per recognition result
    PF_RasterFirst = 0x4000000,
};

// The script code of a language with identifiers a and b: twenty-one language descriptors,
// each the script that languages are written in, walked in order and compared with both
// identifiers; the first match gives its code, 15 when none matches.
int ScriptCode(uint16_t a, uint16_t b);

// The first identifier of params' language list widened with sign (an identifier above 32767
// comes back negative; its low 16 bits are the identifier), 0 for an empty list.
int32_t GetFirstLanguage(const IRecognizerParams& params);

// The description of a normal hypothesis's chosen words.
SFragmentText DescribeFragment(const CNormalHypothesis& fragment);

// The writers behind the entry points below.
CTextCoords AppendWords(CPageTextCursor& cursor, const SFragmentText& fragment);
void ReplaceWords(CPageTextCursor& cursor, const std::vector<SFragmentText>& fragments, CTextCoords& old);

// Characters written for first variants since the process started.
int64_t WrittenCharacterCount() noexcept;

}  // namespace PageWords

// Writes the words of one recognized fragment (the chosen chain of words of a normal
// hypothesis) after the words already written. Answers the coordinates of the words written.
CTextCoords AppendFragmentWords(CPageTextCursor& cursor, const CNormalHypothesis& fragment);

// Writes the words of every fragment of the list, in list order, in place of the words of old,
// which are removed. old must be defined and not a single empty line (internal error). When the
// first fragment has no words nothing is written and nothing removed.
void ReplaceFragmentWords(CPageTextCursor& cursor, const std::vector<const CNormalHypothesis*>& fragments,
                          CTextCoords& old);
