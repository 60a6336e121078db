// The page text over hand-built fragment descriptions and over rendered lines read by normal
// hypotheses, written into the page folder's test host.
#include "lumen/FragmRec/PageText.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/Context/RasterTwins.h"
#include "lumen/FragmRec/PageTextHost_test.h"
#include "lumen/FragmRec/SecondStageRecognizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/VidOvide/results/RecResult.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/BlockLayoutOptimizer.h"
#include "lumen/page/BlockPageImage.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/page/TopLevelLineImage.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/PatternsManager.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

using namespace testhost;
using namespace PageWords;

namespace {

constexpr uint32_t kSure = (4u << 9) | (4u << 12);  // confidence levels A and B of 4

// Parameters that answer a highlight threshold.
class CThresholdParams : public testhost::CParams {
public:
    int GetHighlightThreshold() const override { return threshold; }
    int threshold = 0;
};

class PageText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!setupHiliteOnlySpaces.IsBuilt()) BuildConfigValues();
        // Stand-in classifiers: the words' weights are read without trained files.
        CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    }

    void SetUp() override {
        RegisterClasses();
        pagetexthost::RegisterVariantsList();
        params.params[1] = Mrw::CPtr<CParams>(thresholds);
        Mrw::CPtr<CImageSource> source(new CImageSource(CPage{100, 100, std::vector<uint8_t>(10000)}, 300));
        block = Mrw::CPtr<CBlock>(new CBlock(source, Mrw::CRect(0, 0, 100, 100)));
        for (int i = 0; i < 3; ++i) block->AddLine(new testhost::CLine(2, 8, 0, 10));
        blocks.Add(block);
        layout = std::make_unique<CBlockLayoutOptimizer>(blocks, params, nullptr);
        cursor.pageText = layout.get();
        cursor.currentLine = 0;
        fragment.lines.push_back(SLine{});
        fragment.lines[0].lineNumber = 1;
    }

    // A result of one variant of grapheme g.
    const CShortRecResult* Result(int g, int weight = 50, uint32_t packed = kSure) {
        CShortRecResult& r = results.emplace_back();
        CRecVariant v;
        v.grapheme = g;
        v.weight = int16_t(weight);
        v.packed = packed;
        r.Insert(v);
        return &r;
    }

    // A reading: every character its own result at 10-pixel steps; ' ' is the separator.
    SVariant Reading(const std::u16string& text) {
        SVariant v;
        const int newLine = GetGraphemeByName("NewLine");
        for (size_t i = 0; i < text.size(); ++i) {
            SCharacter c;
            const bool separator = text[i] == u' ';
            const std::u16string one(1, text[i]);
            const int g = separator ? newLine : GetGraphemeByText(one.c_str());
            c.result = Result(g);
            c.text = separator ? GetGraphemeText(g) : Mrw::CUnicodeString(one.c_str());
            c.language = 1;
            c.left = int16_t(10 * i);
            c.right = int16_t(10 * i + 8);
            c.top = 2;
            c.bottom = 9;
            c.size = 2;
            c.width = 8;
            v.characters.push_back(c);
        }
        v.marks[1] = int16_t(text.size());
        return v;
    }

    void AddWord(SVariant v, uint16_t flags = 0) {
        SWord w;
        w.flags = flags;
        w.height = 7;
        w.variants.push_back(std::move(v));
        fragment.words.push_back(std::move(w));
    }

    std::vector<CWordVariant*> Variants(int line) {
        std::vector<CWordVariant*> out;
        auto* l = dynamic_cast<CTextLine*>(block->text->lines->items.at(size_t(line)).Get());
        for (const auto& w : l->words->items)
            out.push_back(dynamic_cast<CWordVariant*>(dynamic_cast<CTextWord*>(w.Get())->variants->items.at(0).Get()));
        return out;
    }

    // The highlight threshold of the block's parameters.
    void Threshold(int t) { thresholds->threshold = t; }

    CThresholdParams* thresholds = new CThresholdParams;  // owned by params
    CPageParams params;
    Mrw::CPtr<CBlock> block;
    CRecognizerBlocks blocks;
    std::unique_ptr<CBlockLayoutOptimizer> layout;
    CPageTextCursor cursor;
    SFragmentText fragment;
    std::deque<CShortRecResult> results;
};

TEST_F(PageText, SeparatorsSplitWords) {
    AddWord(Reading(u" ab cd "));
    AddWord(Reading(u"  "));  // only separators: no word
    AddWord(Reading(u"ef"));
    const CTextCoords coords = AppendWords(cursor, fragment);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"ab", "cd", "ef"}));
    const std::vector<CWordVariant*> v = Variants(0);
    EXPECT_EQ(v[0]->flags & RWF_SPACE_FOLLOWS, RWF_SPACE_FOLLOWS);
    EXPECT_EQ(v[1]->flags & RWF_SPACE_FOLLOWS, 0u);  // the trailing separator makes it last
    EXPECT_EQ(v[2]->flags & RWF_SPACE_FOLLOWS, 0u);
    ASSERT_EQ(coords.firstLine, 1);
    ASSERT_EQ(coords.lines.GetSize(), 1);
    EXPECT_EQ(coords.lines[0]->GetSize(), 3);
    EXPECT_EQ(cursor.currentLine, 1);
    EXPECT_EQ(cursor.lastWord, (*coords.lines[0])[2].Get());
}

TEST_F(PageText, WordBreakSplitsWithoutASpace) {
    SVariant r = Reading(u"abcd");
    r.characters[2].flags |= CF_WordBreak;
    AddWord(r);
    AppendWords(cursor, fragment);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"ab", "cd"}));
    for (CWordVariant* v : Variants(0)) EXPECT_EQ(v->flags & RWF_SPACE_FOLLOWS, 0u);
}

// A space the line's correction opened inside a reading splits it, the space kept.
TEST_F(PageText, SpaceBeforeSplitsWithASpace) {
    SVariant r = Reading(u"abcd");
    r.characters[2].flags |= CF_SpaceBefore;
    r.characters[0].flags |= CF_SpaceBefore;  // before the first: nothing to split
    AddWord(r);
    AppendWords(cursor, fragment);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"ab", "cd"}));
    const std::vector<CWordVariant*> v = Variants(0);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->flags & RWF_SPACE_FOLLOWS, RWF_SPACE_FOLLOWS);
    EXPECT_EQ(v[1]->flags & RWF_SPACE_FOLLOWS, 0u);
}

