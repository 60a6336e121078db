// The path search of a word for the variant search of a language processor: the word's stretch of
// the line's fragmentation graph (the cuts from where its first character starts to where its
// last one ends, with every arc between them) handed to the path generator, whose three modes
// are the search's three stages: steered by the dictionary machine, by the letter trigrams'
// prefixes, and by neither (then only readings whose body the trigrams reject, when the
// processor has a trigram checker).
//
// Lives for one search, on the analyzer's thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "lumen/Context/GLDGenerator.h"
#include "lumen/Context/Models/LanguageProcessor.h"

class CContextFragment;

namespace Lumen {
class CTwinGraphemesTable;
}

namespace Models {

// The stretch of the word's graph that its best path runs through: positions are the indices of
// the word's hypothesis's cuts, from the best path's first source to its last target. None
// when the word is not attached to a hypothesis, when the best path is empty, leaves a piece of
// the graph out (an arc it skipped, as the one reading SPACE) or names an arc that is no cut of
// the hypothesis.
// Variants reading SPACE are excluded: a space is no character of a word.
std::optional<Context::SGeneratorStretch> BuildWordStretch(const CContextFragment& word,
                                                           const std::vector<LineFrag::SPathItem>& bestPath);

// The dominance of twin graphemes over the graphemes the stretch's arcs offer: a twin (every one
// of whose readings the grapheme also gives) is dropped from an arc where the grapheme weighs at
// least as much, since its readings would come again and weigh less. Only twins whose shared
// readings are at least as natural for the grapheme count.
Context::CDominanceTable TwinDominance(const Context::SGeneratorStretch& stretch, const Lumen::CTwinGraphemesTable& twins);

// The trigram check of a run of body graphemes through a processor's checker.
class CProcessorTrigramCheck final : public Context::ITrigramChecker {
public:
    explicit CProcessorTrigramCheck(const Trigramms::CTrigrammChecker& checker) : m_checker(checker) {}
    bool Check(const int32_t* graphemes, int count, int language) const override;

private:
    const Trigramms::CTrigrammChecker& m_checker;
};

// The generator behind IVariantPathSearch. A stage whose mode the search cannot run (stage 0
// without a machine state, stage 1 without a trigram checker) gives no paths.
class CWordPathSearch final : public IVariantPathSearch {
public:
    // sets: the processor's nine grapheme sets (script c and part k at index 3c + k).
    // checker, initial: null for none.
    CWordPathSearch(Context::SGeneratorStretch stretch, const CGraphemeSet* const sets[9],
                    const CTranslationTable& translations, const Lumen::CTwinGraphemesTable* twins,
                    const Trigramms::CTrigrammChecker* checker, Mrw::CPtr<INondeterministicMachineState> initial);
    void SetStage(int stage) override;
    bool HasMorePaths() const override;
    std::vector<LineFrag::SPathItem> NextPath() override;

private:
    Context::CDominanceTable m_dominance;
    std::unique_ptr<CProcessorTrigramCheck> m_checker;
    bool m_hasMachine;
    bool m_idle = true;
    std::unique_ptr<Context::CGLDGenerator> m_generator;
};

}  // namespace Models
