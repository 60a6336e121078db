// Reading the lines and code points of the grapheme data files.
#include "lumen/VidOvide/graphemes/GraphemeData.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Exception.h"

namespace Lumen::GraphemeData {

std::vector<std::vector<std::string_view>> SplitDataLines(std::string_view text) {
    std::vector<std::vector<std::string_view>> lines;
    // The files have a few thousand lines of up to four fields: one allocation for each.
    lines.reserve(std::count(text.begin(), text.end(), '\n') + 1);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still handled; the emptied view then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Done before the blank test, so that a line holding just a carriage return counts as
        // blank.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A comment starts with '#'; "#" and a tab is a row for the grapheme named "#".
        if (line.empty() || (line.front() == '#' && line.substr(0, 2) != "#\t")) continue;
        std::vector<std::string_view> fields;
        fields.reserve(4);
        while (true) {
            // Empty fields are kept, so columns hold their positions: "a", two tabs and "b" give
            // three fields, the middle one empty.
            size_t tab = line.find('\t');
            fields.push_back(line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line = line.substr(tab + 1);
        }
        lines.push_back(std::move(fields));
    }
    return lines;
}

bool ParseCodePoints(std::string_view field, std::u16string& out) {
    // After a false return out may still hold the code points read before the bad one.
    out.clear();
    while (!field.empty()) {
        if (field.size() < 3 || field[0] != 'U' || field[1] != '+') return false;
        field.remove_prefix(2);
        size_t end = field.find(' ');
        std::string_view digits = field.substr(0, end);
        unsigned value = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // The end pointer must reach the end of the digits, which refuses "U+004G" although 004
        // parses. "U+0041 U+0301" passes and gives two units.
        if (ec != std::errc() || p != digits.data() + digits.size() || value > 0xFFFF) return false;
        out.push_back(static_cast<char16_t>(value));
        field = end == std::string_view::npos ? std::string_view() : field.substr(end + 1);
    }
    return !out.empty();
}

int GraphemeOfDataName(std::string_view utf8) {
    Mrw::CString bytes = Mrw::ToWindows1251(Mrw::CUnicodeString::FromUtf8(utf8), '\0');
    // A zero byte inside the result makes strlen stop short of Length, and the name is refused.
    // Without this test the lookup would see just the part before the zero and could match another
    // name.
    if (bytes.IsEmpty() || std::strlen(bytes.Ptr()) != static_cast<size_t>(bytes.Length())) return -1;
    int id = -1;
    // The id is returned only on success, because a "G+" name of an undefined grapheme stores its
    // number and still fails.
    return FindGraphemeByName(bytes.Ptr(), id) ? id : -1;
}

char16_t CharacterOfDataField(std::string_view field) {
    std::u16string text;
    // A field of two or more code points is not a character either and goes on to the name lookup,
    // like one that does not parse.
    if (ParseCodePoints(field, text) && text.size() == 1) return text[0];
    Mrw::CString bytes = Mrw::ToWindows1251(Mrw::CUnicodeString::FromUtf8(field));
    return UnicodeLangInfo::GetCharacter(bytes.Ptr());
}

}  // namespace Lumen::GraphemeData
