// The structural substitution penalty over scripted arcs whose structural decisions come from a
// fake structural runner, and the exempt arc lists.
#include "lumen/Context/StructSubstitutions.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/DiacriticsTable.h"
#include "lumen/LineFrag/SplitterFixture_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Setup.h"
#include "platform/Marrow/TestWarnings.h"

using namespace SplitterFixture;
using namespace Lumen;
using LineFrag::CContextVariant;

namespace {

// The graphemes the fake structural programs confirm, and the probable-graphemes classes they
// record in the variants they judge.
std::set<int> g_confirmed;
uint32_t g_classes = 0;
int g_runs = 0;

int FakeRunner(const CMetricImage&, uint32_t, CRecVariant& v) {
    ++g_runs;
    const int decision = g_confirmed.count(v.grapheme) ? 2 : 1;
    v.flags |= RVF_Structural;
    v.packed = (v.packed & ~0x1F8u) | (uint32_t(decision) << 3) | (g_classes << 5);
    return decision;
}

int G(const char* name) {
    const int g = GetGraphemeByName(name);
    EXPECT_GT(g, 0) << name;
    return g;
}

class StructSubstitutions : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureDiacriticsTable(); }
    void SetUp() override {
        LineFrag::SetStructuralDecisionRunner(FakeRunner);
        fragment.Mode = LineFrag::FM_Structural;
        fragment.Settings.textType = 0x41;  // the conditional rows of "T" may apply
        source = new CScriptSplitter(0, fragment, script);
        graph.Append(source);
        g_confirmed.clear();
        g_classes = 0;
        g_runs = 0;
        ClearNoPenaltyArcs();
    }
    void TearDown() override {
        LineFrag::SetStructuralDecisionRunner(nullptr);
        ClearNoPenaltyArcs();
    }

    // An arc over the first letter with the variants in rank order, both borders cut through
    // ink. It stays out of the graph, which would take arcs of one image for one.
    CImageRecognizer& Arc(int to, std::vector<std::pair<std::string, int>> variants) {
        script.arcs[{0, to}].variants = std::move(variants);
        CScriptSplitter target(to, fragment, script);
        bool merge = false;
        arcs.emplace_back(source->CreateArc(target, false, merge));
        CImageRecognizer& arc = *arcs.back();
        arc.Recognize(false);
        arc.GetInfo().flagsA = CFragmentInfo::FA_SourceThroughInk | CFragmentInfo::FA_TargetThroughInk;
        return arc;
    }

    // A word of letters (arc, chosen variant), its core starting at coreBegin.
    static CContextVariant Word(const std::vector<std::pair<CImageRecognizer*, int>>& letters, int coreBegin = 0) {
        CContextVariant v;
        v.Length = int16_t(letters.size());
        v.CoreBegin = int16_t(coreBegin);
        v.Letters = new CContextVariant::SLetter[letters.size()];
        for (size_t i = 0; i < letters.size(); ++i) {
            v.Letters[i].Arc = letters[i].first;
            v.Letters[i].VariantIndex = letters[i].second;
            v.Letters[i].Grapheme = letters[i].first->GetResult()[letters[i].second].grapheme;
        }
        return v;
    }

    Mrw::CPtr<CTypesetLine> line = ThreeLetters();
    CScriptFragment fragment{*line, 70};
    SLineScript script;
    CScriptGraph graph;
    CScriptSplitter* source = nullptr;
    std::vector<std::unique_ptr<CImageRecognizer>> arcs;
};

}  // namespace

