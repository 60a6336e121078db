// Text forms of boolean configuration values.
#include "lumen/engine/BoolSetup.h"

#include <string>

namespace Shim {

using namespace ::Mrw;

bool CSetup<bool>::TextToValue(const CUnicodeString& text) const {
    CUnicodeString t = text;
    t.Trim();
    std::string s;
    for (char16_t c : t.View()) {
        if (c > 0x7F) return m_default;
        s += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
    if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    return m_default;
}

}  // namespace Shim
