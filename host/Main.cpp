// lumen: recognizes the printed text of a page image and writes it as plain text or hOCR.
#include <leptonica/allheaders.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/Deskew.h"
#include "host/HostError.h"
#include "host/Layout.h"
#include "host/Options.h"
#include "host/OutputFile.h"
#include "host/PageImage.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "host/PatternEditing.h"
#include "host/StandardInput.h"
#include "platform/Marrow/Exception.h"

namespace {

// Exit codes: 0 the page was read; 1 bad input, options or output; 2 the module did not
// finish the page, or its work limit cut a line short (what it found is written all the same).
enum { kExitDone = 0, kExitError = 1, kExitIncomplete = 2 };

// The layout's letter height as a share of the em of ordinary print.
constexpr double kLetterEm = 0.5;

// Progress goes to standard error when that is a terminal, one line rewritten in place.
class CProgressLine {
public:
    explicit CProgressLine(bool quiet) : m_on(!quiet && isatty(STDERR_FILENO)) {}
    void Stage(const char* text) {
        if (!m_on) return;
        std::fprintf(stderr, "\rlumen: %-40s", text);
        std::fflush(stderr);
        m_shown = true;
    }
    bool Percent(int percent) {
        if (m_on && percent != m_last) {
            std::fprintf(stderr, "\rlumen: recognizing, %3d%% done%-20s", percent, "");
            std::fflush(stderr);
            m_last = percent;
            m_shown = true;
        }
        return true;
    }
    void End() {
        if (m_shown) std::fprintf(stderr, "\r%-60s\r", "");
        m_shown = false;
    }

private:
    bool m_on;
    bool m_shown = false;
    int m_last = -1;
};

// Errors about the module's pattern files (and SharedFiles.ini, which names their folder) begin
// with the file they are about: the image is not named before them.
bool StartsWithItsFile(const Mrw::CException& e) {
    const auto* error = dynamic_cast<const Mrw::CErrorException*>(&e);
    return error != nullptr && (error->Id() == Mrw::CUnicodeString(u"ERR_LU_NO_PATTERN_FILES") ||
                                error->Id() == Mrw::CUnicodeString(u"ERR_LU_SHARED_FILES_UNUSABLE"));
}

bool HasWords(const std::vector<SPageText>& pages) {
    for (const SPageText& text : pages)
        for (const STextBlock& block : text.blocks)
            for (const STextLine& line : block.lines)
                if (!line.words.empty()) return true;
    return false;
}

// The resolution at which the page's letters are those of 11 point text: their height, the
// median height of the page's 8-connected components that may be letters (4 pixels tall or
// more, at most three times as wide as tall, under a tenth of the page's height), is about
// half an em of ordinary print. Measured without the resolution, which the layout's own letter
// height depends on. 0 for a page without such components.
int MeasuredResolution(Pix* bits) {
    Boxa* boxes = pixConnCompBB(bits, 8);
    if (boxes == nullptr) return 0;
    std::vector<int> heights;
    const int n = boxaGetCount(boxes);
    for (int i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) == 0 && h >= 4 && w <= 3 * h && h * 10 < pixGetHeight(bits))
            heights.push_back(h);
    }
    boxaDestroy(&boxes);
    if (heights.size() < 20) return 0;  // too few to tell
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return int(heights[heights.size() / 2] * 72.0 / (kLetterEm * 11.0) + 0.5);
}

// Page index of count pages of the image: read, levelled when skewed, recognized, and its
// coordinates given on the page as read.
SRecognitionResult RecognizePage(const SOptions& options, const std::string& imageName, int index, int count,
                                 CProgressLine& progress) {
    const std::string page = count > 1 ? " of page " + std::to_string(index + 1) + " of " + std::to_string(count) : "";
    progress.Stage(("reading the image" + page).c_str());
    CPageImage image = CPageImage::LoadPage(options.image, index, options.resolution);
    progress.Stage(("finding the text lines" + page).c_str());
    SLevelPage level;
    try {
        level = LevelPage(std::move(image));
    } catch (const CHostError& e) {
        throw CHostError(options.image + ": " + (index > 0 ? "page " + std::to_string(index + 1) + ": " : "") + e.what());
    }
    if (const int measured = MeasuredResolution(level.page.Bits()); measured > 0) {
        const int given = level.page.Resolution();
        if (given * 3 < measured || given > measured * 3)
            std::cerr << "lumen: " << imageName << ": " << (index > 0 ? "page " + std::to_string(index + 1) + ": " : "")
                      << "the resolution " << given << " dpi is far from the " << measured
                      << " dpi that the height of its letters gives for text of 11 points; --resolution sets it\n";
    }
    SRecognitionSettings settings;
    settings.textType = options.textType;
    settings.language = options.language;
    settings.linesOnly = options.linesOnly;
    settings.userPatterns = options.userPatterns;
    settings.train = options.train;
    SRecognitionResult result = RecognizePageImage(level.page, level.layout, settings,
                                                   [&](int percent) { return progress.Percent(percent); });
    level.toOriginal.MapText(result.text);
    result.text.imageName = options.image;
    return result;
}