TEST_F(StructSubstitutions, PenaltyOfOneReplacement) {
    struct CCase {
        const char* better;
        int betterWeight;
        const char* chosen;
        std::set<std::string> confirmed;
        bool atWordStart;
        uint8_t borders;  // flags A of the arc
        uint32_t textType;
        uint32_t classes;
        int expected;
    };
    constexpr uint8_t Cuts = CFragmentInfo::FA_SourceThroughInk | CFragmentInfo::FA_TargetThroughInk;
    const CCase cases[] = {
        {"m", 60, "rn", {"m"}, false, Cuts, 0x41, 0, 0},    // a free row
        {"a", 60, "d", {"a"}, false, Cuts, 0x41, 0, -30},
        {"a", 44, "d", {"a"}, false, Cuts, 0x41, 0, 0},     // a weak better reading
        {"a", 45, "d", {"a"}, false, Cuts, 0x41, 0, -30},
        {"a", 60, "d", {"a", "d"}, false, Cuts, 0x41, 0, 0},  // both confirmed
        {"a", 60, "d", {}, false, Cuts, 0x41, 0, 0},        // the better one not confirmed
        {"D", 60, "O", {"D"}, false, Cuts, 0x41, 0, -5},
        {"D", 60, "O", {"D"}, false, CFragmentInfo::FA_TargetThroughInk, 0x41, 0, -50},  // left not cut
        {"Q", 60, "O", {"Q"}, false, Cuts, 0x41, 0, 0},
        {"Q", 60, "O", {"Q"}, false, CFragmentInfo::FA_SourceThroughInk, 0x41, 0, -50},
        {"i", 60, "l", {"i"}, false, Cuts, 0x41, 0, -20},
        {"i", 60, "l", {"i"}, true, Cuts, 0x41, 0, -50},    // the word's first letter
        {"T", 60, "r", {"T"}, false, Cuts, 0x41, 0, 0},
        {"T", 60, "r", {"T"}, false, Cuts, 0x40, 0, -50},   // text-type bit 0 clear
        {"T", 60, "I", {"T"}, false, Cuts, 0x01, 0, -20},   // bit 6 clear: only the plain row
        {"|", 60, "!", {"|"}, false, Cuts, 0x41, 0, -5},
        {"|", 60, "!", {"|"}, false, Cuts, 0x45, 0, 0},     // "!" is "|" with a part
        {"l", 60, "j", {"l"}, false, Cuts, 0x41, 0, -50},
        {"l", 60, "j", {"l"}, false, Cuts, 0x45, 0, 0},     // "j" is a stick with parts
        {"a", 60, "s", {"a"}, false, Cuts, 0x41, 0, 0},     // outside the alphabet
        {"s", 60, "a", {"s"}, false, Cuts, 0x41, 0, 0},
        {"u", 60, "n", {"u"}, false, Cuts, 0x41, 0, 0},
        {"a", 60, "o", {"a"}, false, Cuts, 0x41, 0, -50},   // "o" is "O" in our catalog, a member
        {"t", 60, "l1", {"t"}, false, Cuts, 0x41, 0, -50},  // no row, no class
        {"t", 60, "l1", {"t"}, false, Cuts, 0x41, 1, -3},   // the mapping's milder weight
        {"t", 60, "l1", {"t"}, false, Cuts, 0x41, 2, -50},  // of another class
    };
    int to = 20;
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.better) + " as " + c.chosen);
        CImageRecognizer& arc = Arc(to++, {{c.better, c.betterWeight}, {c.chosen, 40}});
        ASSERT_EQ(arc.GetResult().Count(), 2);
        arc.GetInfo().flagsA = c.borders;
        fragment.Settings.textType = c.textType;
        g_confirmed.clear();
        for (const std::string& n : c.confirmed) g_confirmed.insert(G(n.c_str()));
        g_classes = c.classes;
        EXPECT_EQ(GetStructSubstitutionPenalty(arc, 0, 1, c.atWordStart), c.expected);
    }
}

TEST_F(StructSubstitutions, DecisionsAreAskedOnlyWhenAPenaltyIsLeft) {
    g_confirmed = {G("a")};
    CImageRecognizer& free = Arc(20, {{"m", 60}, {"rn", 40}});
    EXPECT_EQ(GetStructSubstitutionPenalty(free, 0, 1, false), 0);
    EXPECT_EQ(g_runs, 0);
    CImageRecognizer& notConfirmed = Arc(21, {{"b", 60}, {"h", 40}});
    EXPECT_EQ(GetStructSubstitutionPenalty(notConfirmed, 0, 1, false), 0);
    EXPECT_EQ(g_runs, 1);  // the chosen one's is not asked
    CImageRecognizer& arc = Arc(22, {{"a", 60}, {"d", 40}});
    EXPECT_EQ(GetStructSubstitutionPenalty(arc, 0, 1, false), -30);
    EXPECT_EQ(g_runs, 3);
    EXPECT_EQ(GetStructSubstitutionPenalty(arc, 0, 1, false), -30);
    EXPECT_EQ(g_runs, 3);  // kept in the variants
    for (auto [j, k] : {std::pair{1, 1}, {-1, 1}, {1, 0}, {0, 2}})
        EXPECT_THROW(GetStructSubstitutionPenalty(arc, j, k, false), Mrw::CInternalError) << j << " " << k;
}