TEST_F(PageText, WordsOfLaterLinesGoToTheirLines) {
    fragment.lines.push_back(SLine{});
    fragment.lines[1].lineNumber = 3;
    AddWord(Reading(u"ab"));
    AddWord(Reading(u"cd"));
    fragment.words[1].line = 1;
    const CTextCoords coords = AppendWords(cursor, fragment);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(LineWords(*block, 2), (std::vector<std::string>{"cd"}));
    ASSERT_EQ(coords.lines.GetSize(), 3);
    EXPECT_EQ(coords.lines[1]->GetSize(), 0);
    EXPECT_EQ(cursor.currentLine, 3);
    fragment.words[1].line = 2;  // no such line of the fragment
    EXPECT_THROW(AppendWords(cursor, fragment), Mrw::CInternalError);
}

TEST_F(PageText, RightToLeftReadingsAreMarked) {
    SVariant r = Reading(u"ab");
    r.rightToLeft = true;
    AddWord(r);
    AddWord(Reading(u"cd"));
    AppendWords(cursor, fragment);
    const std::vector<CWordVariant*> v = Variants(0);
    EXPECT_EQ(v[0]->flags & RWF_RIGHT_TO_LEFT, RWF_RIGHT_TO_LEFT);
    EXPECT_EQ(v[1]->flags & RWF_RIGHT_TO_LEFT, 0u);
}

TEST_F(PageText, CharacterRecordsByField) {
    SLine& line = fragment.lines[0];
    line.originX = 100;
    line.originY = 40;
    line.scaleExponent = 1;  // the line image is the page at twice its size
    line.strokeCorrection = 1;
    line.baseLine = 20;
    line.styleFlags = 0x1;
    SVariant r = Reading(u"a");
    CShortRecResult& result = results.emplace_back();
    CRecVariant chosen;
    chosen.grapheme = GetGraphemeByText(u"a");
    chosen.weight = 44;
    chosen.flags = RVF_FValue | RVF_Plus;  // a second code; class 2
    chosen.f = 7;
    chosen.packed = kSure;
    result.Insert(chosen);
    SCharacter& c = r.characters[0];
    c.result = &result;
    c.resultFlags = 0x1;
    c.alternativeGrapheme = chosen.grapheme;
    c.alternativePosition = 12;
    c.alternativeValue = 33;
    c.language = 7;
    c.flags = CF_LineEndHyphen;
    // The recognizer's record holds the line's origin (100, 40) already.
    c.left = 103;
    c.top = 37;
    c.right = 110;
    c.bottom = 61;
    c.size = 2.25;  // (2.25 + 1) / 2 * 10 = 16.25
    c.width = 9;    // 4.5 rounds away from zero
    AddWord(r);
    AppendWords(cursor, fragment);

    const CWordVariant& v = *Variants(0).at(0);
    EXPECT_EQ(v.baseLine, 30);
    EXPECT_EQ(v.height, 3);  // 7 / 2
    EXPECT_EQ(v.measures, (std::vector<int32_t>{1, 2, 1, 2}));
    ASSERT_EQ(v.characters->records.size(), 1u);
    const CRecognizerCharacter& got = v.characters->records[0];
    EXPECT_EQ(got.character, u'a');
    EXPECT_EQ(got.language, 7);
    EXPECT_EQ(got.weight, 44);
    EXPECT_EQ(got.secondCode, 7);
    EXPECT_EQ(got.flags, RCF_STYLE | RCF_CLASS_2 | RCF_RESULT_FLAG | RCF_HYPHEN);
    EXPECT_EQ(got.left, 51);
    EXPECT_EQ(got.top, 18);  // 37 / 2, truncated
    EXPECT_EQ(got.right, 55);
    EXPECT_EQ(got.bottom, 30);
    EXPECT_EQ(got.alternativePosition, 12);
    EXPECT_EQ(got.alternativeValue, 33);
    EXPECT_EQ(got.letterWeight1, 0);
    EXPECT_EQ(got.letterWeight2, 0);
    EXPECT_EQ(got.size, 16);
    EXPECT_EQ(got.width, 5);
    EXPECT_EQ(got.readingIndex, 0);
    ASSERT_TRUE(got.variants);
    const CRecognitionVariantEntry* reading = got.variants->GetAt(got.readingIndex);
    EXPECT_EQ(reading->text, Mrw::CUnicodeString(u"a"));
    EXPECT_EQ(reading->rawWeight, 44);
    EXPECT_EQ(reading->secondCode, 7);
    EXPECT_EQ(reading->variantClass, 2);
    EXPECT_EQ(got.readingWeight, reading->normalizedWeight);
}

TEST_F(PageText, UnknownCharactersAndEmptyResults) {
    SVariant r = Reading(u"ab");
    r.characters[1].result = Result(GetGraphemeByName("UNKNOWN"));
    AddWord(r);
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
    EXPECT_EQ(records[1].letterWeight1, -100);
    EXPECT_EQ(records[1].letterWeight2, -100);

    fragment.words[0].variants[0].characters[0].chosen = 3;  // no such variant
    EXPECT_THROW(AppendWords(cursor, fragment), Mrw::CInternalError);
}

TEST_F(PageText, TextsOfMoreThanOneUnitAreRefused) {
    SVariant r = Reading(u"ab");
    r.characters[0].text = Mrw::CUnicodeString(u"fi");
    AddWord(r);
    EXPECT_THROW(AppendWords(cursor, fragment), Mrw::CInternalError);
}

TEST_F(PageText, SharingModeGivesOneVariantsObjectPerResult) {
    // Readings are offered only for graphemes whose text is one of their translations.
    const bool pool = !TranslationPoolExists(), table = !GlobalTranslationTableExists();
    if (pool) CreateTranslationPool();
    if (table) CreateGlobalTranslationTable();
    struct SDrop {
        bool pool, table;
        ~SDrop() {
            if (table) DestroyGlobalTranslationTable();
            if (pool) DestroyTranslationPool();
        }
    } const drop{pool, table};
    fragment.paramsFlags = PF_SharedVariants;
    // "fix": f and i read from one image (a ligature), x from its own.
    SVariant r = Reading(u"fix");
    CShortRecResult& lig = results.emplace_back();
    CRecVariant fi;
    fi.grapheme = GetGraphemeByText(u"f");
    fi.weight = 40;
    fi.packed = kSure;
    lig.Insert(fi);
    CRecVariant other;
    other.grapheme = GetGraphemeByText(u"t");
    other.weight = 30;
    other.packed = kSure;
    lig.Insert(other);
    CRecVariant unknown;  // a grapheme named, not written: no reading of its own
    unknown.grapheme = GetGraphemeByName("UNKNOWN");
    unknown.weight = 20;
    unknown.packed = kSure;
    lig.Insert(unknown);
    r.characters[0].result = r.characters[1].result = &lig;
    AddWord(r);
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].variants.Get(), records[1].variants.Get());
    EXPECT_NE(records[0].variants.Get(), records[2].variants.Get());
    const ICharacterRecognitionVariants& shared = *records[0].variants;
    ASSERT_GE(records[0].readingIndex, 0);
    EXPECT_EQ(records[0].readingIndex, records[1].readingIndex);
    EXPECT_EQ(shared.GetAt(records[0].readingIndex)->text, Mrw::CUnicodeString(u"fi"));
    // The variants' own readings and the joined one, each text once.
    std::vector<std::u16string> texts;
    for (int i = 0; i < shared.GetCount(); ++i) texts.emplace_back(shared.GetAt(i)->text.View());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"f", u"fi", u"t"}));
    EXPECT_EQ(records[2].variants->GetAt(records[2].readingIndex)->text, Mrw::CUnicodeString(u"x"));
}

