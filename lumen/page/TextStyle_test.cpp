// Text type names and line-style words.
#include "lumen/page/TextStyle.h"

#include <gtest/gtest.h>

#include "lumen/engine/ConfigValues.h"
#include "lumen/page/TestHost.h"

using namespace Lumen;

namespace {

// The fixture holds one parameters object that Style fills with a text type before asking for the
// line style, so a test states only code, kind and flag. One test walks a table of codes through
// both lookups; the other checks how the extra bits combine and what the fax setting replaces.
class TextStyleTest : public ::testing::Test {
protected:
    // Values the tests set stay in a store of their own.
    testhost::CPrivateConfigStore configStore;
    uint32_t Style(int code, int kind = 1, bool flag = false) {
        params->textType = code;
        return GetLineStyle(params.Get(), kind, flag);
    }
    Mrw::CPtr<testhost::CParams> params{new testhost::CParams};
};

TEST_F(TextStyleTest, NamesAndStyles) {
    const struct {
        int code;
        const char16_t* name;
        int64_t style;  // -1: none
    } cases[] = {{0, u"Normal", 0},       {1, u"Typewriter", 0x40}, {2, u"Matrix", 0x20},
                 {3, u"Index", 0x400},    {4, u"Handprinted", -1},  {5, u"OCR-A", 0x2000},
                 {6, u"OCR-B", 0x4000},   {7, u"E-13B", 0x8000},    {8, u"CMC-7", 0x10000},
                 {10, u"Gothic", 0x20000}};
    for (const auto& c : cases) {
        EXPECT_EQ(Lumen::GetTextTypeName(c.code), Mrw::CUnicodeString(c.name));
        if (c.style < 0)
            EXPECT_THROW(Style(c.code), Mrw::CInternalError);
        else
            EXPECT_EQ(Style(c.code), uint32_t(c.style)) << c.code;
    }
    // Code 4 is absent here because it has a name and lacks only a style; these codes fail in both
    // functions.
    for (int code : {9, 11, -1}) {
        EXPECT_THROW(Lumen::GetTextTypeName(code), Mrw::CInternalError);
        EXPECT_THROW(Style(code), Mrw::CInternalError);
    }
    EXPECT_THROW(GetLineStyle(nullptr, 1, false), Mrw::CInternalError);
}

TEST_F(TextStyleTest, KindFlagAndFax) {
    EXPECT_EQ(Style(1, 2, true), 0x40u | 0x100u | 0x4000000u);
    EXPECT_EQ(Style(1, 3), 0x40u | 0x200u);
    EXPECT_EQ(Style(1, 4), 0x40u | 0x800u);
    EXPECT_THROW(Style(1, 5), Mrw::CInternalError);
    EXPECT_THROW(Style(1, 0), Mrw::CInternalError);
    // The setting goes on last, as the sums above expect the typewriter bit 0x40; from here on
    // 0x2000000 takes its place.
    setupForceFaxTextStyle->Set(true);
    EXPECT_EQ(Style(1, 2, true), 0x2000000u | 0x100u | 0x4000000u);
}

}  // namespace
