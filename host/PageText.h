// The recognized text of a page as the host writes it out, and its two writers: plain text
// and hOCR.
#pragma once

#include <string>
#include <vector>

#include "platform/Marrow/Rect.h"

// All boxes in page pixels, right and bottom exclusive; an empty box is unknown.
struct STextWord {
    std::u16string text;
    Mrw::CRect box;
};

struct STextLine {
    Mrw::CRect box;
    int base = 0;  // the base line's row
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
    std::vector<STextBlock> blocks;
};

// One text line per page line that holds words, its words separated by one space, an empty
// line between blocks; UTF-8. Lines without words are left out.
std::string WritePlainText(const SPageText& page);

// An XHTML 1.0 document with the classes ocr_page, ocr_carea, ocr_line and ocrx_word, each
// with its bbox in page coordinates (a word without a box of its own gets its line's), lines
// with their base line. Text that XML cannot hold (control characters, lone surrogates) is
// written as U+FFFD.
std::string WriteHocr(const SPageText& page, const std::string& systemName);
