// Command-line parsing of lumen.
#include "host/Options.h"

#include <getopt.h>

#include <charconv>
#include <strings.h>
#include <vector>

#include "host/PageImage.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/LangInfoData.h"

namespace {

// The text types a user can ask for, by the names the recognizer gives them.
struct STextTypeName {
    const char* name;
    int code;
};
const STextTypeName kTextTypes[] = {
    {"Normal", 0}, {"Typewriter", 1}, {"Matrix", 2}, {"Index", 3}, {"Handprinted", 4}, {"OCR-A", 5},
    {"OCR-B", 6},  {"E-13B", 7},      {"CMC-7", 8},  {"Gothic", 10},
};

std::string TextTypeList() {
    std::string list;
    for (const auto& t : kTextTypes) list += (list.empty() ? "" : ", ") + std::string(t.name);
    return list;
}

SCommandLine Error(const std::string& text) {
    SCommandLine c;
    c.command = ECommand::error;
    c.error = text;
    return c;
}

}  // namespace

std::string CanonicalLanguageName(const std::string& name) {
    for (int id = 0; id < LangInfo::languagesCount; ++id) {
        if (!LangInfo::IsValidLanguageId(id)) continue;
        const std::string known = LangInfo::GetLanguageName(int16_t(id)).ToUtf8();
        if (strcasecmp(known.c_str(), name.c_str()) == 0) return known;
    }
    return {};
}

