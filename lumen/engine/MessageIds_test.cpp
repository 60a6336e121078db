// Every message and error identifier: its kind, its parameter places and their filling.
#include "lumen/engine/MessageIds.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// The highest %n in a text, and whether every place 1..n occurs.
int ParameterPlaces(const std::u16string_view text, bool& complete) {
    // Indexed by the digit itself, so slot 0 stays unused and slots 1 to 3 match the digits
    // accepted below.
    bool seen[4] = {};
    int highest = 0;
    // Comparing i + 1 with the size keeps the look-ahead inside the text and, unlike size - 1,
    // cannot wrap for an empty one, which gives 0 places and complete.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%' && text[i + 1] >= u'1' && text[i + 1] <= u'3') {
            int k = text[i + 1] - u'0';
            seen[k] = true;
            if (k > highest) highest = k;
        }
    }
    complete = true;
    // For "%1 of %3" highest is 3 but seen[2] is false, so the answer is 3 with complete false: a
    // gap in the numbering shows here, not in the count.
    for (int k = 1; k <= highest; ++k) complete = complete && seen[k];
    return highest;
}

TEST(MessageIds, KindPrefixAndParameterPlacesAgree) {
    auto check = [](const auto& object, const char* id, int params, bool isError) {
        const Mrw::CMessage& m = object;
        EXPECT_EQ(m.Id().ToUtf8(), id);
        EXPECT_EQ(m.ParamCount(), params) << id;
        // A search that may start no later than position 0 matches only a prefix; anything else
        // gives npos.
        EXPECT_EQ(std::string(id).rfind(isError ? "ERR_LU_" : "MSG_LU_", 0), 0u) << id;
        EXPECT_EQ(dynamic_cast<const Mrw::CError*>(&m) != nullptr, isError) << id;
        Mrw::CUnicodeString text = m.UnicodeStr();
        // Getting the identifier back as the text counts as having none.
        EXPECT_NE(text, m.Id()) << id << " has no text";
        bool complete = false;
        EXPECT_EQ(ParameterPlaces(text.View(), complete), params) << id;
        EXPECT_TRUE(complete) << id;
    };
// Including the list under these macros turns each entry into a call of check. #id supplies the
// spelled name to compare with the stored one; the text argument is dropped.
#define LUMEN_MESSAGE(id, params, text) check(id, #id, params, false);
#define LUMEN_ERROR(id, params, text) check(id, #id, params, true);
#include "lumen/engine/MessageIds.def"
#undef LUMEN_MESSAGE
#undef LUMEN_ERROR
}

TEST(MessageIds, ParametersFillTheirPlaces) {
    Mrw::CUnicodeString recover =
        MSG_LU_USER_PATTERN_CONFIRM_RECOVER->SubstParam(u"user.ptn", u"12", u"40");
    const std::u16string_view v = recover.View();
    size_t a = v.find(u"user.ptn"), b = v.find(u"12"), c = v.find(u"40");
    ASSERT_NE(a, v.npos);
    ASSERT_NE(b, v.npos);
    ASSERT_NE(c, v.npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(v.find(u'%'), v.npos);
    // Without parameters the text stands unchanged.
    EXPECT_EQ(MSG_LU_USER_PATTERN_CONFIRM_DELETE->SubstParam(u"x"),
              MSG_LU_USER_PATTERN_CONFIRM_DELETE->UnicodeStr());
}

TEST(MessageIds, ErrorsReachTheCallerWithIdAndParameter) {
    try {
        Mrw::GenerateCheck(ERR_LU_MB_INVALID_FILE, u"base.imb");
        // Reached only when GenerateCheck returns, so that a call raising nothing cannot pass the
        // test.
        FAIL();
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_LU_MB_INVALID_FILE"));
        EXPECT_EQ(e.Param(0), Mrw::CUnicodeString(u"base.imb"));
        EXPECT_NE(e.GetMessageText().View().find(u"base.imb"), std::u16string_view::npos);
    }
}

TEST(StaticObject, UseBeforeBuildIsAnInternalError) {
    CStaticObject<Mrw::CMessage> m;
    EXPECT_THROW(m.Get(), Mrw::CInternalError);
    m.Construct(u"MSG_X", 0);
    EXPECT_THROW(m.Construct(u"MSG_X", 0), Mrw::CInternalError);
    m.Destroy();
    EXPECT_FALSE(m.IsBuilt());
}

}  // namespace