TEST_F(PageText, OutsideSharingEveryCharacterHasItsOwnReading) {
    SVariant r = Reading(u"ab");
    r.characters[1].result = r.characters[0].result;
    r.characters[1].text = Mrw::CUnicodeString(u"b");
    AddWord(r);
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
    EXPECT_NE(records[0].variants.Get(), records[1].variants.Get());
    for (const CRecognizerCharacter& c : records) {
        EXPECT_EQ(c.readingIndex, 0);  // the entry just appended
        EXPECT_EQ(c.variants->GetCount(), 1);
    }
    EXPECT_EQ(records[1].variants->GetAt(0)->text, Mrw::CUnicodeString(u"b"));
}

TEST_F(PageText, AlternativeReadingsBecomeWordVariants) {
    SWord w;
    w.variants.push_back(Reading(u"cl"));
    SVariant alt = Reading(u"cI");  // another reading of the same two images
    alt.characters[0].result = w.variants[0].characters[0].result;
    alt.characters[1].result = w.variants[0].characters[1].result;
    w.variants.push_back(alt);
    SVariant same = Reading(u"cl");  // the same text over the same results: no new variant
    same.characters[0].result = w.variants[0].characters[0].result;
    same.characters[1].result = w.variants[0].characters[1].result;
    w.variants.push_back(same);
    SVariant elsewhere = Reading(u"x");  // none of the word's results
    w.variants.push_back(elsewhere);
    SVariant split = Reading(u"c l");  // runs over a separator between the word's images
    split.characters[0].result = w.variants[0].characters[0].result;
    split.characters[2].result = w.variants[0].characters[1].result;
    w.variants.push_back(split);
    fragment.words.push_back(w);
    AppendWords(cursor, fragment);
    auto* line = dynamic_cast<CTextLine*>(block->text->lines->items.at(0).Get());
    auto* word = dynamic_cast<CTextWord*>(line->words->items.at(0).Get());
    std::vector<std::string> texts;
    for (const auto& v : word->variants->items) texts.push_back(dynamic_cast<CWordVariant*>(v.Get())->Text());
    EXPECT_EQ(texts, (std::vector<std::string>{"cl", "cI"}));
}

TEST_F(PageText, CertaintyMarksDoubtfulCharacters) {
    SVariant r = Reading(u"abc");
    r.characters[1].result = Result(GetGraphemeByText(u"b"), 50, (2u << 9) | (2u << 12));
    r.characters[2].result = Result(GetGraphemeByName("UNKNOWN"));
    AddWord(r);
    struct {
        int threshold;
        std::vector<bool> doubtful;
    } cases[] = {{0, {false, false, false}}, {1, {false, false, true}}, {2, {false, true, true}},
                 {4, {true, true, true}}};
    for (const auto& c : cases) {
        Threshold(c.threshold);
        block->text->lines->items.clear();
        layout = std::make_unique<CBlockLayoutOptimizer>(blocks, params, nullptr);
        cursor = CPageTextCursor{};
        cursor.pageText = layout.get();
        AppendWords(cursor, fragment);
        const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ((records[i].flags & RCF_DOUBTFUL) != 0, c.doubtful[i]) << c.threshold << " " << i;
    }
    Threshold(5);
    EXPECT_THROW(AppendWords(cursor, fragment), Mrw::CInternalError);
}

// Boxes are clipped to the page image of the line's block, and a box without ink grows until
// it holds some.
TEST_F(PageText, BoxesHoldInkOfTheBlockImage) {
    // Ink under 'a' (columns 0..8) and 'c' (20..28), none under 'b' (10..18); the image ends at
    // column 25.
    std::vector<uint32_t> words;
    for (int y = 0; y < 12; ++y) {
        if (y >= 2 && y < 10) {
            words.push_back(0u | 9u << 16);
            words.push_back(20u | 25u << 16);
        }
        words.push_back(RLE_LINE_END);
    }
    CBlockPageImage image(Mrw::CRect(0, 0, 25, 12));
    image.AddPiece(CRLEImage::FromRunWords(25, 12, words.data(), words.size()), 0, 0);
    fragment.lines[0].pageImage = &image;
    AddWord(Reading(u"abc"));
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& r = Variants(0).at(0)->characters->records;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(Mrw::CRect(r[0].left, r[0].top, r[0].right, r[0].bottom), Mrw::CRect(0, 2, 8, 9));
    EXPECT_EQ(Mrw::CRect(r[1].left, r[1].top, r[1].right, r[1].bottom), Mrw::CRect(8, 0, 20, 11));  // grown by 2
    EXPECT_EQ(Mrw::CRect(r[2].left, r[2].top, r[2].right, r[2].bottom), Mrw::CRect(20, 2, 24, 9));  // clipped

    // An image of no ink has no box for them.
    CBlockPageImage blank(Mrw::CRect(0, 0, 25, 12));
    fragment.lines[0].pageImage = &blank;
    EXPECT_THROW(AppendWords(cursor, fragment), Mrw::CInternalError);
}

// A variant's script code comes from the script its language is written in; the first
// descriptor that either identifier matches wins, and no script gives 15.
TEST(PageTextScripts, ScriptCodesFollowTheLanguagesScript) {
    auto id = [](const char* name) { return uint16_t(LangInfo::GetLanguageId(name)); };
    struct {
        uint16_t a, b;
        int code;
    } cases[] = {{id("English"), id("English"), 0},   {id("SerbianLatin"), 0, 0},
                 {id("Russian"), id("Russian"), 3},   {id("Bashkir"), 0, 3},
                 {id("Greek"), id("Greek"), 1},       {id("Armenian"), id("Armenian"), 2},
                 {id("Hebrew"), id("Hebrew"), 7},     {id("Thai"), id("Thai"), 8},
                 {id("Hebrew"), id("German"), 0},     {id("Thai"), id("Russian"), 3},
                 {id("User"), id("User"), 15},        {id("OldEnglish"), 0, 15},
                 {0, 0, 15},                          {999, 999, 15}};
    for (const auto& c : cases) EXPECT_EQ(ScriptCode(c.a, c.b), c.code) << c.a << " " << c.b;
}

