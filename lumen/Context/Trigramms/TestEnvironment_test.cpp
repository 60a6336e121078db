// What the trigram tests need of the module's start-up: grapheme sets, the translation pool and
// the global table with its writings, the message identifiers and the start-up constants.
#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/StartupTables_test.h"

namespace {

class CTrigrammEnvironment : public testing::Environment {
public:
    void SetUp() override { m_tables.Build(true); }
    void TearDown() override { m_tables.Destroy(); }

private:
    testenv::CStartupTables m_tables;
};

const auto* const g_environment = testing::AddGlobalTestEnvironment(new CTrigrammEnvironment);

}  // namespace
