// The presets of the text types.
#include "data/render/TextTypes.h"

#include <algorithm>
#include <iterator>

#include "data/render/RenderErrors.h"

namespace LumenRender {
namespace {

// Holds constant tables of presets, where a row ties a type name to a font list, a resolution and
// a few effects, and copies a chosen row into a render request. Lookups by name go through Find
// and font choices through FindFont, so a wrong name or number raises the same error from each
// function that takes one. Font files are not opened here, only their paths are handed on. Nothing
// changes after start-up, so the functions may be called in any order.
#define DEJAVU "/usr/share/fonts/truetype/dejavu/"
#define LIBERATION "/usr/share/fonts/truetype/liberation2/"
#define FREEFONT "/usr/share/fonts/truetype/freefont/"
#define URW "/usr/share/fonts/opentype/urw-base35/"
#define GYRE "/usr/share/texmf/fonts/opentype/public/tex-gyre/"

struct SFont {
    // Adjacent literals are joined by the compiler, which is why the directories are macros ending
    // in a slash and not constants.
    const char* path;
    double embolden;      // outline emboldening for a weight heavier than the face's
    const char* scripts;  // space-separated
};

constexpr const char* kLCG = "Latin Cyrillic Greek";
constexpr const char* kLCGH = "Latin Cyrillic Greek Hebrew";
constexpr const char* kAll = "Latin Cyrillic Greek Hebrew Arabic";

// The position in a list is the font number callers pass, so inserting or reordering entries
// changes which face a given number picks; the first entry is the default.
const SFont kNormalFonts[] = {
    {LIBERATION "LiberationSerif-Regular.ttf", 0, kLCGH}, {LIBERATION "LiberationSans-Regular.ttf", 0, kLCGH},
    {DEJAVU "DejaVuSans.ttf", 0, kAll},                   {DEJAVU "DejaVuSerif.ttf", 0, kLCG},
    {FREEFONT "FreeSerif.ttf", 0, kAll},                  {FREEFONT "FreeSans.ttf", 0, kLCGH},
    {URW "NimbusRoman-Regular.otf", 0, kLCG},             {URW "NimbusSans-Regular.otf", 0, kLCG},
    {GYRE "texgyretermes-regular.otf", 0, "Latin"},       {GYRE "texgyrepagella-regular.otf", 0, "Latin"},
};
// Numbers 7 and 8 use the files of 0 and 2 again and differ only in emboldening, so a path alone
// does not identify an entry.
const SFont kBoldFonts[] = {
    {LIBERATION "LiberationSerif-Bold.ttf", 0, kLCGH}, {LIBERATION "LiberationSans-Bold.ttf", 0, kLCGH},
    {DEJAVU "DejaVuSans-Bold.ttf", 0, kAll},           {DEJAVU "DejaVuSerif-Bold.ttf", 0, kLCG},
    {FREEFONT "FreeSerifBold.ttf", 0, kAll},           {URW "NimbusRoman-Bold.otf", 0, kLCG},
    {GYRE "texgyretermes-bold.otf", 0, "Latin"},
    // Heavier than any bold face: the outlines grown by a share of the em.
    {LIBERATION "LiberationSerif-Bold.ttf", 0.025, kLCGH}, {DEJAVU "DejaVuSans-Bold.ttf", 0.02, kAll},
};
const SFont kItalicFonts[] = {
    {LIBERATION "LiberationSerif-Italic.ttf", 0, kLCGH}, {LIBERATION "LiberationSans-Italic.ttf", 0, kLCGH},
    {FREEFONT "FreeSerifItalic.ttf", 0, kLCGH},          {URW "NimbusRoman-Italic.otf", 0, kLCG},
    {GYRE "texgyretermes-italic.otf", 0, "Latin"},
};
const SFont kTypewriterFonts[] = {
    {LIBERATION "LiberationMono-Regular.ttf", 0, kLCGH}, {DEJAVU "DejaVuSansMono.ttf", 0, kLCG},
    {FREEFONT "FreeMono.ttf", 0, kAll},                  {URW "NimbusMonoPS-Regular.otf", 0, kLCG},
};
const SFont kPrinterFonts[] = {{"/usr/share/fonts/opentype/terminus/terminus-normal.otb", 0, kLCGH}};
// A fax carries any print; these cover the scripts between them.
const SFont kFaxFonts[] = {
    {DEJAVU "DejaVuSans.ttf", 0, kAll},
    {LIBERATION "LiberationSerif-Regular.ttf", 0, kLCGH},
    {LIBERATION "LiberationMono-Regular.ttf", 0, kLCGH},
};
const SFont kUnderlineFonts[] = {
    {LIBERATION "LiberationSans-Regular.ttf", 0, kLCGH},
    {LIBERATION "LiberationSerif-Regular.ttf", 0, kLCGH},
    {DEJAVU "DejaVuSans.ttf", 0, kAll},
};
const SFont kGothicFonts[] = {{"/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf", 0, "Latin"}};
// "ASCII" stands where other lists name scripts, so a caller looking for "Latin" does not find the
// OCR types.
const SFont kOcrAFonts[] = {{"/usr/share/fonts/truetype/ocr-a/OCRA.ttf", 0, "ASCII"}};
const SFont kOcrBFonts[] = {{"/usr/share/fonts/opentype/ocr-b/OCRB.otf", 0, "ASCII"}};

struct STextType {
    const char* name;
    int code;
    const SFont* fonts;
    int fontCount;
    int xDpi, yDpi;
    // When set, yDpi still describes the finished image: FaxLow says 196, and its rows are
    // rendered at 98 and then doubled.
    bool doubleRows;
    bool underline;
    double baselineJitter;  // pixels
    double dropout;
};

// Gives a row its list and the list's length together, so adding a face needs no count changed. It
// must be given the array itself, as std::size does not take a pointer.
#define FONTS(a) a, int(std::size(a))
// Rows are filled by position, so a new field in the middle of STextType shifts the values behind
// it. Names must be unique, since Find stops at the first match, and the row order is what
// TextTypeNames returns.
const STextType kTypes[] = {
    {"Normal", 0, FONTS(kNormalFonts), 300, 300, false, false, 0, 0},
    {"Bold", 0, FONTS(kBoldFonts), 300, 300, false, false, 0, 0},
    {"Italic", 0, FONTS(kItalicFonts), 300, 300, false, false, 0, 0},
    {"Typewriter", 1, FONTS(kTypewriterFonts), 300, 300, false, false, 1.0, 0},
    {"Printer", 2, FONTS(kPrinterFonts), 300, 300, false, false, 0, 0},
    // Fine fax resolution, and the standard one sent as every row twice.
    {"Fax", 0, FONTS(kFaxFonts), 204, 196, false, false, 0, 0.002},
    {"FaxLow", 0, FONTS(kFaxFonts), 204, 196, true, false, 0, 0.002},
    {"Underline", 0, FONTS(kUnderlineFonts), 300, 300, false, true, 0, 0},
    {"Gothic", 10, FONTS(kGothicFonts), 300, 300, false, false, 0, 0},
    {"OCR-A", 5, FONTS(kOcrAFonts), 300, 300, false, false, 0, 0},
    {"OCR-B", 6, FONTS(kOcrBFonts), 300, 300, false, false, 0, 0},
};
#undef FONTS

// The match is exact, case included: "fax" does not find "Fax". The reference points into the
// constant table and stays valid for the life of the program.
const STextType& Find(const std::string& name) {
    for (const auto& t : kTypes)
        if (name == t.name) return t;
    Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"text type", Mrw::CUnicodeString::FromUtf8(name));
}

const SFont& FindFont(const STextType& t, int font) {
    // Printer has one font, so number 0 passes, while 1 raises with "Printer 1" in the message.
    if (font < 0 || font >= t.fontCount)
        Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"font number of the text type",
                           Mrw::CUnicodeString::FromUtf8(std::string(t.name) + " " + std::to_string(font)));
    return t.fonts[font];
}

}  // namespace

