// What the module's start-up builds before fragments are recognized and written: the
// grapheme-set pages, the translation pool, the message identifiers, the start-up constants and
// the context fragments' scratch manager (which a session's set-up makes).
#include <gtest/gtest.h>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"

namespace {

class CFragmRecEnvironment : public testing::Environment {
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

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CFragmRecEnvironment);

}  // namespace
