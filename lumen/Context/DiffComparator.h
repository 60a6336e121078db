// The comparison of word readings: readings of one stretch of a line are ranked by rules that
// look only at the places where two readings differ, then the list is pruned. This class knows
// no rule itself; derived comparators publish theirs in chained static rule maps, the derived
// class's entries first, then its base's, down to this class's empty ones.
//
// Use: Attach, one operation, Detach; never nested. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"

class CContextFragment;
class CImageRecognizer;

namespace Context {

class CDiffComparator;

// What a comparator asks of the analyzer that owns it.
class IComparatorOwner {
public:
    virtual ~IComparatorOwner() = default;
    // Bit 0x08: a compared list keeps its best reading alone.
    virtual uint32_t ModeFlags() const = 0;
    virtual bool HasProcessorOptionB() const = 0;
};

// What the rules are told of a compared item besides its reading. Filled by the caller of
// CompareItems; cleared when the comparator makes an item itself.
struct SRuleContext {
    static constexpr uint8_t Valid = 0x02;
    int16_t language = 0;
    int32_t height = 0;  // the letter height the item's line reading assumes; 0 for none
    uint8_t flags = 0;
};

struct SComparisonItem {
    const SComparisonItem* link = nullptr;  // an item of the caller's, or null
    LineFrag::CContextVariant* variant = nullptr;
    int32_t weight = 0;  // the sort key
    int32_t score = 0;   // against the item before; cumulative within the ranking window
    SRuleContext context;
};

// Everything a rule may be handed; which fields are set depends on the rule's kind.
struct SRuleArgs {
    const LineFrag::CContextVariant* a = nullptr;
    const SRuleContext* contextA = nullptr;
    const LineFrag::CContextVariant* linkA = nullptr;  // kinds 2 and 4
    const SRuleContext* linkContextA = nullptr;
    int firstA = 0, closingA = 0;  // kind 5: the stretch of a's letters
    const LineFrag::CContextVariant* b = nullptr;  // kinds 3 to 5
    const SRuleContext* contextB = nullptr;
    const LineFrag::CContextVariant* linkB = nullptr;
    const SRuleContext* linkContextB = nullptr;
    int firstB = 0, closingB = 0;
};

// Rule kinds.
enum ERuleKind : uint32_t {
    RK_End = 0,
    RK_Bonus = 1,          // one reading: a bonus of 0 or less
    RK_LinkBonus = 2,      // one reading with its link's reading
    RK_Pair = 3,           // two readings: positive when a is better
    RK_LinkPair = 4,       // two readings with their links
    RK_Stretch = 5,        // two differing stretches of two readings
};

using RuleHandler = int32_t (*)(CDiffComparator& comparator, const SRuleArgs& args);

struct SRuleEntry {
    uint32_t kind = RK_End;
    const char16_t* name = nullptr;  // for logs
    RuleHandler handler = nullptr;
};

// A map of rules: the base class's map (null at the root) and entries ended by one of kind 0.
struct SRuleMap {
    const SRuleMap* base = nullptr;
    const SRuleEntry* entries = nullptr;
};

class CDiffComparator {
public:
    // The tuning values of one profile.
    struct STuning {
        int pruneBand, pruneKeepLimit, pruneKeepMinimum, pruneUnmarkedLimit, listSize, distinctHeightBand,
            arrayBand, arraySize;
        bool stopAtWeightBand;
    };
    // The parameters' flag that selects profile B.
    static constexpr uint32_t ProfileBFlag = 0x2000000;
    static const STuning ProfileA, ProfileB;

    // Reading flags of the comparator's own and those it reads.
    static constexpr uint32_t BonusApplied = 0x0800;      // B1.0x08
    static constexpr uint32_t MarkedByModels = 0x80000;   // B2.0x08, read by pruning
    static constexpr uint32_t Compared = 0x08000000;      // B3.0x08

    // owner may be null: then no mode flag and no processor option is set.
    explicit CDiffComparator(const IComparatorOwner* owner) noexcept : m_owner(owner) {}
    virtual ~CDiffComparator() = default;
    CDiffComparator(const CDiffComparator&) = delete;
    CDiffComparator& operator=(const CDiffComparator&) = delete;

    // Stores both (link null but for the line agreement, which passes the neighbouring word)
    // and chooses the profile from the current parameters' flags.
    virtual void Attach(const CContextFragment* fragment, const CContextFragment* link);
    // The attached fragment; internal error when none is attached.
    virtual const CContextFragment* Detach();
    virtual const SRuleMap& BonusMap() const;
    virtual const SRuleMap& ComparisonMap() const;
    virtual const SRuleMap& VariantBonusMap() const;
    // Kinds 3 and 4 only, with no base.
    virtual const SRuleEntry* TieBreakTable() const;

