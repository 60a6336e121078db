// Context fragments over rendered lines read by the oracle: the scratch manager of session step
// 9, the readings kept and set aside, the word statistics and tests, the word order, the edge
// marks, and the words the left context keeps.
#include "lumen/LineFrag/ContextFragment.h"

#include <gtest/gtest.h>

#include <memory>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/NormalHypothesis.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "lumen/LineFrag/WordSplitter.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/InitializerSteps.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/StackManager.h"

namespace {

using namespace wordtest;
using LineFrag::CContextVariant;

// A word with its own first splitter over the whole of a recognized piece.
CContextFragment& WholeWord(CNormalHypothesis& h)
{
    auto* first = new CWordSplitter(0);
    h.Append(first);
    first->OnStart();
    auto* word = new CContextFragment(&h.outputContext, &h.inputContext, nullptr, 0, h.CutCount() - 1);
    first->InsertSplitterSorted(word, new CWordSplitter(h.CutCount() - 1));
    return *word;
}

TEST(ContextFragment, SessionStepNineMakesTheScratchManager)
{
    LineFrag::DestroyContextFragmentStackManager();
    LineFrag::FillContextFragmentStep();
    CInitializerListEntry& step = sessionSteps[8];
    ASSERT_NE(step.initialize, nullptr);
    step.initialize();
    Mrw::CStackManager* stack = LineFrag::GetContextFragmentStackManager();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->BlockSize(), 65536u);
    step.deinitialize();
    EXPECT_EQ(LineFrag::GetContextFragmentStackManager(), nullptr);
    LineFrag::ClearContextFragmentStep();
    EXPECT_EQ(step.initialize, nullptr);
    LineFrag::CreateContextFragmentStackManager();
}

TEST(ContextFragment, WordsAreNotCopiedAndNeedTheScratchManager)
{
    CReadLine r("a bb");
    const CQueuedPiece piece = r.Piece();
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.RecognizePiece(0);
    CContextFragment& word = WholeWord(h);
    EXPECT_THROW(word.Clone(), Mrw::CInternalError);
    LineFrag::DestroyContextFragmentStackManager();
    EXPECT_THROW(word.Analyze(), Mrw::CInternalError);
    LineFrag::CreateContextFragmentStackManager();
    word.Analyze();
    EXPECT_NE(word.BestVariant(), nullptr);
    // A word is analysed once.
    EXPECT_THROW(word.Analyze(), Mrw::CInternalError);
}

// Readings as a context analysis might give them: one kept at penalty 5, one better at 2, and
// readings set aside at 1 (by the emergency model and by the word model) and at 7.
class CReadingsContext : public LineFrag::CWordContextStandIn {
public:
    void GenerateWordVariants(const CContextFragment&, const std::vector<LineFrag::SPathItem>& path,
                              std::vector<CContextVariant>& variants) override
    {
        static const LineFrag::CModel word(LineFrag::EModelKind::Word);
        struct {
            int32_t penalty;
            bool setAside;
            const LineFrag::CModel* model;
        } const readings[] = {{5, false, &LineFrag::EmergencyModel()}, {1, true, &LineFrag::EmergencyModel()},
                              {1, true, &word}, {7, true, &LineFrag::EmergencyModel()},
                              {2, false, &LineFrag::EmergencyModel()}};
        int key = 0;
        for (const auto& r : readings) {
            std::unique_ptr<CContextVariant> made(CContextVariant::Create(
                path.data(), int(path.size()), 0, GetGlobalTranslationTable()));
            ASSERT_NE(made, nullptr);
            CContextVariant& v = *made;
            v.SetPenalty(r.penalty);
            v.Model = r.model;
            v.ProcessorValue = uint32_t(++key);
            if (r.setAside) v.Flags |= CContextVariant::CV_SetAside;
            variants.push_back(v);
        }
    }
    int32_t ScoreVariants(const CContextFragment&, std::vector<CContextVariant>& variants) override
    {
        return static_cast<int32_t>(variants.size());
    }
};

TEST(ContextFragment, SetAsideReadingsBetterThanTheKeptOnesGoUnlessTheWordModelMadeThem)
{
    CReadLine r("a bb");
    CReadingsContext readings;
    CInstalledContext installed(readings);
    const CQueuedPiece piece = r.Piece();
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.RecognizePiece(0);
    CContextFragment& word = WholeWord(h);
    word.Analyze();
    ASSERT_EQ(word.Variants().size(), 2u);
    EXPECT_EQ(word.Variants()[0].Penalty(), 2);
    EXPECT_EQ(word.Variants()[0].ProcessorValue, 5u);
    EXPECT_EQ(word.Variants()[1].Penalty(), 5);
    ASSERT_EQ(word.SetAsideVariants().size(), 2u);
    EXPECT_EQ(word.SetAsideVariants()[0].Model->Kind(), LineFrag::EModelKind::Word);
    EXPECT_EQ(word.SetAsideVariants()[1].Penalty(), 7);
    EXPECT_EQ(word.modelScore, 4);
    // A reading with a penalty and fewer than four characters is weak.
    EXPECT_TRUE(word.IsWeak());
}

