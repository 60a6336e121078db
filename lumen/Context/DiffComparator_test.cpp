// The comparison of word readings: ranking windows, duplicates, pruning under both profiles,
// the list rebuild, bonuses with their early stop, the array reduction and the marking of the
// first difference, with rules of our own.
#include "lumen/Context/DiffComparator.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "platform/Marrow/Exception.h"

namespace {

using Context::CDiffComparator;
using Context::SComparisonItem;
using Context::SRuleArgs;
using Context::SRuleEntry;
using Context::SRuleMap;
using LineFrag::CContextVariant;

// Readings marked weak by this order key lose every pair comparison by a wide margin.
constexpr uint32_t kWeak = 1;

struct COwner : Context::IComparatorOwner {
    uint32_t modeFlags = 0;
    bool optionB = false;
    uint32_t ModeFlags() const override { return modeFlags; }
    bool HasProcessorOptionB() const override { return optionB; }
};

class CTestComparator : public CDiffComparator {
public:
    explicit CTestComparator(const COwner* owner = nullptr) : CDiffComparator(owner) {}
    using CDiffComparator::Rank;

    const SRuleMap& BonusMap() const override { return bonusMap; }
    const SRuleMap& ComparisonMap() const override { return comparisonMap; }
    const SRuleMap& VariantBonusMap() const override { return variantBonusMap; }

    uint32_t paramsFlags = 0;
    std::map<const CImageRecognizer*, std::pair<int, int>> spans;  // arc -> (start, end)
    int bonusCalls = 0;
    int32_t bonusValue = -5;
    std::vector<std::vector<int>> stretches;  // firstA, closingA, firstB, closingB

    static int32_t Bonus(CDiffComparator& c, const SRuleArgs&)
    {
        auto& self = static_cast<CTestComparator&>(c);
        ++self.bonusCalls;
        return self.bonusValue;
    }
    static int32_t WeakLoses(CDiffComparator&, const SRuleArgs& r)
    {
        return (r.b->ProcessorValue == kWeak ? 1000 : 0) - (r.a->ProcessorValue == kWeak ? 1000 : 0);
    }
    static int32_t Stretch(CDiffComparator& c, const SRuleArgs& r)
    {
        static_cast<CTestComparator&>(c).stretches.push_back({r.firstA, r.closingA, r.firstB, r.closingB});
        return 0;
    }

