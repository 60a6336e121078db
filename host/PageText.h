// The recognized text of a page as the host writes it out, and its two writers: plain text
// and hOCR.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Marrow/Rect.h"

// All boxes in page pixels, right and bottom exclusive; an empty box is unknown.
struct STextWord {
    std::u16string text;
    Mrw::CRect box;
};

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
// with their base line, the page with its language (ocr-langs and lang) when it has one. Text
// that XML cannot hold (control characters, lone surrogates) is written as U+FFFD. Lines-only
// pages have no words and no text: each line carries its measures as properties (x_size, the
// height above the base line, and x_lumen_band, its band's top and bottom rows).
std::string WriteHocr(const SPageText& page, const std::string& systemName);
// One document with an ocr_page for each page, in order: page n (from 1) has the id page_n,
// ppageno n - 1 and its own image name, its elements the ids block_n_k, line_n_k and
// word_n_k. The document takes its title and metadata from the first page.
std::string WriteHocr(const std::vector<SPageText>& pages, const std::string& systemName);
