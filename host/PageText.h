// The recognized text of a page as the host writes it out, and its two writers: plain text
// and hOCR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Marrow/Rect.h"

// All boxes in page pixels, right and bottom exclusive; an empty box is unknown.

// One reading of a character among those the module weighed for it.
struct STextAlternative {
    std::u16string text;
    int weight = 0;  // the module's normalized weight of the reading, 0..100
};

// One character of a word variant as the module hands it over.
struct STextCharacter {
    std::u16string text;  // one UTF-16 unit
    Mrw::CRect box;
    int weight = 0;         // the weight of the recognition variant the module chose, 0..kTopWeight
    int readingWeight = 0;  // the normalized weight (0..100) of its reading among the alternatives
    bool doubtful = false;  // the module doubts the character or the space beside it
    bool italic = false;    // the module's style mark
    uint32_t flags = 0;     // every character flag the module set (RCF_ of lumen/page/HostTextResults.h)
    // The readings the module weighed, highest weight first; the character's own reading is
    // among them (at readingIndex) when the module found it there.
    std::vector<STextAlternative> alternatives;
    int readingIndex = -1;
};

// One reading of a word.
struct STextWordVariant {
    std::u16string text;
    Mrw::CRect box;       // the union of its characters' boxes
    uint32_t flags = 0;   // the module's word variant flags (RWF_)
    std::vector<STextCharacter> characters;
};

struct STextWord {
    std::u16string text;  // the best variant's text
    Mrw::CRect box;
    // The readings the module gave, best first; empty for a word the host made itself.
    std::vector<STextWordVariant> variants;
};

// The weight of a character the classifiers are sure of; the module's weights run from 0 to it.
constexpr int kTopWeight = 55;
// Confidence, 0 to 100, of a character: its weight w as 100 w / kTopWeight rounded (w clamped to
// 0..kTopWeight), halved (rounding down) when the module doubts the character.
int CharacterConfidence(const STextCharacter& c);
// Confidence, 0 to 100, of a word: the lowest of its best variant's characters, or 100 for a
// word without characters of the module.
int WordConfidence(const STextWord& word);

// The measures of a line as the module writes them in lines-only mode, one word a line:
// "Line:U=top,B=base,H=height,UB=band top,LB=band bottom,L=left,R=right".
struct SLineMeasures {
    int top = 0, base = 0, height = 0;
    int bandTop = 0, bandBottom = 0;  // the rows read for the line: [bandTop, bandBottom)
    int left = 0, right = 0;
};
// The measures in a lines-only word; nothing when text is not one.
std::optional<SLineMeasures> ParseLineMeasures(std::u16string_view text);
// The lines-only word of the measures, as ParseLineMeasures reads it.
std::u16string FormatLineMeasures(const SLineMeasures& m);

// The header line of the lines-only plain text, naming the fields of its lines.
extern const char* const kLinesOnlyHeader;

struct STextLine {
    Mrw::CRect box;
    int base = 0;            // the base line's row at the box's left edge
    double baseSlope = 0;    // the rows the base line falls to the right, a column (a skewed page)
    // The line's measures in pixels, 0 when unknown: its letters' height above the base line
    // plus the descenders, the descenders' depth below the base line (the ink of the line's box
    // under it), and the ascenders' height above the line's x-height (the median height of its
    // letters that have neither ascender nor descender; 0 when it has none of them).
    int size = 0;
    int descenders = 0;
    int ascenders = 0;
    std::vector<STextWord> words;
};

struct STextBlock {
    Mrw::CRect box;
    std::vector<STextLine> lines;
};

struct SPageText {
    std::string imageName;  // the input file as the user named it
    int width = 0, height = 0;
    int resolution = 0;
    std::string language;  // the BCP 47 tag of the text's language; empty when it has none
    bool linesOnly = false;  // the words are the module's lines-only measures
    std::vector<STextBlock> blocks;
};

// One text line per page line that holds words, its words separated by one space, an empty
// line between blocks; UTF-8. Lines without words are left out. Lines-only text starts with
// kLinesOnlyHeader.
std::string WritePlainText(const SPageText& page);
// The pages of a multi-page file: each page as above, a form feed (U+000C) before every page
// after the first.
std::string WritePlainText(const std::vector<SPageText>& pages);

// An XHTML 1.0 document with the classes ocr_page, ocr_carea, ocr_line and ocrx_word, each
// with its bbox in page coordinates (a word without a box of its own gets its line's), lines
// with their base line and the measures they have (x_size, x_descenders, x_ascenders), words
// with their x_wconf (WordConfidence) and, when every character is marked italic, their text
// in <em>; the page with its language (ocr-langs and lang) when it has one. Text that XML
// cannot hold (control characters, lone surrogates) is written as U+FFFD. With
// characterBoxes, a word of the module holds one ocrx_cinfo per character (a surrogate pair is
// one) with x_bboxes and x_conf (CharacterConfidence); a character the module weighed other
// readings for holds them as hOCR alternatives: <span class="alternatives"> with its own
// reading in <ins class="alt"> and each other one in <del class="alt">, highest weight first,
// each with its weight as x_conf. Lines-only pages have no words and no text: each line carries
// its measures as properties (x_size, the height above the base line, and x_lumen_band, its
// band's top and bottom rows).
std::string WriteHocr(const SPageText& page, const std::string& systemName, bool characterBoxes = false);
// One document with an ocr_page for each page, in order: page n (from 1) has the id page_n,
// ppageno n - 1 and its own image name, its elements the ids block_n_k, line_n_k and
// word_n_k. The document takes its title and metadata from the first page.
std::string WriteHocr(const std::vector<SPageText>& pages, const std::string& systemName,
                      bool characterBoxes = false);
