// lumen-render: renders a text type's line or page with its truth into PGM, PBM and JSON files.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "data/render/RenderFiles.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "data/render/WordText.h"
#include "platform/Marrow/Exception.h"

namespace {

// Turns the command line into one render request, renders it and writes the result files. Run
// reads the options in a single pass, then fills in the type's preset where no option was given,
// settles the text and only then renders. The helpers parse numbers, lists and files and throw
// CUsageError on bad input. Errors travel as exceptions up to main, which alone turns them into
// messages and exit codes.
const char kUsage[] =
    "usage: lumen-render [options] --out PREFIX\n"
    "  writes PREFIX.pgm (gray), PREFIX.pbm (bilevel) and PREFIX.json (truth)\n"
    "text:    --text UTF8 | --text-file FILE | --words FILE --count N [--paragraph N]\n"
    "font:    --type NAME (see --list-types) [--type-font N] | --font FILE; --lock FILE; --size PT;\n"
    "         --dpi N | --xdpi N --ydpi N; --no-liga; --no-kern; --embolden EM; --dot-size F\n"
    "layout:  --layout line|page; --page WxH (pixels); --margin N | --margins L,T,R,B;\n"
    "         --columns N; --column-gap N; --line-spacing F; --drop-cap LINES;\n"
    "         --underline; --double-rows\n"
    "degrade: --seed N; --blur S; --threshold-jitter L; --noise S; --salt-pepper P;\n"
    "         --skew DEG; --baseline-jitter PX; --dropout P; --binarize\n"
    "other:   --list-types; --list-fonts TYPE; --list-scripts TYPE [--type-font N first]\n";

// A mistake in how the command was called. It has no base class, so only a handler naming it
// catches it; main answers it with the usage text.
struct CUsageError {
    std::string text;
};

// Parses the whole of text as one number, independent of the locale. Leading blanks and a plus
// sign are refused, and so is a minus sign when T is unsigned, as for --seed.
template <class T>
T Number(const std::string& option, const std::string& text) {
    T value{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code catches text that is no number or does not fit T; the end pointer catches
    // leftovers, as in "12px", where parsing stops after 12 without an error.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw CUsageError{"bad number for " + option + ": " + text};
    return value;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps the bytes as they are in the file, so a "\r" may reach the callers, which
    // strip it themselves.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CUsageError{"cannot read " + path + ": " + std::strerror(errno)};
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<int> IntList(const std::string& option, const std::string& text, char sep) {
    std::vector<int> out;
    // With "800x600" the pieces are 0 to 3 and 4 to 7, and start 8 ends the loop. The <= lets an
    // empty last piece through to Number, so "800x" and an empty text are refused instead of
    // giving a shorter list.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = std::min(text.find(sep, start), text.size());
        out.push_back(Number<int>(option, text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

// Returns 0 on success and reports failures by throwing. The help and list options return as soon
// as they are met, so they need no --out and ignore what follows them.
int Run(int argc, char** argv) {
    LumenRender::SRenderRequest r;
    std::string out, typeName, font, wordsFile;
    // A count of -1 marks a missing --count; 0 is a valid count and gives an empty text.
    int count = -1, paragraph = 0, typeFont = 0;
    // The request's fields have defaults, so their values cannot show whether an option was given.
    // These flags record it for the merge with the preset.
    bool haveText = false, xdpiSet = false, ydpiSet = false, emboldenSet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own i, so the value is not read again as an option; call it once for
        // each value. Whatever follows is taken, even if it begins with dashes: "--text --dpi"
        // sets the text to "--dpi".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw CUsageError{a + " needs a value"};
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--list-types") {
            for (const auto& n : LumenRender::TextTypeNames()) std::cout << n << "\n";
            return 0;
        } else if (a == "--list-fonts") {
            std::string name = value();
            for (int f = 0; f < LumenRender::TextTypeFontCount(name); ++f) {
                // A fresh request serves only to carry the preset's path and emboldening out of
                // the type table.
                LumenRender::SRenderRequest preset;
                LumenRender::ApplyTextType(name, preset, f);
                std::cout << f << " " << preset.fontPath;
                if (preset.font.embolden > 0) std::cout << " embolden " << preset.font.embolden;
                std::cout << "\n";
            }
            return 0;
        } else if (a == "--list-scripts") {
            // Uses the font number read so far, so a --type-font after this option has no effect
            // on it.
            for (const auto& s : LumenRender::TextTypeScripts(value(), typeFont)) std::cout << s << "\n";
            return 0;
        } else if (a == "--type-font") typeFont = Number<int>(a, value());
        else if (a == "--text") { r.text = value(); haveText = true; }
        else if (a == "--text-file") { r.text = ReadFile(value()); haveText = true;
            // Editors end files with a line break, which a line layout does not accept and a page
            // would take as the end of a paragraph. Only breaks at the end go: "a\nb\r\n" becomes
            // "a\nb".
            while (!r.text.empty() && (r.text.back() == '\n' || r.text.back() == '\r')) r.text.pop_back(); }
        else if (a == "--words") wordsFile = value();
        else if (a == "--count") count = Number<int>(a, value());
        else if (a == "--paragraph") paragraph = Number<int>(a, value());
        else if (a == "--type") typeName = value();
        else if (a == "--font") font = value();
        else if (a == "--lock") r.lockPath = value();
        else if (a == "--size") r.font.sizePt = Number<double>(a, value());
        else if (a == "--dpi") { r.font.xDpi = r.font.yDpi = Number<int>(a, value()); xdpiSet = ydpiSet = true; }
        else if (a == "--xdpi") { r.font.xDpi = Number<int>(a, value()); xdpiSet = true; }
        else if (a == "--ydpi") { r.font.yDpi = Number<int>(a, value()); ydpiSet = true; }
        else if (a == "--no-liga") r.font.ligatures = false;
        else if (a == "--no-kern") r.font.kerning = false;
        else if (a == "--embolden") { r.font.embolden = Number<double>(a, value()); emboldenSet = true; }
        else if (a == "--dot-size") r.font.dotSize = Number<double>(a, value());
        else if (a == "--layout") {
            std::string v = value();
            if (v == "line") r.layout = LumenRender::ELayout::line;
            else if (v == "page") r.layout = LumenRender::ELayout::page;
            else throw CUsageError{"--layout is line or page, not " + v};
        } else if (a == "--page") {
            auto v = IntList(a, value(), 'x');
            // The count is checked before indexing; whether the sizes make sense is left to
            // Render.
            if (v.size() != 2) throw CUsageError{"--page takes WIDTHxHEIGHT"};
            r.page.width = v[0];
            r.page.height = v[1];
        } else if (a == "--margin") {
            r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = Number<int>(a, value());
        } else if (a == "--margins") {
            auto v = IntList(a, value(), ',');
            if (v.size() != 4) throw CUsageError{"--margins takes LEFT,TOP,RIGHT,BOTTOM"};
            r.page.marginLeft = v[0]; r.page.marginTop = v[1]; r.page.marginRight = v[2]; r.page.marginBottom = v[3];
        } else if (a == "--columns") r.page.columns = Number<int>(a, value());
        else if (a == "--column-gap") r.page.columnGap = Number<int>(a, value());
        else if (a == "--line-spacing") r.page.lineSpacing = Number<double>(a, value());
        else if (a == "--drop-cap") r.page.dropCapLines = Number<int>(a, value());
        else if (a == "--underline") r.underline = true;
        else if (a == "--double-rows") r.doubleRows = true;
        else if (a == "--seed") r.seed = Number<std::uint64_t>(a, value());
        else if (a == "--blur") r.degradation.blurSigma = Number<double>(a, value());
        else if (a == "--threshold-jitter") r.degradation.thresholdJitter = Number<double>(a, value());
        else if (a == "--noise") r.degradation.noiseSigma = Number<double>(a, value());
        else if (a == "--salt-pepper") r.degradation.saltPepper = Number<double>(a, value());
        else if (a == "--skew") r.degradation.skewDegrees = Number<double>(a, value());
        else if (a == "--baseline-jitter") r.degradation.baselineJitter = Number<double>(a, value());
        else if (a == "--dropout") r.degradation.dropout = Number<double>(a, value());
        else if (a == "--binarize") r.binarize = true;
        else if (a == "--out") out = value();
        else throw CUsageError{"unknown option " + a};
    }
    // Checks between options wait until all are read, so apart from the list options their order
    // does not matter.
    if (out.empty()) throw CUsageError{"--out is required"};
    if (!typeName.empty()) {
        // The type's preset first; options given explicitly win over it.
        LumenRender::SRenderRequest preset = r;
        // ApplyTextType overwrites its fields unconditionally, so it works on a copy, and only
        // what the user left open is taken back. With --type Fax --xdpi 300 the result is 300 by
        // 196 dpi.
        LumenRender::ApplyTextType(typeName, preset, typeFont);
        r.textType = preset.textType;
        r.textTypeCode = preset.textTypeCode;
        r.fontPath = preset.fontPath;
        if (!emboldenSet) r.font.embolden = preset.font.embolden;
        if (!xdpiSet) r.font.xDpi = preset.font.xDpi;
        if (!ydpiSet) r.font.yDpi = preset.font.yDpi;
        // The options can only switch these on, so a plain "or" merges them with the preset.
        r.doubleRows = r.doubleRows || preset.doubleRows;
        r.underline = r.underline || preset.underline;
        if (r.degradation.baselineJitter == 0) r.degradation.baselineJitter = preset.degradation.baselineJitter;
        if (r.degradation.dropout == 0) r.degradation.dropout = preset.degradation.dropout;
    }
    // Comes after the preset so that --font replaces only the file; the type's name, code,
    // resolution and effects stay.
    if (!font.empty()) r.fontPath = font;
    if (r.fontPath.empty()) throw CUsageError{"give --type or --font"};
    if (!wordsFile.empty()) {
        if (haveText) throw CUsageError{"give either a text or a word list"};
        if (count < 0) throw CUsageError{"--words needs --count"};
        std::string list = ReadFile(wordsFile);
        // Called only for the error it raises, with the file's name in it; the result is dropped.
        // Checking the whole list reports a bad word even if the seed would not have drawn it.
        LumenRender::NormalizeText(list, wordsFile);  // the list must be UTF-8 as well
        // The render's seed also draws the words, so another --seed changes the text along with
        // the degradation.
        r.text = LumenRender::MakeWordText(LumenRender::ParseWordList(list), r.seed, count, paragraph);
    } else if (!haveText) {
        throw CUsageError{"give --text, --text-file or --words"};
    }
    LumenRender::SRenderResult result = LumenRender::Render(r);
    // Reached only after a successful render, so a failed one leaves files from an earlier run
    // untouched.
    LumenRender::WriteRenderFiles(result, out);
    // A missing grapheme is a warning, not a failure: the files are already written and the exit
    // code stays 0.
    if (!result.truth.missingGraphemes.empty())
        std::cerr << "lumen-render: " << result.truth.missingGraphemes.size()
                  << " cluster(s) without a grapheme, listed in " << out << ".json\n";
    return 0;
}

}  // namespace

// Exit codes: 0 for success, 2 for a wrong call, including an input file that cannot be opened,
// and 1 for errors raised while rendering or writing.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const CUsageError& e) {
        std::cerr << "lumen-render: " << e.text << "\n" << kUsage;
        return 2;
    } catch (const Mrw::CException& e) {
        std::cerr << "lumen-render: " << e.GetMessageText().ToUtf8() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "lumen-render: " << e.what() << "\n";
        return 1;
    }
}