std::string LanguageTag(const std::string& name) {
    const int16_t id = LangInfo::GetLanguageId(CanonicalLanguageName(name).c_str());
    if (!LangInfo::IsValidLanguageId(id)) return {};
    std::string tag = LangInfo::Internal::GetLanguageLocale(id);
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

std::string LanguageList() {
    std::string list;
    for (int id = 0; id < LangInfo::languagesCount; ++id) {
        if (!LangInfo::IsValidLanguageId(id)) continue;
        const std::string name = LangInfo::GetLanguageName(int16_t(id)).ToUtf8();
        const std::string tag = LanguageTag(name);
        list += name + std::string(name.size() < 24 ? 24 - name.size() : 1, ' ') + (tag.empty() ? "-" : tag) + "\n";
    }
    return list;
}

int TextTypeCode(const std::string& name) {
    for (const auto& t : kTextTypes)
        if (strcasecmp(t.name, name.c_str()) == 0) return t.code;
    return -1;
}

std::string UsageText() {
    return "usage: lumen [options] IMAGE [OUTPUT]\n"
           "Recognizes the printed text of a page image and writes it to OUTPUT (default: standard output).\n"
           "IMAGE is a TIFF (Group 4 included), PNG, JPEG, PNM, BMP, GIF or WebP file, bilevel, gray or\n"
           "colour (read as gray). Every page of a multi-page TIFF is read: the text has a form feed\n"
           "before each page after the first, the hOCR an ocr_page for each page.\n"
           "\n"
           "  -f, --format=FORMAT      text (default) or hocr\n"
           "  -l, --language=NAME      the language of the text (default English; any case)\n"
           "  -t, --text-type=TYPE     " + TextTypeList() + "\n"
           "                           (default Normal). Lumen's pattern files hold ordinary print,\n"
           "                           and every type is read with them. Handprinted needs a companion\n"
           "                           module for handprint (LumenHP.so), which is not part of Lumen\n"
           "  -L, --lines-only         write the lines the layout found instead of recognizing them\n"
           "      --char-boxes         hOCR: each character as an ocrx_cinfo with its box, confidence\n"
           "                           and the other readings the recognizer weighed\n"
           "  -r, --resolution=DPI     the image's resolution, replacing the file's (default: the file's,\n"
           "                           else 300)\n"
           "  -q, --quiet              no progress reports\n"
           "      --user-patterns=FILE the user patterns file of the session: the pattern cache the\n"
           "                           recognizer learns into while it reads starts from FILE's patterns\n"
           "                           (FILE must exist; what it learns is written back only with\n"
           "                           --train)\n"
           "      --edit-patterns      with --user-patterns and no IMAGE: open the pattern editor\n"
           "                           on FILE; OK writes FILE, cancel leaves it as it was. It needs\n"
           "                           a display (or QT_QPA_PLATFORM); exit status 0 after OK, 1\n"
           "                           after cancel, 2 when no window can be opened\n"
           "      --train              with --user-patterns: read IMAGE in training mode. At every\n"
           "                           place the recognizer is unsure of, a window shows the line and\n"
           "                           asks which fragment it is; the answers become patterns of FILE\n"
           "                           (made when missing), written back when the page is done unless\n"
           "                           you answer No at Cancel. Without a display it warns and reads\n"
           "                           the page as without --train\n"
           "      --list-languages     the languages, with their ISO 639 codes\n"
           "      --setup              compile the letter-trigram file of every language that has a\n"
           "                           dictionary, beside it, where one is missing or out of date\n"
           "  -h, --help               this text\n"
           "  -V, --version            the version\n"
           "\n"
           "A failed run leaves an OUTPUT file as it was, never a part of one. A writable file in a\n"
           "folder where no file can be made is not replaced whole: it is emptied and written in place,\n"
           "so that a run killed meanwhile leaves a beginning of the new text. A device or a FIFO is\n"
           "written in place. Progress goes to standard error when that is a terminal. Exit status:\n"
           "0 done; 1 the image, an option or the output could not be used; 2 the recognizer did not\n"
           "finish the page, or its work limit cut a line short (what it found is written).\n";
}

SCommandLine ParseCommandLine(int argc, char** argv) {
    static const option kLong[] = {
        {"format", required_argument, nullptr, 'f'},  {"language", required_argument, nullptr, 'l'},
        {"text-type", required_argument, nullptr, 't'}, {"lines-only", no_argument, nullptr, 'L'},
        {"resolution", required_argument, nullptr, 'r'}, {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, 'V'},
        {"list-languages", no_argument, nullptr, 'G'}, {"char-boxes", no_argument, nullptr, 'C'},
        {"setup", no_argument, nullptr, 'S'},
        {"user-patterns", required_argument, nullptr, 'U'}, {"edit-patterns", no_argument, nullptr, 'E'},
        {"train", no_argument, nullptr, 'T'},
        {nullptr, 0, nullptr, 0},
    };
    SCommandLine c;
    SOptions& o = c.options;
    optind = 0;  // a fresh scan, also when called more than once
    opterr = 0;
    bool help = false, version = false, languages = false, setup = false, edit = false;
    for (;;) {
        int index = 0;
        const int opt = getopt_long(argc, argv, ":f:l:t:Lr:qhV", kLong, &index);
        if (opt == -1) break;
        const std::string arg = optarg ? optarg : "";
        switch (opt) {
        case 'f':
            if (strcasecmp(arg.c_str(), "text") == 0) o.format = EOutputFormat::text;
            else if (strcasecmp(arg.c_str(), "hocr") == 0) o.format = EOutputFormat::hocr;
            else return Error("unknown output format '" + arg + "' (text or hocr)");
            break;
        case 'l':
            o.language = CanonicalLanguageName(arg);
            if (o.language.empty())
                return Error("unknown language '" + arg + "' (lumen --list-languages lists them)");
            break;
        case 't':
            o.textType = TextTypeCode(arg);
            if (o.textType < 0) return Error("unknown text type '" + arg + "' (" + TextTypeList() + ")");
            break;
        case 'L':
            o.linesOnly = true;
            break;
        case 'r': {
            int dpi = 0;
            auto r = std::from_chars(arg.data(), arg.data() + arg.size(), dpi);
            if (r.ec != std::errc() || r.ptr != arg.data() + arg.size() || dpi <= 0 || dpi > CPageImage::MaxResolution)
                return Error("bad resolution '" + arg + "' (dots per inch, 1 to " +
                             std::to_string(CPageImage::MaxResolution) + ")");
            o.resolution = dpi;
            break;
        }
        case 'C':
            o.characterBoxes = true;
            break;
        case 'q':
            o.quiet = true;
            break;
        case 'h':
            help = true;
            break;
        case 'V':
            version = true;
            break;
        case 'G':
            languages = true;
            break;
        case 'S':
            setup = true;
            break;
        case 'U':
            if (arg.empty()) return Error("--user-patterns needs a file name");
            o.userPatterns = arg;
            break;
        case 'E':
            edit = true;
            break;
        case 'T':
            o.train = true;
            break;
        case ':':
            return Error(std::string("option ") + argv[optind - 1] + " needs a value");
        default:
            return Error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (help) {
        c.command = ECommand::help;
        return c;
    }
    if (version) {
        c.command = ECommand::version;
        return c;
    }
    if (languages) {
        c.command = ECommand::listLanguages;
        return c;
    }
    if (setup) {
        if (optind < argc) return Error("--setup takes no file: '" + std::string(argv[optind]) + "'");
        c.command = ECommand::setup;
        return c;
    }
    if (edit) {
        if (o.userPatterns.empty()) return Error("--edit-patterns needs --user-patterns FILE");
        if (optind < argc) return Error("--edit-patterns takes no image: '" + std::string(argv[optind]) + "'");
        c.command = ECommand::editPatterns;
        return c;
    }
    if (o.train && o.userPatterns.empty()) return Error("--train needs --user-patterns FILE");
    std::vector<std::string> files(argv + optind, argv + argc);
    if (files.empty()) return Error("no image file given");
    if (files.size() > 2) return Error("too many file names: '" + files[2] + "'");
    o.image = files[0];
    if (files.size() == 2 && files[1] != "-") o.output = files[1];
    return c;
}