// The first language of the parameters keeps its sign: its low 16 bits still match the line's
// 16-bit language.
TEST(PageTextScripts, FirstLanguageWidenedWithSign) {
    Mrw::CPtr<testhost::CParams> params(new testhost::CParams);
    EXPECT_EQ(GetFirstLanguage(*params), 0);
    const struct {
        std::vector<uint16_t> list;
        int32_t first;
    } kCases[] = {{{9}, 9}, {{7, 9}, 7}, {{32767}, 32767}, {{40000, 9}, 40000 - 65536}, {{65535}, -1}};
    for (const auto& c : kCases) {
        params->languages.SetSize(0);
        for (uint16_t id : c.list) params->languages.Add(id);
        const int32_t first = GetFirstLanguage(*params);
        EXPECT_EQ(first, c.first) << c.list[0];
        EXPECT_EQ(uint16_t(first), c.list[0]);
    }
}

// A reading that is not the classifiers' first makes an unmodelled word's letter doubtful
// (level 1 outside a dictionary language), unless the text substitutions may read its
// grapheme as another one.
TEST_F(PageText, SecondReadingsAreDoubtfulUnlessSubstitutable) {
    if (!SubstitutionTablesBuilt()) BuildSubstitutionTables();
    SVariant r = Reading(u"cb");
    for (int i = 0; i < 2; ++i) {
        CShortRecResult& result = results.emplace_back();
        CRecVariant first, second;
        first.grapheme = GetGraphemeByText(u"x");
        first.weight = 60;
        first.packed = kSure;
        second.grapheme = GetGraphemeByText(i == 0 ? u"c" : u"b");  // "b" may be read as "Ь"
        second.weight = 50;
        second.packed = kSure;
        result.Insert(first);
        result.Insert(second);
        r.characters[size_t(i)].result = &result;
        r.characters[size_t(i)].chosen = 1;
    }
    ASSERT_TRUE(TextSubstitutions().Range(GetGraphemeByText(u"b")).size() > 0);
    ASSERT_TRUE(TextSubstitutions().Range(GetGraphemeByText(u"c")).empty());
    AddWord(r);
    Threshold(1);
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
    EXPECT_NE(records[0].flags & RCF_DOUBTFUL, 0u);
    EXPECT_EQ(records[1].flags & RCF_DOUBTFUL, 0u);
}

// In a modelled word a second reading is a doubt of level 3, unless the classifiers' other
// reading is the same letter under an accent the image cannot tell apart.
TEST_F(PageText, ModelledSecondReadingsOfAccentTwinsAreNoDoubt) {
    if (!SubstitutionTablesBuilt()) BuildSubstitutionTables();
    const int e = GetGraphemeByText(u"e"), eAcute = GetGraphemeByText(u"é"), eGrave = GetGraphemeByText(u"è"),
              eDiaeresis = GetGraphemeByText(u"ë");
    ASSERT_TRUE(TextSubstitutions().Range(eAcute).empty());
    for (int other : {e, eGrave, eDiaeresis, GetGraphemeByText(u"o")}) {
        SVariant r = Reading(u"é");
        CShortRecResult& result = results.emplace_back();
        CRecVariant first, second;
        first.grapheme = GetGraphemeByText(u"x");
        first.weight = 60;
        first.packed = kSure;
        second.grapheme = eAcute;
        second.weight = 50;
        second.packed = kSure;
        result.Insert(first);
        result.Insert(second);
        r.characters[0].result = &result;
        r.characters[0].chosen = 1;
        r.characters[0].alternativeGrapheme = other;
        r.wordFlags = VF_Modelled;
        AddWord(r);
    }
    Threshold(3);
    AppendWords(cursor, fragment);
    const std::vector<CWordVariant*> v = Variants(0);
    ASSERT_EQ(v.size(), 4u);
    auto doubtful = [&](size_t i) { return (v[i]->characters->records[0].flags & RCF_DOUBTFUL) != 0; };
    EXPECT_FALSE(doubtful(0));  // e: an acute accent may be missed
    EXPECT_FALSE(doubtful(1));  // è: the acute and the grave accent are confused
    EXPECT_TRUE(doubtful(2));   // ë: a diaeresis is not taken for an acute accent
    EXPECT_TRUE(doubtful(3));   // o: another letter
}

TEST(PageTextTwins, AccentTwinsFollowTheAccentConfusions) {
    auto g = [](const char16_t* text) { return GetGraphemeByText(text); };
    EXPECT_TRUE(Context::AreConfusableTwins(g(u"é"), g(u"é")));
    EXPECT_TRUE(Context::AreConfusableTwins(g(u"é"), g(u"e")));
    EXPECT_TRUE(Context::AreConfusableTwins(g(u"e"), g(u"é")));
    EXPECT_TRUE(Context::AreConfusableTwins(g(u"é"), g(u"è")));
    EXPECT_FALSE(Context::AreConfusableTwins(g(u"é"), g(u"ë")));
    EXPECT_FALSE(Context::AreConfusableTwins(g(u"é"), g(u"o")));
    EXPECT_FALSE(Context::AreConfusableTwins(g(u"é"), -1));
}

// A reading takes the threshold of the parameters of the block where it starts.
TEST_F(PageText, ThresholdOfTheBlockWhereTheReadingStarts) {
    Mrw::CPtr<CImageSource> source(new CImageSource(CPage{100, 100, std::vector<uint8_t>(10000)}, 300));
    Mrw::CPtr<CBlock> second(new CBlock(source, Mrw::CRect(0, 0, 100, 100), 2));
    second->AddLine(new testhost::CLine(2, 8, 0, 10));
    blocks.Add(second);
    auto* strict = new CThresholdParams;
    strict->threshold = 4;
    params.params[2] = Mrw::CPtr<CParams>(strict);
    params.samePatterns = false;
    layout = std::make_unique<CBlockLayoutOptimizer>(blocks, params, nullptr);
    cursor.pageText = layout.get();
    fragment.lines.push_back(SLine{});
    fragment.lines[1].lineNumber = 4;  // the line of the second block
    AddWord(Reading(u"ab"));
    AddWord(Reading(u"cd"));
    fragment.words[1].line = 1;
    AppendWords(cursor, fragment);
    for (const CRecognizerCharacter& r : Variants(0).at(0)->characters->records) EXPECT_EQ(r.flags & RCF_DOUBTFUL, 0u);
    auto* line = dynamic_cast<CTextLine*>(second->text->lines->items.at(0).Get());
    auto* word = dynamic_cast<CTextWord*>(line->words->items.at(0).Get());
    auto* variant = dynamic_cast<CWordVariant*>(word->variants->items.at(0).Get());
    EXPECT_EQ(variant->Text(), "cd");
    for (const CRecognizerCharacter& r : variant->characters->records) EXPECT_NE(r.flags & RCF_DOUBTFUL, 0u);
}

