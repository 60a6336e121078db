// The main text recognizer: lines finished lazily, Flush, progress, what reaches the second
// stage, and the analysis of a finished line. The page text is replaced by a recorder of the
// hypotheses written.
#include "lumen/FragmRec/MainTextRecognizer.h"

#include <gtest/gtest.h>

#include "lumen/FragmRec/FragmRecFixture_test.h"
#include "lumen/FragmRec/LineDriver.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "lumen/LineFrag/NormalHypothesis.h"

namespace {

using namespace fragrectest;
using FragmRec::CMainTextRecognizer;
using FragmRec::SRunHypothesis;

// A second stage that has a base and keeps what it is offered.
class CKeepingStage : public FragmRec::CSecondStageRecognizer {
public:
    explicit CKeepingStage(int& kept) : m_kept(kept) {}
    bool HasBase() const override { return true; }
    bool Offer(SRunHypothesis& h, CTextCoords&, int32_t) override
    {
        ++m_kept;
        h.hypothesis.reset();
        return true;
    }

private:
    int& m_kept;
};

class CRecordingMain : public CMainTextRecognizer {
public:
    explicit CRecordingMain(std::unique_ptr<FragmRec::CSecondStageRecognizer> stage = nullptr)
        : CMainTextRecognizer(CPageTextCursor(), 0, std::move(stage))
    {
    }
    CTextCoords WriteHypothesis(const CNormalHypothesis& h) override
    {
        written.push_back(h.Pieces()[0].line->GetRequest().lineNumber);
        CTextCoords coords;
        coords.firstLine = written.back();
        auto words = std::make_unique<CTextCoords::CLineWords>();
        words->Add(Mrw::CPtr<IRecognizerTextWord>());
        coords.lines.Add(std::move(words));
        return coords;
    }
    std::vector<int> written;  // the line numbers of the hypotheses written, in order
};

// An unread hypothesis over the first piece of line.
SRunHypothesis HypothesisOf(const Mrw::CPtr<CTypesetLine>& line)
{
    SRunHypothesis h;
    h.pieces = std::make_shared<std::vector<CQueuedPiece>>();
    h.pieces->push_back(FragmRec::MakeQueuedPiece(Mrw::CPtr<CLine>(line.Get()), 0, 0x100));
    h.hypothesis = std::make_unique<CNormalHypothesis>(CLeftContext(), h.pieces->data(), 1, 0, nullptr);
    return h;
}

TEST(MainTextRecognizer, HypothesisOfALaterLineFinishesTheLinesBefore)
{
    CReadText text("one");
    CRecordingMain r;
    EXPECT_EQ(r.Flags() & 0x201, 0x201);
    r.AcceptHypothesis(HypothesisOf(text.Line(1)));
    EXPECT_TRUE(r.written.empty());
    EXPECT_TRUE(r.AcceptHypothesis(HypothesisOf(text.Line(3))));
    // Lines 1 and 2 (empty) are finished before line 3's hypothesis is kept.
    EXPECT_EQ(r.written, std::vector<int>({1}));
    EXPECT_EQ(r.CurrentLine(), 3);
    EXPECT_EQ(r.PendingCount(), 1);
    r.Flush();
    EXPECT_EQ(r.written, std::vector<int>({1, 3}));
    EXPECT_EQ(r.CurrentLine(), 4);
}

TEST(MainTextRecognizer, OneLineWaitsForFlush)
{
    CReadText text("one two");
    CRecordingMain r;
    ASSERT_TRUE(r.Recognize(text.Line(1), true, true, true));
    EXPECT_GT(r.PendingCount(), 0);
    EXPECT_TRUE(r.written.empty());
    r.Flush();
    EXPECT_EQ(r.PendingCount(), 0);
    EXPECT_FALSE(r.written.empty());
    EXPECT_EQ(r.CurrentLine(), 2);
    EXPECT_GT(r.CharacterTotal(), 0);
}

TEST(MainTextRecognizer, ProgressOverTheLinesRead)
{
    CReadText text("one two");
    CControlSetting idle(u"DisableSecondStage", true);
    CRecordingMain r;
    // No lines and nothing read: the denominator is held at 1.
    EXPECT_EQ(r.Progress(0), 0);
    EXPECT_EQ(r.Progress(4), 0);
    ASSERT_TRUE(r.Recognize(text.Line(1), true, true, true));
    // Line 1 current of 4, the second stage idle: 100 a W / (n W).
    EXPECT_EQ(r.Progress(4), 25);
    EXPECT_EQ(r.Progress(0), 0);
    EXPECT_EQ(r.Progress(1), 100);
    r.Flush();
    EXPECT_EQ(r.Progress(3), 67);  // line 2 of 3: 66.7 rounds up
}

TEST(MainTextRecognizer, SecondStageWorkHoldsProgressBack)
{
    CReadText text("one two");
    oracle::Truth()[0].flags = 1u << 15;  // a reading left in doubt, so offered
    CRecordingMain r;
    ASSERT_TRUE(r.Recognize(text.Line(1), true, true, true));
    r.Flush();
    const int items = r.SecondStage().ItemCount();
    ASSERT_GT(items, 0);
    // a = 2 of n = 3 lines, S = 0 done, r = the items kept: 100 a W / (a r + n W).
    const int64_t W = r.LeftContext().workCount, a = 2, n = 3;
    const int64_t num = 100 * a * W, den = a * items + n * W;
    EXPECT_EQ(r.Progress(3), int((2 * num + den) / (2 * den)));
    EXPECT_LT(r.Progress(3), 67);
    r.RunSecondStage(false);
    // Every item read: S = r before the run, nothing remains.
    EXPECT_EQ(r.SecondStage().LinesDone(), items);
    EXPECT_EQ(r.SecondStage().RemainingWork(), 0);
}

TEST(MainTextRecognizer, DisableSecondStageOffersNothing)
{
    CReadText text("one two");
    // Only readings left in doubt are offered.
    oracle::Truth()[0].flags = 1u << 15;
    for (bool disabled : {true, false}) {
        int kept = 0;
        {
            CControlSetting setting(u"DisableSecondStage", disabled);
            CRecordingMain r(std::make_unique<CKeepingStage>(kept));
            ASSERT_TRUE(r.Recognize(text.Line(1), true, true, true));
            r.Flush();
            EXPECT_FALSE(r.written.empty());
        }
        if (disabled) EXPECT_EQ(kept, 0);
        else EXPECT_GT(kept, 0);
    }
}

TEST(MainTextRecognizer, OnlyReadingsLeftInDoubtAreOffered)
{
    for (uint32_t flags : {0u, 1u << 15, (1u << 15) | (1u << 14)}) {
        SCOPED_TRACE(flags);
        CReadText text("one two");
        oracle::Truth()[0].flags = flags;
        int kept = 0;
        {
            CRecordingMain r(std::make_unique<CKeepingStage>(kept));
            ASSERT_TRUE(r.Recognize(text.Line(1), true, true, true));
            r.Flush();
        }
        EXPECT_EQ(kept > 0, flags == (1u << 15));
    }
}

TEST(MainTextRecognizer, NoSecondStageBaseOutsideASession)
{
    FragmRec::CSecondStageRecognizer stage;
    EXPECT_FALSE(stage.HasBase());
}

TEST(MainTextRecognizer, TextTipsAtTheirLimits)
{
    struct SCase {
        int thin, plain, fax1, fax2, characters, confident, words, good;
        std::vector<int> codes;
    } const kCases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, {}},
        {16, 15, 0, 0, 0, 0, 0, 0, {FragmRec::TIP_THIN_PRINT}},
        {15, 15, 0, 0, 0, 0, 0, 0, {}},  // 30 cases are too few
        {15, 16, 0, 0, 0, 0, 0, 0, {}},  // not more than half
        {0, 0, 20, 11, 0, 0, 0, 0, {FragmRec::TIP_FAX_PRINT}},
        {0, 0, 0, 0, 31, 15, 0, 0, {FragmRec::TIP_UNCONFIRMED_TEXT}},
        {0, 0, 0, 0, 31, 16, 21, 11, {}},
        {0, 0, 0, 0, 30, 0, 21, 10, {FragmRec::TIP_UNCONFIRMED_TEXT}},
    };
    for (const SCase& c : kCases) {
        CLeftContext lc;
        lc.thinCount = c.thin, lc.plainCount = c.plain, lc.faxCount1 = c.fax1, lc.faxCount2 = c.fax2;
        const FragmRec::STextStatistics s{c.characters, c.confident, c.words, c.good};
        EXPECT_EQ(FragmRec::TextTips(lc, s), c.codes) << c.thin << " " << c.fax1 << " " << c.characters;
    }
    CLeftContext lc;
    lc.contrastCount = 31;
    EXPECT_EQ(FragmRec::TextTips(lc, {}), std::vector<int>({FragmRec::TIP_CONTRAST_PRINT}));
}

