/*
 * Ranks competing variants of a text by comparing them in pairs, then cuts the list down to the
 * best. A comparison adds the results of rule handlers, found in chained tables, to the
 * differences of the variants' weights. CompareVariantList works on a plain list and returns it
 * rebuilt; CompareItems works on items with links and contexts, adds bonuses first and marks where
 * the leaders differ. Both need Attach beforehand, run between Ranking(true) and Ranking(false),
 * and share the mode, the current items and the cached rule lists, which they reset on errors too.
 */
#include "lumen/Context/DiffComparator.h"

#include <algorithm>
#include <climits>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

namespace Context {

using LineFrag::CContextVariant;

// The values are given by position, so they must stay in the order of the fields of STuning.
// Attach chooses between the two profiles.
const CDiffComparator::STuning CDiffComparator::ProfileA = {10, 10, 1, 1, 4, 20, 2, 5, false};
const CDiffComparator::STuning CDiffComparator::ProfileB = {10, 10, 3, 3, 7, 40, 40, 7, true};

namespace {

// Just the end marker. Loops over a table test the kind before they use the handler, so the null
// handler here is not called.
const SRuleEntry kNoRules[] = {{RK_End, nullptr, nullptr}};
const SRuleMap kEmptyMap = {nullptr, kNoRules};

// Summed in 64 bits, where three 32-bit weights cannot overflow.
int64_t TotalWeight(const CContextVariant& v) { return int64_t(v.Weight1) + v.Weight2 + v.Weight3; }

// Our rule: a rule's result is checked before it is added, so a positive bonus never counts.
int64_t CheckedBonus(int32_t b)
{
    // SumBonus relies on this: since a sum of bonuses can only fall, it may stop as soon as it is
    // below its limit.
    if (b > 0) MRW_INTERNAL_ERROR();
    return b;
}

bool TextHolds(const char16_t* text, char16_t c)
{
    // A null text is treated as an empty one and holds nothing.
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

// Whether some character of other's letter i is missing from top's letter i.
bool LetterDiffers(const CContextVariant& top, const CContextVariant& other, int i)
{
    // The test goes one way. If top has ao and other has a, nothing differs; if top has a and
    // other has ao, the o is missing and the letter differs.
    for (const char16_t* p = other.Letters[i].Text; p != nullptr && *p != 0; ++p)
        if (!TextHolds(top.Letters[i].Text, *p)) return true;
    return false;
}

// A variant as a temporary item of its own: no link, weight 0, context cleared.
SComparisonItem LoneItem(const CContextVariant* v)
{
    SComparisonItem item;
    // Items hold a pointer through which CompareItems changes variants, hence the cast.
    // GetWeightWithVariantBonus passes a const variant through here and does not itself write to
    // it.
    item.variant = const_cast<CContextVariant*>(v);
    return item;
}

}  // namespace

int32_t Saturate32(int64_t value) noexcept
{
    // A value of 3000000000 becomes 2147483647 instead of wrapping round to a negative weight.
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int DictionaryShare(const CContextVariant& v) noexcept { return std::clamp<int>(v.DictionaryWeight, 0, 100); }

void CDiffComparator::Attach(const CContextFragment* fragment, const CContextFragment* link)
{
    m_attached = fragment;
    m_linkMode = link;
    // The profile is read once, here. A change of the session's flags takes effect at the next
    // Attach.
    m_tuning = (CurrentParamsFlags() & ProfileBFlag) != 0 ? ProfileB : ProfileA;
}

const CContextFragment* CDiffComparator::Detach()
{
    // A second Detach without an Attach in between is an error, because the pointer has been
    // cleared by then.
    RequireAttached();
    const CContextFragment* f = m_attached;
    m_attached = nullptr;
    m_linkMode = nullptr;
    return f;
}

// With these empty maps each sum of rules is 0 and the weights alone decide. A map returned in
// their place must have a lasting address, because ComparisonRules recognizes its cached map by
// address.
const SRuleMap& CDiffComparator::BonusMap() const { return kEmptyMap; }
const SRuleMap& CDiffComparator::ComparisonMap() const { return kEmptyMap; }
const SRuleMap& CDiffComparator::VariantBonusMap() const { return kEmptyMap; }
const SRuleEntry* CDiffComparator::TieBreakTable() const { return kNoRules; }

uint32_t CDiffComparator::CurrentParamsFlags() const
{
    CRecognizerSession* session = CRecognizerSession::Current();
    const IRecognizerParams* params = session != nullptr ? session->GetCurrentParams() : nullptr;
    // Without a session or without parameters the flags read as 0, which selects ProfileA.
    return params != nullptr ? params->GetFlags() : 0;
}

int CDiffComparator::ArcStart(const CImageRecognizer* arc) const
{
    if (arc == nullptr || arc->Source == nullptr) MRW_INTERNAL_ERROR();
    // The cast is unchecked, so the source of an arc, like its target in ArcEnd, has to be a
    // CImageSplitter.
    return static_cast<const CImageSplitter*>(arc->Source)->GetPosition();
}

int CDiffComparator::ArcEnd(const CImageRecognizer* arc) const
{
    if (arc == nullptr || arc->Target == nullptr) MRW_INTERNAL_ERROR();
    return static_cast<const CImageSplitter*>(arc->Target)->GetPosition();
}

void CDiffComparator::RequireAttached() const
{
    if (m_attached == nullptr) MRW_INTERNAL_ERROR();
}

// Walks the given map first and then its bases, adding up the bonuses. With a limit of -5 and
// bonuses of -3 and -4 the sum is -7 and the next entry is not run: the caller then gets a partial
// sum, which is already below the limit. INT64_MIN means no limit.
int64_t CDiffComparator::SumBonus(const SRuleMap& map, const SComparisonItem& item, int64_t limit)
{
    int64_t sum = 0;
    for (const SRuleMap* m = &map; m != nullptr; m = m->base)
        for (const SRuleEntry* e = m->entries; e->kind != RK_End; ++e) {
            if (sum < limit) return sum;
            SRuleArgs args;
            args.a = item.variant;
            args.contextA = &item.context;
            if (e->kind == RK_Bonus) {
                sum += CheckedBonus(e->handler(*this, args));
            } else if (e->kind == RK_LinkBonus) {
                args.linkA = item.link != nullptr ? item.link->variant : nullptr;
                // An item without a link lends its own context, so the handler gets a context
                // pointer in either case and can tell the missing link from the null linkA.
                args.linkContextA = item.link != nullptr ? &item.link->context : &item.context;
                sum += CheckedBonus(e->handler(*this, args));
            }
        }
    return sum;
}

namespace {

SRuleArgs PairArgs(const SComparisonItem& a, const SComparisonItem& b)
{
    SRuleArgs args;
    args.a = a.variant;
    args.contextA = &a.context;
    args.b = b.variant;
    args.contextB = &b.context;
    // Without a link on a, neither side's link is handed on.
    const bool links = a.link != nullptr;
    args.linkA = links ? a.link->variant : nullptr;
    args.linkContextA = links ? &a.link->context : &a.context;
    // When a has a link and b has none, b's link is null and b's own context takes the place of
    // the link's.
    args.linkB = links && b.link != nullptr ? b.link->variant : nullptr;
    args.linkContextB = links && b.link != nullptr ? &b.link->context : &b.context;
    return args;
}

}  // namespace

void CDiffComparator::Ranking(bool begins) noexcept
{
    // Rankings are counted so that they can nest, and the count never goes below 0. While it is
    // above 0, SumPairs and SumStretches use the cached lists instead of walking the maps.
    m_rankings = begins ? m_rankings + 1 : std::max(m_rankings - 1, 0);
    // Forgetting the map makes the next use of ComparisonRules build its lists again.
    if (OutermostRanking(begins)) m_rules.map = nullptr;
    RankingBoundary(begins);
}

const CDiffComparator::SComparisonRules& CDiffComparator::ComparisonRules()
{
    const SRuleMap& map = ComparisonMap();
    if (m_rules.map == &map) return m_rules;
    // The cache is invalid while the lists are being filled, and the map is set again only at the
    // end. If push_back throws, a half-filled list is therefore not taken for a complete one.
    m_rules.map = nullptr;
    m_rules.pairs.clear();
    m_rules.stretches.clear();
    for (const SRuleMap* m = &map; m != nullptr; m = m->base)
        for (const SRuleEntry* e = m->entries; e->kind != RK_End; ++e) {
            if (e->kind == RK_Pair || e->kind == RK_LinkPair) m_rules.pairs.push_back(e->handler);
            if (e->kind == RK_Stretch) m_rules.stretches.push_back(e->handler);
        }
    m_rules.map = &map;
    return m_rules;
}

int64_t CDiffComparator::SumPairs(const SComparisonItem& a, const SComparisonItem& b)
{
    int64_t sum = 0;
    const SRuleArgs args = PairArgs(a, b);
    // Both ways call the same handlers in the same order; the cached list merely spares the walk
    // through the chain for each pair.
    if (m_rankings > 0) {
        for (RuleHandler handler : ComparisonRules().pairs) sum += handler(*this, args);
        return sum;
    }
    for (const SRuleMap* m = &ComparisonMap(); m != nullptr; m = m->base)
        for (const SRuleEntry* e = m->entries; e->kind != RK_End; ++e)
            if (e->kind == RK_Pair || e->kind == RK_LinkPair) sum += e->handler(*this, args);
    return sum;
}

// Several letters can share one arc. With arcs P, P, Q the step from letter 0 leads to letter 2.
// The result equals v.Length when no further arc follows.
int CDiffComparator::NextArcLetter(const CContextVariant& v, int i) const
{
    const CImageRecognizer* arc = v.Letters[i].Arc;
    int j = i + 1;
    while (j < v.Length && v.Letters[j].Arc == arc) ++j;
    return j;
}

// Finds places where both variants start at the same position but cut the image differently, and
// gives each such stretch to the rules. Take arcs 0-4 and 4-10 in A against one arc 0-10 in B, one
// letter each: i moves on until both sides end at 10, and the handler gets letters 0 to 1 of A and
// letter 0 of B.
int64_t CDiffComparator::SumStretches(const SComparisonItem& a, const SComparisonItem& b)
{
    const CContextVariant& A = *a.variant;
    const CContextVariant& B = *b.variant;
    int64_t sum = 0;
    int x = 0, y = 0;
    while (x < A.Length && y < B.Length) {
        const int sa = ArcStart(A.Letters[x].Arc), sb = ArcStart(B.Letters[y].Arc);
        // Starts that do not coincide cannot open a stretch, so the side that lies behind moves on
        // alone.
        if (sa < sb) {
            x = NextArcLetter(A, x);
            continue;
        }
        if (sa > sb) {
            y = NextArcLetter(B, y);
            continue;
        }
        int i = x, j = y;
        bool moved = false, ranOut = false;
        while (!ranOut) {
            const int ea = ArcEnd(A.Letters[i].Arc), eb = ArcEnd(B.Letters[j].Arc);
            if (ea == eb) break;
            // The side that ends earlier is extended by one arc until both ends meet or that side
            // has no arcs left.
            const int next = ea < eb ? NextArcLetter(A, i) : NextArcLetter(B, j);
            if (ea < eb ? next >= A.Length : next >= B.Length) {
                ranOut = true;
                break;
            }
            (ea < eb ? i : j) = next;
            moved = true;
        }
        // The same single arc on both sides is no difference and is skipped. A stretch that ran
        // out before the ends met is still passed on, with the last arcs it reached.
        if (moved || A.Letters[x].Arc != B.Letters[y].Arc) {
            SRuleArgs args;
            args.a = &A;
            args.contextA = &a.context;
            args.firstA = x;
            // The index of the first letter on the closing arc, which is not the last letter of
            // the stretch if several letters share that arc.
            args.closingA = i;
            args.b = &B;
            args.contextB = &b.context;
            args.firstB = y;
            args.closingB = j;
            if (m_rankings > 0) {
                for (RuleHandler handler : ComparisonRules().stretches) sum += handler(*this, args);
            } else {
                for (const SRuleMap* m = &ComparisonMap(); m != nullptr; m = m->base)
                    for (const SRuleEntry* e = m->entries; e->kind != RK_End; ++e)
                        if (e->kind == RK_Stretch) sum += e->handler(*this, args);
            }
        }
        // Only the opening arcs are passed, not the whole stretch, so a later common start inside
        // it can open a stretch of its own.
        x = NextArcLetter(A, x);
        y = NextArcLetter(B, y);
    }
    return sum;
}

CDiffComparator::SDecision CDiffComparator::Decide(const SComparisonItem& a, const SComparisonItem& b)
{
    // Weight2 has no part in the decision, although it counts in the order made by Sort. Widening
    // before the subtraction keeps the difference from overflowing.
    int64_t total = (int64_t(a.variant->Weight1) - b.variant->Weight1) + (int64_t(a.variant->Weight3) - b.variant->Weight3);
    if (m_linkMode != nullptr) {
        const int64_t d = int64_t(a.link != nullptr ? a.link->score : 0) - (b.link != nullptr ? b.link->score : 0);
        // Half the difference of the link scores, rounded away from zero: 3 gives 2 and -3 gives
        // -2, so a difference of 1 still counts. An item without a link has score 0.
        total += d > 0 ? (d + 1) / 2 : (d - 1) / 2;
    }
    total += SumPairs(a, b) + SumStretches(a, b);
    if (total != 0) return {total, total >= 0};
    const SRuleArgs args = PairArgs(a, b);
    // Reached only at a total of exactly 0. The first rule with a nonzero answer settles the
    // order, but the reported total stays 0, so tied items get equal scores.
    for (const SRuleEntry* e = TieBreakTable(); e->kind != RK_End; ++e)
        if (e->kind == RK_Pair || e->kind == RK_LinkPair)
            if (const int32_t r = e->handler(*this, args); r != 0) return {0, r > 0};
    // Both links lie in the caller's one array; without links the order stays.
    const int64_t d = a.link != nullptr && b.link != nullptr ? int64_t(b.link - a.link) : 0;
    return {0, d >= 0};
}

// Each item, starting from the last but one, sinks past its successors until Decide keeps the
// order or window comparisons are made. A window of 1 is thus a single pass that brings one winner
// to the front. Each score holds the distance to the item directly above, zero or negative, until
// the loop at the end adds them up: 0, -5, -3 becomes 0, -5, -8.
void CDiffComparator::Rank(std::vector<SComparisonItem>& items, int window)
{
    const int count = int(items.size());
    if (count == 0) MRW_INTERNAL_ERROR();
    if (count == 1) return;
    // Our rule: "unset" is a flag of its own, so a total that saturates to the largest value
    // is not taken for one.
    std::vector<char> set(size_t(count), 0);
    items[0].score = 0;
    set[0] = 1;
    for (int i = count - 2; i >= 0; --i) {
        for (int j = i; j < std::min(count - 1, i + window); ++j) {
            const SDecision d = Decide(items[size_t(j)], items[size_t(j) + 1]);
            if (d.keepsOrder) {
                items[size_t(j) + 1].score = Saturate32(-d.total);
                set[size_t(j) + 1] = 1;
                break;
            }
            items[size_t(j)].score = Saturate32(d.total);
            set[size_t(j)] = 1;
            // The score and its flag travel with the item, so a distance that was already measured
            // stays with the pair it belongs to.
            std::swap(items[size_t(j)], items[size_t(j) + 1]);
            std::swap(set[size_t(j)], set[size_t(j) + 1]);
        }
    }
    items[0].score = 0;
    for (int k = 1; k < count && k < window; ++k) {
        // Within the window each place must have been given a distance by a comparison, otherwise
        // the running sum would take in an old score.
        if (!set[size_t(k)]) MRW_INTERNAL_ERROR();
        items[size_t(k)].score = Saturate32(int64_t(items[size_t(k)].score) + items[size_t(k) - 1].score);
    }
}

void CDiffComparator::Sort(std::vector<SComparisonItem>& items) const
{
    // Stable, so that items equal under the order keep the order they came in.
    std::stable_sort(items.begin(), items.end(), [](const SComparisonItem& x, const SComparisonItem& y) {
        // Larger weights come first; variants of equal weight are ordered by Compare, the greater
        // one first.
        if (x.weight != y.weight) return x.weight > y.weight;
        return CContextVariant::Compare(*x.variant, *y.variant) > 0;
    });
}

void CDiffComparator::CompareVariantList(std::vector<CContextVariant>& list)
{
    RequireAttached();
    if (list.empty()) return;
    m_mode = 0;
    std::vector<SComparisonItem> items;
    items.reserve(std::max<size_t>(list.size(), 50));
    // The items point into list, so list must not grow or shrink before it is replaced at the end.
    for (CContextVariant& v : list) {
        SComparisonItem item = LoneItem(&v);
        item.weight = Saturate32(TotalWeight(v));
        items.push_back(item);
    }
    m_items = &items;
    Ranking(true);
    try {
        Sort(items);
        // Compares neighbours, which is why Sort has to come first. Going backwards keeps the
        // indexes still to be visited valid after an erase. Of two equal variants the one with the
        // lower PathRank stays, and the earlier one if the ranks are equal.
        for (size_t k = items.size(); k-- > 1;) {
            const SComparisonItem& prev = items[k - 1];
            const SComparisonItem& cur = items[k];
            if (CContextVariant::Compare(*prev.variant, *cur.variant) != 0) continue;
            const bool dropPrevious = prev.variant->PathRank > cur.variant->PathRank;
            items.erase(items.begin() + std::ptrdiff_t(dropPrevious ? k - 1 : k));
        }

        const int64_t band = TotalWeight(*items[0].variant) - m_tuning.pruneBand;
        int kept = 0, unmarked = 0;
        for (size_t k = 0; k < items.size();) {
            const CContextVariant& v = *items[k].variant;
            // Spelled variants without the capital selector are kept whatever their weight and do
            // not use up any of the limits below.
            if (v.Has(CContextVariant::CV_Spelled) && !v.Has(CContextVariant::CV_CapitalSelector)) {
                ++k;
                continue;
            }
            // Counts the variants looked at, including those then dropped, whereas kept counts
            // only those that stay.
            if (!v.Has(MarkedByModels)) ++unmarked;
            const bool keep = kept < m_tuning.pruneKeepMinimum ||
                              (kept < m_tuning.pruneKeepLimit && TotalWeight(v) >= band) ||
                              v.Has(CContextVariant::CV_FirstVariants) || v.PathRank == 0 ||
                              unmarked <= m_tuning.pruneUnmarkedLimit;
            if (keep) {
                ++kept;
                ++k;
            } else {
                items.erase(items.begin() + std::ptrdiff_t(k));
            }
        }

        // Only the winner is needed at this point, so one pass is enough.
        Rank(items, 1);

        std::vector<CContextVariant> rebuilt;
        rebuilt.push_back(std::move(*items[0].variant));
        items.erase(items.begin());
        const bool bestAlone = m_owner != nullptr && (m_owner->ModeFlags() & 0x08) != 0;
        if (!bestAlone) {
            // The spelled variants go right behind the best one and escape the cut to listSize. As
            // the walk is backwards, they come out in the reverse of their order in items.
            for (size_t k = items.size(); k-- > 0;)
                if (items[k].variant->Has(CContextVariant::CV_Spelled)) {
                    rebuilt.push_back(std::move(*items[k].variant));
                    items.erase(items.begin() + std::ptrdiff_t(k));
                }
            if (!items.empty()) {
                // The window is the number of places that survive the cut, so the ranking work
                // stops where the list will end.
                Rank(items, m_tuning.listSize);
                if (int(items.size()) > m_tuning.listSize) items.resize(size_t(m_tuning.listSize));
                for (SComparisonItem& item : items) rebuilt.push_back(std::move(*item.variant));
            }
        }
        list = std::move(rebuilt);
    } catch (...) {
        // Balances the Ranking(true) above; otherwise the count would stay raised and the cached
        // rules would remain in use after the failure.
        Ranking(false);
        m_items = nullptr;
        throw;
    }
    Ranking(false);
    m_items = nullptr;
}

void CDiffComparator::Reduce(std::vector<SComparisonItem>& items) const
{
    if (items[0].link != nullptr) {
        // A copy, because the erasing below works on the same vector. Later items with the same
        // link and an equal variant are repetitions of the first.
        const SComparisonItem first = items[0];
        for (size_t k = items.size(); k-- > 1;)
            if (items[k].link == first.link && CContextVariant::Compare(*items[k].variant, *first.variant) == 0)
                items.erase(items.begin() + std::ptrdiff_t(k));
    }
    const int64_t top = TotalWeight(*items[0].variant);
    // Collects the first item of each new height, as long as the weights stay within the band
    // below the top. Height 0 is not counted as a height. If at least two items come together they
    // replace the list, otherwise the list is cut by weight.
    std::vector<SComparisonItem> distinct{items[0]};
    for (size_t k = 1; k < items.size(); ++k) {
        if (TotalWeight(*items[k].variant) < top - m_tuning.distinctHeightBand) break;
        const int32_t h = items[k].context.height;
        if (h == 0) continue;
        if (std::none_of(distinct.begin(), distinct.end(), [h](const SComparisonItem& c) { return c.context.height == h; }))
            distinct.push_back(items[k]);
    }
    if (distinct.size() >= 2) {
        items = std::move(distinct);
        return;
    }
    size_t keep = 0;
    // The cut ends at the first item below the band. With a band of 5 and weights 100, 97, 93, 99,
    // two items stay, although the fourth would fit. At least one item always remains.
    while (keep < items.size() && int(keep) < m_tuning.arraySize &&
           TotalWeight(*items[keep].variant) >= top - m_tuning.arrayBand)
        ++keep;
    items.resize(std::max<size_t>(keep, 1));
}

void CDiffComparator::MarkFirstDifference(std::vector<SComparisonItem>& items) const
{
    if (items.size() < 2) MRW_INTERNAL_ERROR();
    const CContextVariant& top = *items[0].variant;
    const bool g = m_owner != nullptr && m_owner->HasProcessorOptionB();
    const CContextVariant* d = nullptr;
    for (size_t k = 1; k < items.size(); ++k) {
        const CContextVariant& v = *items[k].variant;
        // With a top of 50, a weight of 48 is still compared and 47 ends the search.
        if (m_tuning.stopAtWeightBand && TotalWeight(v) + 2 < TotalWeight(top)) break;
        bool differs = v.Length != top.Length;
        for (int i = 0; !differs && i < v.Length; ++i) differs = LetterDiffers(top, v, i);
        // The search goes on after a find, so d ends up as the last variant that differs, not the
        // first.
        if (differs) d = &v;
    }
    if (m_tuning.stopAtWeightBand && d == nullptr) return;
    for (SComparisonItem& item : items) item.variant->Flags |= Compared;
    if (d == nullptr) return;

    // Stays at INT_MAX when the common letters agree, for instance when one variant merely
    // continues the other. The clamp below then puts the mark on the last letter.
    int p = INT_MAX;
    for (int i = 0; i < std::min(top.Length, d->Length); ++i) {
        // A letter the models left with look-alikes reads as its first, the chosen one.
        const char16_t* t = top.Letters[i].Text;
        if (t == nullptr || t[0] == 0) MRW_INTERNAL_ERROR();
        if (!TextHolds(d->Letters[i].Text, t[0])) {
            p = i;
            break;
        }
    }
    const LineFrag::CModel& mt = LineFrag::ModelOf(top);
    const LineFrag::CModel& md = LineFrag::ModelOf(*d);
    uint16_t mark = 0;
    if (mt.Kind() == LineFrag::EModelKind::Word && md.Kind() == LineFrag::EModelKind::Word &&
        std::max(top.TailEnd, d->TailEnd) > 1)
        mark = g ? CContextVariant::LF_Compared1 : CContextVariant::LF_Compared2;
    else if (top.Length != d->Length)
        mark = CContextVariant::LF_Compared2;
    else if (!g && top.TailEnd < 3 && mt.ReportsDictionary() != md.ReportsDictionary())
        mark = CContextVariant::LF_Compared2;
    if (mark == 0) return;
    for (SComparisonItem& item : items) {
        CContextVariant& v = *item.variant;
        if (v.Length <= 0) continue;
        // All items are marked at the same index, limited to their own length: with p at 4, a
        // variant of three letters is marked at 2.
        v.Letters[std::min(p, v.Length - 1)].LetterFlags |= mark;
    }
}

void CDiffComparator::CompareItems(std::vector<SComparisonItem>& items)
{
    RequireAttached();
    if (items.empty()) return;
    m_mode = 1;
    m_items = &items;
    Ranking(true);
    try {
        // Cleared for all items before the first bonus is computed, because several items can
        // share one variant. In the next loop the flag then means that this run has already
        // written its Weight3.
        for (SComparisonItem& item : items) item.variant->Flags &= ~BonusApplied;
        for (SComparisonItem& item : items) {
            const int64_t b = SumBonus(BonusMap(), item, INT64_MIN);
            CContextVariant& v = *item.variant;
            // The fresh bonus is added in place of Weight3, which may still hold a value from an
            // earlier run.
            item.weight = Saturate32(int64_t(item.weight) + v.Weight1 + v.Weight2 + b);
            if (!v.Has(BonusApplied)) {
                v.Weight3 = Saturate32(b);
                v.Flags |= BonusApplied;
            } else {
                // A shared variant keeps its mildest bonus: -8 from one item and -3 from another
                // leave -3.
                v.Weight3 = std::max(v.Weight3, Saturate32(b));
            }
        }
        Sort(items);
        Rank(items, int(items.size()));
        Reduce(items);
        // Reduce may have left a single item, and MarkFirstDifference refuses fewer than two.
        if (items.size() > 1) MarkFirstDifference(items);
    } catch (...) {
        Ranking(false);
        m_items = nullptr;
        m_mode = 0;
        throw;
    }
    Ranking(false);
    m_items = nullptr;
    m_mode = 0;
}

int32_t CDiffComparator::ApplyBonus(CContextVariant* variant, int32_t limit)
{
    if (variant == nullptr) MRW_INTERNAL_ERROR();
    RequireAttached();
    // A bonus that was already applied is returned as stored, whatever limit is given this time.
    if (variant->Has(BonusApplied)) return variant->Weight3;
    m_mode = 0;
    int64_t l = INT64_MIN;
    // Turns a limit on the whole weight into one on the bonus alone. With a limit of 40 and
    // weights of 30 and 15 the bonus may fall to -5; anything lower takes the total below 40 and
    // ends the sum early. INT32_MIN means no limit.
    if (limit > INT32_MIN) l = int64_t(limit) - variant->Weight1 - variant->Weight2;
    const int32_t b = Saturate32(SumBonus(BonusMap(), LoneItem(variant), l));
    // Stored even if the limit cut the sum short, so the value may be partial, and later calls
    // return it until CompareItems clears the flag.
    variant->Weight3 = b;
    variant->Flags |= BonusApplied;
    return b;
}

int32_t CDiffComparator::GetWeightWithVariantBonus(const CContextVariant* variant)
{
    if (variant == nullptr) MRW_INTERNAL_ERROR();
    m_mode = 0;
    // Nothing is stored in the variant, and no attached fragment is required here. A bonus stored
    // earlier in Weight3 is part of the total.
    return Saturate32(TotalWeight(*variant) + SumBonus(VariantBonusMap(), LoneItem(variant), INT64_MIN));
}

}  // namespace Context