TEST_F(PageText, TrustedEndsMarkTheSpaceAfterThem) {
    // The first word ends at a sure word end: its last character, and the next word's first
    // one, are tested as doubtful spaces (level 2 beside letters, 3 beside other signs).
    AddWord(Reading(u"ab"), 0x2);
    AddWord(Reading(u"(c"));
    Threshold(2);
    AppendWords(cursor, fragment);
    const std::vector<CWordVariant*> v = Variants(0);
    EXPECT_EQ(v[0]->flags & RWF_FRAGMENT_END, RWF_FRAGMENT_END);
    EXPECT_NE(v[0]->characters->records[1].flags & RCF_DOUBTFUL, 0u);  // 'b': level 2
    EXPECT_EQ(v[0]->characters->records[0].flags & RCF_DOUBTFUL, 0u);
    EXPECT_EQ(v[1]->characters->records[0].flags & RCF_DOUBTFUL, 0u);  // '(': level 3 > 2
    EXPECT_FALSE(cursor.previousEndTrusted);
}

TEST_F(PageText, GapsInsideAWordMarkDoubtfulSpaces) {
    SVariant r = Reading(u"abc");
    r.characters[0].gapBoundary = 9;   // a gap from 9 up to 'b' at 10: a possible space
    r.characters[1].gapBoundary = 40;  // beyond 'c': no gap between them
    AddWord(r);
    Threshold(2);
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
    EXPECT_NE(records[0].flags & RCF_DOUBTFUL, 0u);  // marked at 2, and carries to 'b'
    EXPECT_NE(records[1].flags & RCF_DOUBTFUL, 0u);
    EXPECT_EQ(records[2].flags & RCF_DOUBTFUL, 0u);
}

TEST_F(PageText, HiliteOnlySpaces) {
    CPrivateConfigStore store;
    setupHiliteOnlySpaces->Set(true);
    ASSERT_TRUE(setupHiliteOnlySpaces->Get());
    SVariant r = Reading(u"abc");
    r.characters[2].result = Result(GetGraphemeByName("UNKNOWN"));
    r.characters[0].gapBoundary = 9;
    AddWord(r);
    Threshold(2);
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
    EXPECT_NE(records[0].flags & RCF_DOUBTFUL, 0u);  // the space logic still marks
    EXPECT_NE(records[1].flags & RCF_DOUBTFUL, 0u);
    EXPECT_EQ(records[2].flags & RCF_DOUBTFUL, 0u);  // the unknown character is not marked itself
    setupHiliteOnlySpaces->Set(false);
}

// Word images: 0 and 1 on the first line, 2 and 3 on the third; image 1 is no word position.
class PageTextImages : public PageText {
protected:
    void SetUp() override {
        PageText::SetUp();
        fragment.lines.push_back(SLine{});
        fragment.lines[1].lineNumber = 3;
        for (int i = 0; i < 4; ++i) {
            SWordImage image;
            image.line = i < 2 ? 0 : 1;
            image.baseLine = 10 + i;
            image.right = 100;
            fragment.images.push_back(image);
        }
        fragment.images[1].skipFlags = 0x2;
    }

    std::vector<int> BaseLines(int line) {
        std::vector<int> out;
        for (CWordVariant* v : Variants(line)) out.push_back(v->baseLine);
        return out;
    }
};

TEST_F(PageTextImages, SeparatorsWalkTheWordImages) {
    fragment.images[2].styleFlags = 0x11;
    fragment.startImage = 0;
    AddWord(Reading(u"ab cd ef"));
    const CTextCoords coords = AppendWords(cursor, fragment);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(LineWords(*block, 2), (std::vector<std::string>{"cd", "ef"}));
    EXPECT_EQ(BaseLines(0), (std::vector<int>{10}));
    EXPECT_EQ(BaseLines(2), (std::vector<int>{12, 13}));  // image 1 passed over
    // The style of an image goes to its words and characters only.
    EXPECT_EQ(Variants(0)[0]->flags & RWF_STYLE, 0u);
    EXPECT_EQ(Variants(2)[0]->flags & RWF_STYLE, RWF_STYLE);
    EXPECT_EQ(Variants(2)[0]->characters->records[0].flags & RCF_STYLE, RCF_STYLE);
    EXPECT_EQ(Variants(2)[1]->flags & RWF_STYLE, 0u);
    EXPECT_EQ(coords.firstLine, 1);
    EXPECT_EQ(cursor.currentLine, 3);
}

TEST_F(PageTextImages, RightToLeftWalksBackwards) {
    fragment.startImage = 2;
    SVariant r = Reading(u"ab cd ef");
    r.rightToLeft = true;
    AddWord(r);
    fragment.words[0].variants[0].characters.resize(5);  // "ab cd"
    AppendWords(cursor, fragment);
    EXPECT_EQ(LineWords(*block, 2), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"cd"}));  // image 1 passed over
    // A third word would lie before image 0, past the walk's end.
    fragment.words[0].variants[0] = r;
    EXPECT_THROW(AppendWords(cursor, fragment), Mrw::CInternalError);
}

TEST_F(PageTextImages, StartAndWordImages) {
    struct {
        int start, wordImage;
        int lineNumber, baseLine;
    } cases[] = {
        {0, -1, 1, 10},
        {1, -1, 3, 12},  // a skipped start passes on toward the line's end
        {0, 3, 3, 13},   // a word whose image is known starts there
        {-1, 1, 3, 12},
    };
    for (const auto& c : cases) {
        fragment.words.clear();
        fragment.startImage = c.start;
        AddWord(Reading(u"ab"));
        fragment.words[0].image = c.wordImage;
        const CTextCoords coords = AppendWords(cursor, fragment);
        EXPECT_EQ(coords.firstLine, c.lineNumber) << c.start << " " << c.wordImage;
        ASSERT_EQ(coords.lines.GetSize(), 1);
        auto* word = dynamic_cast<CTextWord*>((*coords.lines[0])[0].Get());
        EXPECT_EQ(dynamic_cast<CWordVariant*>(word->variants->items.at(0).Get())->baseLine, c.baseLine);
    }
    fragment.words.clear();
    fragment.startImage = -1;  // no image to write in
    AddWord(Reading(u"ab"));
    EXPECT_THROW(AppendWords(cursor, fragment), Mrw::CInternalError);
}