// The analysis of a finished line, with a comparator that counts the words it is attached to.
class CCountingComparator : public Context::CDiffComparator {
public:
    CCountingComparator() : CDiffComparator(nullptr) {}
    void Attach(const CContextFragment* fragment, const CContextFragment* link) override
    {
        ++attached;
        CDiffComparator::Attach(fragment, link);
    }
    int attached = 0;
};

// The first characters of the letters of the words' chosen readings, and how many letters had
// their text settled.
std::vector<std::u16string> ChosenTexts(const CNormalHypothesis& h, int& settled)
{
    std::vector<std::u16string> texts;
    settled = 0;
    for (const CContextFragment* w : h.ChosenWords()) {
        std::u16string t;
        const LineFrag::CContextVariant& v = *w->BestVariant();
        for (int i = 0; i < v.Length; ++i) {
            t += v.Letters[i].Text[0];
            if (v.Letters[i].LetterFlags & LineFrag::CContextVariant::LF_TextSettled) ++settled;
        }
        texts.push_back(t);
    }
    return texts;
}

// A line reading "Ill", a lone dash and "Ill": after the agreement over both words, the strokes
// (one "I" against two "l") are read as "111" and the short dash (shorter than three letter
// heights) as the long dash character.
// Mode flag 0x100 leaves the line as it was read.
TEST(MainTextRecognizer, FinishedLinesAreFixedUpAfterTheAgreement)
{
    wordtest::CReadLine text("Ill  -  Ill");
    for (uint32_t modeFlags : {0u, 0x100u}) {
        const CQueuedPiece piece = text.Piece();
        CNormalHypothesis h(CLeftContext(), &piece, 1, 0, nullptr);
        h.Recognize();
        // The oracle gives the lone dash no reading: it is written in by hand.
        ASSERT_EQ(h.ChosenWords().size(), 3u);
        LineFrag::CContextVariant& dash = h.ChosenWords()[1]->EditVariants().front();
        ASSERT_EQ(dash.Length, 1);
        dash.Letters[0].Grapheme = GetGraphemeByName("-");
        dash.SetLetterText(0, u"-");
        int settled = 0;
        ASSERT_EQ(ChosenTexts(h, settled), (std::vector<std::u16string>{u"Ill", u"-", u"Ill"}));

        CCountingComparator comparator;
        FragmRec::SLineDriverSettings settings;
        settings.comparator = &comparator;
        settings.alphabet = UnicodeLangInfo::MakeSetFromNames("I l 1");
        settings.modeFlags = modeFlags;
        FragmRec::AnalyzeContextLine({&h}, CLeftContext(), settings);
        if (modeFlags == 0) {
            EXPECT_EQ(comparator.attached, 3) << "each word read once, ranked within its reading";
            EXPECT_EQ(ChosenTexts(h, settled), (std::vector<std::u16string>{u"111", u"\u2014", u"111"}));
            EXPECT_EQ(settled, 7);
        } else {
            EXPECT_EQ(comparator.attached, 0);
            EXPECT_EQ(ChosenTexts(h, settled), (std::vector<std::u16string>{u"Ill", u"-", u"Ill"}));
            EXPECT_EQ(settled, 0);
        }
    }
}