    const SRuleEntry bonusEntries[3] = {{Context::RK_Bonus, u"first", &Bonus}, {Context::RK_LinkBonus, u"second", &Bonus}, {}};
    const SRuleEntry pairEntries[3] = {{Context::RK_Pair, u"weak", &WeakLoses}, {Context::RK_Stretch, u"stretch", &Stretch}, {}};
    const SRuleEntry variantEntries[2] = {{Context::RK_Bonus, u"variant", &Bonus}, {}};
    const SRuleMap base = CDiffComparator::BonusMap();
    SRuleMap bonusMap{&base, bonusEntries};
    const SRuleMap& root = CDiffComparator::ComparisonMap();
    SRuleMap comparisonMap{&root, pairEntries};
    SRuleMap variantBonusMap{nullptr, variantEntries};

protected:
    uint32_t CurrentParamsFlags() const override { return paramsFlags; }
    int ArcStart(const CImageRecognizer* arc) const override { return spans.at(arc).first; }
    int ArcEnd(const CImageRecognizer* arc) const override { return spans.at(arc).second; }
};

// A reading without letters of the given first weight, tagged by its order key.
CContextVariant Plain(int32_t weight1, uint32_t key = 0)
{
    CContextVariant v;
    v.Weight1 = weight1;
    v.ProcessorValue = key;
    return v;
}

// A reading whose letter i reads texts[i] on arc arcs[i]; the arcs are tokens for the spans.
CContextVariant Lettered(int32_t weight1, const std::vector<std::u16string>& texts, const std::vector<int>& arcs)
{
    CContextVariant tmp;
    tmp.Weight1 = weight1;
    tmp.Length = int16_t(texts.size());
    tmp.Letters = new CContextVariant::SLetter[texts.size()];
    size_t total = 0;
    for (const auto& t : texts) total += t.size() + 1;
    tmp.Characters = new char16_t[total];
    char16_t* at = tmp.Characters;
    for (size_t i = 0; i < texts.size(); ++i) {
        tmp.Letters[i].Arc = reinterpret_cast<CImageRecognizer*>(uintptr_t(0x1000 + 16 * arcs[i]));
        tmp.Letters[i].Text = at;
        at = std::copy(texts[i].begin(), texts[i].end(), at);
        *at++ = 0;
    }
    return CContextVariant(tmp);
}

const CImageRecognizer* ArcToken(int id) { return reinterpret_cast<CImageRecognizer*>(uintptr_t(0x1000 + 16 * id)); }

std::vector<uint32_t> Keys(const std::vector<SComparisonItem>& items)
{
    std::vector<uint32_t> k;
    for (const auto& i : items) k.push_back(i.variant->ProcessorValue);
    return k;
}

TEST(DiffComparator, AttachChoosesTheProfileAndDetachNeedsAnAttachment)
{
    CTestComparator c;
    EXPECT_THROW(c.Detach(), Mrw::CInternalError);
    std::vector<CContextVariant> list{Plain(1)};
    EXPECT_THROW(c.CompareVariantList(list), Mrw::CInternalError);
    CContextVariant v = Plain(1);
    EXPECT_THROW(c.ApplyBonus(&v, 0), Mrw::CInternalError);
    EXPECT_THROW(c.GetWeightWithVariantBonus(nullptr), Mrw::CInternalError);

    const auto* fragment = reinterpret_cast<const CContextFragment*>(&c);
    c.Attach(fragment, nullptr);
    EXPECT_EQ(c.Tuning().pruneKeepMinimum, 1);
    EXPECT_FALSE(c.Tuning().stopAtWeightBand);
    EXPECT_EQ(c.Detach(), fragment);
    EXPECT_FALSE(c.IsAttached());
    c.paramsFlags = CDiffComparator::ProfileBFlag;
    c.Attach(fragment, nullptr);
    EXPECT_EQ(c.Tuning().listSize, 7);
    EXPECT_TRUE(c.Tuning().stopAtWeightBand);
}

TEST(DiffComparator, RankingWindowBoundsHowFarAnItemFalls)
{
    const struct {
        int window;
        std::vector<uint32_t> order;  // keys after ranking; key 1 is the weak one
    } cases[] = {
        {1, {2, 1, 3, 4, 5, 6}},
        {2, {2, 3, 1, 4, 5, 6}},
        {4, {2, 3, 4, 5, 1, 6}},
        {6, {2, 3, 4, 5, 6, 1}},
    };
    for (const auto& c : cases) {
        CTestComparator comparator;
        std::vector<CContextVariant> vs;
        for (uint32_t k = 1; k <= 6; ++k) vs.push_back(Plain(100 - int(k), k));
        std::vector<SComparisonItem> items;
        for (auto& v : vs) items.push_back({nullptr, &v, 0, 0, {}});
        comparator.Rank(items, c.window);
        EXPECT_EQ(Keys(items), c.order) << "window " << c.window;
        EXPECT_EQ(items[0].score, 0);
    }
    CTestComparator comparator;
    std::vector<SComparisonItem> none;
    EXPECT_THROW(comparator.Rank(none, 1), Mrw::CInternalError);
}

TEST(DiffComparator, ExtremeWeightsSaturateTheScores)
{
    CTestComparator comparator;
    CContextVariant low = Plain(INT32_MIN, 7), high = Plain(INT32_MAX, 8);
    std::vector<SComparisonItem> items{{nullptr, &low, 0, 0, {}}, {nullptr, &high, 0, 0, {}}};
    comparator.Rank(items, 2);
    EXPECT_EQ(Keys(items), (std::vector<uint32_t>{8, 7}));
    EXPECT_EQ(items[1].score, INT32_MIN);
    comparator.Rank(items, 2);  // already in order: the later one scores minus the total
    EXPECT_EQ(Keys(items), (std::vector<uint32_t>{8, 7}));
    EXPECT_EQ(items[1].score, INT32_MIN);
}

TEST(DiffComparator, EqualReadingsKeepTheSmallerFirstModelWord)
{
    CTestComparator comparator;
    comparator.Attach(reinterpret_cast<const CContextFragment*>(&comparator), nullptr);
    for (const auto& words : std::vector<std::pair<int, int>>{{5, 3}, {3, 5}, {4, 4}}) {
        std::vector<CContextVariant> list{Plain(10), Plain(10)};
        list[0].PathRank = int16_t(words.first);
        list[1].PathRank = int16_t(words.second);
        const uint32_t firstId = list[0].Id, secondId = list[1].Id;
        comparator.CompareVariantList(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Id, words.first <= words.second ? firstId : secondId) << words.first << " " << words.second;
    }
}

TEST(DiffComparator, PruningAndRebuildUnderBothProfiles)
{
    // Unmarked readings of first weights 100, 95, 85, 80, 70, none from the best variants and
    // all with a first model word; one spelled reading at the bottom is always kept, moved
    // to the end after the ranked ones' front.
    auto build = [] {
        std::vector<CContextVariant> list;
        const int weights[] = {100, 95, 85, 80, 70};
        for (uint32_t k = 0; k < 5; ++k) {
            list.push_back(Plain(weights[k], k + 10));
            list.back().Flags = 0;
            list.back().PathRank = 1;
        }
        list.push_back(Plain(20, 99));
        list.back().Flags = CContextVariant::CV_Spelled;
        list.back().PathRank = 1;
        return list;
    };
    auto keys = [](const std::vector<CContextVariant>& l) {
        std::vector<uint32_t> k;
        for (const auto& v : l) k.push_back(v.ProcessorValue);
        return k;
    };
    COwner owner;
    CTestComparator comparator(&owner);
    const auto* f = reinterpret_cast<const CContextFragment*>(&comparator);

    comparator.Attach(f, nullptr);  // keep minimum 1, within the band up to 10, unmarked limit 1
    auto list = build();
    comparator.CompareVariantList(list);
    EXPECT_EQ(keys(list), (std::vector<uint32_t>{10, 99, 11}));  // 95 within the band; 85 on
    comparator.Detach();

    comparator.paramsFlags = CDiffComparator::ProfileBFlag;  // keep minimum 3, unmarked limit 3
    comparator.Attach(f, nullptr);
    list = build();
    comparator.CompareVariantList(list);
    EXPECT_EQ(keys(list), (std::vector<uint32_t>{10, 99, 11, 12}));
    comparator.Detach();

    // Marked by the models, the unmarked counter stays low and every reading stays.
    comparator.Attach(f, nullptr);
    list = build();
    for (auto& v : list) v.Flags |= CDiffComparator::MarkedByModels;
    comparator.CompareVariantList(list);
    EXPECT_EQ(keys(list), (std::vector<uint32_t>{10, 99, 11, 12, 13, 14}));

    // The mode flag leaves the best alone.
    owner.modeFlags = 0x08;
    list = build();
    comparator.CompareVariantList(list);
    EXPECT_EQ(keys(list), (std::vector<uint32_t>{10}));
}

TEST(DiffComparator, TheListIsRankedWithTheListWindowAndCut)
{
    // After the window-1 pass the weak reading stands third; the list window lets it fall
    // past the cut of four.
    CTestComparator comparator;
    comparator.Attach(reinterpret_cast<const CContextFragment*>(&comparator), nullptr);
    std::vector<CContextVariant> list;
    for (uint32_t k = 0; k < 7; ++k) list.push_back(Plain(70 - 10 * int(k), k == 1 ? kWeak : 100 + k));
    comparator.CompareVariantList(list);
    std::vector<uint32_t> got;
    for (const auto& v : list) got.push_back(v.ProcessorValue);
    EXPECT_EQ(got, (std::vector<uint32_t>{100, 102, 103, 104, 105}));
}

TEST(DiffComparator, BonusesStopEarlyAndMustNotBePositive)
{
    CTestComparator comparator;
    comparator.Attach(reinterpret_cast<const CContextFragment*>(&comparator), nullptr);
    CContextVariant v = Plain(10);
    v.Weight2 = 2;
    // Limit 10 lowered by 12 is -2: the first rule's -5 is below it, the second is not run.
    EXPECT_EQ(comparator.ApplyBonus(&v, 10), -5);
    EXPECT_EQ(comparator.bonusCalls, 1);
    EXPECT_EQ(v.Weight3, -5);
    EXPECT_TRUE(v.Has(CDiffComparator::BonusApplied));
    comparator.bonusValue = -1;
    EXPECT_EQ(comparator.ApplyBonus(&v, INT32_MIN), -5);  // applied already: unchanged
    EXPECT_EQ(comparator.bonusCalls, 1);

    CContextVariant w = Plain(10);
    EXPECT_EQ(comparator.ApplyBonus(&w, INT32_MIN), -2);  // no limit: both rules
    EXPECT_EQ(comparator.GetWeightWithVariantBonus(&w), 10 - 2 - 1);
    EXPECT_EQ(w.Weight3, -2);

    comparator.bonusValue = 1;
    CContextVariant x = Plain(10);
    EXPECT_THROW(comparator.ApplyBonus(&x, INT32_MIN), Mrw::CInternalError);
}

TEST(DiffComparator, CompareItemsReducesAndMarksTheFirstDifference)
{
    COwner owner;
    CTestComparator comparator(&owner);
    comparator.Attach(reinterpret_cast<const CContextFragment*>(&comparator), nullptr);
    comparator.bonusValue = 0;
    for (int arc = 0; arc < 4; ++arc) comparator.spans[ArcToken(arc)] = {arc, arc + 1};

    // One item: bonuses applied, nothing marked.
    CContextVariant lone = Lettered(10, {u"a"}, {0});
    std::vector<SComparisonItem> one{{nullptr, &lone, 0, 0, {}}};
    comparator.CompareItems(one);
    EXPECT_TRUE(lone.Has(CDiffComparator::BonusApplied));
    EXPECT_FALSE(lone.Has(CDiffComparator::Compared));

    // No letter below both lengths differs: every reading is marked on its last letter.
    CContextVariant top = Lettered(20, {u"a", u"b"}, {0, 1});
    CContextVariant longer = Lettered(19, {u"a", u"b", u"c"}, {0, 1, 2});
    std::vector<SComparisonItem> items{{nullptr, &longer, 0, 0, {}}, {nullptr, &top, 0, 0, {}}};
    comparator.CompareItems(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].variant, &top);
    EXPECT_TRUE(top.Has(CDiffComparator::Compared) && longer.Has(CDiffComparator::Compared));
    EXPECT_EQ(top.Letters[1].LetterFlags, CContextVariant::LF_Compared2);
    EXPECT_EQ(longer.Letters[2].LetterFlags, CContextVariant::LF_Compared2);
    EXPECT_EQ(longer.Letters[1].LetterFlags, 0);