TEST_F(PageTextImages, RepeatedCellsRepeatTheirCharacters) {
    fragment.images[0].repeat = 3;
    fragment.startImage = 0;
    AddWord(Reading(u"ab"), 0x4000);  // the fragment flag that the variant carries as 0x1000
    AddWord(Reading(u"cd"));
    fragment.words[1].image = 0;
    AppendWords(cursor, fragment);
    const std::vector<CWordVariant*> v = Variants(0);
    EXPECT_EQ(v[0]->Text(), "aaabbb");
    EXPECT_EQ(v[1]->Text(), "cd");
}

TEST_F(PageTextImages, CellsMeasureTheirCharacters) {
    fragment.lines[0].strokeCorrection = 1;
    SWordImage& cell = fragment.images[0];
    cell.hasCell = true;
    cell.thickness = 2.25;  // (2.25 + 1) * 10 = 32.5, rounded away from zero
    cell.blackLength = 30;  // 8 * (30 + 10 * 1) / 64 = 5
    cell.runWords = 10;
    cell.width = 64;
    fragment.startImage = 0;
    AddWord(Reading(u"ab ab"));  // the second word in image 2, which has no cell
    fragment.lines[1].strokeCorrection = 1;
    AppendWords(cursor, fragment);
    const CRecognizerCharacter& inCell = Variants(0).at(0)->characters->records.at(1);
    EXPECT_EQ(inCell.size, 33);
    EXPECT_EQ(inCell.width, 5);
    const CRecognizerCharacter& own = Variants(2).at(0)->characters->records.at(1);
    EXPECT_EQ(own.size, 30);  // the character's measure 2 and the correction
    EXPECT_EQ(own.width, 8);
}

TEST_F(PageTextImages, GapBoundariesComeFromTheImage) {
    fragment.startImage = 0;
    fragment.images[0].gapStarts = {9, 40};  // a gap from 9 up to 'b' at 10; the next beyond 'c'
    SVariant r = Reading(u"abc");
    r.characters[1].gapBoundary = 15;  // the characters' own answers are not asked
    AddWord(r);
    Threshold(2);
    AppendWords(cursor, fragment);
    const std::vector<CRecognizerCharacter>& records = Variants(0).at(0)->characters->records;
    EXPECT_NE(records[0].flags & RCF_DOUBTFUL, 0u);
    EXPECT_NE(records[1].flags & RCF_DOUBTFUL, 0u);  // the carry of 'a'
    EXPECT_EQ(records[2].flags & RCF_DOUBTFUL, 0u);
    const SWordImage& image = fragment.images[0];
    EXPECT_EQ(image.GapBoundary(0), 9);
    EXPECT_EQ(image.GapBoundary(9), 40);
    EXPECT_EQ(image.GapBoundary(40), 100);  // no gap after: the image's end
}

// A base whose table gives the grapheme thresholds 10, 20, .. 200, and which measures every
// missing distance as 15.
class CTableSource : public INormalizedDistanceSource {
public:
    explicit CTableSource(int grapheme) {
        CNormalizedWeights w;
        w.noWeights = false;
        for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = int16_t(10 * (k + 1));
        table.Set(grapheme, w);
    }
    const CNormalizedWeightsTable& GetNormalizedWeightsTable() const override { return table; }
    int ComputeMissingDistance(const CMetricImage&, int) const override {
        ++asked;
        return 15;
    }
    CNormalizedWeightsTable table;
    mutable int asked = 0;
};

TEST_F(PageText, NormalizedWeightsFromTheBases) {
    const int a = GetGraphemeByText(u"a");
    CTableSource raster(a);
    const CMetricImage image;
    // A distance of 15 lies half way from 10 to 20: a normalized distance of 7.
    const int expected = std::clamp(int(RasterWeightCurve(7)), 0, 100);
    ASSERT_GT(expected, 0);
    struct {
        uint32_t variantFlags;
        uint32_t paramsFlags;
        bool withImage;
        int weight, asked;
    } cases[] = {
        {RVF_REstimate, 0, false, expected, 0},            // the raster distance the variant carries
        {RVF_OEstimate, 0, true, 0, 0},                    // no raster distance, none measured
        {RVF_OEstimate, PF_RasterFirst, true, expected, 1},  // measured on the image
        {RVF_OEstimate, PF_RasterFirst, false, 0, 0},      // no image to measure
        {RVF_MarkM, 0, false, 0, 0},                       // would be measured, but there is no image
        {RVF_MarkM, 0, true, expected, 1},
    };
    for (const auto& c : cases) {
        fragment.words.clear();
        fragment.paramsFlags = c.paramsFlags;
        fragment.weightSources.raster = &raster;
        raster.asked = 0;
        SVariant r = Reading(u"a");
        CShortRecResult& result = results.emplace_back();
        CRecVariant v;
        v.grapheme = a;
        v.weight = 60;
        v.flags = c.variantFlags;
        v.r[1] = 15;
        v.packed = kSure;
        result.Insert(v);
        r.characters[0].result = &result;
        r.characters[0].image = c.withImage ? &image : nullptr;
        AddWord(r);
        const CTextCoords coords = AppendWords(cursor, fragment);
        auto* word = dynamic_cast<CTextWord*>((*coords.lines[0])[0].Get());
        const CRecognizerCharacter& got =
            dynamic_cast<CWordVariant*>(word->variants->items.at(0).Get())->characters->records.at(0);
        EXPECT_EQ(got.variants->GetAt(got.readingIndex)->normalizedWeight, c.weight) << c.variantFlags << " " << c.paramsFlags;
        EXPECT_EQ(got.readingWeight, c.weight);
        EXPECT_EQ(raster.asked, c.asked) << c.variantFlags << " " << c.paramsFlags;
    }
}

TEST_F(PageText, ReplaceTakesThePlaceOfTheOldWords) {
    AddWord(Reading(u"ab cd"));
    CTextCoords old = AppendWords(cursor, fragment);
    SFragmentText again;
    again.lines = fragment.lines;
    SWord w;
    w.variants.push_back(Reading(u"xy"));
    again.words.push_back(w);
    cursor.previousEndTrusted = true;
    ReplaceWords(cursor, {again}, old);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"xy"}));
    EXPECT_FALSE(cursor.previousEndTrusted);

    // A first fragment without words writes and removes nothing.
    CTextCoords current;
    current.firstLine = 1;
    current.lines.Add(std::make_unique<CTextCoords::CLineWords>());
    auto* line = dynamic_cast<CTextLine*>(block->text->lines->items.at(0).Get());
    current.lines[0]->Add(line->words->items.at(0));
    ReplaceWords(cursor, {SFragmentText{}}, current);
    EXPECT_EQ(LineWords(*block, 0), (std::vector<std::string>{"xy"}));
}

