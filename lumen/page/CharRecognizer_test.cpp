// The single-character path: the host's image, the request words, the variants of the accents
// recognizer, the letter case against ICU, and a request through the session.
#include "lumen/page/CharRecognizer.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <gtest/gtest.h>

#include "lumen/engine/ConfigValues.h"
#include "lumen/page/TestHost.h"
#include "lumen/page/TextStyle.h"
#include "platform/Marrow/ObjectFactory.h"

using namespace Lumen;

namespace {

constexpr uint32_t E = 0xFFFF7FFFu;

std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Mrw::CErrorException& e) {
        return e.Id().ToUtf8();
    } catch (const Mrw::CInternalError&) {
        return "internal";
    }
    return "";
}

CRLEImage Runs(int width, const std::vector<uint32_t>& words) {
    CCharImageDescription d;
    d.width = width;
    return MakeCharImage(d, words.data(), words.size() * 4);
}

TEST(CharRecognizer, ModeMaskOfTheRequestFlags) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0x267B3},
        {0x400 | 0x10000 | 0x20000 | 0x40000, 0x72BFFF},
        {0x200, 0x727FB3},
        {0x400, 0x723FF3},
        {0x10000, 0x267BB},
        {0x40000, 0x267B3},  // 0x8000 is among the bits cleared without 0x200
    };
    for (auto [flags, mask] : cases) EXPECT_EQ(GetCharModeMask(flags), mask) << std::hex << flags;
}

TEST(CharRecognizer, StyleWordSwapsTheFirstTwoBits) {
    testhost::CPrivateConfigStore store;
    Mrw::CPtr<testhost::CParams> params(new testhost::CParams);
    const uint32_t base = GetCharStyleWord(*params, 1, 0);
    EXPECT_EQ(base, GetLineStyle(params.Get(), 1, false));
    EXPECT_EQ(GetCharStyleWord(*params, 1, 1), base + 2);
    EXPECT_EQ(GetCharStyleWord(*params, 1, 2), base + 1);
    EXPECT_EQ(GetCharStyleWord(*params, 1, 4), base + 4);
    EXPECT_EQ(GetCharStyleWord(*params, 1, 8), base + 8);
    EXPECT_EQ(GetCharStyleWord(*params, 1, 0x10), GetLineStyle(params.Get(), 1, true));
}

TEST(CharRecognizer, RunLinesAndBitmapsGiveOneImage) {
    // 6 x 3: "##..##", "..##..", "######"
    const CRLEImage runs = Runs(6, {0x00020000, 0x00060004, E, 0x00040002, E, 0x00060000, E});
    ASSERT_FALSE(runs.IsEmpty());
    EXPECT_EQ(runs.GetHeight(), 3);
    const uint8_t bits[] = {0xCC, 0xFF, 0x30, 0x00, 0xFC, 0x00};
    CCharImageDescription d;
    d.format = 1;
    d.width = 6;
    d.height = 3;
    d.stride = 2;
    const CRLEImage bitmap = MakeCharImage(d, bits, sizeof bits);
    EXPECT_TRUE(bitmap.IsEqual(runs));
    EXPECT_EQ(GetCharExtraFlags(runs), 0u);
    EXPECT_EQ(GetCharExtraFlags(Runs(6, {0x00020000, E, 0x00060003, E})), 4u);
    EXPECT_TRUE(Runs(6, {}).IsEmpty());  // no lines
}

