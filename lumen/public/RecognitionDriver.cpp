// The driver factory hook and the stand-ins used until the page folder installs its own.
#include "lumen/public/RecognitionDriver.h"

#include "lumen/public/Session.h"
#include "lumen/public/Tips.h"

namespace {

// Keeps one unowned global factory pointer and builds two fallback recognizers that need no
// factory. The getter returns a null pointer as it is, so picking a fallback is left to the
// caller. The page fallback gathers per-block parameters and resolutions for the tip sender; the
// character fallback does no work.
IRecognitionDriverFactory* g_factory = nullptr;

class CPageRecognizerStandIn : public IPageRecognizer {
public:
    CPageRecognizerStandIn(CRecognizerSession& session, const CPageRequest& request)
        : m_session(session), m_request(request) {}
    bool Run() override {
        Mrw::CArray<CTipBlock> blocks;
        // Adds one tip block per request block in the same order, so index i means the same block
        // in both arrays.
        for (int i = 0; i < m_request.blocks.GetSize(); ++i) {
            const IRecognizerBlock& block = *m_request.blocks[i];
            CTipBlock tip;
            IRecognizerParams& params = m_session.Pool().GetParams(block.GetParamsHandle());
            tip.styleFlags = params.GetStyleFlags();
            tip.textType = params.GetTextTypeCode();
            tip.xDpi = block.GetXResolution();
            tip.yDpi = block.GetYResolution();
            blocks.Add(tip);
        }
        CTipSender tips(m_request.callback, m_request.hostManager, blocks);
        tips.CheckResolutions();
        return false;
    }

private:
    CRecognizerSession& m_session;
    // Held by reference, like the session, so both must outlive this object.
    const CPageRequest& m_request;
};

class CCharRecognizerStandIn : public ICharRecognizer {
public:
    void Run() override {}
    const Mrw::CArray<CCharacterVariant>& GetVariants() const override { return m_variants; }

private:
    // Nothing fills this array, so GetVariants answers an empty one before and after Run.
    Mrw::CArray<CCharacterVariant> m_variants;
};

}  // namespace

void SetRecognitionDriverFactory(IRecognitionDriverFactory* factory) noexcept { g_factory = factory; }
IRecognitionDriverFactory* GetRecognitionDriverFactory() noexcept { return g_factory; }

std::unique_ptr<IPageRecognizer> CreatePageRecognizerStandIn(CRecognizerSession& session,
                                                             const CPageRequest& request) {
    return std::make_unique<CPageRecognizerStandIn>(session, request);
}

std::unique_ptr<ICharRecognizer> CreateCharRecognizerStandIn() {
    return std::make_unique<CCharRecognizerStandIn>();
}
