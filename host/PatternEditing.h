// lumen --user-patterns FILE --edit-patterns: the pattern editor on a user patterns file,
// without a page.
#pragma once

#include <string>

// How an editing run ended.
enum class EPatternEditing {
    saved,      // the editor ended with OK and FILE holds its patterns
    cancelled,  // the editor was cancelled; FILE was not touched
    noWindow,   // no window could be opened; message says why, FILE was not touched
};

struct SPatternEditingResult {
    EPatternEditing end = EPatternEditing::cancelled;
    std::string message;  // for noWindow: the window layer's message
};

// Reads the cache of file (a missing or empty file gives an empty one), opens the editor of
// the window layer on it and, after OK, replaces file with the edited cache (never leaving it
// half written). A file that cannot be read or written raises Mrw::CException; the module's
// configuration file as RecognizePageImage checks it raises CHostError.
SPatternEditingResult EditUserPatternsFile(const std::string& file);
