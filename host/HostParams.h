// The host's recognition parameters: a text type and one language. Both classes are
// registered by name, because the session keeps its copies of parameters by serializing them.
#pragma once

#include "lumen/public/RecognizerInterfaces.h"

class CHostContextParams : public IRecognizerContextParams {
public:
    int16_t language = 0;
    int GetLanguageCount() const override { return 1; }
    void Serialize(Mrw::CArchive& archive) override;
};

class CHostParams : public IRecognizerParams {
public:
    // language: a LangInfo id.
    CHostParams(int textType = TEXT_TYPE_NORMAL, int16_t language = 0);

    uint32_t GetFlags() const override { return 0; }
    uint32_t GetStyleFlags() const override { return 0; }
    int GetTextTypeCode() const override { return m_textType; }
    Mrw::CUnicodeString GetName() const override;
    bool HasOption(uint32_t) const override { return false; }
    Mrw::CArray<uint16_t> GetLanguages() const override;
    Mrw::CPtr<IRecognizerContextParams> GetContextParams() const override { return m_context; }
    Mrw::CUnicodeString GetUserPatternsFileName() const override { return {}; }
    void Prepare() override {}
    void Serialize(Mrw::CArchive& archive) override;

private:
    int m_textType;
    Mrw::CPtr<CHostContextParams> m_context;
};

// Registers the parameter classes and the result classes (HostTextResults.h) with the object
// factory, once for the process however many threads call it; they stay registered, so that
// no page loses them under another.
void RegisterHostClasses();
