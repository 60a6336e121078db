// The line agreement over words that read fixed readings: the links and weights along them,
// how often each word is read and under which contexts, the fixed-context option, the words'
// lists at the end, and the height candidates of a left context.
#include "lumen/Context/LineAgreement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/WordContext.h"
#include "platform/Marrow/Exception.h"

namespace {

using Context::CLineAgreementTree;
using Context::SComparisonItem;
using Context::SRuleContext;
using LineFrag::CContextVariant;

// The comparator without rules; the letters of the readings lie on no arc, all at one place.
class CComparator : public Context::CDiffComparator {
public:
    CComparator() : CDiffComparator(nullptr) {}

protected:
    int ArcStart(const CImageRecognizer*) const override { return 0; }
    int ArcEnd(const CImageRecognizer*) const override { return 1; }
};

class CLanguageModel : public LineFrag::CModel {
public:
    explicit CLanguageModel(uint16_t id) : CModel(LineFrag::EModelKind::Word), m_id(id) {}
    uint16_t LanguageId() const override { return m_id; }

private:
    uint16_t m_id;
};

// A one-letter reading of weight w, tagged by its order key and its letter.
CContextVariant Reading(int, int32_t weight, uint32_t tag, const LineFrag::CModel* model = nullptr)
{
    CContextVariant tmp;
    tmp.Weight1 = weight;
    tmp.ProcessorValue = tag;
    tmp.Model = model;
    tmp.Length = 1;
    tmp.CoreEnd = 1;
    tmp.Letters = new CContextVariant::SLetter[1];
    tmp.Characters = new char16_t[2]{char16_t(u'a' + tag % 26), 0};
    tmp.Letters[0].Text = tmp.Characters;
    return CContextVariant(tmp);
}

// A word that reads the same readings under every context and records what it was asked.
class CWord : public Context::IAgreementWord {
public:
    CWord(int arc, std::vector<std::pair<int32_t, uint32_t>> readings, const LineFrag::CModel* model = nullptr)
        : arc(arc), readings(std::move(readings)), model(model)
    {
    }
    const CContextFragment* Fragment() const override { return reinterpret_cast<const CContextFragment*>(this); }
    bool HasNeighbourFlag() const override { return marked; }
    std::vector<SRuleContext> InitialContexts() const override
    {
        ++initialCalls;
        return initial;
    }
    void Read(const SRuleContext& context, std::vector<CContextVariant>& out) override
    {
        EXPECT_TRUE(out.empty());
        contexts.push_back(context);
        for (const auto& [w, tag] : readings) out.push_back(Reading(arc, w, tag, model));
    }
    void ReplaceVariants(std::vector<CContextVariant> variants, const CContextVariant* best) override
    {
        for (const CContextVariant& v : variants) finalTags.push_back(v.ProcessorValue);
        bestTag = best != nullptr ? int(best->ProcessorValue) : -1;
    }

