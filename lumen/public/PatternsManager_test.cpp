// Tests of pattern subtypes, substitutions and the lazy loading of pattern sets.
#include "lumen/public/PatternsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Marrow/Diagnostics.h"

using Mrw::operator""_us;

TEST(PatternSubtypes, FirstContainedMaskWins) {
    struct Case {
        uint32_t flags;
        const char16_t* subtype;
    } cases[] = {
        {0x00000003, u"Italic"},  {0x00000000, u"Normal"},    {0x00000002, u"Bold"},
        {0x40000001, u"Part"},    {0x00000008, u"Underline"}, {0x02000002, u"Fax"},
        {0x00022000, u"Gothic"},  {0x00000060, u"Printer"},   {0x80000000, u"Normal"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string_view(GetPatternSubtypeName(FindPatternSubtypeRow(c.flags))),
                  std::u16string_view(c.subtype)) << std::hex << c.flags;
}

TEST(PatternSubtypes, SubstitutionsByKind) {
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"Raster"_us, u"Bold")), u"Normal");
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"Raster"_us, u"Italic")), u"Italic");
    EXPECT_EQ(SubstitutePatternSubtype(u"Contour"_us, u"Part"), nullptr);
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"DiffItalic"_us, u"CMC7")), u"Normal");
    EXPECT_EQ(std::u16string_view(SubstitutePatternSubtype(u"Omnifont"_us, u"Typewriter")), u"Typewriter");
}

TEST(PatternSubtypes, ByTextType) {
    auto normal = GetPatternSubtypes(0, 0x1800);
    ASSERT_EQ(normal.size(), 9u);
    EXPECT_EQ(normal[7], u"OCR_A"_us);
    EXPECT_EQ(normal[8], u"GOTHIC"_us);
    EXPECT_EQ(GetPatternSubtypes(0, 0).size(), 7u);
    EXPECT_EQ(GetPatternSubtypes(8, 0), (std::vector<Mrw::CUnicodeString>{u"Part"_us, u"CMC7"_us}));
    EXPECT_EQ(GetPatternSubtypes(42, 0), (std::vector<Mrw::CUnicodeString>{u"Part"_us}));
    EXPECT_THROW(GetPatternSubtypes(4, 0), Mrw::CInternalError);
    EXPECT_THROW(GetPatternSubtypes(9, 0), Mrw::CInternalError);
}

namespace {

struct FakeSet : IPatternSet {
    Mrw::CUnicodeString subtype;
    int reloads = 0;
    Mrw::CPtr<Mrw::IObject> GetBody() override { return nullptr; }
    void Update(const CContextGraphemeSet&) override {}
    void Reload() override { ++reloads; }
};
int g_created = 0;
Mrw::CUnicodeString g_lastSubtype;
Mrw::CPtr<IPatternSet> CreateFake(const Mrw::CUnicodeString& subtype, const Mrw::CUnicodeString&,
                                  const CContextGraphemeSet*) {
    ++g_created;
    g_lastSubtype = subtype;
    auto* set = new FakeSet;
    set->subtype = subtype;
    return Mrw::CPtr<IPatternSet>(set);
}

struct WarningCounter : Mrw::IDiagnosticSink {
    int warnings = 0;
    void OnWarning(const Mrw::CUnicodeString&) override { ++warnings; }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int d) override { return d; }
};

}  // namespace

TEST(PatternsManager, LoadsOnceSharesSubstitutesAndReportsMissingFiles) {
    auto dir = std::filesystem::temp_directory_path() / ("lumen_patterns_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    CPatternsKindRecord raster, structural;
    RegisterPatternsKind(u"Raster"_us, raster, u"pts"_us, &CreateFake);
    RegisterPatternsKind(u"Structural"_us, structural, u"str"_us, &CreateFake);
    EXPECT_THROW(RegisterPatternsKind(u"Raster"_us, raster, u"pts"_us, &CreateFake), Mrw::CInternalError);
    auto& manager = CRecognizerPatternsManager::Instance();
    manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(dir.string()));
    std::ofstream(dir / "Raster.pts") << "x";
    EXPECT_EQ(manager.GetPatternFilePath(u"Raster"_us).ToUtf8(), (dir / "Raster.pts").string());

    g_created = 0;
    auto bold = manager.GetPatterns(0x2, u"Raster"_us);  // "Bold" loads "Normal"
    ASSERT_TRUE(bold);
    EXPECT_EQ(g_lastSubtype, u"Normal"_us);
    EXPECT_EQ(manager.GetPatterns(0x0, u"Raster"_us), bold);
    EXPECT_EQ(g_created, 1);

    WarningCounter sink;
    Mrw::SetDiagnosticSink(&sink);
    EXPECT_FALSE(manager.GetPatterns(0x0, u"Structural"_us));  // no Structural.str
    EXPECT_FALSE(manager.GetPatterns(0x0, u"Structural"_us));
    EXPECT_FALSE(manager.GetPatterns(kPatternFlagPart, u"Structural"_us));  // no "Part" set at all
    Mrw::SetDiagnosticSink(nullptr);
    EXPECT_EQ(sink.warnings, 1);
    EXPECT_THROW(manager.GetPatterns(0, u"Contour"_us), Mrw::CInternalError);

    manager.Empty();
    EXPECT_FALSE(manager.IsLoaded(0, u"Raster"_us));
    UnregisterPatternsKind(raster);
    UnregisterPatternsKind(structural);
    EXPECT_THROW(UnregisterPatternsKind(raster), Mrw::CInternalError);
    std::filesystem::remove_all(dir);
}