TEST_F(PageText, ReplaceRefusesUndefinedOrEmptyCoordinates) {
    SFragmentText again;
    again.lines = fragment.lines;
    CTextCoords undefined;
    EXPECT_THROW(ReplaceWords(cursor, {again}, undefined), Mrw::CInternalError);
    CTextCoords empty;
    empty.firstLine = 1;
    empty.lines.Add(std::make_unique<CTextCoords::CLineWords>());
    EXPECT_THROW(ReplaceWords(cursor, {again}, empty), Mrw::CInternalError);
}

using fragtest::SRenderedLine;
using fragtest::STruthWord;
using fragtest::TruthWords;

// A 12 pt typewriter line of text as the page driver makes it, over its page's line image
// (kept in lineImage); the line is not prepared yet.
SRenderedLine PageDriverLine(const char* text, Mrw::CPtr<CTopLevelLineImage>& lineImage) {
    LumenRender::SRenderRequest r = fragtest::TextRequest(text);
    LumenRender::ApplyTextType("Typewriter", r, 0);
    r.font.sizePt = 12;
    LumenRender::SRenderResult out;
    LumenRender::CRenderer renderer;
    renderer.Render(r, out);
    SRenderedLine s = fragtest::PrepareLine(out, out.truth.blocks.at(0).lines.at(0), 1);
    const CRLEImage raster = s.line->GetRaster();
    const CLineRequest request = s.line->GetRequest();
    CLineGeometry g;
    g.entry.lowerBound = raster.GetHeight();
    g.entry.base = request.baseInBand;
    g.entry.top = request.baseInBand - request.lineHeight;
    lineImage = Mrw::CPtr<CTopLevelLineImage>(new CTopLevelLineImage(raster, g, 0, 300));
    s.line = Mrw::CPtr<CTypesetLine>(new CTypesetLine(raster, request, lineImage.Get()));
    return s;
}

// A prepared rendered line read by the oracle recognizer inside a page, whose driver holds the
// block's image: here the line's band alone.
struct SDriverLine {
    SDriverLine(const char* text, CPageParams& params, CRecognizerBlocks& blocks)
        : s(PageDriverLine(text, lineImage)), raster(s.line->GetRaster()), request(s.line->GetRequest()),
          driver(params, blocks, nullptr, nullptr, &plain) {
        // The cells are cut from the line image's filtered version, which a clean rendering
        // leaves as it is.
        filteredIsRaster = lineImage->GetFilteredVersion(0).IsEqual(raster);
        prepared = s.line->Prepare();
        glyphs = wordtest::GlyphsOf(s);
        session = std::make_unique<fragtest::CSession>(wordtest::AlphabetOf(glyphs));
        answers = std::make_unique<oracle::COracle>(glyphs);
        LineFrag::InstallSegmentFragmentCreatorForTest();
        driver.GetBlockImage(0) = CBlockPageImage(
            Mrw::CRect(0, 0, request.originX + raster.GetWidth(), request.originY + raster.GetHeight()));
        driver.GetBlockImage(0).AddPiece(raster, request.originX, request.originY);
    }

    Mrw::CPtr<CTopLevelLineImage> lineImage;
    SRenderedLine s;
    const CRLEImage raster;
    const CLineRequest request;
    bool filteredIsRaster = false, prepared = false;
    std::vector<oracle::SGlyph> glyphs;
    std::unique_ptr<fragtest::CSession> session;
    std::unique_ptr<oracle::COracle> answers;
    CPlainTextRecognizer plain;
    CPageRecognizer driver;
};

// A rendered line read by normal hypotheses with the oracle recognizer: the host's words are
// the rendered words, with their boxes.
TEST_F(PageText, RenderedLineGivesItsWordsWithBoxes) {
    SDriverLine read("a mud ink hills in mud much ink", params, blocks);
    ASSERT_TRUE(read.filteredIsRaster);
    ASSERT_TRUE(read.prepared);
    SRenderedLine& s = read.s;
    const CRLEImage& raster = read.raster;
    CLeftContext context;
    int written = 0;
    for (size_t k = 0; k < s.line->GetSegments().size(); ++k) {
        const CQueuedPiece piece = wordtest::PieceOf(*s.line, int(k));
        CNormalHypothesis h(context, &piece, 1, 0, nullptr);
        h.Recognize();
        // The words lie in the word image of their segment, whose gaps the line found.
        const SFragmentText d = DescribeFragment(h);
        EXPECT_EQ(d.images.size(), s.line->GetSegments().size());
        for (const SWord& w : d.words) {
            EXPECT_EQ(w.image, int(k));
            const std::vector<SCharacter>& cs = w.variants.at(0).characters;
            for (size_t i = 0; i + 1 < cs.size(); ++i)
                EXPECT_GT(d.images.at(k).GapBoundary(cs[i].left), cs[i].left);
        }
        if (!d.words.empty()) { EXPECT_EQ(d.startImage, int(k)); }
        // Each cell's ink.
        const SWordImage& image = d.images.at(k);
        const SLineSegment& segment = s.line->GetSegments()[k];
        EXPECT_TRUE(image.hasCell);
        EXPECT_EQ(image.blackLength,
                  raster.CountBlackPixelsInRect(Mrw::CRect(segment.left, 0, segment.right, raster.GetHeight())));
        EXPECT_GT(image.thickness, 1.0);
        EXPECT_EQ(image.width, segment.Width());
        const CTextCoords coords = AppendFragmentWords(cursor, h);
        if (coords.lines.GetSize() > 0) written += coords.lines[0]->GetSize();
        context = h.outputContext;
    }

    const std::vector<STruthWord> truth = TruthWords(s);
    std::vector<std::string> texts;
    for (const STruthWord& w : truth) texts.push_back(w.text);
    EXPECT_EQ(LineWords(*block, 0), texts);
    EXPECT_EQ(written, int(truth.size()));
    auto* line = dynamic_cast<testhost::CTextLine*>(block->text->lines->items.at(0).Get());
    ASSERT_EQ(line->words->items.size(), truth.size());
    for (size_t i = 0; i < truth.size(); ++i) {
        auto* word = dynamic_cast<testhost::CTextWord*>(line->words->items[i].Get());
        auto* v = dynamic_cast<testhost::CWordVariant*>(word->variants->items.at(0).Get());
        Mrw::CRect box;
        for (const CRecognizerCharacter& c : v->characters->records) {
            box.UnionRect(box, Mrw::CRect(c.left, c.top, c.right, c.bottom));
            EXPECT_TRUE(c.variants) << truth[i].text;
            EXPECT_EQ(c.readingIndex, 0);
        }
        const Mrw::CRect& t = truth[i].box;
        EXPECT_LE(std::abs(box.left - t.left), 2) << truth[i].text;
        EXPECT_LE(std::abs(box.right - t.right), 2) << truth[i].text;
        EXPECT_LE(std::abs(box.top - t.top), 2) << truth[i].text;
        EXPECT_LE(std::abs(box.bottom - t.bottom), 2) << truth[i].text;
        EXPECT_EQ((v->flags & RWF_SPACE_FOLLOWS) != 0, false);  // each word ends its fragment's reading
    }
}

