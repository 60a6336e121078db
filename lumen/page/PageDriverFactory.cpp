// The page driver as the session reaches it: installed by the start-up table as the session's
// driver factory, with the session's parameters pool as the page's parameters.
#include "lumen/engine/StartupTable.h"
#include "lumen/page/CharRecognizer.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/public/RecognitionDriver.h"
#include "lumen/public/Session.h"

namespace {

// The parameters of the session's handles. Two handles select the same patterns when they
// are one handle, or when their text type and pattern subtypes (style flags 0x800 and
// 0x1000) agree: the patterns manager chooses pattern sets by these alone.
class CSessionPageParams : public IPageParams {
public:
    explicit CSessionPageParams(CRecognizerSession& session) : m_session(session) {}
    IRecognizerParams& GetParams(uint32_t handle) const override {
        return m_session.Pool().GetParams(handle);
    }
    bool SamePatterns(uint32_t a, uint32_t b) const override {
        if (a == b) return true;
        const IRecognizerParams& pa = GetParams(a);
        const IRecognizerParams& pb = GetParams(b);
        return pa.GetTextTypeCode() == pb.GetTextTypeCode() &&
               (pa.GetStyleFlags() & 0x1800) == (pb.GetStyleFlags() & 0x1800);
    }
    void SelectBlock(uint32_t handle) const override {
        int count = GetParams(handle).GetContextParams()->GetLanguageCount();
        if (count == 0) count = 1;
        m_session.SelectParams(handle, count);
    }
    IUserPatternCache* GetNamedCache(uint32_t handle) const override { return m_session.Pool().GetCache(handle, false); }

private:
    CRecognizerSession& m_session;
};

class CSessionPageRecognizer : public IPageRecognizer {
public:
    CSessionPageRecognizer(CRecognizerSession& session, const CPageRequest& request)
        : m_params(session),
          m_driver(m_params, request.blocks, request.callback, request.hostManager) {}
    bool Run() override { return m_driver.Run(); }

private:
    CSessionPageParams m_params;
    CPageRecognizer m_driver;
};

class CPageDriverFactory : public IRecognitionDriverFactory {
public:
    std::unique_ptr<IPageRecognizer> CreatePageRecognizer(CRecognizerSession& session,
                                                          const CPageRequest& request) override {
        return std::make_unique<CSessionPageRecognizer>(session, request);
    }
    std::unique_ptr<ICharRecognizer> CreateCharRecognizer(CRecognizerSession& session,
                                                          const CCharRequest& request) override {
        return Lumen::CreateSessionCharRecognizer(session, request);
    }
};

constinit CPageDriverFactory g_factory;

void InstallPageDriver() {
    SetRecognitionDriverFactory(&g_factory);
}

// Leaves a factory that a test put in place since.
void WithdrawPageDriver() {
    if (GetRecognitionDriverFactory() == &g_factory) SetRecognitionDriverFactory(nullptr);
}

}  // namespace

IRecognitionDriverFactory& GetPageDriverFactory() noexcept {
    return g_factory;
}

// Installed before the session becomes creatable, and withdrawn after it no longer is.
LUMEN_STARTUP_STEP(kPageDriverStep, EStartupRank::CreatableClasses, 0, "page driver",
                   InstallPageDriver, WithdrawPageDriver);
