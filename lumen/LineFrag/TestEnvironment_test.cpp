// What the module's start-up builds before a line's graph is grown: the grapheme-set pages, the
// translation pool, the message identifiers, the start-up constants and the context fragments'
// scratch manager (which a session's set-up makes).
#include <gtest/gtest.h>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"
#include "lumen/public/PatternsManager.h"

namespace {

class CLineFragEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        // The identifiers may come built with the engine's static start-up.
        m_ids = !ERR_LU_MB_INVALID_FILE.IsBuilt();
        if (m_ids) BuildMessageIds();
        Lumen::BuildStartupConstants();
        LineFrag::CreateContextFragmentStackManager();
        // The road's tests run on stand-in classifiers or the trained files they place
        // themselves; a test without them reads no characters rather than stopping.
        CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    }
    void TearDown() override
    {
        LineFrag::DestroyContextFragmentStackManager();
        Lumen::DestroyStartupConstants();
        if (m_ids) DestroyMessageIds();
        DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }

private:
    bool m_ids = false;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CLineFragEnvironment);

}  // namespace