    // Far below the best, without distinct heights, a reading is cut by the array band.
    CContextVariant far = Lettered(10, {u"a", u"c"}, {0, 1});
    std::vector<SComparisonItem> cut{{nullptr, &top, 0, 0, {}}, {nullptr, &far, 0, 0, {}}};
    comparator.CompareItems(cut);
    EXPECT_EQ(cut.size(), 1u);
    // Distinct line heights keep it.
    cut = {{nullptr, &top, 0, 0, {0, 30, 0x02}}, {nullptr, &far, 0, 0, {0, 40, 0x02}}};
    comparator.CompareItems(cut);
    EXPECT_EQ(cut.size(), 2u);
}

TEST(DiffComparator, DifferingStretchesAreHandedToTheStretchRules)
{
    CTestComparator comparator;
    comparator.Attach(reinterpret_cast<const CContextFragment*>(&comparator), nullptr);
    comparator.bonusValue = 0;
    comparator.spans[ArcToken(1)] = {0, 1};
    comparator.spans[ArcToken(2)] = {1, 2};
    comparator.spans[ArcToken(3)] = {0, 2};
    comparator.spans[ArcToken(4)] = {2, 3};
    // "rn" on two arcs against "m" on one arc over the same stretch, then a common "e".
    CContextVariant a = Lettered(20, {u"r", u"n", u"e"}, {1, 2, 4});
    CContextVariant b = Lettered(10, {u"m", u"e"}, {3, 4});
    std::vector<SComparisonItem> items{{nullptr, &a, 0, 0, {}}, {nullptr, &b, 0, 0, {}}};
    comparator.CompareItems(items);
    // The common last letter on one arc contributes nothing.
    EXPECT_EQ(comparator.stretches, (std::vector<std::vector<int>>{{0, 1, 0, 0}}));
}

}  // namespace
