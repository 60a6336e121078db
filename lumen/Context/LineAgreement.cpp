/*
 * Reads a line's words from last to first and links each new reading to the right neighbour's item
 * it was read under, so that weights add up along the chains. Run drives RunLevel for each word;
 * RunLevel picks the contexts, ReadUnder reads under one of them, and Compare ranks the items.
 * Items point into blocks of readings and at items of the next level, so both must stay in place
 * until Run has followed the best chain and handed the readings to ReplaceVariants. The rest
 * adapts a context fragment to this scheme and derives its first contexts from the left context's
 * height histograms.
 */
#include "lumen/Context/LineAgreement.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/WordContext.h"
#include "platform/Marrow/Exception.h"

namespace Context {

using LineFrag::CContextVariant;

// The height comes unchanged from the context e was read under, so a height assumed at the line's
// end travels along the links to its start.
SRuleContext CLineAgreementTree::DeriveContext(const SComparisonItem& e, bool marked)
{
    SRuleContext c = e.context;
    c.language = e.variant != nullptr && e.variant->Model != nullptr ? int16_t(e.variant->Model->LanguageId()) : 0;
    // Both mark bits are cleared first, since the neighbour's own mark came from the word to its
    // right. Other bits, such as RC_FromMarkedContext, pass on.
    c.flags = uint8_t((c.flags & ~RC_NeighbourMarkMask) | (marked ? RC_NeighbourMarkA : RC_NeighbourMarkB));
    return c;
}

void CLineAgreementTree::Run(const std::vector<IAgreementWord*>& words)
{
    m_levels.clear();
    m_gathering.clear();
    m_line.clear();
    for (IAgreementWord* w : words) {
        if (w == nullptr) MRW_INTERNAL_ERROR();
        m_levels.push_back(SLevel{w, {}});
        m_line.push_back(w->Fragment());
    }
    // A separate loop, because a word may keep the address of m_line and must find the whole line
    // there when it is read.
    for (IAgreementWord* w : words) w->JoinLine(m_line);
    std::vector<std::vector<std::unique_ptr<std::vector<CContextVariant>>>> gathered(m_levels.size());
    for (size_t i = m_levels.size(); i-- > 0;) {
        if (!m_gathering.empty()) MRW_INTERNAL_ERROR();
        RunLevel(i);
        // Moving the outer vector leaves the blocks themselves where they are, so the items'
        // variant pointers still hold.
        gathered[i] = std::move(m_gathering);
        m_gathering.clear();
    }

    // The line's best chain: the best item of the first word and the links from it on.
    std::vector<const CContextVariant*> best(m_levels.size(), nullptr);
    const SComparisonItem* chain = m_levels.empty() || m_levels[0].items.empty() ? nullptr : &m_levels[0].items[0];
    for (size_t i = 0; i < m_levels.size(); ++i) {
        // A chain breaks where a word was read without a neighbour's lead. With readings in words
        // 0 and 2 but none in word 1, word 0 has no link, word 1 gets no best, and the chain
        // starts again at word 2's first item.
        if (chain == nullptr && !m_levels[i].items.empty()) chain = &m_levels[i].items[0];
        if (chain != nullptr) best[i] = chain->variant;
        chain = chain != nullptr ? chain->link : nullptr;
    }
    // Each word takes the readings gathered for it; the items stay valid until then.
    for (size_t i = 0; i < m_levels.size(); ++i) {
        std::vector<CContextVariant> list;
        size_t bestIndex = SIZE_MAX;
        for (auto& block : gathered[i])
            for (CContextVariant& v : *block) {
                // The best reading is found by its address and kept as an index, because list may
                // reallocate while it grows. Readings whose items the comparator dropped are still
                // in the blocks and go into the list too.
                if (&v == best[i]) bestIndex = list.size();
                list.push_back(std::move(v));
            }
        const CContextVariant* b = bestIndex < list.size() ? &list[bestIndex] : nullptr;
        // Moving the list hands over its buffer, so b still points at the same element inside the
        // parameter.
        m_levels[i].word->ReplaceVariants(std::move(list), b);
    }
    // The items pointed at the gathered blocks, which are gone now.
    for (SLevel& level : m_levels)
        for (SComparisonItem& item : level.items) item.variant = nullptr, item.link = nullptr;
}

void CLineAgreementTree::RunLevel(size_t i)
{
    SLevel& level = m_levels[i];
    const bool last = i + 1 == m_levels.size();
    // A neighbour left without any reading leads none: the word is read as if it ended the line.
    const bool led = !last && !m_levels[i + 1].items.empty();
    bool several = false;
    if (led) {
        const SLevel& right = m_levels[i + 1];
        const bool marked = right.word->HasNeighbourFlag();
        // The addresses of the right level's items become links. That level is finished by now and
        // is neither reordered nor grown again.
        for (const SComparisonItem& e : right.items) ReadUnder(i, DeriveContext(e, marked), &e);
        several = right.items.size() > 1;
    } else if (last && (m_options & FixedContextOnly) != 0) {
        // Holds for the last word only; a word whose neighbour has no readings still asks for its
        // initial contexts.
        ReadUnder(i, m_fixed, nullptr);
    } else {
        const std::vector<SRuleContext> contexts = level.word->InitialContexts();
        if (contexts.empty()) MRW_INTERNAL_ERROR();
        for (const SRuleContext& c : contexts) ReadUnder(i, c, nullptr);
        several = contexts.size() > 1;
    }
    if (several) {
        // Every item weighs its link's weight again before the readings of all contexts are
        // ranked together, so that a reading's own weight counts once.
        for (SComparisonItem& item : level.items) item.weight = item.link != nullptr ? item.link->weight : 0;
        // Link weights 10 and 9 with own weights 5 and 4 give 15, 14, 14, 13. Had the weights not
        // been set back, the first would count its 5 twice and reach 20.
        Compare(i, level.items);
    }
}

void CLineAgreementTree::ReadUnder(size_t i, const SRuleContext& context, const SComparisonItem* link)
{
    if ((context.flags & SRuleContext::Valid) == 0) MRW_INTERNAL_ERROR();
    SLevel& level = m_levels[i];
    // On the heap, so that the readings keep their addresses when the block moves into
    // m_gathering.
    auto fresh = std::make_unique<std::vector<CContextVariant>>();
    level.word->Read(context, *fresh);
    std::vector<SComparisonItem> items;
    items.reserve(fresh->size());
    // Without a second pass the letters of a reading may still hold their alternatives here:
    // the models narrow them as far as the language allows, and the page text chooses among
    // what is left.
    for (CContextVariant& v : *fresh) {
        SComparisonItem item;
        item.link = link;
        item.variant = &v;
        item.weight = link != nullptr ? link->weight : 0;
        item.context = context;
        items.push_back(item);
    }
    Compare(i, items);
    m_gathering.push_back(std::move(fresh));
    // May reallocate level.items, which is harmless here: links to these items are taken only when
    // the next word to the left is read.
    level.items.insert(level.items.end(), items.begin(), items.end());
}

void CLineAgreementTree::Compare(size_t i, std::vector<SComparisonItem>& items)
{
    const CContextFragment* link = i + 1 < m_levels.size() ? m_levels[i + 1].word->Fragment() : nullptr;
    m_comparator.Attach(m_levels[i].word->Fragment(), link);
    // The comparator belongs to the caller and must not stay attached to this line's fragments
    // when ranking throws.
    try {
        m_comparator.CompareItems(items);
    } catch (...) {
        m_comparator.Detach();
        throw;
    }
    m_comparator.Detach();
}

namespace {

// The same letters: arcs, variants, graphemes and texts.
bool SameLetters(const CContextVariant& a, const CContextVariant& b)
{
    if (a.Length != b.Length || a.CoreBegin != b.CoreBegin || a.CoreEnd != b.CoreEnd) return false;
    for (int i = 0; i < a.Length; ++i) {
        const CContextVariant::SLetter &x = a.Letters[i], &y = b.Letters[i];
        if (x.Arc != y.Arc || x.VariantIndex != y.VariantIndex || x.Grapheme != y.Grapheme) return false;
        // Texts are compared by content, and a null text equals an empty one. Weights and models
        // are not compared at all.
        if (std::u16string_view(x.Text ? x.Text : u"") != std::u16string_view(y.Text ? y.Text : u"")) return false;
    }
    return true;
}

}  // namespace

const CContextFragment* CFragmentAgreementWord::Fragment() const { return &m_word; }

bool CFragmentAgreementWord::HasNeighbourFlag() const { return (m_word.wordFlags & CContextFragment::WF_StartsLine) != 0; }

std::vector<SRuleContext> CFragmentAgreementWord::InitialContexts() const
{
    return CollectLeftContextHeights(m_left, m_modeFlags, m_language);
}

namespace {

ReadWordSecondPassFunction g_readSecondPass = nullptr;

}  // namespace

ReadWordSecondPassFunction SetReadWordSecondPassFunction(ReadWordSecondPassFunction read) noexcept
{
    return std::exchange(g_readSecondPass, read);
}

void ReadWordSecondPass(const CContextFragment& word, const SRuleContext& context, std::vector<CContextVariant>& out,
                        const std::vector<const CContextFragment*>& line)
{
    // The installed function gets only the context's height; language and flags do not reach it.
    if (g_readSecondPass != nullptr) return g_readSecondPass(out, word, context.height, line);
    for (const CContextVariant& v : word.Variants()) out.push_back(v);
}

void CFragmentAgreementWord::Read(const SRuleContext& context, std::vector<CContextVariant>& out)
{
    // Static, so the reference stays valid for a word that never joined a line.
    static const std::vector<const CContextFragment*> unknownLine;
    ReadWordSecondPass(m_word, context, out, m_line != nullptr ? *m_line : unknownLine);
}

void CFragmentAgreementWord::ReplaceVariants(std::vector<CContextVariant> variants, const CContextVariant* best)
{
    if (variants.empty()) return;  // nothing was gathered: the word keeps what it had
    if (best != nullptr) {
        // best must point into variants. The rotation brings it to the front and keeps the order
        // of the others: a, b, c, d with best c becomes c, a, b, d.
        const auto at = variants.begin() + (best - variants.data());
        std::rotate(variants.begin(), at, at + 1);
    }
    // A word read under several contexts gathers a reading once for each; it keeps the first.
    std::vector<CContextVariant> kept;
    // Runs after the rotation, so the best reading is kept first and a later duplicate can never
    // displace it, whatever its weight.
    for (CContextVariant& v : variants)
        if (std::none_of(kept.begin(), kept.end(), [&](const CContextVariant& k) { return SameLetters(k, v); }))
            kept.push_back(std::move(v));
    m_word.ReplaceVariants(std::move(kept));
}

void AddHeightCandidate(std::vector<SRuleContext>& candidates, const SRuleContext& c)
{
    if (c.height == 0) return;
    for (SRuleContext& e : candidates) {
        const int64_t v = e.height, w = c.height;
        // Strict, in 64 bits so that the product cannot overflow: 30 and 35 are close (25 < 30),
        // 30 and 36 are not (30 < 30 fails).
        if (5 * std::llabs(w - v) < std::min(w, v)) {
            if ((c.flags & RC_SecondHistogram) == 0) e = c;
            // The first close candidate decides. Adding 33 to 30 and 36 replaces 30 and leaves 36
            // untouched.
            return;
        }
    }
    candidates.push_back(c);
}

std::vector<SRuleContext> CollectLeftContextHeights(const CLeftContext& context, uint32_t modeFlags, int16_t language)
{
    std::vector<SRuleContext> candidates;
    const SRuleContext none{language, 0, SRuleContext::Valid};
    if ((modeFlags & 0x04) != 0) return {none};
    const uint8_t marked = (context.flagBits & 0x01) != 0 ? RC_FromMarkedContext : 0;
    // Histogram 0 goes first, so a close height from histogram 1 gives way to it: 30 then 32
    // leaves 30, while 30 then 40 keeps both.
    for (int k = 0; k < 2; ++k) {
        const ILineHeightHistogram& h = context.Histogram(k);
        if (!h.Check()) continue;
        LineFrag::SHeightStatistics s;
        h.GetStatistics(s);
        if (s.flag != 0 || s.value <= 0) continue;
        AddHeightCandidate(candidates, SRuleContext{language, s.value,
                                                    uint8_t(SRuleContext::Valid | marked | (k == 1 ? RC_SecondHistogram : 0))});
    }
    // The list must not be empty, as RunLevel treats a word without initial contexts as an
    // internal error.
    if (candidates.empty()) candidates.push_back(none);
    return candidates;
}

}  // namespace Context
