// The line agreement: the readings of the words of a line are made to depend on each other. The
// words are handled from the end of the line to its start; each word is read again under every
// reading of its right neighbour still in play (the neighbour's language, the height its line
// reading assumes and a mark of the neighbour), each new reading is linked to the neighbour's
// reading it came from and weighs what that one weighs, and the comparator ranks and reduces the
// readings with their links. At the end every word's list is replaced by the readings gathered
// for it, the reading on the best chain of links first.
//
// Works for one line on the session's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/Context/DiffComparator.h"
#include "lumen/LineFrag/ContextVariant.h"

class CContextFragment;
class CLeftContext;

namespace Context {

// The reading context of a comparison item: SRuleContext::Valid says the language is valid,
// bits 2-3 carry the neighbour mark.
enum : uint8_t {
    RC_NeighbourMarkA = 0x04,  // binary 01: the neighbour's fragment has its flag 0x01
    RC_NeighbourMarkB = 0x08,  // binary 10: it has not
    RC_NeighbourMarkMask = 0x0C,
    RC_SecondHistogram = 0x01,  // a height candidate of the carried histogram
    RC_FromMarkedContext = 0x10,  // a height candidate while the left context has its flag bit 0
};

// A word of the line as the agreement handles it.
class IAgreementWord {
public:
    virtual ~IAgreementWord() = default;
    // What the comparator is attached to.
    virtual const CContextFragment* Fragment() const = 0;
    // Flag 0x01 of the word's property byte: the neighbour mark of the readings derived from
    // this word's readings.
    virtual bool HasNeighbourFlag() const = 0;
    // The reading contexts the word is read under when no neighbour's readings lead.
    virtual std::vector<SRuleContext> InitialContexts() const = 0;
    // Reads the word under context, filling out (empty on entry).
    virtual void Read(const SRuleContext& context, std::vector<LineFrag::CContextVariant>& out) = 0;
    // Takes the gathered readings as the word's list; best is the one of them the line's best
    // chain of links goes through (null when none does).
    virtual void ReplaceVariants(std::vector<LineFrag::CContextVariant> variants,
                                 const LineFrag::CContextVariant* best) = 0;
    // The words of the line the tree reads the word in, in line order; they outlive the run.
    // A word that reads its letters' heights against the line's keeps them.
    virtual void JoinLine(const std::vector<const CContextFragment*>& line) { (void)line; }
};

// The tree of one line: a level per word in line order.
class CLineAgreementTree {
public:
    // Bit 0x02: the last word is read under the fixed context only.
    static constexpr uint8_t FixedContextOnly = 0x02;

    // comparator: the difference comparator of the current analyzer.
    explicit CLineAgreementTree(CDiffComparator& comparator, uint8_t options = 0,
                                SRuleContext fixedContext = {0, 0, SRuleContext::Valid})
        : m_comparator(comparator), m_options(options), m_fixed(fixedContext)
    {
    }

    // Runs the tree over the words in line order (not owned; they outlive the call) and
    // finishes every word's list. A reading context without its valid bit or a word without
    // initial contexts is an internal error.
    void Run(const std::vector<IAgreementWord*>& words);

    // The items of level i after the run (the best first), for the caller's inspection.
    const std::vector<SComparisonItem>& Items(int i) const { return m_levels.at(size_t(i)).items; }
    int LevelCount() const noexcept { return int(m_levels.size()); }

    // The context derived from item e of a word whose neighbour flag is marked.
    static SRuleContext DeriveContext(const SComparisonItem& e, bool marked);

private:
    struct SLevel {
        IAgreementWord* word = nullptr;
        std::vector<SComparisonItem> items;
    };
    void RunLevel(size_t i);
    void ReadUnder(size_t i, const SRuleContext& context, const SComparisonItem* link);
    void Compare(size_t i, std::vector<SComparisonItem>& items);

    CDiffComparator& m_comparator;
    uint8_t m_options;
    SRuleContext m_fixed;
    std::vector<SLevel> m_levels;
    std::vector<const CContextFragment*> m_line;
    // Kept in blocks so that the items' pointers stay valid while the list grows.
    std::vector<std::unique_ptr<std::vector<LineFrag::CContextVariant>>> m_gathering;
};

// The second reading of a word under a node of the tree: fills out (empty on entry) with new
// readings that out's owner keeps. agreementValue is the node's value: the letter height its
// reading context assumes, 0 for none; line: the words of the word's line, in line order (empty
// when the line is not known), whose letters measure the line's heights.
using ReadWordSecondPassFunction = void (*)(std::vector<LineFrag::CContextVariant>& out, const CContextFragment& word,
                                            int32_t agreementValue, const std::vector<const CContextFragment*>& line);
// Installs read (null: none) and answers the one it replaces. Set at start-up by the language
// models; process-wide and not locked.
ReadWordSecondPassFunction SetReadWordSecondPassFunction(ReadWordSecondPassFunction read) noexcept;
// Reads word under context through the installed reading; without one, out gets copies of the
// word's present readings.
void ReadWordSecondPass(const CContextFragment& word, const SRuleContext& context,
                        std::vector<LineFrag::CContextVariant>& out,
                        const std::vector<const CContextFragment*>& line = {});

// A context fragment of a normal hypothesis as a word of the line agreement, read a second time
// under each context (ReadWordSecondPass).
class CFragmentAgreementWord : public IAgreementWord {
public:
    // left: the left context the line was read after.
    CFragmentAgreementWord(CContextFragment& word, const CLeftContext& left, uint32_t modeFlags, int16_t language)
        : m_word(word), m_left(left), m_modeFlags(modeFlags), m_language(language)
    {
    }
    const CContextFragment* Fragment() const override;
    // Our rule: the mark of a word that starts its line.
    bool HasNeighbourFlag() const override;
    // The height candidates of the left context (CollectLeftContextHeights) in the language.
    std::vector<SRuleContext> InitialContexts() const override;
    void Read(const SRuleContext& context, std::vector<LineFrag::CContextVariant>& out) override;
    // The best one first, the others in gathered order, each reading once.
    void ReplaceVariants(std::vector<LineFrag::CContextVariant> variants,
                         const LineFrag::CContextVariant* best) override;
    void JoinLine(const std::vector<const CContextFragment*>& line) override { m_line = &line; }

private:
    CContextFragment& m_word;
    const CLeftContext& m_left;
    uint32_t m_modeFlags;
    int16_t m_language;
    const std::vector<const CContextFragment*>* m_line = nullptr;
};

// The height candidates of a word: the language word, the height and the flag bits of a reading
// context each.
// Adds c unless its height is 0; a candidate whose height is within a fifth of the smaller of
// the two (5 |w - v| < min(w, v)) is replaced by c when c has not RC_SecondHistogram, else c is
// dropped.
void AddHeightCandidate(std::vector<SRuleContext>& candidates, const SRuleContext& c);
// The heights the left context's two histograms answer, as valid contexts of language (the
// second histogram's with RC_SecondHistogram, both with RC_FromMarkedContext while the context's
// flag bit 0 is set). With mode flag 0x04 one candidate without height only. Our rule: when
// neither histogram answers a height, one candidate without height, so that the first words of a
// text are read too.
std::vector<SRuleContext> CollectLeftContextHeights(const CLeftContext& context, uint32_t modeFlags,
                                                    int16_t language);

}  // namespace Context
