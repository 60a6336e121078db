#include "lumen/Spl/StructPatternsSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "lumen/Spl/StructDiff_test.h"
#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/features/DistanceKernel.h"
#include "platform/Marrow/Diagnostics.h"

namespace {

using namespace StructDiffTest;

struct CWarnings : Mrw::IDiagnosticSink {
    std::vector<std::string> texts;
    void OnWarning(const Mrw::CUnicodeString& text) override { texts.push_back(text.ToUtf8()); }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int d) override { return d; }
};

CPatternRecord ContourRecord(int grapheme, int value) {
    CPatternRecord r;
    r.Key = uint32_t(grapheme);
    for (uint8_t& c : r.Coded) c = CodePatternValue(value, 7);
    return r;
}

CPatternRecord OmnifontRecord(int grapheme, int value) {
    uint8_t coded[73];
    for (uint8_t& b : coded) b = CodePatternValue(value, 7);
    return COmnifontPatterns::MakeRecord(grapheme, 0, coded);
}

CGridSet Grid(std::initializer_list<int> graphemes) {
    CGridSet set;
    set.Clear();
    for (int g : graphemes) set.Add(g);
    return set;
}

// A patterns folder holding the code base, a selection for it, and contour and omnifont
// bases of a, b and c; no raster base.
class StructSelection : public testing::Test {
protected:
    void SetUp() override {
        std::vector<int16_t> g = {G(u"a"), G(u"b"), G(u"c")};
        std::sort(g.begin(), g.end());
        a = g[0], b = g[1], c = g[2];
        programs = std::make_unique<CDiffPrograms>(std::vector<std::pair<int16_t, int16_t>>{{a, b}, {b, c}});
        programs->tables.patterns = {{{a, -1}, true, 0}, {{c, -1}, true, 0}};
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Put("StructCo.spt", programs->CodeFile());
        Put("Structur.str", WriteSet(programs->Hash(), {Record(a, b), Record(b, c)}));
        {
            CCommonPatternSet contour(CContourPatterns::DefaultCurve());
            contour.SetRecords({ContourRecord(a, 10), ContourRecord(b, 11), ContourRecord(c, 12)});
            CContourPatterns::Write(Path("Contour.svc"), contour, nullptr);
            COmnifontPatterns omnifont(u"Normal");
            omnifont.SetPatterns({OmnifontRecord(a, 10), OmnifontRecord(b, 11), OmnifontRecord(c, 12)});
            omnifont.Write(Path("Omnifont.pat"));
        }
        manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(folder.string()));
        manager.SetOmnifontFileRequired(false);
        // The graphemes of the live contexts, which the manager's sets are loaded for.
        CContextGraphemeSet live;
        for (int g : {a, b, c}) live.Add(g);
        manager.Update(live);
    }
    void TearDown() override {
        manager.Update(CContextGraphemeSet());
        manager.Empty();
        manager.SetOmnifontFileRequired(true);
        programs.reset();
        std::filesystem::remove_all(folder);
    }
    void Put(const char* name, const Bytes& bytes) { StructDiffTest::PutFile(folder / name, bytes); }
    Mrw::CUnicodeString Path(const char* name) const {
        return Mrw::CUnicodeString::FromUtf8((folder / name).string());
    }
    template <class T>
    static const T* Body(const Mrw::CPtr<IPatternSet>& set) {
        return set ? dynamic_cast<const T*>(set->GetBody().Get()) : nullptr;
    }

    CGridSetPoolUser pool;
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumen_structsel_" + std::to_string(getpid()));
    std::unique_ptr<CDiffPrograms> programs;
    int16_t a = 0, b = 0, c = 0;
};

TEST_F(StructSelection, TheManagerLoadsASelectionWithItsComponents) {
    const Mrw::CPtr<IPatternSet> set = manager.GetPatterns(0, u"Structural");
    const auto* selection = Body<CStructPatternsSelection>(set);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetName(), Mrw::CUnicodeString(u"Normal"));
    EXPECT_TRUE(selection->OwnsPatternSet());
    EXPECT_NE(selection->GetPatternList(), nullptr);  // the manager's graphemes
    ASSERT_NE(selection->GetPatternSet(), nullptr);
    EXPECT_EQ(selection->GetPatternSet()->GetPatternCount(), 2);
    EXPECT_EQ(selection->GetPatternSet()->FindDiffPattern(b, -1, c, -1), 1);
    // The code base, the contour and the omnifont bases are the manager's own sets of the name.
    EXPECT_EQ(selection->GetStructCode(), Body<CStructCode>(manager.GetPatterns(0, u"StructCode")));
    EXPECT_EQ(selection->GetContourPatterns(), Body<CContourPatterns>(manager.GetPatterns(0, u"Contour")));
    EXPECT_EQ(selection->GetOmnifontPatterns(), Body<COmnifontPatterns>(manager.GetPatterns(0, u"Omnifont")));
    EXPECT_NE(selection->GetOmnifontPatterns(), nullptr);
    EXPECT_EQ(selection->GetRasterPatterns(), nullptr);  // no raster file
    // The graphemes are those of the code base.
    CGridSet graphemes;
    selection->GetGraphemes(graphemes);
    EXPECT_TRUE(graphemes.IsBuilt());
    EXPECT_TRUE(graphemes.Has(a) && graphemes.Has(c) && !graphemes.Has(b));
}