// The page text writes the reading the models chose: each letter's own character (here a
// capital I where the fragment's grapheme reads "l"), the reading's dictionary mark and body.
TEST_F(PageText, WrittenFromTheModelsChosenReading) {
    SDriverLine read("lot", params, blocks);
    ASSERT_TRUE(read.prepared);
    SRenderedLine& s = read.s;
    CLeftContext context;
    const CQueuedPiece piece = wordtest::PieceOf(*s.line, 0);
    CNormalHypothesis h(context, &piece, 1, 0, nullptr);
    h.Recognize();
    const std::vector<CContextFragment*> words = h.ChosenWords();
    ASSERT_EQ(words.size(), 1u);
    std::vector<LineFrag::CContextVariant>& readings = words[0]->EditVariants();
    ASSERT_FALSE(readings.empty());
    LineFrag::CContextVariant& chosen = readings.front();
    ASSERT_EQ(chosen.Length, 3);
    ASSERT_EQ(chosen.Letters[0].Grapheme, GetGraphemeByName("l"));
    // Before: the grapheme's reading, no dictionary word, the body over every character.
    const SFragmentText before = DescribeFragment(h);
    {
        const SVariant& v = before.words.at(0).variants.at(0);
        EXPECT_EQ(v.characters.at(0).text.View(), u"l");
        EXPECT_FALSE(v.dictionaryLanguage);
        EXPECT_EQ(v.marks[0], 0);
        EXPECT_EQ(v.marks[1], 3);
    }
    chosen.SetLetterText(0, u"I");
    chosen.Flags |= LineFrag::CContextVariant::CV_Spelled | LineFrag::CContextVariant::CV_TrailingPunctuator;
    chosen.CoreEnd = 2;
    const SFragmentText after = DescribeFragment(h);
    const SVariant& v = after.words.at(0).variants.at(0);
    ASSERT_EQ(v.characters.size(), 3u);
    EXPECT_EQ(v.characters[0].text.View(), u"I");
    EXPECT_EQ(v.characters[1].text, before.words.at(0).variants.at(0).characters.at(1).text);
    EXPECT_TRUE(v.dictionaryLanguage);
    EXPECT_EQ(v.wordFlags, uint32_t(VF_Modelled | VF_SuffixDoubt));
    EXPECT_EQ(v.marks[0], 0);
    EXPECT_EQ(v.marks[1], 2);
}

// The second stage over a rendered line: each word was written from a first reading that then
// gets the recognition mark of a failed reading, so the second reading beats it and its words
// take the place of the first's.
TEST_F(PageText, SecondStageReplacesTheWordsOfTheReadingsItBeats) {
    Mrw::CPtr<CTopLevelLineImage> lineImage;
    SRenderedLine s = PageDriverLine("mud ink hills", lineImage);
    const CRLEImage raster = s.line->GetRaster();
    const CLineRequest request = s.line->GetRequest();
    ASSERT_TRUE(s.line->Prepare());
    // The second reading sees each word as a line of its own: the truth is placed on the page.
    std::vector<oracle::SGlyph> glyphs = wordtest::GlyphsOf(s);
    for (oracle::SGlyph& glyph : glyphs) {
        glyph.box.OffsetRect(request.originX, request.originY);
        glyph.onPage = true;
        glyph.line = nullptr;
    }
    fragtest::CSession session(wordtest::AlphabetOf(glyphs));
    oracle::COracle answers(glyphs);
    LineFrag::InstallSegmentFragmentCreatorForTest();
    CPlainTextRecognizer plain;
    testhost::CCallback callback;
    CPageRecognizer driver(params, blocks, &callback, nullptr, &plain);
    driver.GetBlockImage(0) = CBlockPageImage(
        Mrw::CRect(0, 0, request.originX + raster.GetWidth(), request.originY + raster.GetHeight()));
    driver.GetBlockImage(0).AddPiece(raster, request.originX, request.originY);

    CLeftContext context;
    FragmRec::CSecondStageRecognizer stage(context, &cursor);
    const int n = int(s.line->GetSegments().size());
    for (int k = 0; k < n; ++k) {
        FragmRec::SRunHypothesis h;
        h.pieces = std::make_shared<std::vector<CQueuedPiece>>(1, wordtest::PieceOf(*s.line, k));
        h.pieces->front().flags = FragmRec::PieceFlags(k, n, true, false, false);
        h.hypothesis = std::make_unique<CNormalHypothesis>(context, h.pieces->data(), 1, 0, nullptr);
        h.hypothesis->Recognize();
        CTextCoords coords = AppendFragmentWords(cursor, static_cast<const CNormalHypothesis&>(*h.hypothesis));
        context = h.hypothesis->outputContext;
        h.hypothesis->stateBytes[1] |= 1;
        h.hypothesis->coveredPieces = 1;
        ASSERT_TRUE(stage.Offer(h, coords, 0)) << k;
    }
    const std::vector<std::string> first = LineWords(*block, 0);
    EXPECT_EQ(first, (std::vector<std::string>{"mud", "ink", "hills"}));
    auto* line = dynamic_cast<testhost::CTextLine*>(block->text->lines->items.at(0).Get());
    ASSERT_EQ(line->words->items.size(), first.size());
    const std::vector<Mrw::CPtr<Mrw::IObject>> before(line->words->items.begin(), line->words->items.end());
    stage.Run(false);
    EXPECT_EQ(stage.LinesDone(), n);
    // Each word read again is reported to the host as second-stage progress of its block, over
    // the word's band on the page.
    ASSERT_EQ(callback.reports.size(), size_t(n));
    for (int k = 0; k < n; ++k) {
        const CReport& report = callback.reports[size_t(k)];
        EXPECT_TRUE(report.secondStage);
        EXPECT_EQ(report.block, 0);
        const SLineSegment& segment = s.line->GetSegments()[size_t(k)];
        EXPECT_LE(report.rect.left, request.originX + segment.left) << k;
        EXPECT_GE(report.rect.right, request.originX + segment.right) << k;
    }
    EXPECT_EQ(LineWords(*block, 0), first);
    ASSERT_EQ(line->words->items.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(line->words->items[i].Get(), before[i].Get()) << i;
}

}  // namespace