std::vector<std::string> TextTypeNames() {
    std::vector<std::string> names;
    for (const auto& t : kTypes) names.push_back(t.name);
    return names;
}

int TextTypeFontCount(const std::string& name) { return Find(name).fontCount; }

void ApplyTextType(const std::string& name, SRenderRequest& request, int font) {
    // Both lookups come before the first assignment, so a wrong name or number leaves the request
    // as it was.
    const STextType& t = Find(name);
    const SFont& f = FindFont(t, font);
    request.textType = t.name;
    request.textTypeCode = t.code;
    request.fontPath = f.path;
    // Written even when 0, as are the effects below, so a request used before for another type
    // keeps none of its settings.
    request.font.embolden = f.embolden;
    request.font.xDpi = t.xDpi;
    request.font.yDpi = t.yDpi;
    request.doubleRows = t.doubleRows;
    request.underline = t.underline;
    request.degradation.baselineJitter = t.baselineJitter;
    request.degradation.dropout = t.dropout;
}

std::vector<std::string> TextTypeScripts(const std::string& name, int font) {
    std::vector<std::string> out;
    std::string s = FindFont(Find(name), font).scripts;
    // For "Latin Cyrillic" the first space is at 5, giving "Latin" and a new start at 6; no space
    // follows, so min turns npos into the length 14, and start 15 ends the loop. Names must be
    // parted by single spaces, as two in a row would yield an empty name.
    for (std::size_t start = 0; start < s.size();) {
        std::size_t end = std::min(s.find(' ', start), s.size());
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

int TextTypeCode(const std::string& name) { return Find(name).code; }

}  // namespace LumenRender