// The statistics of "a bb ccc d" with the weights and reserves set per character: an unknown
// character counts 10, a weak one at least 20; the reserve decides the good count; one weight
// below 45 clears the all-good flag.
TEST(ContextFragment, WordStatisticsFromTheBestReading)
{
    CReadLine r("a bb ccc d");
    const CQueuedPiece piece = r.Piece();
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.RecognizePiece(0);
    const std::vector<CImageRecognizer*>& path = h.Fragment(0).GetPath();
    ASSERT_EQ(path.size(), 7u);
    struct {
        int weight;  // -1: no variant
        int reserve;
        uint32_t flags;
    } const characters[] = {{55, 0, 0}, {44, 0, 0}, {5, 0, 0}, {-1, 0, 0}, {55, 40, 1u << 15}, {50, 50, 0x2}, {55, 0, 0}};
    for (size_t i = 0; i < path.size(); ++i) {
        CShortRecResult& result = path[i]->GetResult();
        if (characters[i].weight < 0) {
            result = CShortRecResult();
            continue;
        }
        result[0].weight = static_cast<int16_t>(characters[i].weight);
        result[0].flags = characters[i].flags;
        result[0].o[0] = 33;
        path[i]->GetReserve().weight = static_cast<int16_t>(characters[i].reserve);
    }
    CContextFragment& word = WholeWord(h);
    word.Analyze();
    EXPECT_EQ(word.CharacterCount(), 7);
    EXPECT_EQ(word.countedCharacters, 7);
    EXPECT_EQ(word.weightSum, 55 + 44 + 20 + 10 + 55 + 50 + 55);
    EXPECT_EQ(word.goodCount, 2);
    EXPECT_EQ(word.minimumWeight, 0);
    EXPECT_EQ(word.allGood, 0);
    EXPECT_EQ(word.failedCharacters, 1);
    EXPECT_EQ(word.omnifontSum, 33);
    EXPECT_EQ(word.omnifontCount, 1);
    EXPECT_EQ(word.CountDoubtful(), 1);
    EXPECT_EQ(word.Character(3).grapheme, GetGraphemeByName("UNKNOWN"));
    EXPECT_NE(word.wordFlags & CContextFragment::WF_Unknown, 0);
    EXPECT_EQ(word.wordFlags & CContextFragment::WF_Good, 0);
    EXPECT_TRUE(word.IsWeak());
    EXPECT_FALSE(word.IsRecognitionSure());
    EXPECT_FALSE(word.IsLanguageConfirmed());
    // The emergency model confirms what it reads; without a dictionary the class is 0.
    EXPECT_TRUE(word.IsModelConfirmed());
    EXPECT_EQ(word.GetQualityClass(), 0);
    EXPECT_EQ(word.counters[2], 7);
    EXPECT_EQ(word.counters[8], 7);
}

// The words of a splitter go in class order, the higher first (a word to the start of a later
// piece last), and the shorter first within a class.
TEST(ContextFragment, WordOrder)
{
    CReadLine r("a bb ccc d", false);
    ASSERT_GE(r.line.line->GetSegments().size(), 3u);
    const CQueuedPiece pieces[3] = {r.Piece(0), r.Piece(1), r.Piece(2)};
    CNormalHypothesis h(CLeftContext(), pieces, 3, 0, nullptr);
    for (int i = 0; i < 3; ++i) h.RecognizePiece(i);
    h.Start(new CWordSplitter(0));
    const CGLDVertex& first = *h.First();
    ASSERT_GE(first.ArcCount(), 2);
    const auto& last = static_cast<const CContextFragment&>(first.Arc(first.ArcCount() - 1));
    EXPECT_TRUE(last.TargetSplitter().IsContinuation());
    for (int i = 0; i + 1 < first.ArcCount(); ++i) {
        const auto& a = static_cast<const CContextFragment&>(first.Arc(i));
        const auto& b = static_cast<const CContextFragment&>(first.Arc(i + 1));
        EXPECT_FALSE(a.IsAfter(b));
        if (!a.TargetSplitter().IsContinuation() && !b.TargetSplitter().IsContinuation()) {
            EXPECT_LT(a.EndCut(), b.EndCut());
        }
    }
}

// With the context's start and end marks clear, the first and the last word of the text are
// edge words and the words between are not; the first word starts its line.
TEST(ContextFragment, EdgeWordsAndTheWordsTheContextKeeps)
{
    CReadLine r("a bb ccc d");
    const CQueuedPiece piece = r.Piece();
    CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
    h.inputContext.flags = 0;
    h.Recognize();
    const std::vector<CContextFragment*> words = h.ChosenWords();
    ASSERT_EQ(words.size(), 4u);
    for (size_t i = 0; i < words.size(); ++i) {
        const bool edge = i == 0 || i + 1 == words.size();
        EXPECT_EQ((words[i]->wordFlags & CContextFragment::WF_EdgeWord) != 0, edge) << i;
        EXPECT_EQ((words[i]->wordFlags & CContextFragment::WF_StartsLine) != 0, i == 0) << i;
        EXPECT_NE(words[i]->wordFlags & CContextFragment::WF_Good, 0) << i;
    }
    // Passing the left context through the chain keeps the words in their order.
    const std::vector<SLeftContextWord>& kept = h.outputContext.LastWords();
    ASSERT_EQ(kept.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(kept[i].identifier, words[i]->Identifier());
        EXPECT_EQ(kept[i].characters, words[i]->CharacterCount());
    }
    EXPECT_EQ(h.outputContext.characterNumber, 7);
    EXPECT_EQ(h.stats.characterCount, 7);
    EXPECT_EQ(h.stats.meanCharacterWeight, 55);
}

}  // namespace