TEST(CharRecognizer, BadImagesAreTheSystemsError) {
    const uint32_t words[] = {0x00020000, E, 0x00030001};
    const uint8_t bits[8] = {};
    struct Case {
        const char* what;
        CCharImageDescription d;
        const void* data;
        size_t length;
    } cases[] = {
        {"format 2", {2, 6, 1, 1, 1, 1}, words, 8},
        {"width 0", {0, 0, 1, 0, 1, 1}, words, 8},
        {"width 32767", {0, 32767, 1, 0, 1, 1}, words, 8},
        {"line without terminator", {0, 6, 2, 0, 1, 1}, words, 12},
        {"length not of whole words", {0, 6, 1, 0, 1, 1}, words, 7},
        {"run beyond the width", {0, 1, 1, 0, 1, 1}, words, 8},
        {"8 bits a pixel", {1, 6, 1, 1, 8, 1}, bits, 8},
        {"two planes", {1, 6, 1, 1, 1, 2}, bits, 8},
        {"stride below the width", {1, 17, 1, 2, 1, 1}, bits, 8},
        {"fewer bytes than lines", {1, 8, 9, 1, 1, 1}, bits, 8},
        {"height 32767", {1, 8, 32767, 0, 1, 1}, bits, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { MakeCharImage(c.d, c.data, c.length); }), "ERR_LU_BAD_RLE_IMAGE") << c.what;
}

// An accents recognizer that answers as told.
std::vector<CClassifierVariant> g_answer;
bool g_flag = false;
struct CFakeAccents : IAccentsRecognizer {
    void Run(IPatternSet*, IPatternSet*) override {}
    const std::vector<CClassifierVariant>& GetVariants() const override { return g_answer; }
    bool GetResultFlag() const override { return g_flag; }
};
std::unique_ptr<IAccentsRecognizer> CreateFake(const CSingleCharRequest&, IPatternSet*, void*) {
    return std::make_unique<CFakeAccents>();
}

TEST(CharRecognizer, VariantsKeepTheClassifiersOrderAndFlags) {
    testhost::CPrivateConfigStore store;
    Mrw::CPtr<testhost::CParams> params(new testhost::CParams);
    const uint32_t words[] = {0x00030001, E};
    CCharImageDescription d;
    d.width = 4;
    CSingleCharRequest request;
    CharRecognizerPrepare(request, d, words, sizeof words, 1, 0, 0, 1, *params);
    ASSERT_TRUE(request.hasImage);
    EXPECT_EQ(request.image.rect, Mrw::CRect(0, 0, 4, 1));
    EXPECT_EQ(request.modeMask, 0x267B3u);
    EXPECT_EQ(request.extraFlags, 4u);
    EXPECT_THROW(CharRecognizerPrepare(request, d, words, sizeof words, 0, 0, 0, 1, *params), Mrw::CInternalError);
    CharRecognizerPrepare(request, d, words, sizeof words, 1, 0, 0, 1, *params);

    Mrw::CArray<CCharacterVariant> results;
    results.Add(CCharacterVariant{9, 9, 9});
    CharRecognizerRun(request, {}, nullptr, results);
    EXPECT_EQ(results.GetSize(), 0);  // the stand-in answers nothing

    SetAccentsRecognizerFactory(CreateFake);
    g_answer = {{65, 50, 0x4000}, {66, -5, 0x8000}, {67, 20, 0xC000}, {68, 1, 0}};
    g_flag = false;
    CharRecognizerRun(request, {}, nullptr, results);
    ASSERT_EQ(results.GetSize(), 4);
    EXPECT_EQ(results[0], (CCharacterVariant{65, 50, 1}));
    EXPECT_EQ(results[1], (CCharacterVariant{66, -5, 2}));
    EXPECT_EQ(results[2], (CCharacterVariant{67, 20, 3}));
    EXPECT_EQ(results[3], (CCharacterVariant{68, 1, 0}));
    g_flag = true;
    CharRecognizerRun(request, {}, nullptr, results);
    EXPECT_EQ(results[3].flags, 4);
    // An image without lines gives no variants.
    CharRecognizerPrepare(request, d, nullptr, 0, 1, 0, 0, 1, *params);
    CharRecognizerRun(request, {}, nullptr, results);
    EXPECT_EQ(results.GetSize(), 0);
    SetAccentsRecognizerFactory(nullptr);
}

