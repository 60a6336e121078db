// What the module's start-up builds before a line's graph is grown: the grapheme-set pages, the
// translation pool, the message identifiers, the start-up constants and the context fragments'
// scratch manager (which a session's set-up makes).
#include <gtest/gtest.h>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/VidOvide/charclasses/StartupTables_test.h"
#include "lumen/public/PatternsManager.h"

namespace {

class CLineFragEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        m_tables.Build();
        LineFrag::CreateContextFragmentStackManager();
        // The road's tests run on stand-in classifiers or the trained files they place
        // themselves; a test without them reads no characters rather than stopping.
        CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    }
    void TearDown() override
    {
        LineFrag::DestroyContextFragmentStackManager();
        m_tables.Destroy();
    }

private:
    testenv::CStartupTables m_tables;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CLineFragEnvironment);

}  // namespace
