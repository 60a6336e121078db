// The presets of the text types.
#include "data/render/TextTypes.h"

#include "data/render/RenderErrors.h"

namespace LumenRender {
namespace {

struct STextType {
    const char* name;
    const char* font;
    int xDpi, yDpi;
    bool doubleRows;
    bool underline;
    double baselineJitter;  // pixels
    double dropout;
    const char* scripts;  // space-separated
};

const STextType kTypes[] = {
    {"Normal", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 300, 300, false, false, 0, 0,
     "Latin Cyrillic Greek"},
    {"Bold", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf", 300, 300, false, false, 0, 0,
     "Latin Cyrillic Greek"},
    {"Italic", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", 300, 300, false, false, 0, 0,
     "Latin Cyrillic Greek"},
    {"Typewriter", "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", 300, 300, false, false, 1.0, 0,
     "Latin Cyrillic Greek"},
    {"Printer", "/usr/share/fonts/opentype/terminus/terminus-normal.otb", 300, 300, false, false, 0, 0,
     "Latin Cyrillic Greek"},
    {"Fax", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 204, 196, false, false, 0, 0.002,
     "Latin Cyrillic Greek Hebrew Arabic"},
    {"FaxLow", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 204, 196, true, false, 0, 0.002,
     "Latin Cyrillic Greek Hebrew Arabic"},
    {"Underline", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 300, 300, false, true, 0, 0,
     "Latin Cyrillic Greek"},
    {"Gothic", "/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf", 300, 300, false, false, 0, 0, "Latin"},
    {"OCR-A", "/usr/share/fonts/truetype/ocr-a/OCRA.ttf", 300, 300, false, false, 0, 0, "ASCII"},
    {"OCR-B", "/usr/share/fonts/opentype/ocr-b/OCRB.otf", 300, 300, false, false, 0, 0, "ASCII"},
};

const STextType& Find(const std::string& name) {
    for (const auto& t : kTypes)
        if (name == t.name) return t;
    Mrw::GenerateCheck(ERR_RENDER_BAD_PARAMETER, u"text type", Mrw::CUnicodeString::FromUtf8(name));
}

}  // namespace

std::vector<std::string> TextTypeNames() {
    std::vector<std::string> names;
    for (const auto& t : kTypes) names.push_back(t.name);
    return names;
}

void ApplyTextType(const std::string& name, SRenderRequest& request) {
    const STextType& t = Find(name);
    request.textType = t.name;
    request.fontPath = t.font;
    request.font.xDpi = t.xDpi;
    request.font.yDpi = t.yDpi;
    request.doubleRows = t.doubleRows;
    request.underline = t.underline;
    request.degradation.baselineJitter = t.baselineJitter;
    request.degradation.dropout = t.dropout;
}

std::vector<std::string> TextTypeScripts(const std::string& name) {
    std::vector<std::string> out;
    std::string s = Find(name).scripts;
    for (std::size_t start = 0; start < s.size();) {
        std::size_t end = std::min(s.find(' ', start), s.size());
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace LumenRender
