// What the module's start-up builds before the classifiers run: the grapheme-set pages, the
// translation pool, the message identifiers and the start-up constants.
#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/StartupTables_test.h"

namespace {

class CClassifiersEnvironment : public testing::Environment {
public:
    void SetUp() override { m_tables.Build(); }
    void TearDown() override { m_tables.Destroy(); }

private:
    testenv::CStartupTables m_tables;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CClassifiersEnvironment);

}  // namespace