// A line analysis that fails with the error the test names, and a sink counting the warnings.
class CFailingAnalysis : public CTestTextContext, public Mrw::IDiagnosticSink {
public:
    CFailingAnalysis() : m_oldSink(Mrw::SetDiagnosticSink(this)) {}
    ~CFailingAnalysis() override { Mrw::SetDiagnosticSink(m_oldSink); }
    void AnalyzeLine(const std::vector<CNormalHypothesis*>& line, CLeftContext&) override
    {
        analyzed.push_back(int(line.size()));
        if (error == 1) MRW_INTERNAL_ERROR();
        if (error == 2) Mrw::GenerateCheck(Mrw::ERR_DIVIDE_ZERO);
    }
    void OnWarning(const Mrw::CUnicodeString&) override { ++warnings; }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int answer) override { return answer; }

    int error = 0;  // 1: an internal error, 2: an error with a message id
    std::vector<int> analyzed;
    int warnings = 0;

private:
    Mrw::IDiagnosticSink* m_oldSink;
};

TEST(MainTextRecognizer, AnInternalErrorOfALineAnalysisLeavesTheLineAsRead)
{
    CReadText text("one");
    CFailingAnalysis analysis;
    analysis.error = 1;
    CRecordingMain r;
    r.AcceptHypothesis(HypothesisOf(text.Line(1)));
    EXPECT_TRUE(r.AcceptHypothesis(HypothesisOf(text.Line(2))));
    r.Flush();
    // Each line was analysed, failed, and was written as read; the page went on.
    EXPECT_EQ(analysis.analyzed, std::vector<int>({1, 1}));
    EXPECT_EQ(r.written, std::vector<int>({1, 2}));
    EXPECT_EQ(analysis.warnings, 2);
    EXPECT_EQ(r.CurrentLine(), 3);

    // Any other error is the page's.
    analysis.error = 2;
    r.AcceptHypothesis(HypothesisOf(text.Line(3)));
    EXPECT_THROW(r.Flush(), Mrw::CErrorException);
    EXPECT_EQ(analysis.warnings, 2);
}

}  // namespace