    int arc;
    std::vector<std::pair<int32_t, uint32_t>> readings;  // weight, tag
    const LineFrag::CModel* model;
    bool marked = false;
    std::vector<SRuleContext> initial{{0, 0, SRuleContext::Valid}};
    mutable int initialCalls = 0;
    std::vector<SRuleContext> contexts;
    std::vector<uint32_t> finalTags;
    int bestTag = -2;
};

std::vector<int32_t> Weights(const std::vector<SComparisonItem>& items)
{
    std::vector<int32_t> w;
    for (const SComparisonItem& i : items) w.push_back(i.weight);
    return w;
}

// Three words from the end: the last one's two readings lead two readings of the middle word,
// whose four items lead the first word. Each item weighs its link's weight and its own, once.
TEST(LineAgreement, WeightsAccumulateAlongTheLinksAndTheBestChainLeads)
{
    CComparator comparator;
    CWord first(0, {{3, 1}, {2, 2}}), middle(1, {{5, 3}, {4, 4}}), last(2, {{10, 5}, {9, 6}});
    CLineAgreementTree tree(comparator);
    tree.Run({&first, &middle, &last});

    EXPECT_EQ(last.contexts.size(), 1u);
    EXPECT_EQ(last.initialCalls, 1);
    EXPECT_EQ(Weights(tree.Items(2)), (std::vector<int32_t>{10, 9}));
    // Read once under each of the last word's items.
    EXPECT_EQ(middle.contexts.size(), 2u);
    EXPECT_EQ(middle.initialCalls, 0);
    EXPECT_EQ(Weights(tree.Items(1)), (std::vector<int32_t>{15, 14, 14, 13}));
    EXPECT_EQ(first.contexts.size(), 4u);
    EXPECT_EQ(Weights(tree.Items(0)).front(), 18);

    // Every word keeps what it gathered, each reading once, the one on the best chain first.
    EXPECT_EQ(first.bestTag, 1);
    EXPECT_EQ(middle.bestTag, 3);
    EXPECT_EQ(last.bestTag, 5);
    EXPECT_EQ(middle.finalTags.size(), 4u);  // two readings under each of two contexts
}

// The first word handled starts at weight 0; a neighbour that kept a single item leads one
// reading only, whose items are not ranked again.
TEST(LineAgreement, ANeighbourWithOneItemIsReadOnce)
{
    CComparator comparator;
    CWord first(0, {{7, 1}, {6, 2}}), last(1, {{4, 3}});
    CLineAgreementTree tree(comparator);
    tree.Run({&first, &last});
    EXPECT_EQ(Weights(tree.Items(1)), (std::vector<int32_t>{4}));
    EXPECT_EQ(first.contexts.size(), 1u);
    EXPECT_EQ(Weights(tree.Items(0)), (std::vector<int32_t>{11, 10}));
}

// The contexts a neighbour's readings lead: its model's language, its height, the neighbour mark
// 01 for a marked neighbour and 10 otherwise, in place of the mark it was read under.
TEST(LineAgreement, ContextsCarryTheNeighboursLanguageHeightAndMark)
{
    const CLanguageModel english(9), none(0);
    for (bool marked : {true, false}) {
        CComparator comparator;
        CWord first(0, {{1, 1}}), last(1, {{4, 2}}, &english);
        last.marked = marked;
        last.initial = {{3, 30, uint8_t(SRuleContext::Valid | Context::RC_NeighbourMarkMask | 0x10)}};
        CLineAgreementTree tree(comparator);
        tree.Run({&first, &last});
        ASSERT_EQ(first.contexts.size(), 1u);
        const SRuleContext& c = first.contexts[0];
        EXPECT_EQ(c.language, 9);
        EXPECT_EQ(c.height, 30);
        EXPECT_EQ(c.flags, uint8_t(SRuleContext::Valid | 0x10 | (marked ? 0x04 : 0x08))) << marked;
    }
    // A reading without a language model leads language 0.
    SComparisonItem e;
    CContextVariant v = Reading(0, 1, 1, &none);
    e.variant = &v;
    e.context = {5, 0, SRuleContext::Valid};
    EXPECT_EQ(CLineAgreementTree::DeriveContext(e, false).language, 0);
}

// With option 0x02 a line of one word is read once under the fixed context, and no initial
// context is asked for; without it, each initial context leads one reading and all are ranked
// together.
TEST(LineAgreement, FixedContextOptionReadsTheLastWordOnce)
{
    CComparator comparator;
    CWord alone(0, {{2, 1}, {1, 2}});
    alone.initial = {{0, 20, SRuleContext::Valid}, {0, 30, SRuleContext::Valid}};
    CLineAgreementTree fixed(comparator, CLineAgreementTree::FixedContextOnly, {4, 25, SRuleContext::Valid});
    fixed.Run({&alone});
    ASSERT_EQ(alone.contexts.size(), 1u);
    EXPECT_EQ(alone.contexts[0].height, 25);
    EXPECT_EQ(alone.initialCalls, 0);

    CWord twice(0, {{2, 1}, {1, 2}});
    twice.initial = alone.initial;
    CLineAgreementTree tree(comparator);
    tree.Run({&twice});
    EXPECT_EQ(twice.contexts.size(), 2u);
    // Distinct heights keep a reading under each context.
    EXPECT_EQ(Weights(tree.Items(0)), (std::vector<int32_t>{2, 2}));
}

// A neighbour that read nothing leads nothing: the word before it is read as if it ended the line.
TEST(LineAgreement, AWordWithoutReadingsLeadsNone)
{
    CComparator comparator;
    CWord first(0, {{2, 1}}), empty(1, {});
    CLineAgreementTree tree(comparator);
    tree.Run({&first, &empty});
    EXPECT_EQ(first.initialCalls, 1);
    EXPECT_EQ(first.bestTag, 1);
    EXPECT_EQ(empty.bestTag, -1);
}

TEST(LineAgreement, BrokenContextsAreInternalErrors)
{
    CComparator comparator;
    CWord noContext(0, {{1, 1}});
    noContext.initial.clear();
    EXPECT_THROW(CLineAgreementTree(comparator).Run({&noContext}), Mrw::CInternalError);
    CWord invalid(0, {{1, 1}});
    invalid.initial = {{0, 20, 0}};
    EXPECT_THROW(CLineAgreementTree(comparator).Run({&invalid}), Mrw::CInternalError);
    EXPECT_FALSE(comparator.IsAttached());
}

TEST(LineAgreement, HeightCandidates)
{
    using Context::AddHeightCandidate;
    const uint8_t V = SRuleContext::Valid, second = Context::RC_SecondHistogram;
    const struct {
        std::vector<int32_t> existing;
        SRuleContext added;
        std::vector<int32_t> heights;  // after
        const char* why;
    } cases[] = {
        {{30}, {0, 0, V}, {30}, "no height"},
        {{30}, {0, 35, V}, {35}, "5 x 5 < 30: replaced"},
        {{30}, {0, 35, uint8_t(V | second)}, {30}, "close, of the second histogram: dropped"},
        {{30}, {0, 36, V}, {30, 36}, "5 x 6 = 30: added"},
        {{}, {0, 12, V}, {12}, "first"},
    };
    for (const auto& c : cases) {
        std::vector<SRuleContext> list;
        for (int32_t h : c.existing) list.push_back({0, h, V});
        AddHeightCandidate(list, c.added);
        std::vector<int32_t> heights;
        for (const SRuleContext& e : list) heights.push_back(e.height);
        EXPECT_EQ(heights, c.heights) << c.why;
    }
}

// A histogram that answers a fixed height (0: no answer); the two of a context take their
// heights in turn.
int32_t g_heights[2] = {};
int g_made = 0;
class CFixedHistogram : public ILineHeightHistogram {
public:
    explicit CFixedHistogram(int32_t h) : m_height(h) {}
    std::shared_ptr<ILineHeightHistogram> Clone() const override { return std::make_shared<CFixedHistogram>(*this); }
    void StartLine(const SHistogramLine&) override {}
    void ResetRunningValues() override {}
    void AddWord(const ILeftContextFragment&, const SHistogramLine&) override {}
    bool HasData() const override { return m_height > 0; }
    bool Check() const override { return m_height > 0; }
    void GetStatistics(LineFrag::SHeightStatistics& s) const override
    {
        s.flag = m_height > 0 ? 0 : 1;
        s.value = m_height;
    }

private:
    int32_t m_height;
};
std::shared_ptr<ILineHeightHistogram> MakeFixed() { return std::make_shared<CFixedHistogram>(g_heights[g_made++ % 2]); }

TEST(LineAgreement, LeftContextHeightsFromBothHistograms)
{
    using Context::CollectLeftContextHeights;
    const uint8_t V = SRuleContext::Valid, marked = Context::RC_FromMarkedContext, second = Context::RC_SecondHistogram;
    const struct {
        int32_t first, carried;
        uint8_t contextBits;
        uint32_t modeFlags;
        std::vector<std::pair<int32_t, uint8_t>> candidates;
        const char* why;
    } cases[] = {
        {0, 0, 0, 0, {{0, V}}, "nothing read yet: one without height"},
        {30, 0, 0, 0, {{30, V}}, "the current line's"},
        {0, 40, 1, 0, {{40, uint8_t(V | second | marked)}}, "the carried one's, flag bit 0 marks it"},
        {30, 40, 0, 0, {{30, V}, {40, uint8_t(V | second)}}, "both"},
        {30, 32, 0, 0, {{30, V}}, "close: the carried one's is dropped"},
        {30, 40, 0, 0x04, {{0, V}}, "mode flag 0x04: one without height"},
    };
    const LineHeightHistogramCreator previous = SetLineHeightHistogramCreator(&MakeFixed);
    for (const auto& c : cases) {
        g_heights[0] = c.first, g_heights[1] = c.carried, g_made = 0;
        CLeftContext context;
        context.flagBits = c.contextBits;
        std::vector<std::pair<int32_t, uint8_t>> got;
        for (const SRuleContext& r : CollectLeftContextHeights(context, c.modeFlags, 7)) {
            EXPECT_EQ(r.language, 7);
            got.emplace_back(r.height, r.flags);
        }
        EXPECT_EQ(got, c.candidates) << c.why;
    }
    SetLineHeightHistogramCreator(previous);
}

}  // namespace
