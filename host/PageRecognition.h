// One page through the recognition session: the host's blocks and lines from its layout, the
// page request with progress reports, and the result read back as the host's page text.
#pragma once

#include <functional>
#include <string>

#include "host/Layout.h"
#include "host/PageImage.h"
#include "host/PageText.h"

class CHostBlock;

// The text type of handprint, which needs a companion module that is not part of Lumen.
constexpr int kHandprintedTextType = 4;

struct SRecognitionSettings {
    int textType = 0;          // the recognizer's text type code
    std::string language = "English";  // a LangInfo language name
    bool linesOnly = false;    // the module writes the lines it extracted, not recognized text
    int chunkBytes = 65536;    // the size of the image stream's chunks
    std::string userPatterns;  // the session's user patterns file; empty: none
    // Training mode over userPatterns (made empty when missing): the teach dialog asks at
    // every unsure place, and the file is written back when the page is done unless the user
    // declined at Cancel. Where no window can be opened the module warns once and reads the
    // page without training.
    bool train = false;
};

// Called after each line with the percentage of the page done; false stops the page.
using CProgressFunction = std::function<bool(int percent)>;

struct SRecognitionResult {
    SPageText text;
    bool completed = false;  // false: the page was stopped or not finished; text holds what was found
    // Lines the module's work limit cut short: a word of theirs carries RWF_CUT_SHORT. Their
    // text is in the page as far as it was read.
    int cutShortLines = 0;
};

// Loads nothing: the module is linked into the program. Registers the host's classes (once for
// the process), creates a session, attaches the parameters, hands the module one page (a
// block per layout block) and reads back every block's result lines; a result line takes its
// box and base line from the host line it answers. Lines-only mode is a value the
// configuration store holds in memory while the page runs; the user's configuration file is
// never rewritten or swapped. May be called from several threads; the module runs one session
// at a time and refuses another with its error. Errors of the module reach the caller as
// Mrw::CException; a language name LangInfo does not know, a configuration file
// CheckConfigurationFile refuses and the text type kHandprintedTextType raise CHostError.
SRecognitionResult RecognizePageImage(const CPageImage& page, const SPageLayout& layout,
                                      const SRecognitionSettings& settings, const CProgressFunction& progress);

// Runs the module's set-up object: the letter-trigram files of the languages with dictionaries
// are compiled where missing or out of date. Errors of the module reach the caller as
// Mrw::CException.
void RunModuleSetup();

// Raises CHostError when the configuration store's file is present but not a regular file (a
// FIFO, a device) or larger than the store reads; it is never opened then.
void CheckConfigurationFile();

// The result lines the module wrote into block, the i-th paired with the i-th host line of
// layout (its box and base line); a word is its best variant, words without text are left
// out. A result object the host did not make is an internal error.
STextBlock ReadBlockText(const CHostBlock& block, const SLayoutBlock& layout);