TEST_F(StructSelection, AMissingOrDamagedFileIsWarnedOfAndLeftOut) {
    for (const bool damaged : {false, true}) {
        if (damaged)
            Put("Structur.str", WriteSet(programs->Hash() ^ 1, {Record(a, b)}));
        else
            std::filesystem::remove(folder / "Structur.str");
        CWarnings warnings;
        Mrw::SetDiagnosticSink(&warnings);
        EXPECT_FALSE(manager.GetPatterns(0, u"Structural"));
        EXPECT_FALSE(manager.GetPatterns(0, u"Structural"));
        Mrw::SetDiagnosticSink(nullptr);
        ASSERT_EQ(warnings.texts.size(), 1u) << damaged;
        EXPECT_NE(warnings.texts[0].find("Structur.str"), std::string::npos) << warnings.texts[0];
        manager.Empty();
    }
}

TEST_F(StructSelection, ALoadWithAListRestrictsTheComponents) {
    CPatternList list;
    list.Graphemes() = Grid({a, b});
    Mrw::CPtr<CStructPatternsSelection> selection(new CStructPatternsSelection(u"Normal", &list));
    selection->Load(Path("Structur.str"), selection->GetPatternList());
    ASSERT_NE(selection->GetContourPatterns(), nullptr);
    const CGridSet covered = selection->GetContourPatterns()->GetGridSet();
    EXPECT_TRUE(covered.Has(a) && covered.Has(b) && !covered.Has(c));
    selection = nullptr;
}

TEST_F(StructSelection, ClonesShareThePatternSetAndCopyTheComponents) {
    // Loaded without a list (the manager hands its factory the live contexts' graphemes).
    Mrw::CPtr<CStructPatternsSelection> held(new CStructPatternsSelection(u"Normal"));
    held->Load(Path("Structur.str"), static_cast<const CPatternList*>(nullptr));
    const CStructPatternsSelection* loaded = held.Get();
    {
        // Without a list: classifiers over every grapheme.
        const std::unique_ptr<CStructPatternsSelection> all(loaded->Clone(nullptr));
        EXPECT_EQ(all->GetPatternSet(), loaded->GetPatternSet());
        EXPECT_FALSE(all->OwnsPatternSet());
        EXPECT_EQ(all->GetPatternList(), nullptr);
        ASSERT_NE(all->GetContourPatterns(), nullptr);
        EXPECT_NE(all->GetContourPatterns(), loaded->GetContourPatterns());
        const CGridSet covered = all->GetContourPatterns()->GetGridSet();
        EXPECT_TRUE(covered.Has(a) && covered.Has(b) && covered.Has(c));
        ASSERT_NE(all->GetOmnifontPatterns(), nullptr);
        EXPECT_NE(all->GetOmnifontPatterns(), loaded->GetOmnifontPatterns());
        EXPECT_EQ(all->GetRasterPatterns(), nullptr);
        CGridSet graphemes, own;
        all->GetGraphemes(graphemes);
        loaded->GetGraphemes(own);
        EXPECT_TRUE(graphemes == own);
    }
    // The loaded selection's pattern set outlives its derived selections.
    EXPECT_EQ(loaded->GetPatternSet()->FindDiffPattern(a, -1, b, -1), 0);
    {
        CPatternList first;
        first.Graphemes() = Grid({a, b});
        const std::unique_ptr<CStructPatternsSelection> restricted(loaded->Clone(&first));
        ASSERT_NE(restricted->GetPatternList(), nullptr);
        const CGridSet covered = restricted->GetContourPatterns()->GetGridSet();
        EXPECT_TRUE(covered.Has(a) && covered.Has(b) && !covered.Has(c));
        // A clone of a clone narrows to what both lists let through.
        CPatternList second;
        second.Graphemes() = Grid({b, c});
        const std::unique_ptr<CStructPatternsSelection> narrower(restricted->Clone(&second));
        const CGridSet both = narrower->GetContourPatterns()->GetGridSet();
        EXPECT_TRUE(!both.Has(a) && both.Has(b) && !both.Has(c));
        EXPECT_EQ(narrower->GetPatternSet(), loaded->GetPatternSet());
    }
    EXPECT_EQ(loaded->GetPatternSet()->GetPatternCount(), 2);
    held = nullptr;
}

}  // namespace
