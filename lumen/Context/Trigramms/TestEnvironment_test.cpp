// What the trigram tests need of the module's start-up: grapheme sets, the translation pool and
// the global table with its writings, the message identifiers and the start-up constants.
#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/MessageIds.h"

namespace {

class CTrigrammEnvironment : public testing::Environment {
public:
    void SetUp() override {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        m_ids = !ERR_LU_MB_INVALID_FILE.IsBuilt();
        if (m_ids) BuildMessageIds();
        CreateGlobalTranslationTable();
        Lumen::BuildStartupConstants();
    }
    void TearDown() override {
        Lumen::DestroyStartupConstants();
        DestroyGlobalTranslationTable();
        if (m_ids) DestroyMessageIds();
        DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }

private:
    bool m_ids = false;
};

const auto* const g_environment = testing::AddGlobalTestEnvironment(new CTrigrammEnvironment);

}  // namespace