TEST(CharRecognizer, LetterCaseAgreesWithIcuOnTheBasicPlane) {
    int mismatches = 0;
    for (UChar32 c = 0; c <= 0xFFFF; ++c) {
        const int8_t type = u_charType(c);
        const int expected = type == U_LOWERCASE_LETTER ? 1 : type == U_UPPERCASE_LETTER ? 2 : type == U_TITLECASE_LETTER ? 3 : 0;
        if (GetLetterCase(char16_t(c)) != expected && ++mismatches < 10) ADD_FAILURE() << std::hex << c;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(GetLetterCase(Mrw::CUnicodeString(u"ab")), 0);
    EXPECT_EQ(GetLetterCase(Mrw::CUnicodeString(u"\u01C5")), 3);
}

// Characters of every plane as texts: one unit in the BMP, a surrogate pair beyond it.
TEST(CharRecognizer, LetterCaseOfTextsAgreesWithIcuOverAllPlanes) {
    int mismatches = 0, beyond[4] = {};
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        char16_t units[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(units, length, c);
        const int8_t type = u_charType(c);
        const int expected = type == U_LOWERCASE_LETTER ? 1 : type == U_UPPERCASE_LETTER ? 2 : type == U_TITLECASE_LETTER ? 3 : 0;
        if (GetLetterCase(Mrw::CUnicodeString(std::u16string_view(units, size_t(length)))) != expected && ++mismatches < 10)
            ADD_FAILURE() << std::hex << c;
        if (c > 0xFFFF) ++beyond[expected];
    }
    EXPECT_EQ(mismatches, 0);
    // Planes beyond the BMP hold letters of both cases (Deseret, Osage, mathematical letters).
    EXPECT_GT(beyond[1], 500);
    EXPECT_GT(beyond[2], 500);
    EXPECT_EQ(GetLetterCase(Mrw::CUnicodeString(u"\U00010428")), 1);  // Deseret small long i
    EXPECT_EQ(GetLetterCase(Mrw::CUnicodeString(u"\U00010400")), 2);  // Deseret capital long i
    // Lone or reversed surrogates are no character.
    EXPECT_EQ(GetLetterCase(Mrw::CUnicodeString(u"\xD801")), 0);
    const char16_t reversed[] = {0xDC00, 0xD801};
    EXPECT_EQ(GetLetterCase(Mrw::CUnicodeString(std::u16string_view(reversed, 2))), 0);
}

// The host's side of a request: an image that carries its description and data.
struct CCharImage : IRecognizerCharacterImage {
    CCharImageDescription description;
    std::vector<uint32_t> words;
    const CCharImageDescription& GetDescription() const override { return description; }
    const void* GetData(size_t& length) const override {
        length = words.size() * 4;
        return words.data();
    }
};
struct CVariants : ICharacterRecognitionVariants {
    Mrw::CArray<CCharacterVariant> variants;
    Mrw::CArray<CCharacterVariant>& GetVariants() override { return variants; }
};

TEST(CharRecognizer, ASessionRequestRunsToAnEmptyAnswer) {
    testhost::CPrivateConfigStore store;
    testhost::RegisterClasses();
    Mrw::CPtr<IRecognizerSession> session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession");
    ASSERT_FALSE(session.IsNull());
    const uint32_t handle = session->AttachParams(Mrw::CPtr<IRecognizerParams>(new testhost::CParams));
    Mrw::CPtr<CCharImage> image(new CCharImage);
    image->description.width = 8;
    image->words = {0x00060002, E, 0x00070001, E};
    Mrw::CPtr<CVariants> result(new CVariants);
    result->variants.Add(CCharacterVariant{1, 2, 3});
    session->RecognizeCharacter(image.Get(), result.Get(), 1, 0, handle, 0, 0);
    EXPECT_EQ(result->variants.GetSize(), 0);

    // Bad runs from the host reach it as the system's error.
    image->words = {0x00060002, E, 0x00070001};
    EXPECT_EQ(ErrorOf([&] { session->RecognizeCharacter(image.Get(), result.Get(), 1, 0, handle, 0, 0); }),
              "ERR_LU_BAD_RLE_IMAGE");
    session = nullptr;
}

}  // namespace
