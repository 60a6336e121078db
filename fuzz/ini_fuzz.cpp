// The INI reader on any text. A text that parses is written back, and the written text parses
// to the same sections, keys and values and writes back unchanged; setting every key to its
// own value changes nothing either. A text that does not parse raises ERR_BAD_INI_FILE.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/IniFile.h"

namespace {

using CContent = std::vector<std::pair<Mrw::CUnicodeString, std::vector<std::pair<Mrw::CUnicodeString, Mrw::CUnicodeString>>>>;

CContent Content(const Mrw::CIniFile& ini) {
    CContent content;
    for (const Mrw::CUnicodeString& section : ini.GetSections()) {
        content.emplace_back(section, decltype(content[0].second){});
        for (const Mrw::CUnicodeString& key : ini.GetKeys(section))
            content.back().second.emplace_back(key, ini.GetString(section, key, {}));
    }
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Mrw::CIniFile ini;
    try {
        ini.Parse(text, u"(fuzz input)");
    } catch (const Mrw::CErrorException& e) {
        if (e.Id() != u"ERR_BAD_INI_FILE") throw;
        return 0;
    }
    const CContent content = Content(ini);
    const std::string written = ini.ToText();
    Mrw::CIniFile again;
    again.Parse(written, u"(written back)");
    if (Content(again) != content || again.ToText() != written) std::abort();
    // Names and values with a line break inside cannot be set again (SetString's contract);
    // every other value can, in place.
    auto settable = [](const Mrw::CUnicodeString& s) {
        return s.View().find_first_of(u"\r\n") == std::u16string_view::npos;
    };
    for (const auto& [section, keys] : content)
        for (const auto& [key, value] : keys)
            if (settable(section) && settable(key) && settable(value))
                again.SetString(section, key, value);
    if (Content(again) != content) std::abort();
    return 0;
}
