// The real morphology engine over the dictionaries the build made (bin/lang), registered as the
// object factory's "Morphology.Engine" for the tests of one suite.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lumen/public/MorphologyHolder.h"
#include "modules/Morphology/Engine.h"
#include "platform/Marrow/ObjectFactory.h"

namespace TrigrammTest {

inline std::string g_dictionaryFolder = LUMEN_BUILT_DICTIONARIES;

class CTestEngine : public Morphology::CEngine {
public:
    CTestEngine() : CEngine(g_dictionaryFolder) {}
};

class CEngineSuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(LUMEN_BUILT_DICTIONARIES) / "en.ldic"))
            << "the build's dictionaries are missing";
        Mrw::RegisterCreateObjectFunction([]() { return Mrw::CPtr<Mrw::IObject>(new CTestEngine); },
                                          typeid(CTestEngine), u"Morphology.Engine");
    }
    static void TearDownTestSuite() { Mrw::UnregisterCreateObjectFunction(typeid(CTestEngine)); }
    CMorphologyHolder m_registration;
};

}  // namespace TrigrammTest