TEST_F(StructSubstitutions, ExemptArcsPayNothing) {
    g_confirmed = {G("a")};
    CImageRecognizer& arc = Arc(20, {{"a", 60}, {"d", 40}});
    const std::string serial = std::to_string(arc.GetSerialNumber());
    Mrw::CWarnings warnings;
    std::string pattern = (std::filesystem::temp_directory_path() / "lumen-arcs-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    std::ofstream(dir / "lumen.ini") << "[Lumen\\Structural]\nNoStructSubstitutionPenaltyArcs=0-1, " << serial << "\n";
    Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8((dir / "lumen.ini").string()));
    LoadNoPenaltyArcs();
    EXPECT_TRUE(NoPenaltyArcs().Has(arc.GetSerialNumber()));
    EXPECT_EQ(GetStructSubstitutionPenalty(arc, 0, 1, false), 0);
    EXPECT_TRUE(warnings.texts.empty());

    // A list that does not parse warns and exempts nothing.
    std::ofstream(dir / "lumen.ini") << "[Lumen\\Structural]\nNoStructSubstitutionPenaltyArcs=" << serial << ", x\n";
    LoadNoPenaltyArcs();
    EXPECT_TRUE(NoPenaltyArcs().IsEmpty());
    EXPECT_EQ(warnings.texts.size(), 1u);
    EXPECT_EQ(GetStructSubstitutionPenalty(arc, 0, 1, false), -30);
    Mrw::SetConfigurationFile(Mrw::CUnicodeString());
    std::filesystem::remove_all(dir);
}

TEST_F(StructSubstitutions, LettersAndWords) {
    g_confirmed = {G("a"), G("D")};
    CImageRecognizer& first = Arc(20, {{"a", 60}, {"d", 50}});
    CImageRecognizer& worst = Arc(21, {{"a", 60}, {"D", 55}, {"o", 50}, {"d", 40}});
    CImageRecognizer& other = Arc(22, {{"i", 60}, {"l", 50}});
    g_confirmed.insert(G("i"));

    // Every letter on its arc's first variant.
    EXPECT_EQ(StructApprovedSubstitutionBonus(Word({{&first, 0}, {&worst, 0}, {&other, 0}}), false), 0);
    // Variant 3 against 0 ("a" as "d", -30), 1 ("D" as "d", no row: -50) and 2 ("o": outside).
    const CContextVariant three = Word({{&worst, 3}});
    EXPECT_EQ(GetLetterStructSubstitutionPenalty(three, 0), -50);
    // Two letters on one arc count once; the word start is the core's first letter.
    const CContextVariant word = Word({{&first, 1}, {&first, 1}, {&other, 1}}, 2);
    EXPECT_EQ(GetLetterStructSubstitutionPenalty(word, 2), -50);
    EXPECT_EQ(StructApprovedSubstitutionBonus(word, false), -30 - 50);
    EXPECT_EQ(StructApprovedSubstitutionBonus(Word({{&first, 1}, {&other, 1}}), false), -30 - 20);
    EXPECT_EQ(StructApprovedSubstitutionBonus(word, true), 0);  // the structural rules are off
}

TEST_F(StructSubstitutions, ParseArcList) {
    struct CCase {
        const char16_t* text;
        bool parses;
        std::vector<std::pair<int32_t, int32_t>> intervals;
    };
    const CCase cases[] = {
        {u"3-5, 12", true, {{3, 5}, {12, 12}}},
        {u" 7 ", true, {{7, 7}}},
        {u" 3 - 5 ", true, {{3, 5}}},
        {u"5-3", false, {}},
        {u"-1", false, {}},
        {u"x", false, {}},
        {u"3-x", false, {}},
        {u"3-5-7", false, {}},
        {u"1 2", false, {}},
        {u"4294967296", false, {}},
        {u",,", true, {}},
        {u"", true, {}},
        {u"0-2000000000", true, {{0, 2000000000}}},
        {u"8, 1-3, 2-6, 7, 10", true, {{1, 8}, {10, 10}}},
        {u"5, 5, 4-5", true, {{4, 5}}},
    };
    for (const CCase& c : cases) {
        CArcSet set;
        EXPECT_EQ(ParseArcList(c.text, set), c.parses) << Mrw::CUnicodeString(c.text).ToUtf8();
        if (c.parses) EXPECT_EQ(set.Intervals(), c.intervals) << Mrw::CUnicodeString(c.text).ToUtf8();
    }
    CArcSet set;
    ASSERT_TRUE(ParseArcList(u"3-5, 12", set));
    for (int arc : {-1, 0, 2, 6, 11, 13, 2147483647}) EXPECT_FALSE(set.Has(arc)) << arc;
    for (int arc : {3, 4, 5, 12}) EXPECT_TRUE(set.Has(arc)) << arc;
}
