// What the module's initializer list sets up before anything uses grapheme sets and
// translations: the page pool of the sets and the translation pool.
#include <gtest/gtest.h>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"

namespace {

class CGraphemesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
    }
    void TearDown() override {
        DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CGraphemesEnvironment);

}  // namespace