// The pages of options.image; imageName is the image as the user named it.
int RunOn(const SOptions& options, const std::string& imageName, CProgressLine& progress) {
    // The output is opened first, so that one that cannot be written is reported before work.
    std::optional<COutputFile> output;
    if (!options.output.empty()) output.emplace(options.output, options.image);

    // Every page of a multi-page file, in order; the output is written once they are all read.
    const int count = CPageImage::CountPages(options.image);
    std::vector<SPageText> pages;
    std::string unfinished;
    int cutLines = 0;
    std::string cutPages;
    for (int i = 0; i < count; ++i) {
        SRecognitionResult result = RecognizePage(options, imageName, i, count, progress);
        result.text.imageName = imageName;
        if (!result.completed) unfinished += (unfinished.empty() ? "" : ", ") + std::to_string(i + 1);
        if (result.cutShortLines > 0) {
            cutLines += result.cutShortLines;
            cutPages += (cutPages.empty() ? "" : ", ") + std::to_string(i + 1);
        }
        pages.push_back(std::move(result.text));
    }
    progress.End();

    const std::string bytes = options.format == EOutputFormat::hocr ? WriteHocr(pages, "lumen " LUMEN_VERSION, options.characterBoxes)
                                                                    : WritePlainText(pages);
    if (output) {
        output->Commit(bytes);
    } else {
        std::cout << bytes;
        std::cout.flush();
        if (!std::cout) throw CHostError("cannot write to standard output");
    }
    // An empty output is said to be one, so that it is not taken for a failed run.
    if (!pages.empty() && !pages.front().linesOnly && !HasWords(pages))
        std::cerr << "lumen: " << imageName << ": no words were recognized (--lines-only writes the lines it finds)\n";
    if (!unfinished.empty()) {
        std::cerr << "lumen: " << imageName << ": the recognizer did not finish "
                  << (count > 1 ? "page " + unfinished : "the page") << "; the output holds what it found\n";
    }
    if (cutLines > 0) {
        std::cerr << "lumen: " << imageName << ": the recognizer's work limit cut "
                  << (cutLines == 1 ? std::string("a line") : std::to_string(cutLines) + " lines") << " short"
                  << (count > 1 ? " on page " + cutPages : "") << "; the output holds what it read of "
                  << (cutLines == 1 ? "it" : "them") << "\n";
    }
    return unfinished.empty() && cutLines == 0 ? kExitDone : kExitIncomplete;
}

int Run(const SOptions& given, CProgressLine& progress) {
    // An image from standard input is read from a copy in a temporary file; the messages and
    // the hOCR name it "-" as the user did.
    SOptions options = given;
    std::optional<CStandardInputFile> input;
    if (given.image == "-") {
        input.emplace();
        options.image = input->Path();
    }
    try {
        return RunOn(options, given.image, progress);
    } catch (const CHostError& e) {
        if (!input) throw;
        std::string text = e.what();
        for (std::size_t at; (at = text.find(input->Path())) != std::string::npos;)
            text.replace(at, input->Path().size(), given.image);
        throw CHostError(text);
    }
}

// --edit-patterns: 0 after OK (FILE written), 1 after cancel or an error, 2 when no window can
// be opened.
int EditPatterns(const std::string& file) {
    try {
        const SPatternEditingResult result = EditUserPatternsFile(file);
        switch (result.end) {
        case EPatternEditing::saved:
            return kExitDone;
        case EPatternEditing::cancelled:
            return kExitError;
        case EPatternEditing::noWindow:
            std::cerr << "lumen: --edit-patterns: " << result.message << "\n";
            return kExitIncomplete;
        }
    } catch (const CHostError& e) {
        std::cerr << "lumen: --edit-patterns: " << e.what() << "\n";
    } catch (const Mrw::CException& e) {
        std::cerr << "lumen: " << file << ": " << e.GetMessageText().ToUtf8() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "lumen: " << file << ": " << e.what() << "\n";
    }
    return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
    const SCommandLine line = ParseCommandLine(argc, argv);
    switch (line.command) {
    case ECommand::help:
        std::cout << UsageText();
        return kExitDone;
    case ECommand::version:
        std::cout << "lumen " LUMEN_VERSION "\n";
        return kExitDone;
    case ECommand::listLanguages:
        std::cout << LanguageList();
        return kExitDone;
    case ECommand::setup:
        try {
            RunModuleSetup();
            return kExitDone;
        } catch (const CHostError& e) {
            std::cerr << "lumen: --setup: " << e.what() << "\n";
        } catch (const Mrw::CException& e) {
            std::cerr << "lumen: --setup: " << e.GetMessageText().ToUtf8() << "\n";
        } catch (const std::exception& e) {
            std::cerr << "lumen: --setup: " << e.what() << "\n";
        }
        return kExitError;
    case ECommand::editPatterns:
        return EditPatterns(line.options.userPatterns);
    case ECommand::error:
        std::cerr << "lumen: " << line.error << "\nTry 'lumen --help' for more information.\n";
        return kExitError;
    case ECommand::run:
        break;
    }
    // A configuration file named but missing gives the defaults; the user hears of it.
    if (const char* config = std::getenv("LUMEN_CONFIG"); config != nullptr && *config && access(config, F_OK) != 0)
        std::cerr << "lumen: LUMEN_CONFIG names " << config << ", which does not exist; the defaults are used\n";
    CProgressLine progress(line.options.quiet);
    try {
        return Run(line.options, progress);
    } catch (const CHostError& e) {
        progress.End();
        std::cerr << "lumen: " << e.what() << "\n";
    } catch (const Mrw::CException& e) {
        progress.End();
        std::cerr << "lumen: " << (StartsWithItsFile(e) ? "" : line.options.image + ": ") << e.GetMessageText().ToUtf8()
                  << "\n";
    } catch (const std::exception& e) {
        progress.End();
        std::cerr << "lumen: " << line.options.image << ": " << e.what() << "\n";
    }
    return kExitError;
}
