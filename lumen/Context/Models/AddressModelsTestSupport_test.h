// What the URL and file path model tests share: readings written as text, a text of one
// language, and the user's default language set for one test. Test code only.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumen/Context/Models/ModelTestSupport_test.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

namespace addresstest {

using modeltest::Letters;

// The letters as Letters takes them.
inline std::u16string Written(const LineFrag::CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i)
        for (const char16_t* p = v.Letters[i].Text; *p != 0; ++p) {
            if (p != v.Letters[i].Text) s += u'|';
            s += *p;
        }
    return s;
}

// Sets LUMEN_USER_LANGUAGE (or unsets it for null) and gives the old value back at the end.
class CUserLanguage {
public:
    explicit CUserLanguage(const char* name)
    {
        if (const char* old = std::getenv("LUMEN_USER_LANGUAGE")) m_old = old;
        if (name != nullptr) setenv("LUMEN_USER_LANGUAGE", name, 1);
        else unsetenv("LUMEN_USER_LANGUAGE");
    }
    ~CUserLanguage()
    {
        if (m_old) setenv("LUMEN_USER_LANGUAGE", m_old->c_str(), 1);
        else unsetenv("LUMEN_USER_LANGUAGE");
    }
    CUserLanguage(const CUserLanguage&) = delete;
    CUserLanguage& operator=(const CUserLanguage&) = delete;

private:
    std::optional<std::string> m_old;
};

// An analyzer over a text of one language with the given flags and its alphabet.
class CAddressFixture {
protected:
    const modeltest::SGlobalTable global;
    Mrw::CPtr<testhost::CTextLanguage> text{new testhost::CTextLanguage};
    std::unique_ptr<Context::CContextAnalyzer> analyzer;

    void Text(const char* name, uint32_t flags = Models::LF_LetterCase)
    {
        const int16_t id = LangInfo::GetLanguageId(name);
        text->Add(id, flags, UnicodeLangInfo::GetLanguageAlphabet(id));
        analyzer = std::make_unique<Context::CContextAnalyzer>(Mrw::CPtr<ITextLanguage>(text.Get()), 0);
    }
};

}  // namespace addresstest
