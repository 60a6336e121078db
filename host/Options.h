// The command line of lumen: lumen [options] IMAGE [OUTPUT].
#pragma once

#include <string>

enum class EOutputFormat { text, hocr };

struct SOptions {
    std::string image;
    std::string output;  // empty: standard output
    EOutputFormat format = EOutputFormat::text;
    std::string language = "English";
    int textType = 0;  // the recognizer's text type code
    bool linesOnly = false;
    bool characterBoxes = false;  // hOCR: every character with its box, confidence and alternatives
    int resolution = 0;  // dots per inch; 0: the file's
    bool quiet = false;
    // The user patterns file of the session: the cache the recognizer learns into starts from
    // its patterns, and --edit-patterns edits it. Empty: none.
    std::string userPatterns;
    // With userPatterns: the page is read in training mode, the teach dialog asking at every
    // unsure place; FILE is written back at the end unless the user declines at Cancel.
    bool train = false;
};

enum class ECommand { run, help, version, listLanguages, setup, editPatterns, error };

struct SCommandLine {
    ECommand command = ECommand::run;
    SOptions options;
    std::string error;  // for ECommand::error: what was wrong, one line
};

// Parses argv with getopt_long (options may follow the file names; "--" ends them). Never
// prints and never exits.
SCommandLine ParseCommandLine(int argc, char** argv);

// The text of --help.
std::string UsageText();

// The language of a name as the recognizer writes it ("EnglishUnitedStates"), matched without
// regard to ASCII case; empty when there is none.
std::string CanonicalLanguageName(const std::string& name);
// The BCP 47 tag of a language name ("en", "en-US", "sr-Latn"): its ISO 639 code with the
// region or script; empty for an unknown name and a language without a code.
std::string LanguageTag(const std::string& name);
// The text of --list-languages: one language a line, its name and its tag ("-" for none).
std::string LanguageList();

// The text type code of a name ("Normal", "OCR-A", ...; ASCII case ignored), or -1.
int TextTypeCode(const std::string& name);
