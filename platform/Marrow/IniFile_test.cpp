// INI line ends as fuzzing found them: carriage returns before the line feed.
#include "platform/Marrow/IniFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace Mrw;

namespace {

// A value kept the carriage return of a CR CR LF line end (or one before trailing blanks),
// so that the text written back read as another value.
TEST(IniFile, CarriageReturnsBeforeTheLineEndAreNotPartOfTheValue) {
    const std::string input = "[S]\r\nkey=value\r\r\nother = x \r \r\n[T\r]\r\r\r\nk\r=\rv\r\n";
    CIniFile ini;
    ini.Parse(input, u"cr.ini");
    EXPECT_EQ(ini.GetString(u"S", u"key", u"-"), CUnicodeString(u"value"));
    EXPECT_EQ(ini.GetString(u"S", u"other", u"-"), CUnicodeString(u"x"));
    EXPECT_EQ(ini.GetString(u"T", u"k", u"-"), CUnicodeString(u"v"));
    const std::string written = ini.ToText();
    CIniFile again;
    again.Parse(written, u"cr.ini");
    EXPECT_EQ(again.ToText(), written);
    EXPECT_EQ(again.GetString(u"S", u"key", u"-"), CUnicodeString(u"value"));
    EXPECT_EQ(again.GetString(u"S", u"other", u"-"), CUnicodeString(u"x"));
    EXPECT_EQ(again.GetSections(), ini.GetSections());
}

}  // namespace
