// A recognition session for the line fragment tests whose context reads a given alphabet,
// with parameters whose options the test chooses. Test code only.
#pragma once

#include <memory>

#include "lumen/LineFrag/LineFragmentTables_test.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/Session.h"

namespace fragtest {

inline CContextGraphemeSet& Alphabet()
{
    static CContextGraphemeSet set;
    return set;
}

inline uint16_t& Language()
{
    static uint16_t language = 0;
    return language;
}

class CAlphabetContext : public IRecognizerContext {
public:
    const CContextGraphemeSet* GetGraphemeSet() const override { return &Alphabet(); }
    bool IsWordStoreOn() const override { return false; }
    IContextWordStore* GetWordStore() override { return nullptr; }
    uint16_t GetLanguage() const override { return Language(); }
    void SetRecognitionMode(const IRecognizerParams&, int) override {}
    void SetRequestCount(int) override {}
    void AddCharacterSets(Mrw::CUnicodeSet (&)[3]) const override {}
};

inline std::unique_ptr<IRecognizerContext> CreateAlphabetContext(const CBlob&, int, int)
{
    return std::make_unique<CAlphabetContext>();
}

class COptionParams : public testhost::CParams {
public:
    bool HasOption(uint32_t mask) const override { return (options & mask) != 0; }
    uint32_t options = 0;
};

inline void RegisterClasses()
{
    static const bool done = [] {
        testhost::RegisterClasses();
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new COptionParams); },
                                          typeid(COptionParams), u"LineFragmentTestParams");
        return true;
    }();
    (void)done;
}

// A session whose current parameters read alphabet; options are the parameters' options.
class CSession {
public:
    explicit CSession(const CContextGraphemeSet& alphabet, uint32_t options = 0, uint16_t language = 0)
    {
        RegisterClasses();
        Alphabet() = alphabet;
        Language() = language;
        m_previousCreate = SetCreateRecognizerContextFunction(&CreateAlphabetContext);
        Mrw::CPtr<COptionParams> params(new COptionParams);
        params->options = options;
        const uint32_t handle = session.AttachParams(Mrw::CPtr<IRecognizerParams>(params.Get()));
        session.SelectParams(handle, 1);
    }
    ~CSession()
    {
        SetCreateRecognizerContextFunction(m_previousCreate);
        Language() = 0;
    }
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    CreateRecognizerContextFunction m_previousCreate = nullptr;
    CLineFragmentTables tables;
    CRecognizerSession session;
};

}  // namespace fragtest