    // Ranks and prunes list in place: the best reading first, then the spelled ones, then at
    // most the list size of the others in rank order. Internal error when not attached.
    void CompareVariantList(std::vector<LineFrag::CContextVariant>& list);
    // Ranks, reduces and marks the caller's items in place; the variants stay the caller's.
    void CompareItems(std::vector<SComparisonItem>& items);
    // The bonus map's sum for variant (stopping once below limit), stored as its Weight3,
    // unless the bonus was applied already (then the stored bonus, and nothing changes).
    // Internal error on a null variant or when not attached.
    int32_t ApplyBonus(LineFrag::CContextVariant* variant, int32_t limit);
    // The total weight with the variant bonus map's sum, saturated; variant is not changed.
    int32_t GetWeightWithVariantBonus(const LineFrag::CContextVariant* variant);

    bool IsAttached() const noexcept { return m_attached != nullptr; }
    const CContextFragment* Attached() const noexcept { return m_attached; }
    const CContextFragment* LinkMode() const noexcept { return m_linkMode; }
    // 0 while comparing a list or one reading, 1 while comparing a caller's items.
    int Mode() const noexcept { return m_mode; }
    const STuning& Tuning() const noexcept { return m_tuning; }
    const IComparatorOwner* Owner() const noexcept { return m_owner; }
    bool IsRanking() const noexcept { return m_rankings > 0; }

protected:
    // The flag word of the current parameters (0 without a session).
    virtual uint32_t CurrentParamsFlags() const;
    // The positions along the line of an arc's two cuts.
    virtual int ArcStart(const CImageRecognizer* arc) const;
    virtual int ArcEnd(const CImageRecognizer* arc) const;
    // Ranks items with a window: each item, from the next to last back to the first, moves
    // towards the end while the comparison says the one after it is better, at most window
    // places. Internal error on an empty array.
    void Rank(std::vector<SComparisonItem>& items, int window);
    // Begins (true) or ends (false) a ranking: CompareVariantList and CompareItems run within
    // one, also when they throw; rankings nest. While one runs the readings' letters and their
    // fragments do not change, so what is learnt of them in between may be kept until it ends.
    void Ranking(bool begins) noexcept;
    // Called by Ranking once the count of rankings running has moved.
    virtual void RankingBoundary(bool /*begins*/) noexcept {}
    // Whether the ranking that begins or ends is the outermost one.
    bool OutermostRanking(bool begins) const noexcept { return m_rankings == (begins ? 1 : 0); }

private:
    struct SDecision {
        int64_t total;
        bool keepsOrder;
    };
    // The comparison map's pair rules (kinds 3 and 4) and stretch rules in map order, gathered
    // once a ranking; outside one the map itself is walked.
    struct SComparisonRules {
        const SRuleMap* map = nullptr;
        std::vector<RuleHandler> pairs, stretches;
    };
    const SComparisonRules& ComparisonRules();
    int64_t SumBonus(const SRuleMap& map, const SComparisonItem& item, int64_t limit);
    int64_t SumPairs(const SComparisonItem& a, const SComparisonItem& b);
    int64_t SumStretches(const SComparisonItem& a, const SComparisonItem& b);
    int NextArcLetter(const LineFrag::CContextVariant& v, int i) const;
    SDecision Decide(const SComparisonItem& a, const SComparisonItem& b);
    void Sort(std::vector<SComparisonItem>& items) const;
    void Reduce(std::vector<SComparisonItem>& items) const;
    void MarkFirstDifference(std::vector<SComparisonItem>& items) const;
    void RequireAttached() const;

    const IComparatorOwner* m_owner;
    const CContextFragment* m_attached = nullptr;
    const CContextFragment* m_linkMode = nullptr;
    std::vector<SComparisonItem>* m_items = nullptr;
    int m_mode = 0;
    STuning m_tuning = ProfileA;
    int m_rankings = 0;  // rankings running (they may nest)
    SComparisonRules m_rules;
};

// Saturates a 64-bit value to 32 bits.
int32_t Saturate32(int64_t value) noexcept;

// What the comparators read of the models' work on a reading besides its weights: the rank the
// variant search gave it (PathRank, 0 for the word's best path) and how far it earned the
// dictionary weight, 0 to 100 (a dictionary word's share, 0 for any other reading).
int DictionaryShare(const LineFrag::CContextVariant& v) noexcept;

}  // namespace Context
