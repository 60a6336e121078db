// What the module's start-up builds before a user pattern cache is taught: the grapheme-set
// pages, the translation pool, the message identifiers and the start-up constants.
#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"

namespace {

class CTrainingEnvironment : public testing::Environment {
public:
    void SetUp() override {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        CreateGlobalTranslationTable();
        m_ids = !ERR_LU_MB_INVALID_FILE.IsBuilt();
        if (m_ids) BuildMessageIds();
        Lumen::BuildStartupConstants();
    }
    void TearDown() override {
        Lumen::DestroyStartupConstants();
        if (m_ids) DestroyMessageIds();
        DestroyGlobalTranslationTable();
        DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }

private:
    bool m_ids = false;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CTrainingEnvironment);

}  // namespace
