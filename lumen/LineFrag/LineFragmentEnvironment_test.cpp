// What the module's start-up builds before line fragments and left contexts are used: the
// grapheme-set pages, the translation pool, the global translation table and the start-up constants. Each is built only when
// no other part of the test program has built it.
#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"

namespace {

class CLineFragmentEnvironment : public testing::Environment {
public:
    void SetUp() override {
        CGraphemeSet::InitAllocator();
        m_pool = !TranslationPoolExists();
        if (m_pool) CreateTranslationPool(), CreateGlobalTranslationTable();
        m_constants = Lumen::BuiltConstantUnits() == 0;
        if (m_constants) Lumen::BuildStartupConstants();
    }
    void TearDown() override {
        if (m_constants) Lumen::DestroyStartupConstants();
        if (m_pool) DestroyGlobalTranslationTable(), DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }

private:
    bool m_pool = false;
    bool m_constants = false;
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CLineFragmentEnvironment);

}  // namespace
